// BLANCO through the real program: the stops its arguments set, the copying
// of text around tabs, its messages and its output errors.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pty.h"
#include "tests/support/run.h"

namespace {

using Args = std::vector<std::string>;
using Stops = std::set<int>;

const std::string LONG = "tab stop beyond max line length\r\n";
const std::string USAGE = "usage: BLANCO [#]... [+#]\r\n";
const std::string REPORT = "\aExit Code: 7\r\n";

kittest::RunResult blanco(const Args& args, const std::string& input,
                          const kittest::RunOptions& o = {}) {
  return kittest::run(kittest::program("BLANCO"), args, input, o);
}

// every: the columns from, from + step, ... up to 192.
Stops every(int from, int step) {
  Stops s;
  for (int c = from; c <= 192; c += step) s.insert(c);
  return s;
}

Stops join(Stops a, const Stops& b) {
  a.insert(b.begin(), b.end());
  return a;
}

std::string str(const Stops& s) {
  std::string t;
  for (int c : s) t += std::to_string(c) + " ";
  return t;
}

// probe: one line per column c from 1 to 192: c - 1 letters, a tab, a bar.
std::string probe() {
  std::string in;
  for (int c = 1; c <= 192; c++) in += std::string(c - 1, 'a') + "\t|\r\n";
  return in;
}

// expanded: what BLANCO must make of in with these stops (below).
std::string expanded(const std::string& in, const Stops& stops);

struct StopCase {
  Args args;
  Stops stops;
};

// Column 1 cannot show in the output (a tab always moves on), so it is left
// out of the expected stops.
const StopCase stop_cases[] = {
    {{}, every(9, 8)},
    {{"5"}, {5}},
    {{"3", "+5"}, every(3, 5)},
    {{"+4"}, every(5, 4)},
    {{"+4", "+2"}, every(5, 4)},
    {{"+"}, {}},
    {{"+x"}, {}},
    {{"+", "+6"}, every(7, 6)},
    {{"5", "+"}, {5}},
    {{"192"}, {192}},
    {{"12x"}, {12}},
    {{"+3x"}, every(4, 3)},
    {{"1"}, {}},
    {{"1", "+1"}, every(2, 1)},
    {{"191", "+1"}, {191, 192}},
    {{"0", "+4"}, every(4, 4)},
    {{"20", "10"}, {10, 20}},
    {{"+4", "10", "+50"}, join(every(5, 4), {10, 60, 110, 160})},
    {{"100", "+100"}, {100}},
    {{"+9999"}, {}},
    {{"000000007"}, {7}},
    {{"0000000005"}, {}},  // judged by "000000000"
};

TEST(BlancoStops, ArgumentsSetTheseStops) {
  const std::string in = probe();
  for (const auto& k : stop_cases) {
    std::string name;
    for (const auto& a : k.args) name += a + " ";
    SCOPED_TRACE("args: " + name);
    auto r = blanco(k.args, in);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, expanded(in, k.stops));
  }
}

struct CopyCase {
  const char* name;
  Args args;
  std::string in;
  std::string out;
};

std::string sp(int n) { return std::string(n, ' '); }
std::string as(int n) { return std::string(n, 'a'); }
// B: a literal's bytes, NULs included.
template <size_t N>
std::string B(const char (&s)[N]) {
  return std::string(s, N - 1);
}

const CopyCase copy_cases[] = {
    {"tab after one letter", {}, "a\tb\r\n", "a" + sp(7) + "b\r\n"},
    {"tab at column 1", {}, "\tx\r\n", sp(8) + "x\r\n"},
    {"tab at column 8", {}, "1234567\tx\r\n", "1234567 x\r\n"},
    {"tab at a stop", {}, "12345678\tx\r\n", "12345678" + sp(8) + "x\r\n"},
    {"column resets per line", {}, "ab\tc\r\n\td\r\n", "ab" + sp(6) + "c\r\n" + sp(8) + "d\r\n"},
    {"past the last stop", {"5"}, "\t\tz\r\n", sp(4) + sp(188) + "z\r\n"},
    {"after the last stop", {"5"}, "abcdef\tz\r\n", "abcdef" + sp(186) + "z\r\n"},
    {"reaching column 193", {}, as(191) + "\t\tb\r\n", as(191) + "  b\r\n"},
    {"text past column 192", {}, as(195) + "\t\tb\r\n", as(195) + "  b\r\n"},
    // A 16-bit column would wrap here to 100 and stop at 105.
    {"a line of 65635 characters", {}, as(65635) + "\t\tb\r\n", as(65635) + "  b\r\n"},
    {"backspace is a column", {}, "a\bb\tc\r\n", "a\bb" + sp(5) + "c\r\n"},
    {"other bytes pass", {}, B("\xff\t\x01\x7f\x00\x0c\x1b\t.\r\n"),
     B("\xff") + sp(7) + B("\x01\x7f\x00\x0c\x1b") + sp(3) + ".\r\n"},
    {"lone LF is dropped", {}, "a\nb\tc\r\n", "ab" + sp(6) + "c\r\n"},
    {"lone CR ends a line", {}, "a\rb\tc\r\n", "a\r\nb" + sp(7) + "c\r\n"},
    {"Ctrl-Z ends the input", {}, "a\tb\x1a\tafter\r\n", "a" + sp(7) + "b"},
    {"last line without line end", {}, "x\ty", "x" + sp(7) + "y"},
    {"empty input", {}, "", ""},
};

TEST(BlancoCopy, ExpandsTabs) {
  for (const auto& k : copy_cases) {
    SCOPED_TRACE(k.name);
    auto r = blanco(k.args, k.in);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out == k.out) << "got " << r.out.size() << " bytes: "
                                << r.out.substr(0, 300);
  }
}

TEST(BlancoCopy, FromFileToFile) {
  auto dir = kittest::temp_dir();
  std::string in, out;
  for (int i = 0; i < 3000; i++) {
    in += "x\ty" + std::to_string(i) + "\t.\r\n";
    std::string head = "x" + sp(7) + "y" + std::to_string(i);
    out += head + sp(16 - int(head.size())) + ".\r\n";
  }
  kittest::write_file(dir + "/in", in);
  kittest::RunOptions o;
  o.stdin_file = dir + "/in";
  o.stdout_file = dir + "/out";
  auto r = blanco({}, "", o);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(kittest::read_file(dir + "/out") == out);
}

// expanded: what BLANCO must make of in with these stops, written out
// character by character.
std::string expanded(const std::string& in, const Stops& stops) {
  std::string out;
  int col = 1;
  auto stop = [&stops](int c) { return c > 192 || stops.count(c) > 0; };
  for (char ch : in) {
    if (ch == '\x1a') break;
    if (ch == '\n') continue;
    if (ch == '\r') {
      out += "\r\n";
      col = 1;
    } else if (ch == '\t') {
      do {
        out += ' ';
        if (col <= 192) col++;
      } while (!stop(col));
    } else {
      out += ch;
      if (col <= 192) col++;
    }
  }
  return out;
}

// Many buffers' worth of text: tabs everywhere, lines past column 192,
// lone LFs and CRs, every byte value, and a Ctrl-Z with text after it.
std::string mixed_text() {
  std::string in;
  unsigned seed = 5;
  auto next = [&seed] { return seed = seed * 1103515245 + 12345, (seed >> 16) & 0x7fff; };
  while (in.size() < 20000) {
    unsigned r = next() % 20;
    if (r < 3) in += '\t';
    else if (r == 3) in += "\r\n";
    else if (r == 4 && next() % 8 == 0) in += '\n';
    else if (r == 5 && next() % 8 == 0) in += '\r';
    else if (r == 6) in += std::string(next() % 250, 'w');
    else if (r == 7) in += static_cast<char>(next() % 256 == 26 ? 27 : next() % 256);
    else in += static_cast<char>('a' + next() % 26);
  }
  return in + "\x1a" + "after\tthe end\r\n";
}

TEST(BlancoCopy, ManyBuffersFromFilesAndPipes) {
  const std::string in = mixed_text();
  const struct {
    Args args;
    Stops stops;
  } cases[] = {{{}, every(1, 8)}, {{"3", "+5"}, join({3}, every(8, 5))}, {{"+"}, {}}};
  for (const auto& k : cases) {
    SCOPED_TRACE(str(k.stops));
    const std::string want = expanded(in, k.stops);
    auto dir = kittest::temp_dir();
    kittest::write_file(dir + "/in", in);
    kittest::RunOptions o;
    o.stdin_file = dir + "/in";
    o.stdout_file = dir + "/out";
    auto r = blanco(k.args, "", o);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(kittest::read_file(dir + "/out") == want) << "file to file";
    r = blanco(k.args, in);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out == want) << "pipe to pipe";
  }
}

struct ErrCase {
  Args args;
  std::string err;
};

const ErrCase err_cases[] = {
    {{"193"}, LONG + USAGE + REPORT},
    {{"1234567890"}, LONG + USAGE + REPORT},
    {{"65537"}, LONG + USAGE + REPORT},  // must not wrap to column 1
    {{"5", "200"}, LONG + USAGE + REPORT},
    {{"193", "x"}, LONG + USAGE + REPORT},
    {{"x"}, USAGE + REPORT},
    {{"-4"}, USAGE + REPORT},
    {{"5", "x"}, USAGE + REPORT},
    {{"x", "193"}, USAGE + REPORT},
    // An interval of 0 is refused, also where it would set nothing anyway.
    {{"+0"}, USAGE + REPORT},
    {{"+00"}, USAGE + REPORT},
    {{"3", "+0"}, USAGE + REPORT},
    {{"+4", "+0"}, USAGE + REPORT},
    {{"+000000004"}, USAGE + REPORT},  // judged by "+00000000"
};

TEST(BlancoMessages, BadArgumentsEndBeforeAnyOutput) {
  for (const auto& k : err_cases) {
    std::string name;
    for (const auto& a : k.args) name += a + " ";
    SCOPED_TRACE("args: " + name);
    auto r = blanco(k.args, "a\tb\r\n");
    EXPECT_EQ(r.code, 7);
    EXPECT_EQ(r.err, k.err);
    EXPECT_EQ(r.out, "");
  }
}

// An argument that the 127-character command tail cut short would set a
// wrong stop (1234 read as 123); it is refused with the usage line, and so
// is one that the tail dropped whole, whose stops would be missing.  One
// that fits to the last character is no cut.
TEST(BlancoMessages, AnArgumentTheTailCutShortIsRefused) {
  Args lead = {"4", "8"};
  for (int i = 0; i < 12; i++) lead.push_back("000000016");  // 124 characters with their blanks
  auto with = [&](Args more) {
    Args a = lead;
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  struct Case {
    const char* name;
    Args args;
    Args same_as;  // the arguments it must act as; empty: refused
  };
  const Case cases[] = {
      {"a number cut", with({"1234"}), {}},
      {"an interval cut", with({"+1234"}), {}},
      {"a number that ends the tail exactly", with({"123"}), {"4", "8", "16", "123"}},
      {"a word dropped whole after a blank", with({"12", "99"}), {}},
  };
  const std::string input = "\ta\tb\tc\td\te\r\n" + std::string(130, 'x') + "\tf\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = blanco(c.args, input);
    if (c.same_as.empty()) {
      EXPECT_EQ(r.code, 7);
      EXPECT_EQ(r.err, USAGE + REPORT);
      EXPECT_EQ(r.out, "");
    } else {
      auto ref = blanco(c.same_as, input);
      EXPECT_EQ(r.code, 0) << r.err;
      EXPECT_EQ(r.out, ref.out);
    }
  }
}

TEST(BlancoOutput, DeviceThatRefusesWrites) {
  kittest::RunOptions o;
  o.stdout_file = kittest::full_device();
  if (o.stdout_file.empty()) GTEST_SKIP() << "no device nodes here";
  auto r = blanco({}, "a\tb\r\n", o);
  EXPECT_EQ(r.code, 7);
  EXPECT_EQ(r.err, "output error\r\n" + REPORT);
}

TEST(BlancoOutput, FileThatStopsGrowing) {
  std::string in, out;
  for (int i = 0; i < 5; i++) {
    in += "\t012\r\n";
    out += sp(8) + "012\r\n";
  }
  // Limits below the output size fail at a buffer write-out or at the final
  // one; the rest succeed.
  const struct {
    long limit;
    int code;
  } cases[] = {{0, 7}, {20, 7}, {31, 7}, {32, 7}, {33, 7}, {64, 7},
               {long(out.size()) - 1, 7}, {long(out.size()), 0}, {4096, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE("limit " + std::to_string(k.limit));
    auto dir = kittest::temp_dir();
    kittest::RunOptions o;
    o.stdout_file = dir + "/out";
    o.fsize_limit = k.limit;
    auto r = blanco({}, in, o);
    EXPECT_EQ(r.code, k.code);
    EXPECT_EQ(r.err, k.code ? "output error\r\n" + REPORT : "");
    std::string file = kittest::read_file(dir + "/out");
    EXPECT_LE(file.size(), size_t(k.limit));
    EXPECT_TRUE(out.compare(0, file.size(), file) == 0);
    if (k.code == 0) {
      EXPECT_TRUE(file == out);
    }
  }
}

// Typed at the console, output to the console too: the keyboard is polled
// after each character is read (and echoed) and before it is copied, so a
// key that waits while one is read is taken by the poll and never copied.
// Each key is typed only once the copy of the one before has shown.
TEST(BlancoConsole, PollTakesTheKeyWaitingBehindARead) {
  auto p = kittest::pty_start(kittest::program("BLANCO"), {});
  ASSERT_TRUE(kittest::pty_await_raw(p, 5000));
  const struct {
    const char* keys;
    std::string shows;  // echo, then the copy
  } steps[] = {{"a", "aa"}, {"\t", "\t" + sp(7)}, {"bc", "bb"}, {"\r", "\r\n\r\n"}};
  size_t from = 0;
  for (const auto& k : steps) {
    SCOPED_TRACE(k.keys);
    kittest::pty_type(p, k.keys);
    EXPECT_TRUE(kittest::pty_expect(p, k.shows, from));
    from = p.seen.size();
  }
  kittest::pty_type(p, "\x1a");
  EXPECT_EQ(kittest::pty_wait(p), 0);
  EXPECT_EQ(p.seen, "aa\t" + sp(7) + "bb\r\n\r\n\x1a");
}

}  // namespace
