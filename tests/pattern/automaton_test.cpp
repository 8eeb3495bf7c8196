// The finder's automaton beside the walk: the same answers when its table
// fills up, on lines read up to a 0, and for a pattern changed in place;
// and the needle the finder seeks in a whole run of input.  (The tables of
// match_test and walk_test check every case through both as well.)
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pattern/pattern.h"

namespace {

using pattern::patcell;

std::vector<patcell> compile(const char* text) {
  std::vector<patcell> pat(pattern::PATBUF);
  EXPECT_GE(pattern::patcomp(text, 0, 0, pat.data()), 0) << text;
  return pat;
}

int16_t by_automaton(const std::string& line, std::vector<patcell>& pat) {
  return pattern::matchtext(line.data(), static_cast<int16_t>(line.size()), pat.data());
}

// An a fourteen characters before the end: the automaton must tell 2^15
// sets apart, many more than its table holds, so it fills and begins
// anew again and again, and the walk answers those lines.
TEST(Automaton, AFullTableLeavesTheAnswersAlone) {
  const std::string text = "a" + std::string(14, '?') + "'";
  std::vector<patcell> pat = compile(text.c_str());
  std::mt19937 rng(17);
  std::uniform_int_distribution<int> len(0, 192), ch(0, 1);
  int32_t before = pattern::automaton_resets();
  for (int round = 0; round < 400; ++round) {
    std::string line;
    for (int n = len(rng); n > 0; --n) line += ch(rng) ? 'a' : 'b';
    ASSERT_EQ(by_automaton(line, pat), pattern::matchline(line.c_str(), pat.data())) << line;
  }
  EXPECT_GT(pattern::automaton_resets(), before);
  // Each state takes at least its set and one row entry a class.
  EXPECT_LE(pattern::automaton_states() * (9 + 2) * 4, pattern::AUTOMEM);
}

struct TextCase {
  std::string pat;
  std::string text;
  int16_t anywhere;
};

// The line ends at a 0 in it, as a 0-terminated line would.
const TextCase zero_cases[] = {
    {"cd", std::string("ab\0cd", 5), 0},
    {"b'", std::string("ab\0cd", 5), 1},
    {"?*", std::string("\0x", 2), 1},
    {"\"'", std::string("\0x", 2), 1},
    {"?", std::string("\0x", 2), 0},
    {"[~a]*x", std::string("bb\0x", 4), 0},
};

TEST(Automaton, TheLineEndsAtAZero) {
  for (const auto& k : zero_cases) {
    std::vector<patcell> pat = compile(k.pat.c_str());
    EXPECT_EQ(by_automaton(k.text, pat), k.anywhere) << k.pat;
  }
}

// The automaton is made again for a pattern changed in the same buffer,
// but not for the cells the walk writes; and the walk learning another
// pattern in between (the editor's anchored matches) changes nothing.
TEST(Automaton, FollowsThePatternInItsBuffer) {
  std::vector<patcell> pat = compile("x*y?*z");
  EXPECT_EQ(by_automaton("xxyaz", pat), 1);
  EXPECT_EQ(pattern::matchfrom("xxyaz", 0, pat.data()), 5);  // writes COUNT and START
  EXPECT_EQ(by_automaton("xxya", pat), 0);
  EXPECT_EQ(by_automaton("yz", pat), 1);
  std::vector<patcell> other = compile("q*");
  EXPECT_EQ(pattern::matchfrom("qq", 0, other.data()), 2);
  EXPECT_EQ(by_automaton("xxyaz", pat), 1);
  EXPECT_EQ(by_automaton("xxya", pat), 0);
  ASSERT_GE(pattern::patcomp("x*y?*w", 0, 0, pat.data()), 0);
  EXPECT_EQ(by_automaton("xxyaz", pat), 0);
  EXPECT_EQ(by_automaton("xxyaw", pat), 1);
  // A literal no byte can equal matches nothing.
  const patcell odd[] = {'c', 'a' + 256, 'c', 'b', 0};
  std::vector<patcell> p(odd, odd + 5);
  p.resize(pattern::PATBUF);
  EXPECT_EQ(by_automaton("ab", p), 0);
  EXPECT_EQ(by_automaton("b", p), 0);
}

struct SeekCase {
  const char* pat;
  std::string text;
  int32_t at;
};

const SeekCase seek_cases[] = {
    {"zebra", "alpha\nzebra\n", 6},
    {"zebra", "zebr\nzebr", -1},
    {"q?*zulu?*77", "q zul\nq zulu 77", 8},      // the longest run is the needle
    {"a*bc", "aaab\nbc", 5},                    // a literal under a closure is no needle
    {"?*", "abc", 0},                           // no needle: every line may match
    {"[abc]*", "", 0},
    {"\"ab'", "xxab", 2},
    {"abcabd", "abcabcabd", 3},
    {"ab", std::string(5000, 'a') + "b", 4999}, // beyond a 16-bit line position
    // With no literal run of two, two small elements side by side: those
    // with the fewest characters, none repeated.
    {"a*a[bc][bc]", "aab\nxacb", 1},
    {"a*[bc][bc]", "ab\nxacb", 5},
    {"[ab]c?", "ca\nxbc", 4},
    {"[ab]?[cd]y", "xa\nbcy\ndy", 4},
    {"[qxz]", "abq", 0},                        // one element alone: no needle
    {"[abcde]f", "xaf", 2},                    // five are too many: the literal alone
    {"q[~a]", "qa", 0},
};

TEST(Seek, FindsTheNeedleInAWholeRun) {
  for (const auto& k : seek_cases) {
    std::vector<patcell> pat = compile(k.pat);
    EXPECT_EQ(pattern::seek(k.text.data(), static_cast<int32_t>(k.text.size()), pat.data()), k.at)
        << k.pat << " in " << k.text;
  }
}

}  // namespace
