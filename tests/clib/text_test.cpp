// The collating order, letter case, character classes and strings.
#include <gtest/gtest.h>

#include <string>

#include "clib/clib.h"

namespace {

// The pairs pin the order across groups: punctuation before digits, digits before letters, with
// 0x7f and up after the letters.
TEST(Text, Lexcmp) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } const cases[] = {
      {"abc", "ABC", 0}, {"abc", "abd", -1}, {"9", "A", -1}, {"[", "0", -1}, {"ab", "abc", -1},
      {"", "", 0},       {"b", "A", 1},      {"~", "0", -1}, {"@", "[", -1}, {"/", ":", -1},
      {"z", "\x7f", -1}, {"\x7f", "\x80", -1}, {"\xff", "\x80", 1}, {"Mov", "MOV", 0},
  };
  for (const auto& c : cases) {
    int16_t d = clib::lexcmp(c.a, c.b);
    // Only the sign is compared, since lexcmp can return other values than -1, 0 and 1: "["
    // against "0" weighs 55 against 65, and the expected -1 stands for any negative result.
    EXPECT_EQ((d > 0) - (d < 0), c.sign) << c.a << " / " << c.b;
  }
}

TEST(Text, Weights) {
  // lexorder against the control character 0 gives the weight itself.
  struct Case {
    // The rows are the ends of each run. The 33 characters from blank to tilde that are neither
    // digits nor letters take 32 to 64, digits 65 to 74, and both cases of a letter share 75 to
    // 100.
    int c, weight;
  } const cases[] = {{0, 0},    {31, 31},  {' ', 32},  {'/', 47},  {':', 48},  {'@', 54},
                     {'[', 55}, {'`', 60}, {'{', 61},  {'~', 64},  {'0', 65},  {'9', 74},
                     {'A', 75}, {'a', 75}, {'Z', 100}, {'z', 100}, {127, 127}, {128, 128},
                     {255, 255}};
  for (const auto& c : cases) EXPECT_EQ(clib::lexorder(static_cast<int16_t>(c.c), 0), c.weight) << c.c;
  // The end of the shorter string counts as weight 0, so the result is minus the weight of 'c', 0
  // - 77.
  EXPECT_EQ(clib::lexcmp("ab", "abc"), -clib::lexorder('c', 0));
}

TEST(Text, Case) {
  for (int c = 0; c < 256; c++) {
    // Only the 26 ASCII letters move, by 32; bytes 128 to 255 must come back unchanged.
    int up = c >= 'a' && c <= 'z' ? c - 32 : c;
    int low = c >= 'A' && c <= 'Z' ? c + 32 : c;
    EXPECT_EQ(clib::toupper(static_cast<int16_t>(c)), up) << c;
    EXPECT_EQ(clib::tolower(static_cast<int16_t>(c)), low) << c;
  }
}

TEST(Text, Classes) {
  // For each class, the characters from 0 to 255 it holds, as ranges.
  auto count = [](int16_t (*f)(int16_t)) {
    std::string s;
    // Starting at -1 checks that the end-of-file result belongs to no class: a hit would put a
    // stray 0xff at the front of the string.
    for (int c = -1; c < 256; c++)
      if (f(static_cast<int16_t>(c))) s.push_back(static_cast<char>(c));
    return s;
  };
  auto range = [](int a, int b) {
    std::string s;
    for (int c = a; c <= b; c++) s.push_back(static_cast<char>(c));
    return s;
  };
  std::string digits = range('0', '9'), upper = range('A', 'Z'), lower = range('a', 'z');
  EXPECT_EQ(count(clib::isdigit), digits);
  EXPECT_EQ(count(clib::isupper), upper);
  EXPECT_EQ(count(clib::islower), lower);
  EXPECT_EQ(count(clib::isalpha), upper + lower);
  // The loop collects in ascending code order, so the expected ranges must be joined in that order
  // too.
  EXPECT_EQ(count(clib::isalnum), digits + upper + lower);
  EXPECT_EQ(count(clib::isxdigit), digits + "ABCDEFabcdef");
  EXPECT_EQ(count(clib::isspace), "\t\n\v\f\r ");
  EXPECT_EQ(count(clib::iscntrl), range(0, 31) + "\x7f");
  EXPECT_EQ(count(clib::isprint), range(32, 126));
  EXPECT_EQ(count(clib::isgraph), range(33, 126));
  EXPECT_EQ(count(clib::ispunct), range(33, 47) + range(58, 64) + range(91, 96) + range(123, 126));
}

TEST(Text, Strings) {
  char s[32];
  EXPECT_EQ(clib::strcpy(s, "abc"), s);
  EXPECT_EQ(clib::strcat(s, "de"), s);
  EXPECT_STREQ(s, "abcde");
  EXPECT_EQ(clib::strlen(s), 5);
  EXPECT_EQ(clib::strlen(""), 0);
  EXPECT_EQ(clib::strchr(s, 'c'), s + 2);
  EXPECT_EQ(clib::strchr(s, 'z'), nullptr);
  // Searching for 0 finds the terminator itself, not null.
  EXPECT_EQ(clib::strchr(s, 0), s + 5);
  EXPECT_EQ(clib::strcmp("abc", "abc"), 0);
  EXPECT_LT(clib::strcmp("abc", "abd"), 0);
  EXPECT_GT(clib::strcmp("abc", "ab"), 0);
  EXPECT_GT(clib::strcmp("\xff", "a"), 0);  // bytes compare unsigned
  EXPECT_EQ(clib::strncmp("abcx", "abcy", 3), 0);
  EXPECT_LT(clib::strncmp("abcx", "abcy", 4), 0);
  // The count goes past both ends, so the comparison has to stop at the terminator.
  EXPECT_EQ(clib::strncmp("ab", "ab", 10), 0);
  EXPECT_EQ(clib::strncmp("a", "b", 0), 0);
}

}  // namespace
