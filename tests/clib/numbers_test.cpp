// The number readers and writers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "clib/clib.h"

namespace {

// A positive size is the whole field with its terminator, so 999 in 3 bytes keeps only the low
// digits "99". A negative size gives every byte to digits or blanks, and 0 takes the width from
// the string already there: "abcde" makes 42 fill five places.
TEST(Numbers, Itou) {
  struct Case {
    uint16_t value;
    int16_t size;
    const char* before;  // the field's old content for size 0
    std::string expect;  // the bytes of the field and what follows
  } const cases[] = {
      {7, 6, "", std::string("    7\0", 6)},
      {999, 3, "", std::string("99\0", 3)},
      {0, 2, "", std::string("0\0", 2)},
      {65535, 6, "", std::string("65535\0", 6)},
      {12, -4, "", "  12#"},       // no terminator
      {12345, -3, "", "345#"},
      {42, 0, "abcde", std::string("   42\0", 6)},
      {5, 1, "", std::string("\0", 1)},
  };
  for (const auto& c : cases) {
    char s[16];
    // The '#' filling shows where writing stopped: for size -4 the fifth byte must still be '#'.
    std::memset(s, '#', sizeof s);
    if (*c.before) std::strcpy(s, c.before);
    clib::itou(c.value, s, c.size);
    // Comparing by length takes in the null bytes, which a C string comparison would stop at.
    EXPECT_EQ(std::string(s, c.expect.size()), c.expect) << c.value << "/" << c.size;
  }
}

TEST(Numbers, ItoaItoab) {
  struct Case {
    int16_t value;
    const char* expect;
  } const dec[] = {{0, "0"}, {-1, "-1"}, {32767, "32767"}, {-32768, "-32768"}, {100, "100"}};
  for (const auto& c : dec) {
    char s[16];
    clib::itoa(c.value, s);
    EXPECT_STREQ(s, c.expect);
  }
  struct BaseCase {
    uint16_t value;
    int16_t base;
    const char* expect;
  } const based[] = {{0xBEEF, 16, "BEEF"}, {65535, 2, "1111111111111111"}, {0, 8, "0"},
                     {35, 36, "Z"},        {10, 10, "10"},                   {5, 1, ""}};
  for (const auto& c : based) {
    char s[20];
    clib::itoab(c.value, s, c.base);
    EXPECT_STREQ(s, c.expect) << c.value << "/" << c.base;
  }
}

// The result is the number of digits read. Leading zeros do not count towards the limit of four,
// so "0000000abcd" gives 11, while "12345" has five and gives -2.
TEST(Numbers, Xtoi) {
  struct Case {
    const char* text;
    int16_t result;
    uint16_t value;
  } const cases[] = {
      {"000012G", 6, 18}, {"ffFF", 4, 0xFFFF}, {"12345", -2, 0}, {"0000000abcd", 11, 0xABCD},
      {"0", 1, 0},        {"", 0, 0},          {"g", 0, 0},      {"1a2b ", 4, 0x1A2B},
  };
  for (const auto& c : cases) {
    // The odd starting value proves that 0 is stored even when no digit is read.
    uint16_t v = 0x5555;
    EXPECT_EQ(clib::xtoi(c.text, &v), c.result) << c.text;
    if (c.result >= 0) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

// Values wrap to 16 bits: 70000 less 65536 is 4464. A sign must touch its digits, so "- 3" gives
// 0.
TEST(Numbers, Atoi) {
  struct Case {
    const char* text;
    int16_t value;
  } const cases[] = {{"42", 42},       {"  \t-17x", -17}, {"+5", 5},      {"65535", -1},
                     {"70000", 4464},  {"", 0},           {"-", 0},       {"- 3", 0},
                     {"\r\n 9", 9},    {"-32768", -32768}};
  for (const auto& c : cases) EXPECT_EQ(clib::atoi(c.text), c.value) << c.text;
}

// Only leading blanks are removed, in place; a tab stops the scan and stays.
TEST(Numbers, Left) {
  struct Case {
    const char* before;
    const char* after;
  } const cases[] = {{"   ab c", "ab c"}, {"abc", "abc"}, {"    ", ""}, {"", ""}, {" \tx", "\tx"}};
  for (const auto& c : cases) {
    char s[16];
    std::strcpy(s, c.before);
    clib::left(s);
    EXPECT_STREQ(s, c.after) << c.before;
  }
}

}  // namespace
