// The small shared routines: bufadd, escchar, charpos, chopnl.
#include <gtest/gtest.h>

#include <string>

#include "pattern/pattern.h"
#include "tests/support/names.h"

namespace {

// The routines are called directly on small buffers and strings, and both the result and the side
// effect are checked. bufadd and escchar move an index through a reference, the first to the next
// free slot, the second to the last character it consumed, while chopnl shortens its buffer in
// place.
TEST(Bufadd, StoresUntilFull) {
  char buf[4] = {'x', 'x', 'x', 'x'};
  int32_t j = 1;
  EXPECT_EQ(pattern::bufadd('a', buf, j, 3), 1);
  EXPECT_EQ(pattern::bufadd('b', buf, j, 3), 1);
  EXPECT_EQ(j, 3);
  // With j at the limit of 3 the call must leave both j and the x in the last slot alone.
  EXPECT_EQ(pattern::bufadd('c', buf, j, 3), 0);
  EXPECT_EQ(j, 3);
  EXPECT_EQ(std::string(buf, 4), "xabx");

  // 300 does not fit a byte, so it shows that cells are stored at full width.
  pattern::patcell cells[2] = {7, 7};
  j = 0;
  EXPECT_EQ(pattern::bufadd(300, cells, j, 1), 1);
  EXPECT_EQ(pattern::bufadd(-1, cells, j, 1), 0);
  EXPECT_EQ(cells[0], 300);
  EXPECT_EQ(cells[1], 7);
}

struct Esc {
  std::string text;
  int16_t i;
  int16_t value;
  int16_t after;  // i on return: the last character consumed
};

class Escapes : public testing::TestWithParam<Esc> {};

TEST_P(Escapes, ValueAndPosition) {
  Esc k = GetParam();
  // The reference needs an int32_t variable, which the int16_t field is not.
  int32_t i = k.i;
  EXPECT_EQ(pattern::escchar(k.text.c_str(), i), k.value) << k.text;
  EXPECT_EQ(i, k.after) << k.text;
}

// A colon with nothing after it stands for itself and the index stays put, so a caller is not led
// past the terminator.
INSTANTIATE_TEST_SUITE_P(
    Table, Escapes,
    testing::Values(Esc{"x", 0, 'x', 0}, Esc{":n", 0, '\n', 1}, Esc{":t", 0, '\t', 1},
                    Esc{":b", 0, '\b', 1}, Esc{":s", 0, ' ', 1}, Esc{":N", 0, 'N', 1},
                    Esc{":S", 0, 'S', 1}, Esc{"::", 0, ':', 1}, Esc{":/", 0, '/', 1},
                    Esc{":", 0, ':', 0}, Esc{"ab:", 2, ':', 2}, Esc{"a:sb", 1, ' ', 2},
                    Esc{"\xE9", 0, 0xE9, 0}, Esc{":\xFF", 0, 0xFF, 1}),
    [](const testing::TestParamInfo<Esc>& info) {
      return kittest::case_name(info.index, info.param.text + " at " + std::to_string(info.param.i));
    });

TEST(Charpos, FindsTheFirstOccurrence) {
  EXPECT_EQ(pattern::charpos("abcabc", 'c'), 2);
  EXPECT_EQ(pattern::charpos("abc", 'a'), 0);
  EXPECT_EQ(pattern::charpos("abc", 'd'), -1);
  // Unlike strchr, a search for 0 does not find the terminator.
  EXPECT_EQ(pattern::charpos("abc", 0), -1);
  EXPECT_EQ(pattern::charpos("", 'a'), -1);
  EXPECT_EQ(pattern::charpos("a\xE9", 0xE9), 1);
  // Where char is signed this argument is negative, yet it must find the same byte as 0xE9.
  EXPECT_EQ(pattern::charpos("a\xE9", static_cast<char>('\xE9')), 1);
}

TEST(Chopnl, DropsOneTrailingNewline) {
  const std::pair<std::string, std::string> cases[] = {
      {"abc\n", "abc"}, {"abc", "abc"}, {"\n", ""}, {"", ""}, {"a\n\n", "a\n"}, {"a\nb", "a\nb"}};
  for (const auto& [in, out] : cases) {
    // chopnl writes to its argument, so each constant input is copied first.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s", in.c_str());
    EXPECT_EQ(pattern::chopnl(buf), static_cast<int16_t>(out.size())) << in;
    EXPECT_EQ(std::string(buf), out) << in;
  }
}

}  // namespace
