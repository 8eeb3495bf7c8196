// blanco, the lower-case name, on lines of any length and stops of any
// size, beside BLANCO, which keeps its 192 columns.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/pty.h"
#include "tests/support/run.h"

namespace {

using Args = std::vector<std::string>;

const std::string USAGE_LF = "usage: blanco [#]... [+#] [file]...\n\aExit Code: 7\n";
constexpr uint64_t NO_END = UINT64_MAX;

kittest::RunResult blanco(const Args& args, const std::string& input,
                          const kittest::RunOptions& o = {}) {
  return kittest::run(kittest::program("blanco"), args, input, o);
}

std::string sp(size_t n) { return std::string(n, ' '); }
std::string as(size_t n) { return std::string(n, 'a'); }

// The stops as blanco must read them: stop(c) for every column, and the
// last stop, after which a tab gives one blank (NO_END: they never end).
struct Rule {
  std::function<bool(uint64_t)> stop;
  uint64_t last;
};

// expanded: LF text as blanco must expand it under rule, blank by blank.
std::string expanded(const std::string& in, const Rule& rule) {
  std::string out;
  uint64_t col = 1;
  for (char ch : in) {
    if (ch == '\n') {
      out += '\n';
      col = 1;
    } else if (ch != '\t') {
      out += ch;
      col++;
    } else {
      do {
        out += ' ';
        col++;
      } while (col <= rule.last && !rule.stop(col));
    }
  }
  return out;
}

// probe: one line per column c up to n: c - 1 letters, a tab, a bar.
std::string probe(size_t n) {
  std::string in;
  for (size_t c = 1; c <= n; c++) in += as(c - 1) + "\t|\n";
  return in;
}

struct StopCase {
  Args args;
  Rule rule;
};

// Every column up to 700 against stops that lie past 192 or go on past it.
TEST(BlancoSizes, StopsGoOnPastColumn192) {
  const StopCase cases[] = {
      {{}, {[](uint64_t c) { return c % 8 == 1; }, NO_END}},
      {{"3", "+5"}, {[](uint64_t c) { return c % 5 == 3; }, NO_END}},
      {{"100", "+100"}, {[](uint64_t c) { return c % 100 == 0; }, NO_END}},
      {{"0", "+300"}, {[](uint64_t c) { return c % 300 == 0; }, NO_END}},
      // The second interval sets nothing: the first never ends.
      {{"+4", "+2"}, {[](uint64_t c) { return c % 4 == 1; }, NO_END}},
      {{"+4", "10", "+50"}, {[](uint64_t c) { return c % 4 == 1 || c % 50 == 10; }, NO_END}},
      {{"+0000000004"}, {[](uint64_t c) { return c % 4 == 1; }, NO_END}},
      {{"5"}, {[](uint64_t c) { return c == 5; }, 5}},
      {{"20", "10"}, {[](uint64_t c) { return c == 10 || c == 20; }, 20}},
      {{"1000"}, {[](uint64_t c) { return c == 1000; }, 1000}},
      {{"190", "500", "+"}, {[](uint64_t c) { return c == 190 || c == 500; }, 500}},
      // Taken whole, not by its first 9 characters as BLANCO takes it.
      {{"0000000205"}, {[](uint64_t c) { return c == 205; }, 205}},
  };
  const std::string in = probe(700);
  for (const StopCase& k : cases) {
    std::string name;
    for (const auto& a : k.args) name += a + " ";
    SCOPED_TRACE("args: " + name);
    auto r = blanco(k.args, in);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out == expanded(in, k.rule)) << r.out.size() << " bytes";
  }
}

// Tabs past column 192: BLANCO gives one blank for each, as designed,
// blanco goes on to the next stop.
TEST(BlancoSizes, LongLinesUnderBothNames) {
  const struct {
    const char* name;
    Args args;
    std::string in, upper, lower;  // LF text; BLANCO's input and output are its CR LF twins
  } cases[] = {
      {"tabs past column 192", {}, as(200) + "\tb\t" + as(95) + "\tc\n",
       as(200) + " b " + as(95) + " c\n", as(200) + sp(8) + "b" + sp(7) + as(95) + " c\n"},
      // A 16-bit column would wrap here.
      {"a line of 65635 characters", {}, as(65635) + "\t\tb\n", as(65635) + "  b\n",
       as(65635) + sp(13) + "b\n"},
      {"an interval past 192", {"100", "+100"}, as(250) + "\tz\n", as(250) + " z\n",
       as(250) + sp(49) + "z\n"},
      {"after the last stop", {"5"}, "\t\tz\n", sp(192) + "z\n", sp(5) + "z\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto up = kittest::run(kittest::program("BLANCO"), k.args, kittest::crlf(k.in));
    EXPECT_EQ(up.code, 0);
    EXPECT_TRUE(up.out == kittest::crlf(k.upper)) << "BLANCO: " << up.out.substr(0, 300);
    auto low = blanco(k.args, k.in);
    EXPECT_EQ(low.code, 0);
    EXPECT_TRUE(low.out == k.lower) << "blanco: " << low.out.substr(0, 300);
  }
}

TEST(BlancoSizes, StopsOfAnySize) {
  const struct {
    Args args;
    std::string in, out;
  } cases[] = {
      {{"100000"}, "a\tb\n\t\tc\n", "a" + sp(99998) + "b\n" + sp(99999) + " c\n"},
      {{"1", "+100000"}, "\t\tb\n", sp(200000) + "b\n"},
      {{"18446744073709551615"}, "ab\n", "ab\n"},
      {{"1", "+18446744073709551614"}, "ab\n", "ab\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.args[0]);
    auto r = blanco(k.args, k.in);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out == k.out) << r.out.size() << " bytes";
  }
}

TEST(BlancoSizes, StopsPast64BitsAreRefused) {
  const Args cases[] = {
      {"18446744073709551616"},
      {"5", "99999999999999999999999"},
      {"+18446744073709551616"},
      {"+18446744073709551615"},  // its first stop, 1 + the interval, would pass
      {"3", "+18446744073709551613"},
      {"100000", "+0"},
  };
  for (const Args& args : cases) {
    SCOPED_TRACE(args.back());
    auto r = blanco(args, "a\tb\n");
    EXPECT_EQ(r.code, 7);
    EXPECT_EQ(r.err, USAGE_LF);
    EXPECT_EQ(r.out, "");
  }
}

// mebibyte: a line of more than 1 MiB, words and runs of tabs, then a
// short line that starts at column 1 again.
std::string mebibyte() {
  std::string s;
  unsigned seed = 11;
  auto next = [&seed] { return seed = seed * 1103515245 + 12345, (seed >> 16) & 0x7fff; };
  while (s.size() < (1u << 20) + 100) {
    s += std::string(next() % 40, static_cast<char>('a' + next() % 26));
    s += std::string(next() % 4 == 0 ? next() % 5 : 1, '\t');
  }
  return s + "\n\tx\n";
}

TEST(BlancoSizes, AMebibyteLineExpandsExactly) {
  const StopCase cases[] = {
      {{}, {[](uint64_t c) { return c % 8 == 1; }, NO_END}},
      {{"10", "+7"}, {[](uint64_t c) { return c >= 10 && c % 7 == 3; }, NO_END}},
      {{"4", "300000", "+100"}, {[](uint64_t c) { return c == 4 || (c >= 300000 && c % 100 == 0); }, NO_END}},
      {{"9", "524289"}, {[](uint64_t c) { return c == 9 || c == 524289; }, 524289}},
  };
  const std::string in = mebibyte();
  auto dir = kittest::temp_dir();
  kittest::write_file(dir + "/in", in);
  kittest::RunOptions o;
  o.stdin_file = dir + "/in";
  for (const StopCase& k : cases) {
    SCOPED_TRACE(k.args.empty() ? "no stops" : k.args[0]);
    auto r = blanco(k.args, "", o);
    EXPECT_EQ(r.code, 0);
    const std::string want = expanded(in, k.rule);
    EXPECT_TRUE(r.out == want) << r.out.size() << " bytes against " << want.size();
  }
}

// Output to the terminal goes a character at a time: long tabs there too.
TEST(BlancoSizes, AtATerminalToo) {
  std::string dir = kittest::temp_dir();
  kittest::write_file(dir + "/t.txt", "a\tb\n" + as(300) + "\tc\n");
  const struct {
    Args args;
    std::string seen;
  } cases[] = {
      {{"t.txt"}, "a" + sp(7) + "b\r\n" + as(300) + sp(4) + "c\r\n"},
      {{"5000", "t.txt"}, "a" + sp(4998) + "b\r\n" + as(300) + sp(4699) + "c\r\n"},
  };
  kittest::PtyOptions po;
  po.cwd = dir;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.args[0]);
    kittest::Pty p = kittest::pty_start(kittest::program("blanco"), k.args, po);
    EXPECT_EQ(kittest::pty_wait(p, 10000), 0);
    EXPECT_TRUE(p.seen == k.seen) << p.seen.size() << " bytes";
  }
}

}  // namespace
