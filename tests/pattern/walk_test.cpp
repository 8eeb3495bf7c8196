// The matcher against the reference walk of the test support.  On many
// small random patterns and lines both must agree on every line and on
// every extent.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pattern/pattern.h"
#include "tests/support/refwalk.h"

namespace {

using pattern::patcell;

int16_t by_automaton(const std::string& line, std::vector<patcell>& pat) {
  return pattern::matchtext(line.data(), static_cast<int16_t>(line.size()), pat.data());
}

int walk_from(const std::string& s, int from, const std::vector<patcell>& pat) {
  return static_cast<int>(kittest::ref_from(s, static_cast<size_t>(from), pat.data()));
}

int walk_line(const std::string& s, const std::vector<patcell>& pat) {
  return static_cast<int>(kittest::ref_line(s, pat.data()));
}

// A random pattern text from pieces that exercise every element kind.
std::string random_pattern(std::mt19937& rng) {
  static const std::vector<std::string> pieces = {"a", "b", "?", "[ab]", "[~a]", "[]", "[~]", "c", "[b-c]"};
  std::uniform_int_distribution<int> len(0, 7), pick(0, static_cast<int>(pieces.size()) - 1),
      coin(0, 2);
  std::string t;
  if (coin(rng) == 0) t += '"';
  for (int n = len(rng); n > 0; --n) {
    t += pieces[static_cast<size_t>(pick(rng))];
    if (coin(rng) != 0) t += '*';
  }
  if (coin(rng) == 0) t += '\'';
  return t;
}

std::string random_line(std::mt19937& rng, int shortest = 0, int longest = 12) {
  std::uniform_int_distribution<int> len(shortest, longest), ch(0, 2);
  std::string s;
  for (int n = len(rng); n > 0; --n) s += static_cast<char>('a' + ch(rng));
  return s;
}

TEST(Walk, AgreesWithPlainBacktracking) {
  std::mt19937 rng(20261222);
  for (int round = 0; round < 4000; ++round) {
    std::string text = random_pattern(rng);
    std::vector<patcell> pat(pattern::PATBUF);
    ASSERT_GE(pattern::patcomp(text.c_str(), 0, 0, pat.data()), 0) << text;
    for (int l = 0; l < 8; ++l) {
      std::string line = random_line(rng);
      ASSERT_EQ(pattern::matchline(line.c_str(), pat.data()), walk_line(line, pat))
          << text << " in " << line;
      ASSERT_EQ(by_automaton(line, pat), walk_line(line, pat)) << text << " in " << line << " (automaton)";
      for (int from = 0; from <= static_cast<int>(line.size()); ++from)
        ASSERT_EQ(pattern::matchfrom(line.c_str(), static_cast<int16_t>(from), pat.data()),
                  walk_from(line, from, pat))
            << text << " from " << from << " in " << line;
    }
  }
}

// Lines whose positions span several words of the table of failed pairs,
// with two closures so that the plain walk stays quick.  The lines are
// mostly a's, so the closures take long runs and must give most back.
TEST(Walk, AgreesOnLongerLines) {
  std::mt19937 rng(7);
  const char* heads[] = {"a", "?", "[ab]", "[~b]"};
  const char* tails[] = {"b", "bb", "ba'", "bab", "c", "a'"};
  std::uniform_int_distribution<int> head(0, 3), tail(0, 5), len(60, 140), rare(0, 9);
  for (int round = 0; round < 120; ++round) {
    std::string text = std::string(heads[head(rng)]) + "*" + heads[head(rng)] + "*" + tails[tail(rng)];
    std::vector<patcell> pat(pattern::PATBUF);
    ASSERT_GE(pattern::patcomp(text.c_str(), 0, 0, pat.data()), 0) << text;
    std::string line;
    for (int n = len(rng); n > 0; --n) line += rare(rng) == 0 ? 'b' : 'a';
    ASSERT_EQ(pattern::matchline(line.c_str(), pat.data()), walk_line(line, pat))
        << text << " in " << line;
    ASSERT_EQ(by_automaton(line, pat), walk_line(line, pat)) << text << " in " << line << " (automaton)";
    for (int from = 0; from <= static_cast<int>(line.size()); from += 5)
      ASSERT_EQ(pattern::matchfrom(line.c_str(), static_cast<int16_t>(from), pat.data()),
                walk_from(line, from, pat))
          << text << " from " << from << " in " << line;
  }
}

}  // namespace

namespace {

// Patterns rich in literals, so that the search for their literal runs
// meets runs that stand whole, partly, overlapping and under a closure.
std::string literal_pattern(std::mt19937& rng) {
  static const std::vector<std::string> pieces = {"ab", "abc", "ba", "a", "b", "c", "bca", "aab",
                                                  "?", "[ab]", "[~b]", "[c]"};
  std::uniform_int_distribution<int> len(1, 5), pick(0, static_cast<int>(pieces.size()) - 1),
      coin(0, 5);
  std::string t;
  if (coin(rng) == 0) t += '"';
  for (int n = len(rng); n > 0; --n) {
    t += pieces[static_cast<size_t>(pick(rng))];
    if (coin(rng) == 0) t += '*';
  }
  if (coin(rng) == 0) t += '\'';
  return t;
}

TEST(Walk, AgreesOnLiteralRuns) {
  std::mt19937 rng(1222);
  for (int round = 0; round < 3000; ++round) {
    std::string text = literal_pattern(rng);
    std::vector<patcell> pat(pattern::PATBUF);
    ASSERT_GE(pattern::patcomp(text.c_str(), 0, 0, pat.data()), 0) << text;
    for (int l = 0; l < 10; ++l) {
      // Lengths around the sixteen positions screened at a time.
      std::string line = random_line(rng, 0, 40);
      ASSERT_EQ(pattern::matchline(line.c_str(), pat.data()), walk_line(line, pat))
          << text << " in " << line;
      ASSERT_EQ(by_automaton(line, pat), walk_line(line, pat)) << text << " in " << line << " (automaton)";
      if (l % 3 != 0) continue;
      for (int from = 0; from <= static_cast<int>(line.size()); ++from)
        ASSERT_EQ(pattern::matchfrom(line.c_str(), static_cast<int16_t>(from), pat.data()),
                  walk_from(line, from, pat))
            << text << " from " << from << " in " << line;
    }
  }
}

struct LineCase {
  const char* pat;
  const char* line;
  int16_t anywhere;
};

// Patterns that take the run search, and ones that narrowly do not.
const LineCase run_cases[] = {
    {"abc", "xxabc", 1},
    {"abc", "abab", 0},
    {"abc", "ab", 0},
    {"aab", "aaab", 1},                        // a false start one before the run
    {"abcabd", "abcabcabd", 1},                // the run overlaps its own false start
    {"zebra", "a zebr zebra", 1},
    {"zebra", "zebrzebr", 0},
    {"?b", "b", 0},                            // the run may not start before the line
    {"?b", "ab", 1},
    {"[x-z]ray:s9", "gray 9 xray 9", 1},
    {"[x-z]ray:s9", "gray 9", 0},
    {"a?*b?*c", "cba", 0},                      // the runs are all there, not in order
    {"a?*b?*c", "a b c", 1},
    {"[ab]c", "xbc", 1},                       // one element of width one before the run
    {"[~a]bc", "abc", 0},
    {"a*bc", "aaabc", 1},                      // a closure first: every start is tried
    {"a*bc", "aaab", 0},
    {"b*c", "c", 1},                           // a literal under a closure is not required
    {"ab*c", "ac", 1},
    {"\"abc", "xabc", 0},
    {"\"abc", "abcx", 1},
    {"abc'", "abcabc", 1},
    {"abc'", "abcab", 0},
    {"a:sb", "a b", 1},
    {"xxxxxxxxxxxxxxxxy", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxy", 1},  // past sixteen positions
    {"xxxxxxxxxxxxxxxxy", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 0},
    {"yz", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaayz", 1},  // at the very end of a long line
    // A second start in the last sixteen positions, after a false one there.
    {"ab[c]", "xxxxxxxxxxxxxxxxabxabc", 1},
    {"ab[c]", "xxxxxxxxxxxxxxxxabxabd", 0},
};

TEST(Walk, LiteralRunCases) {
  for (const auto& k : run_cases) {
    std::vector<patcell> pat(pattern::PATBUF);
    ASSERT_GE(pattern::patcomp(k.pat, 0, 0, pat.data()), 0) << k.pat;
    EXPECT_EQ(pattern::matchline(k.line, pat.data()), k.anywhere) << k.pat << " in " << k.line;
    EXPECT_EQ(walk_line(k.line, pat), k.anywhere) << k.pat << " in " << k.line << " (plain walk)";
    EXPECT_EQ(by_automaton(k.line, pat), k.anywhere) << k.pat << " in " << k.line << " (automaton)";
  }
}

// The matcher keeps what it learnt of a pattern only while the buffer
// holds that same pattern.
TEST(Walk, ANewPatternInTheSameBufferIsSeen) {
  std::vector<patcell> pat(pattern::PATBUF);
  ASSERT_GE(pattern::patcomp("abc", 0, 0, pat.data()), 0);
  EXPECT_EQ(pattern::matchline("xabcx", pat.data()), 1);
  ASSERT_GE(pattern::patcomp("abd", 0, 0, pat.data()), 0);
  EXPECT_EQ(pattern::matchline("xabcx", pat.data()), 0);
  EXPECT_EQ(pattern::matchline("xabdx", pat.data()), 1);
  pat[3] = 'z';  // the b of "abd", changed in place
  EXPECT_EQ(pattern::matchline("xabdx", pat.data()), 0);
  EXPECT_EQ(pattern::matchline("xazdx", pat.data()), 1);
  ASSERT_GE(pattern::patcomp("a?*d", 0, 0, pat.data()), 0);
  EXPECT_EQ(pattern::matchline("xazdx", pat.data()), 1);
  EXPECT_EQ(pattern::matchfrom("xazdx", 1, pat.data()), 4);
  EXPECT_EQ(pattern::matchline("da", pat.data()), 0);
  // A literal no byte can equal matches nothing, wherever it stands.
  const patcell odd[] = {'c', 'a' + 256, 0};
  std::vector<patcell> p(odd, odd + 3);
  p.resize(pattern::PATBUF);
  EXPECT_EQ(pattern::matchline("a", p.data()), 0);
  EXPECT_EQ(pattern::matchline("xa", p.data()), 0);
}

}  // namespace
