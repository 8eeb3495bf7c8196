// The argument vector: the host arguments joined into a command tail of at
// most 127 characters and split at white space, nothing quoting; getarg.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "clib/clib.h"
#include "clib/runtime.h"
#include "tests/support/run.h"

namespace {

// vector_of: the argument vector the probe sees for host arguments args
// (after its own mode word "tail").
std::string vector_of(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"tail"};
  all.insert(all.end(), args.begin(), args.end());
  return kittest::run(kittest::program("clibprobe2"), all).out;
}

std::string listing(const std::vector<std::string>& words) {
  std::string s = std::to_string(words.size() + 2) + "\r\n[*]\r\n[tail]\r\n";
  for (const auto& w : words) s += "[" + w + "]\r\n";
  return s;
}

TEST(Tail, Splitting) {
  struct Case {
    const char* name;
    std::vector<std::string> args, words;
  } const cases[] = {
      {"plain words", {"a", "bc"}, {"a", "bc"}},
      {"white space inside an argument splits", {"a\tb  c\vd\fe\rf\ng"}, {"a", "b", "c", "d", "e", "f", "g"}},
      {"blanks only add nothing", {" \t ", "   "}, {}},
      {"quotes and redirections are ordinary", {"\"a", "b\"", "<x", ">y"}, {"\"a", "b\"", "<x", ">y"}},
      {"case is kept", {"MiXeD"}, {"MiXeD"}},
      {"empty arguments", {"", "", "z"}, {"z"}},
  };
  for (const auto& c : cases) EXPECT_EQ(vector_of(c.args), listing(c.words)) << c.name;
}

TEST(Tail, AtMostNineteenWords) {
  std::vector<std::string> args, kept;
  for (int i = 1; i < 25; i++) args.push_back("w" + std::to_string(i));  // with "tail": 25 words
  kept.assign(args.begin(), args.begin() + 18);
  EXPECT_EQ(vector_of(args), listing(kept));
}

TEST(Tail, OnlyTheFirst127Characters) {
  // "tail " is 5 characters; 120 more and a blank make 126, so "xyz" is
  // cut to "x".
  std::string long_word(120, 'a');
  EXPECT_EQ(vector_of({long_word, "xyz", "gone"}), listing({long_word, "x"}));
  std::string longer(200, 'b');
  EXPECT_EQ(vector_of({longer}), listing({std::string(122, 'b')}));
}

// The program learns which argument the end of the tail cut short: only a
// word that went on past the 127th character, and only when it is in the
// vector at all.
TEST(Tail, TheArgumentCutShortIsTold) {
  // "cut " is 4 characters of the 127.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string seen;  // argc, then the entry cut short
  } const cases[] = {
      {"nothing cut", {"a", "b"}, "4 0"},
      {"the last word cut", {std::string(120, 'a'), "xyz", "gone"}, "4 3"},
      {"one long word", {std::string(200, 'b')}, "3 2"},
      {"the tail ends with a whole word", {std::string(123, 'c'), "d"}, "3 0"},
      {"the tail ends at a blank", {std::string(122, 'c'), "d"}, "3 0"},
      {"a word of blanks inside one argument", {std::string(100, 'e') + " " + std::string(40, 'f')},
       "4 3"},
      {"the count of words runs out first", std::vector<std::string>(40, "wordy"), "20 0"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> all = {"cut"};
    all.insert(all.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(kittest::run(kittest::program("clibprobe2"), all).out, c.seen + "\r\n") << c.name;
  }
}

TEST(Tail, SplitInPlace) {
  struct Case {
    std::string tail;
    int16_t count;
  } const cases[] = {
      {" \t \t  ", 1},
      {"", 1},
      {"a b c d e f g h i j k l m n o p q r s t u v w x y", 20},
      {"  one  ", 2},
  };
  for (const auto& c : cases) {
    std::vector<char> t(c.tail.begin(), c.tail.end());
    t.push_back(0);
    char* vec[21];
    EXPECT_EQ(clib::rt::split_tail(t.data(), vec), c.count) << c.tail;
    EXPECT_STREQ(vec[0], "*");
    if (c.count == 20) {
      EXPECT_STREQ(vec[19], "s");
    }
    if (c.count == 2) {
      EXPECT_STREQ(vec[1], "one");
    }
  }
}

TEST(Getarg, CopiesWithinSize) {
  char a0[] = "*", a1[] = "hello", a2[] = "";
  char* argv[] = {a0, a1, a2, nullptr};
  struct Case {
    int16_t n, size;
    int16_t result;
    const char* text;
  } const cases[] = {
      {0, 10, 1, "*"},  {1, 10, 5, "hello"}, {1, 5, 5, "hello"}, {1, 3, 3, "hel"},
      {1, 0, 0, ""},    {2, 10, 0, ""},      {3, 10, -1, ""},    {-1, 10, -1, ""},
  };
  for (const auto& c : cases) {
    char s[16];
    std::memset(s, '#', sizeof s);
    EXPECT_EQ(clib::getarg(c.n, s, c.size, 3, argv), c.result) << c.n << "/" << c.size;
    EXPECT_STREQ(s, c.text) << c.n << "/" << c.size;
  }
}

}  // namespace
