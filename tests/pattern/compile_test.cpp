// The compiler: pattern texts and the cells they compile to, and the texts
// it must refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pattern/pattern.h"
#include "tests/support/names.h"

namespace {

using pattern::patcell;
using Cells = std::vector<patcell>;

// Builders for the expected cells, one per element kind.
Cells lit(unsigned char c) { return {'c', c}; }
Cells any() { return {'?'}; }
Cells bol() { return {'"'}; }
Cells eol() { return {'\''}; }
Cells star(patcell prevcl) { return {'*', 0, prevcl, 0}; }
Cells cls(const std::string& members, patcell code = '[') {
  Cells c{code, static_cast<patcell>(members.size())};
  for (unsigned char m : members) c.push_back(m);
  return c;
}
Cells ncls(const std::string& members) { return cls(members, '~'); }
Cells seq(std::initializer_list<Cells> parts) {
  Cells all;
  for (const Cells& p : parts) all.insert(all.end(), p.begin(), p.end());
  all.push_back(0);
  return all;
}

constexpr patcell UNTOUCHED = 0x5555;

struct Compiled {
  int16_t result;
  Cells cells;  // the whole buffer
};

Compiled compile(const std::string& text, int16_t from = 0, int16_t delim = 0) {
  Compiled c{0, Cells(pattern::PATBUF + 1, UNTOUCHED)};
  c.result = pattern::patcomp(text.c_str(), from, delim, c.cells.data());
  return c;
}

// ends: how a case's start and delimiter read in its name.
std::string ends(int16_t from, int16_t delim) {
  std::string s = from != 0 ? " from " + std::to_string(from) : "";
  return delim != 0 ? s + " to " + static_cast<char>(delim) : s;
}

std::string letters(const std::string& range, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += range;
  return s;
}

struct Case {
  std::string text;
  int16_t from;
  int16_t delim;
  int16_t result;
  Cells cells;
};

class Compiles : public testing::TestWithParam<Case> {};

TEST_P(Compiles, ToTheseCells) {
  const Case& k = GetParam();
  Compiled c = compile(k.text, k.from, k.delim);
  ASSERT_EQ(c.result, k.result) << k.text;
  Cells got(c.cells.begin(), c.cells.begin() + static_cast<long>(k.cells.size()));
  EXPECT_EQ(got, k.cells) << k.text;
  // Nothing is written behind the final 0.
  EXPECT_EQ(c.cells[k.cells.size()], UNTOUCHED) << k.text;
}

const std::string AZ = "abcdefghijklmnopqrstuvwxyz";

INSTANTIATE_TEST_SUITE_P(
    Texts, Compiles,
    testing::Values(
        Case{"", 0, 0, 0, seq({})},
        Case{"ab", 2, 0, 2, seq({})},
        Case{"abc", 0, 0, 3, seq({lit('a'), lit('b'), lit('c')})},
        Case{"c", 0, 0, 1, seq({lit('c')})},
        Case{"*abc", 0, 0, 4, seq({lit('*'), lit('a'), lit('b'), lit('c')})},
        Case{"a*", 0, 0, 2, seq({star(-1), lit('a')})},
        Case{"ab*", 0, 0, 3, seq({lit('a'), star(-1), lit('b')})},
        Case{"a*b*c", 0, 0, 5, seq({star(-1), lit('a'), star(0), lit('b'), lit('c')})},
        Case{"?*[ab]*[~a]*", 0, 0, 12,
             seq({star(-1), any(), star(0), cls("ab"), star(5), ncls("a")})},
        Case{"\"", 0, 0, 1, seq({bol()})},
        Case{"\"a\"", 0, 0, 3, seq({bol(), lit('a'), lit('"')})},
        Case{"a\"", 0, 0, 2, seq({lit('a'), lit('"')})},
        Case{"'", 0, 0, 1, seq({eol()})},
        Case{"a'", 0, 0, 2, seq({lit('a'), eol()})},
        Case{"a'b", 0, 0, 3, seq({lit('a'), lit('\''), lit('b')})},
        Case{"?", 0, 0, 1, seq({any()})},
        // Escapes.
        Case{":", 0, 0, 1, seq({lit(':')})},
        Case{"a:", 0, 0, 2, seq({lit('a'), lit(':')})},
        Case{":x:N::", 0, 0, 6, seq({lit('x'), lit('N'), lit(':')})},
        Case{":n:t:b:s", 0, 0, 8, seq({lit('\n'), lit('\t'), lit('\b'), lit(' ')})},
        Case{":?:[:*:\"", 0, 0, 8, seq({lit('?'), lit('['), lit('*'), lit('"')})},
        Case{"a:*", 0, 0, 3, seq({lit('a'), lit('*')})},
        Case{":-x", 0, 0, 3, seq({lit('-'), lit('x')})},
        // Classes.
        Case{"[]", 0, 0, 2, seq({cls("")})},
        Case{"[~]", 0, 0, 3, seq({ncls("")})},
        Case{"[abc]", 0, 0, 5, seq({cls("abc")})},
        Case{"[abc", 0, 0, 4, seq({cls("abc")})},
        Case{"[~abc]x", 0, 0, 7, seq({ncls("abc"), lit('x')})},
        Case{"[a-e]", 0, 0, 5, seq({cls("abcde")})},
        Case{"[-a]", 0, 0, 4, seq({cls("-a")})},
        Case{"[-]", 0, 0, 3, seq({cls("-")})},
        Case{"[a-", 0, 0, 3, seq({cls("a-")})},
        Case{"[%-a]", 0, 0, 5, seq({cls("%-a")})},
        Case{"[a:-c]", 0, 0, 6, seq({cls("a-c")})},
        Case{"[a-Z]", 0, 0, 5, seq({cls("")})},
        Case{"[z-a]", 0, 0, 5, seq({cls("")})},
        Case{"[5-2x]", 0, 0, 6, seq({cls("x")})},
        Case{"[0-9a-f]", 0, 0, 8, seq({cls("0123456789abcdef")})},
        Case{"[A-CX-Z]", 0, 0, 8, seq({cls("ABCXYZ")})},
        Case{"[a-c-e]", 0, 0, 7, seq({cls("abcde")})},
        Case{"[:a-:c]", 0, 0, 7, seq({cls("abc")})},
        Case{"[:t:s]", 0, 0, 6, seq({cls("\t ")})},
        Case{"[:]]", 0, 0, 4, seq({cls("]")})},
        Case{"[?*\"']", 0, 0, 6, seq({cls("?*\"'")})},
        // A dash before ] takes the ] as its range end; the class runs on.
        Case{"[a-]", 0, 0, 4, seq({cls("")})},
        Case{"[a-]x]", 0, 0, 6, seq({cls("x")})},
        // High bytes are characters like any other.
        Case{"\xE9*[\xE0\xFF]", 0, 0, 6, seq({star(-1), lit(0xE9), cls("\xE0\xFF")})},
        // A start inside the text: the anchor and the asterisk rules count
        // from there.
        Case{"~abc", 1, 0, 4, seq({lit('a'), lit('b'), lit('c')})},
        Case{"x\"a", 1, 0, 3, seq({bol(), lit('a')})},
        Case{"x*a", 1, 0, 3, seq({lit('*'), lit('a')})},
        // With a delimiter (the editor's way).
        Case{"/abc/x", 1, '/', 4, seq({lit('a'), lit('b'), lit('c')})},
        Case{"ab:/c/", 0, '/', 5, seq({lit('a'), lit('b'), lit('/'), lit('c')})},
        Case{"a'/", 0, '/', 2, seq({lit('a'), eol()})},
        Case{"a'b/", 0, '/', 3, seq({lit('a'), lit('\''), lit('b')})},
        Case{"[/]/", 0, '/', 3, seq({cls("/")})},
        Case{"\xE9x\xE9", 0, static_cast<int16_t>(static_cast<char>('\xE9')), 0, seq({})},
        Case{"x\xE9", 0, 0xE9, 1, seq({lit('x')})},
        // Large classes and a closure behind them: counts and links past 127.
        Case{"[" + letters("a-z", 5) + "0]", 0, 0, 18, seq({cls(letters(AZ, 5) + "0")})},
        Case{"[~" + letters("a-z", 5) + "]x*y*", 0, 0, 22,
             seq({ncls(letters(AZ, 5)), star(-1), lit('x'), star(132), lit('y')})}),
    [](const testing::TestParamInfo<Case>& info) {
      return kittest::case_name(info.index, info.param.text + ends(info.param.from, info.param.delim));
    });

struct Fits {
  std::string text;
  size_t cells;  // including the final 0; above PATBUF it must be refused
};

class Capacity : public testing::TestWithParam<Fits> {};

TEST_P(Capacity, RefusesWhatDoesNotFit) {
  const Fits& k = GetParam();
  Compiled c = compile(k.text);
  if (k.cells <= static_cast<size_t>(pattern::PATBUF)) {
    EXPECT_EQ(c.result, static_cast<int16_t>(k.text.size()));
    EXPECT_EQ(c.cells[k.cells - 1], 0);
  } else {
    EXPECT_EQ(c.result, pattern::ST_ERR);
  }
  // Overflow never writes past the buffer.
  EXPECT_EQ(c.cells[pattern::PATBUF], UNTOUCHED);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Capacity,
    testing::Values(
        Fits{std::string(128, 'a'), 257}, Fits{std::string(128, 'a') + "?", 258},
        Fits{std::string(129, 'a'), 259}, Fits{std::string(125, 'a') + "b*", 257},
        Fits{std::string(126, 'a') + "b*", 259}, Fits{std::string(127, 'a') + "b*", 261},
        Fits{std::string(128, 'a') + "*", 261}, Fits{std::string(256, '?'), 257}, Fits{std::string(257, '?'), 258},
        // Classes of 254 and 255 members.
        Fits{"[" + letters("a-z", 9) + "a-t]", 257}, Fits{"[" + letters("a-z", 9) + "a-u]", 258},
        // A member that lands in the last cell, then a range that takes it
        // back: it fits.
        Fits{"[" + letters("a-z", 9) + "a-tx-a]", 257},
        // A member that no longer fits, then a range that would take back
        // the member stored before it: still too long.
        Fits{"[" + letters("a-z", 9) + "a-ux-a]", 258},
        Fits{"[" + letters("a-z", 10) + "]", 262}),
    [](const testing::TestParamInfo<Fits>& info) {
      return kittest::case_name(info.index, info.param.text + " in " + std::to_string(info.param.cells));
    });

TEST(Compile, CellsOfTheFullestPatterns) {
  Compiled c = compile(std::string(128, 'a'));
  ASSERT_EQ(c.result, 128);
  for (int k = 0; k < 256; k += 2) {
    EXPECT_EQ(c.cells[k], 'c');
    EXPECT_EQ(c.cells[k + 1], 'a');
  }
  EXPECT_EQ(c.cells[256], 0);

  std::string full = "[" + letters("a-z", 9) + "a-tx-a]";
  c = compile(full);
  ASSERT_EQ(c.result, static_cast<int16_t>(full.size()));
  EXPECT_EQ(c.cells[1], 254);
  EXPECT_EQ(c.cells[255], 't');
  EXPECT_EQ(c.cells[256], 0);
}

struct Bad {
  std::string text;
  int16_t delim;
};

class Refuses : public testing::TestWithParam<Bad> {};

TEST_P(Refuses, WithStErr) {
  EXPECT_EQ(compile(GetParam().text, 0, GetParam().delim).result, pattern::ST_ERR)
      << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Errors, Refuses,
    testing::Values(
        // An unclosed class runs to the end of the text, past the delimiter.
        Bad{"[abc", '/'}, Bad{"[abc/", '/'}, Bad{"[abc/x", '/'}, Bad{"[a-]/", '/'},
        // No closing delimiter (an escaped one does not count).
        Bad{"abc", '/'}, Bad{"", '/'}, Bad{"ab:/", '/'},
        // An asterisk after a closure or a line anchor.
        Bad{"a**", 0}, Bad{"a**/", '/'}, Bad{"x?**", 0}, Bad{"[ab]**", 0},
        Bad{"\"*", 0}, Bad{"\"*a/", '/'}),
    [](const testing::TestParamInfo<Bad>& info) {
      return kittest::case_name(info.index, info.param.text + ends(0, info.param.delim));
    });

}  // namespace
