// The matcher: which lines a pattern matches, and where an anchored match
// from a given position ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pattern/pattern.h"
#include "tests/support/names.h"

namespace {

using pattern::patcell;

// Each table case compiles its pattern into a fresh buffer and puts one line to three entry
// points: matchline and matchtext, which must agree on whether the pattern matches anywhere, and
// matchfrom, which gives the end of a match that starts exactly at the given position. The tests
// after the table compile one pattern and pass the same cells to call after call, so anything a
// call left behind in them would upset the next one.
struct Compiled {
  std::vector<patcell> cells = std::vector<patcell>(pattern::PATBUF);
};

// A negative result from patcomp means failure. EXPECT_GE records it but does not stop the test,
// which then goes on with whatever cells are there, so later mismatches for the same pattern may
// only be consequences.
Compiled compile(const std::string& text) {
  Compiled c;
  EXPECT_GE(pattern::patcomp(text.c_str(), 0, 0, c.cells.data()), 0) << text;
  return c;
}

struct Case {
  std::string pat;
  std::string line;
  int16_t anywhere;  // matchline
  // Counted from 0, and may equal the length of the line, where only an empty match can succeed.
  // It has no bearing on anywhere: a quote and an a match "aa" as a whole, yet fail from 1.
  int16_t from;
  int16_t end;       // matchfrom(line, from): end of the match, or -1
};

class Matches : public testing::TestWithParam<Case> {};

TEST_P(Matches, LineAndExtent) {
  const Case& k = GetParam();
  Compiled c = compile(k.pat);
  EXPECT_EQ(pattern::matchline(k.line.c_str(), c.cells.data()), k.anywhere)
      << k.pat << " in " << k.line;
  // matchtext is given a length instead of relying on the terminator. The length is narrowed to
  // int16_t, so table lines must stay below 32768 characters.
  EXPECT_EQ(pattern::matchtext(k.line.data(), static_cast<int16_t>(k.line.size()), c.cells.data()),
            k.anywhere)
      << k.pat << " in " << k.line << " (automaton)";
  EXPECT_EQ(pattern::matchfrom(k.line.c_str(), k.from, c.cells.data()), k.end)
      << k.pat << " from " << k.from << " in " << k.line;
}

// Put first, X150 moves the start of what follows to position 150, and A200 gives a closure 200
// characters to take, so both a position and a length pass 127.
const std::string A200(200, 'a');
const std::string X150(150, 'x');
// Five times 26 letters come before the 0, so a member count kept in a signed byte would never
// reach it.
const std::string AZ5 = "[a-za-za-za-za-z0]";  // 131 members, the 0 last

// Ends are one past the last character matched. For b?*a from 0 on a b, 200 a's and an x, the
// closure first runs to the end at 202, then gives back the x and the last a; that a is matched at
// 200, so the end is 201. A star with nothing before it is a plain character, as in the case that
// finds *a at 1.
INSTANTIATE_TEST_SUITE_P(
    Walks, Matches,
    testing::Values(
        // The empty pattern and the anchors.
        Case{"", "abc", 1, 0, 0}, Case{"", "abc", 1, 3, 3}, Case{"", "", 1, 0, 0},
        Case{"'", "abc", 1, 0, -1}, Case{"'", "abc", 1, 3, 3}, Case{"'", "", 1, 0, 0},
        Case{"\"", "abc", 1, 0, 0}, Case{"\"", "abc", 1, 1, -1},
        Case{"\"a", "aa", 1, 0, 1}, Case{"\"a", "aa", 1, 1, -1}, Case{"\"a", "ba", 0, 1, -1},
        Case{"\"'", "", 1, 0, 0}, Case{"\"'", "a", 0, 0, -1},
        Case{"b'", "abab", 1, 3, 4}, Case{"b'", "abba", 0, 2, -1},
        // Literals, any, and the end of the line that nothing consumes.
        Case{"abc", "xxabcx", 1, 2, 5}, Case{"abc", "xxabcx", 1, 1, -1}, Case{"abc", "ab", 0, 0, -1},
        Case{"?", "", 0, 0, -1}, Case{"?", "a", 1, 1, -1}, Case{"??", "abc", 1, 1, 3},
        Case{"c", "abc", 1, 2, 3}, Case{"A", "abc", 0, 0, -1},
        Case{":t", "a\tb", 1, 1, 2}, Case{"?", "\t", 1, 0, 1}, Case{":s", "a b", 1, 1, 2},
        Case{":n", "a", 0, 0, -1},
        // Closures: greedy, giving back what the rest needs.
        Case{"a*b", "aaab", 1, 0, 4}, Case{"a*b", "aaa", 0, 0, -1}, Case{"a*b", "aaab", 1, 1, 4},
        Case{"a*a", "aaa", 1, 0, 3}, Case{"a*aa", "aaa", 1, 0, 3}, Case{"a*aaaa", "aaa", 0, 0, -1},
        Case{"?*x", "axbx", 1, 0, 4}, Case{"?*b", "abcb", 1, 0, 4}, Case{"?*b", "abcb", 1, 2, 4},
        Case{"[ab]*b", "abab", 1, 0, 4}, Case{"?*?*b", "aaab", 1, 0, 4},
        Case{"?*a?*b", "xaybab", 1, 0, 6}, Case{"a*b*c", "aabbd", 0, 0, -1},
        Case{"a*b*c", "abc", 1, 0, 3}, Case{"a*b*c", "c", 1, 0, 1}, Case{"a*b*a*b", "abab", 1, 0, 4},
        Case{"a*", "aaab", 1, 0, 3}, Case{"a*", "aaab", 1, 1, 3}, Case{"a*", "aaab", 1, 4, 4},
        Case{"x*", "abc", 1, 0, 0}, Case{"x*", "abc", 1, 3, 3}, Case{"x*'", "abxx", 1, 0, -1},
        Case{"x*'", "abxx", 1, 2, 4}, Case{"x*'", "abxx", 1, 4, 4},
        Case{"?*'", "abc", 1, 0, 3}, Case{"?*", "", 1, 0, 0}, Case{"[~x]*x", "abx", 1, 0, 3},
        Case{"*a", "x*ab", 1, 1, 3}, Case{"\"?*'", "anything", 1, 0, 8},
        // Classes, negated classes, and the empty ones.
        Case{"[]", "abc", 0, 0, -1}, Case{"[~]", "a", 1, 0, 1}, Case{"[~]", "", 0, 0, -1},
        Case{"[abc]", "xxb", 1, 2, 3}, Case{"[~abc]", "abc", 0, 0, -1}, Case{"[~abc]", "abcd", 1, 3, 4},
        Case{"[0-9][0-9]*", "ab123c", 1, 2, 5}, Case{"[A-Z]", "abc", 0, 0, -1},
        Case{"[~]*", "abc", 1, 0, 3},
        // High bytes.
        Case{"\xE9", "caf\xE9", 1, 3, 4}, Case{"[\xE0\xE9]", "\xE9", 1, 0, 1},
        Case{"[~\xE9]", "\xE9", 0, 0, -1}, Case{"?", "\xFF", 1, 0, 1},
        Case{"\xFF*", "\xFF\xFF\xFF", 1, 0, 3}, Case{"\x80*\x81", "\x80\x80\x81", 1, 0, 3},
        Case{"[~\x80-\xFF]", "\xFF", 0, 0, -1}, Case{"[~\x80-\xFF]", "\xFE", 1, 0, 1},
        // Classes of more than 127 members, and closures behind them.
        Case{AZ5, "0", 1, 0, 1}, Case{AZ5, "9", 0, 0, -1}, Case{AZ5, "z", 1, 0, 1},
        Case{"[~a-za-za-za-za-z0]", "0", 0, 0, -1}, Case{"[~a-za-za-za-za-z0]", "1", 1, 0, 1},
        Case{AZ5 + "x*y", "0xxxy", 1, 0, 5}, Case{AZ5 + "x*y*x", "0xxxyx", 1, 0, 6},
        Case{AZ5 + "?*x", "axbxc", 1, 0, 4},
        // Closures that start beyond position 127 or cover more than 127.
        Case{"a*c", X150 + A200 + "c", 1, 150, 351}, Case{"a*ab", X150 + A200 + "b", 1, 150, 351},
        Case{"a*a", A200, 1, 0, 200}, Case{"b?*a", "b" + A200 + "x", 1, 0, 201},
        Case{"x*a*x*'", X150 + A200 + X150, 1, 0, 500},
        Case{"a*b", X150 + A200, 0, 150, -1}, Case{"?*x", X150 + A200, 1, 0, 150},
        Case{"?*x?*x", X150 + A200 + "x" + A200, 1, 1, 351}),
    [](const testing::TestParamInfo<Case>& info) {
      const Case& k = info.param;
      // GoogleTest needs unique names without punctuation, and patterns are full of it. The start
      // is included because the same pattern and line recur with different starts.
      return kittest::case_name(info.index, k.pat + " in " + k.line + " from " + std::to_string(k.from));
    });

// Lines long enough that the table of failed pairs no longer fits its
// fixed room, and the pattern that makes a plain backtracker explode.
TEST(Match, ManyClosuresOnLongLines) {
  // Without a b in the line, every way of sharing the a's among the closures has to fail before
  // the answer is 0.
  Compiled c = compile("a*a*a*a*a*a*a*a*b");
  for (size_t n : {size_t{190}, size_t{1500}, size_t{5000}}) {
    std::string line(n, 'a');
    EXPECT_EQ(pattern::matchline(line.c_str(), c.cells.data()), 0) << n;
    EXPECT_EQ(pattern::matchfrom(line.c_str(), 0, c.cells.data()), -1) << n;
    // The b lands at index n, so the match ends at n + 1 from either start: the closures take up
    // however many a's remain.
    line += 'b';
    EXPECT_EQ(pattern::matchline(line.c_str(), c.cells.data()), 1) << n;
    EXPECT_EQ(pattern::matchfrom(line.c_str(), 0, c.cells.data()), static_cast<int16_t>(n + 1));
    EXPECT_EQ(pattern::matchfrom(line.c_str(), 7, c.cells.data()), static_cast<int16_t>(n + 1));
  }
}

// One compiled pattern serves match after match, on lines of every length.
TEST(Match, PatternIsReusedAcrossLines) {
  Compiled c = compile("?*x[ab]*'");
  // Short and empty lines follow long ones, so leftovers from a longer line would show. The 300
  // x's with a q fail because only a's and b's may stand between an x and the end.
  const std::vector<std::pair<std::string, int16_t>> lines = {
      {"zzxab", 1}, {std::string(300, 'x') + "q", 0}, {"", 0}, {"x", 1},
      {std::string(300, 'x') + "ab", 1}, {"xq", 0}};
  // The second round meets the first line again after all the others have been matched.
  for (int round = 0; round < 2; ++round)
    for (const auto& [line, want] : lines)
      EXPECT_EQ(pattern::matchline(line.c_str(), c.cells.data()), want) << line.size();
}

TEST(Match, StartOutsideTheLineFails) {
  Compiled c = compile("");
  // The empty pattern matches at 0 to 3 in "abc", so only the start being out of range can give -1
  // here.
  EXPECT_EQ(pattern::matchfrom("abc", 4, c.cells.data()), -1);
  EXPECT_EQ(pattern::matchfrom("abc", -1, c.cells.data()), -1);
}

}  // namespace
