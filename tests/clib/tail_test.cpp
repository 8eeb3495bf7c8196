// The argument vector: the host arguments joined into a command tail of at
// most 127 characters and split at white space, nothing quoting; getarg.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "clib/clib.h"
#include "clib/internal/runtime.h"
#include "tests/support/run.h"

namespace {

// vector_of: the argument vector the probe sees for host arguments args
// (after its own mode word "tail").
std::string vector_of(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"tail"};
  all.insert(all.end(), args.begin(), args.end());
  return kittest::run(kittest::test_program("clibprobe2"), all).out;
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

// The program learns what the end of the tail took: the word it cut short
// (only one that went on past the 127th character, and only when it is in
// the vector at all), and how many words the vector does not hold:
// dropped whole by the cut, or past the 19th.
TEST(Tail, WhatTheEndOfTheTailTookIsTold) {
  // "cut " is 4 characters of the 127.
  const std::string blanks(130, ' ');
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string seen;  // argc, the entry cut short, the words dropped whole
  } const cases[] = {
      {"nothing cut", {"a", "b"}, "4 0 0"},
      {"the last word cut", {std::string(120, 'a'), "xyz", "gone"}, "4 3 1"},
      {"one long word", {std::string(200, 'b')}, "3 2 0"},
      {"the tail ends with a whole word", {std::string(123, 'c'), "d"}, "3 0 1"},
      {"the tail ends at a blank", {std::string(122, 'c'), "d"}, "3 0 1"},
      {"a word of blanks inside one argument", {std::string(100, 'e') + " " + std::string(40, 'f')},
       "4 3 0"},
      {"two words dropped whole", {std::string(123, 'g'), "h", "i"}, "3 0 2"},
      {"words inside one argument dropped", {std::string(123, 'g'), "h i\tj"}, "3 0 3"},
      {"only blanks past the end", {std::string(120, 'k'), blanks}, "3 0 0"},
      {"empty arguments past the end", {std::string(123, 'k'), "", ""}, "3 0 0"},
      {"every word past the end", {blanks, "m"}, "2 0 1"},
      // "cut" is the first of the probe's 40 words.
      {"the count of words runs out first", std::vector<std::string>(39, "wordy"), "20 0 21"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> all = {"cut"};
    all.insert(all.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(kittest::run(kittest::test_program("clibprobe2"), all).out, c.seen + "\r\n") << c.name;
  }
  // Seventeen short words and a long one that fills the tail: the three
  // words after it are lost, one to the cut and two past the 19th.
  std::vector<std::string> many(16, "w");
  many.push_back(std::string(91, 'x'));
  many.push_back("y");
  many.push_back("z");
  many.push_back("zz");
  many.insert(many.begin(), "cut");
  EXPECT_EQ(kittest::run(kittest::test_program("clibprobe2"), many).out, "19 0 3\r\n");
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

namespace {

// The programs refuse what the end of the tail took from them where it
// would change what they do, as they refuse a word it cut short.
TEST(Tail, ProgramsRefuseWhatTheTailLost) {
  using kittest::crlf;
  const std::string blanks(124, ' ');
  const std::string w29a(29, 'a'), w29b(29, 'b'), w29c(29, 'c'), w29d(29, 'd');
  const std::string blanco_usage = crlf("usage: BLANCO [#]... [+#]\n\aExit Code: 7\n");
  const std::string trova_usage = crlf("usage: TROVA [~]pattern\n\n\aExit Code: 7\n");
  struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    std::string input, out, err;
    int code;
  } const cases[] = {
      // A column number padded to fill the tail, then an interval.
      {"BLANCO: the interval fits", "BLANCO", {"5" + std::string(120, 'x'), "+4"}, crlf("a\tb\tc\n"),
       crlf("a   b   c\n"), "", 0},
      {"BLANCO: the interval cut short", "BLANCO", {"5" + std::string(124, 'x'), "+4"}, crlf("a\tb\n"), "",
       blanco_usage, 7},
      {"BLANCO: the interval dropped whole", "BLANCO", {"5" + std::string(125, 'x'), "+4"}, crlf("a\tb\n"), "",
       blanco_usage, 7},
      // Not the stops of no arguments at all.
      {"BLANCO: every word dropped", "BLANCO", {std::string(130, ' '), "+4"}, crlf("a\tb\n"), "", blanco_usage, 7},
      // The vector holds 19 words by design: the +4 after 61 stops, which
      // it would drop unseen, is refused like a word the cut dropped.
      {"BLANCO: past the 19th word", "BLANCO", [] {
         std::vector<std::string> a(61, "1");
         a.push_back("+4");
         return a;
       }(),
       crlf("\tx\n"), "", blanco_usage, 7},
      {"BLANCO: 19 words are all taken", "BLANCO", std::vector<std::string>(19, "1"), crlf("\tx\n"),
       crlf(std::string(192, ' ') + "x\n"), "", 0},
      // The name is the last word: the one dropped, not the one before it.
      {"SCRIVA: the name fits", "SCRIVA", {w29a, w29b, w29c, w29d, "EEEEEE"}, crlf("1,|p\nq\n"),
       "\x1b[2J*text\r\n", "", 0},
      {"SCRIVA: the name dropped whole", "SCRIVA", {w29a, w29b, w29c, w29d, "EEEEEE", "F"}, crlf("1,|p\nq\n"), "",
       crlf("error\n\aerror\n\aExit Code: 7\n"), 7},
      {"SCRIVA: the name after a word of blanks", "SCRIVA", {"EEEEEE", blanks, "F"}, crlf("1,|p\nq\n"), "",
       crlf("error\n\aerror\n\aExit Code: 7\n"), 7},
      // The pattern is cut at 49 characters anyway: only a shorter cut
      // changes it.
      {"TROVA: the pattern cut short", "TROVA", {std::string(120, ' '), "patternlong"},
       crlf("patter\npatternlong\n"), "", trova_usage, 7},
      {"TROVA: the pattern cut past its own limit", "TROVA", {std::string(60, ' '), std::string(70, 'p')},
       crlf(std::string(49, 'p') + "\nppp\n"), crlf(std::string(49, 'p') + "\n"), "", 0},
      {"TROVA: words after the pattern dropped", "TROVA", {std::string(126, 'q'), "more"},
       crlf(std::string(49, 'q') + "\n"), crlf(std::string(49, 'q') + "\n"), "", 0},
      // The key is cut at 81 characters anyway, and a second argument is
      // refused however it fares.
      {"VEXA: a key longer than the tail", "VEXA", {std::string(130, 'k')}, "a", std::string(1, 'a' ^ 'k'), "", 0},
      {"VEXA: a second argument dropped", "VEXA", {std::string(126, 'k'), "x"}, "a", "",
       crlf("usage: VEXA key\n\aExit Code: 7\n"), 7},
  };
  for (const auto& c : cases) {
    std::string dir = kittest::temp_dir();
    kittest::write_file(dir + "/EEEEEE", crlf("text\n"));
    kittest::write_file(dir + "/F", crlf("other\n"));
    kittest::RunOptions o;
    o.cwd = dir;
    kittest::RunResult r = kittest::run(kittest::program(c.program), c.args, c.input, o);
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.code, c.code) << c.name;
    EXPECT_EQ(kittest::read_file(dir + "/EEEEEE"), crlf("text\n")) << c.name;
  }
}

}  // namespace
