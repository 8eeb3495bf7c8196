// TROVA through the real program: which lines it copies, how it reads long
// and unfinished lines, its messages and its output errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/names.h"
#include "tests/support/pty.h"
#include "tests/support/run.h"

namespace {

using Args = std::vector<std::string>;

const std::string USAGE = "usage: TROVA [~]pattern\r\n\r\n\aExit Code: 7\r\n";
const std::string TOO_LONG = "pattern too long\r\n\r\n\aExit Code: 7\r\n";
const std::string OUTPUT_ERROR = "output error\r\n\aExit Code: 7\r\n";

kittest::RunResult trova(const Args& args, const std::string& input,
                         const kittest::RunOptions& o = {}) {
  return kittest::run(kittest::program("TROVA"), args, input, o);
}

// arguments: how a case's arguments read in its name.
std::string arguments(const Args& args) {
  if (args.empty()) return "no arguments";
  std::string s;
  for (const std::string& a : args) s += (a.empty() ? "empty" : a) + " ";
  return s;
}

struct Case {
  Args args;
  std::string input;
  std::string output;
};

class Selects : public testing::TestWithParam<Case> {};

std::string selects_name(const testing::TestParamInfo<Case>& info) {
  return kittest::case_name(info.index, arguments(info.param.args) + "on " + info.param.input);
}

TEST_P(Selects, TheseLines) {
  const Case& k = GetParam();
  kittest::RunResult r = trova(k.args, k.input);
  EXPECT_EQ(r.out, k.output);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.code, 0);
}

const std::string ABC = "abc\r\nxyz\r\nab\r\n";
const std::string A49(49, 'a');
const std::string L192 = std::string(191, 'x') + "a";

INSTANTIATE_TEST_SUITE_P(
    Table, Selects,
    testing::Values(
        Case{{"b"}, ABC, "abc\r\nab\r\n"}, Case{{"~b"}, ABC, "xyz\r\n"},
        Case{{"q"}, ABC, ""}, Case{{"~q"}, ABC, ABC},
        // The tilde alone leaves the empty pattern, which every line matches.
        Case{{"~"}, ABC, ""}, Case{{"~"}, "", ""},
        // Patterns that every line matches.
        Case{{"\""}, ABC + "\r\n", ABC + "\r\n"}, Case{{"?*"}, ABC, ABC},
        Case{{"~?"}, "a\r\n\r\nb\r\n", "\r\n"},
        // Anchors see the line without its newline.
        Case{{"c'"}, "abc\r\ncab\r\n", "abc\r\n"}, Case{{"\"c"}, "abc\r\ncab\r\n", "cab\r\n"},
        Case{{":n"}, ABC, ""}, Case{{"~:n"}, ABC, ABC},
        // Escapes in arguments: a blank, a leading dash.
        Case{{"a:sb"}, "a b\r\nab\r\n", "a b\r\n"}, Case{{":-x"}, "a-x\r\nax\r\n", "a-x\r\n"},
        Case{{"~:-"}, "a-x\r\nax\r\n", "ax\r\n"},
        Case{{"[0-9][0-9]*:.[0-9]"}, "v1.2\r\nv.2\r\nv12.x\r\n", "v1.2\r\n"},
        Case{{"[abc"}, "xxb\r\nxyz\r\n", "xxb\r\n"},
        Case{{"\xE9"}, "caf\xE9\r\ncafe\r\n", "caf\xE9\r\n"},
        Case{{"[~\x80-\xFF]'"}, "\xFF\r\n\xFE\r\n", "\xFE\r\n"},
        // Only the first argument counts.
        Case{{"a", "b"}, ABC, "abc\r\nab\r\n"},
        // The argument is cut to 49 characters: the b is never seen.
        Case{{A49 + "b"}, A49 + "\r\n" + std::string(48, 'a') + "\r\n", A49 + "\r\n"},
        // A last line without its newline gets one.
        Case{{"ab"}, "abc\r\nabd", "abc\r\nabd\r\n"}, Case{{"~q"}, "x", "x\r\n"},
        // Lines of 192 characters and more are matched and written in pieces
        // of 192; a piece that ends at the line end leaves an empty piece.
        Case{{"\""}, L192 + "\r\n", L192 + "\r\n\r\n"},
        Case{{"\""}, L192.substr(1) + "\r\n", L192.substr(1) + "\r\n"},
        Case{{"ab"}, L192 + "b\r\n", ""},
        Case{{"a'"}, L192 + "bc\r\n", L192 + "\r\n"},
        Case{{"~q"}, std::string(400, 'x') + "\r\n",
             std::string(192, 'x') + "\r\n" + std::string(192, 'x') + "\r\n" + std::string(16, 'x') + "\r\n"},
        // Text reading: a lone LF is dropped, Ctrl-Z at a line start ends it.
        Case{{"ab"}, "a\nb\n", "ab\r\n"}, Case{{"a"}, "ab\r\n\x1a" "ac\r\n", "ab\r\n"},
        // A dropped LF just before an end mark inside a line (after a first
        // line, in the block that follows it): the line ends at the mark, and
        // the input reads on after it.
        Case{{"~q"}, "first\r\nze\n\x1a" "bra\r\n", "first\r\nze\r\nbra\r\n"}),
    selects_name);

// Many lines through a file, past every buffer boundary.
TEST(Trova, ManyLinesFromAFile) {
  std::string input, expected, rest;
  for (int i = 0; i < 5000; ++i) {
    std::string line = std::string(static_cast<size_t>(i % 97), static_cast<char>('a' + i % 7));
    line += (i % 3 == 0) ? "n:dle" : "nedle";
    line += std::to_string(i);
    input += line + "\r\n";
    (i % 3 == 0 ? expected : rest) += line + "\r\n";
  }
  std::string dir = kittest::temp_dir();
  kittest::write_file(dir + "/in.txt", input);
  kittest::RunOptions o;
  o.stdin_file = dir + "/in.txt";
  kittest::RunResult r = trova({"n::d?e"}, "", o);
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.out == expected) << r.out.size() << " bytes";
  r = trova({"~n::d?e"}, "", o);
  EXPECT_TRUE(r.out == rest) << r.out.size() << " bytes";
}

// The input is taken in runs of what its buffer holds (4096 bytes) and
// the needle sought over a whole run: lines and pieces of long lines that
// cross from one run to the next, a needle across a piece boundary, a 0,
// a Ctrl-Z, a lone LF and a lone CR inside a line.  FILL is 4095 bytes of lines without the
// needle, so that what follows it crosses the first run's end.
const std::string FILL = [] {
  std::string f;
  while (f.size() + 13 + 3 <= 4095) f += "alpha delta\r\n";
  return f + std::string(4095 - f.size() - 2, 'x') + "\r\n";
}();
const std::string X190(190, 'x');

INSTANTIATE_TEST_SUITE_P(
    Runs, Selects,
    testing::Values(
        Case{{"zebra"}, FILL + "a zebra\r\nb\r\n", "a zebra\r\n"},
        Case{{"~zebra"}, FILL + "a zebra\r\nb\r\n", FILL + "b\r\n"},
        Case{{"zebra'"}, FILL + X190 + "zebra\r\n", ""},
        Case{{"~zebra"}, FILL + X190 + "zebra\r\n", FILL + X190 + "ze\r\nbra\r\n"},
        Case{{"bra"}, FILL + X190 + "zebra\r\n", "bra\r\n"},
        Case{{"\"bra"}, FILL + X190 + "ze" + X190 + "xxbra\r\n", "bra\r\n"},
        Case{{"zebra"}, FILL + std::string("ab\0zebra\r\n", 10) + "zebra\r\n", "zebra\r\n"},
        Case{{"ab'"}, FILL + std::string("ab\0zebra\r\n", 10), "ab\r\n"},
        Case{{"~q"}, FILL + std::string("ab\0zebra\r\n", 10), FILL + "ab\r\n"},
        Case{{"zebra"}, FILL + "ze\x1a" "zebra\r\nzebra", "zebra\r\nzebra\r\n"},
        Case{{"~q"}, FILL + "ze\x1a" "bra\r\n\x1a" "zebra\r\n", FILL + "ze\r\nbra\r\n"},
        // A lone LF or CR among the bytes: the run is read as text reading
        // reads it.  And a CR LF whose LF starts the next run.
        Case{{"abcd"}, FILL + "ab\ncd\r\nzebra\r\n", "abcd\r\n"},
        Case{{"~q"}, FILL + "ab\rcd\r\n", FILL + "ab\r\ncd\r\n"},
        Case{{"~q"}, FILL.substr(0, 4093) + "xx\r\nzebra\r\n", FILL.substr(0, 4093) + "xx\r\nzebra\r\n"},
        Case{{"\"zebra"}, FILL.substr(0, 4093) + "xx\r\nzebra\r\n", "zebra\r\n"},
        Case{{"\"'"}, FILL.substr(0, 4093) + "xx\r\nzebra\r\n", ""},
        Case{{"a*a*a*[bc][bc]'"}, FILL + std::string(300, 'a') + "cc\r\n" + std::string(188, 'a') + "cc\r\n",
             std::string(108, 'a') + "cc\r\n" +
                 std::string(188, 'a') + "cc\r\n"}),
    selects_name);

// The closures that make a plain backtracker explode.
TEST(Trova, ManyClosuresOnLongLines) {
  std::string input;
  for (int i = 0; i < 200; ++i) input += std::string(190, 'a') + (i == 77 ? "b" : "") + "\r\n";
  kittest::RunResult r = trova({"a*a*a*a*a*a*a*a*b"}, input);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, std::string(190, 'a') + "b\r\n");
}

struct Refused {
  Args args;
  std::string err;
};

class Messages : public testing::TestWithParam<Refused> {};

TEST_P(Messages, ByteForByte) {
  kittest::RunResult r = trova(GetParam().args, "abc\r\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, GetParam().err);
  EXPECT_EQ(r.code, 7);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Messages,
    testing::Values(Refused{{}, USAGE}, Refused{{""}, USAGE}, Refused{{"-"}, USAGE},
                    Refused{{"-x", "a"}, USAGE}, Refused{{"a**"}, TOO_LONG},
                    Refused{{"~a**"}, TOO_LONG}, Refused{{"\"*"}, TOO_LONG},
                    // 260 class members: more than the compiled form holds.
                    Refused{{"[a-za-za-za-za-za-za-za-za-za-z]"}, TOO_LONG}),
    [](const testing::TestParamInfo<Refused>& info) {
      return kittest::case_name(info.index, arguments(info.param.args));
    });

TEST(Trova, PatternThatJustFits) {
  // 254 members and the class header make 256 cells, the final 0 the 257th.
  kittest::RunResult r = trova({"[a-za-za-za-za-za-za-za-za-za-t]"}, "1\r\nt\r\nT\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "t\r\n");
  EXPECT_EQ(r.code, 0);
}

TEST(Trova, OutputToAFullDevice) {
  kittest::RunOptions o;
  o.stdout_file = kittest::full_device();
  if (o.stdout_file.empty()) GTEST_SKIP() << "no device nodes here";
  kittest::RunResult r = trova({"a"}, ABC + ABC, o);
  EXPECT_EQ(r.err, OUTPUT_ERROR);
  EXPECT_EQ(r.code, 7);
  // Nothing to write, nothing to fail.
  r = trova({"q"}, ABC, o);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.code, 0);
}

// A regular file that takes only so many bytes: whether the failure comes
// while writing or at the final write-out of the buffer, it is reported.
TEST(Trova, OutputToAFileThatFills) {
  std::string many;
  for (int i = 0; i < 1000; ++i) many += "line " + std::to_string(i) + "\r\n";
  struct Limit {
    std::string input;
    long bytes;
    int code;
  };
  const Limit limits[] = {{"abc\r\n", 0, 7}, {"abc\r\n", 4, 7}, {"abc\r\n", 5, 0},
                          {many, 100, 7}, {many, static_cast<long>(many.size()) - 1, 7},
                          {many, static_cast<long>(many.size()), 0}};
  for (const Limit& l : limits) {
    std::string dir = kittest::temp_dir();
    kittest::RunOptions o;
    o.stdout_file = dir + "/out.txt";
    o.fsize_limit = l.bytes;
    kittest::RunResult r = trova({"~q"}, l.input, o);
    EXPECT_EQ(r.code, l.code) << l.bytes;
    EXPECT_EQ(r.err, l.code ? OUTPUT_ERROR : "") << l.bytes;
    std::string out = kittest::read_file(o.stdout_file);
    EXPECT_EQ(out, l.input.substr(0, out.size())) << l.bytes;
  }
}

TEST(Trova, CtrlCAtTheConsoleEndsIt) {
  kittest::Pty p = kittest::pty_start(kittest::program("TROVA"), {"b"});
  ASSERT_TRUE(kittest::pty_await_raw(p));
  // The typed line is echoed, then written as a match.
  kittest::pty_type(p, "abc\r");
  ASSERT_TRUE(kittest::pty_expect(p, "abc\r\nabc\r\n"));
  kittest::pty_type(p, "xy\x03");
  EXPECT_EQ(kittest::pty_wait(p), 7);
  EXPECT_EQ(p.seen, "abc\r\nabc\r\nxy\aExit Code: 7\r\n");
}

}  // namespace
