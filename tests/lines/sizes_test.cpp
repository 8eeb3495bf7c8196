// The sizes of the two editions: under the upper-case names the design's
// (lines of 191 characters, patterns of 49, a store of 32767 bytes, 16-bit
// line numbers), under the lower-case names as large as memory allows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/run.h"

namespace {

using Args = std::vector<std::string>;

std::string repeat(char c, size_t n) { return std::string(n, c); }

// crlf_if: text with CR LF line ends under the upper-case name.
std::string crlf_if(bool upper, const std::string& text) { return upper ? kittest::crlf(text) : text; }

// numbered: lines "line N here" for N = 1 .. n.
std::string numbered(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + " here\n";
  return s;
}

// replaced: text with every e as E, as sed 's/e/E/g' gives it.
std::string replaced(std::string text) {
  for (char& c : text)
    if (c == 'e') c = 'E';
  return text;
}

struct Row {
  const char* name;
  const char* program;  // the upper-case name
  Args args;
  std::string input;   // LF text
  std::string upper, lower;  // standard output of each (LF; the upper-case one's in CR LF)
};

TEST(EditionSizes, TrovaLinesAndPatterns) {
  const std::string near_end = repeat('x', 188) + "needle" + repeat('y', 10);
  const std::string just = repeat('q', 192);
  const std::string mib = repeat('m', (1 << 20) - 6) + "needle";
  const std::string pat200 = repeat('x', 199) + "z";
  const Row rows[] = {
      // TROVA finds in pieces of 192 characters: the needle crosses two.
      {"a needle across byte 192", "TROVA", {"needle"}, near_end + "\n", "", near_end + "\n"},
      {"a line of exactly 192 characters under a tilde", "TROVA", {"~zzz"}, just + "\n", just + "\n\n", just + "\n"},
      // 5461 pieces of 192, then the last 64 characters.
      {"a line of 1 MiB", "TROVA", {"needle"}, "a\n" + mib + "\nneedle\n", mib.substr(5461 * 192) + "\nneedle\n",
       mib + "\nneedle\n"},
      // The design takes 49 characters of the pattern: 'x' * 49 matches
      // the first piece of either line.
      {"a pattern of 200 characters", "TROVA", {pat200}, repeat('x', 199) + "y\n" + pat200 + "\n",
       repeat('x', 192) + "\n" + repeat('x', 192) + "\n", pat200 + "\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    for (bool upper : {true, false}) {
      std::string prog = upper ? r.program : "trova";
      SCOPED_TRACE(prog);
      kittest::RunResult got = kittest::run(kittest::program(prog), r.args, crlf_if(upper, r.input));
      EXPECT_TRUE(got.out == crlf_if(upper, upper ? r.upper : r.lower)) << got.out.size() << " bytes";
      EXPECT_EQ(got.err, "");
      EXPECT_EQ(got.code, 0);
    }
  }
}

TEST(EditionSizes, ScrivaFilesBeyondTheDesignsStore) {
  std::string dir = kittest::temp_dir();
  const std::string text = numbered(300000);
  for (bool upper : {true, false}) {
    SCOPED_TRACE(upper ? "SCRIVA" : "scriva");
    kittest::write_file(dir + "/big.txt", crlf_if(upper, text));
    kittest::RunOptions o;
    o.cwd = dir;
    // A change over every line, w, a re-read and the last line's number.
    std::string script = "g/e/s//E/g\nw\ne\n|\nl\n40000p\n";
    kittest::RunResult got = kittest::run(kittest::program(upper ? "SCRIVA" : "scriva"), {"big.txt"},
                                          crlf_if(upper, script), o);
    if (upper) {
      // The design's store holds a part: the read says so, and w refuses
      // to write that part over the whole.
      EXPECT_EQ(got.err.substr(0, 17), "memory overflow e");
      EXPECT_EQ(kittest::read_file(dir + "/big.txt"), kittest::crlf(text));
      EXPECT_EQ(got.code, 7);
    } else {
      EXPECT_EQ(got.out, "300000\nlinE 40000 hErE\n");
      EXPECT_EQ(got.err, "");
      EXPECT_TRUE(kittest::read_file(dir + "/big.txt") == replaced(text));
      EXPECT_EQ(got.code, 0);
    }
  }
}

// Line numbers: 16 bits that wrap under the upper-case name (40000 is
// -25536, refused; 65537 is 1), 31 bits under the lower-case one, where a
// number past them is refused, never wrapped into range.
TEST(EditionSizes, ScrivaLineNumbers) {
  std::string dir = kittest::temp_dir();
  struct {
    const char* script;
    std::string upper, lower;  // standard output of each
    int upper_code, lower_code;
  } const cases[] = {
      {"40000\nl\n", "    1\n", "40000\n", 7, 0},
      {"65537\nl\n", "    1\n", "    1\n", 0, 7},
      {"4294967297\nl\n", "    1\n", "    1\n", 0, 7},
      {"|-9999\nl\n", "    1\n", "40001\n", 7, 0},
      {"2147483647\nl\n", "    1\n", "    1\n", 7, 7},
      {"40000-1+2\nl\n", "    1\n", "40001\n", 7, 0},
  };
  for (bool upper : {true, false}) {
    // As many lines as the design's store holds, or past 32767.
    kittest::write_file(dir + "/n.txt", crlf_if(upper, numbered(upper ? 1000 : 50000)));
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(upper ? "SCRIVA " : "scriva ") + c.script);
      kittest::RunOptions o;
      o.cwd = dir;
      kittest::RunResult got =
          kittest::run(kittest::program(upper ? "SCRIVA" : "scriva"), {"n.txt"}, crlf_if(upper, c.script), o);
      EXPECT_EQ(got.out, crlf_if(upper, upper ? c.upper : c.lower));
      EXPECT_EQ(got.code, upper ? c.upper_code : c.lower_code);
    }
  }
}

// A pattern of 200 characters: more than the design's compiled form holds
// (a command that fails), any length under the lower-case name.
TEST(EditionSizes, ScrivaLongPattern) {
  const std::string pat = repeat('x', 199) + "z";
  const std::string text = repeat('x', 199) + "y\n" + pat + "\n";
  std::string dir = kittest::temp_dir();
  for (bool upper : {true, false}) {
    SCOPED_TRACE(upper ? "SCRIVA" : "scriva");
    kittest::write_file(dir + "/p.txt", crlf_if(upper, text));
    kittest::RunOptions o;
    o.cwd = dir;
    kittest::RunResult got = kittest::run(kittest::program(upper ? "SCRIVA" : "scriva"), {"p.txt"},
                                          crlf_if(upper, "g/" + pat + "/p\n"), o);
    EXPECT_EQ(got.out, upper ? "" : pat + "\n");
    EXPECT_EQ(got.code, upper ? 7 : 0);
  }
}

}  // namespace

namespace {

// Command lines and file names: the design's 191 and 29 characters fail
// whole; under the lower-case name any length works.
TEST(EditionSizes, ScrivaLongCommandLinesAndNames) {
  const std::string name = repeat('n', 100) + ".txt";
  const std::string wide = repeat('w', 300);
  struct {
    const char* what;
    std::string script;
    std::string file;  // what name holds afterwards; "" when not made
  } const cases[] = {
      {"a substitution of 300 characters", "s/a/" + wide + "/\nw " + name + "\n", wide + "\n"},
      {"a file name of 104 characters", "w " + name + "\n", "a\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool upper : {true, false}) {
      SCOPED_TRACE(upper ? "SCRIVA" : "scriva");
      std::string dir = kittest::temp_dir();
      kittest::write_file(dir + "/a.txt", crlf_if(upper, "a\n"));
      kittest::RunOptions o;
      o.cwd = dir;
      kittest::RunResult got =
          kittest::run(kittest::program(upper ? "SCRIVA" : "scriva"), {"a.txt"}, crlf_if(upper, c.script), o);
      if (upper) {
        EXPECT_EQ(got.code, 7);
        EXPECT_NE(::access((dir + "/" + name).c_str(), F_OK), 0);
      } else {
        EXPECT_EQ(got.err, "");
        EXPECT_EQ(got.code, 0);
        EXPECT_EQ(kittest::read_file(dir + "/" + name), c.file);
      }
    }
  }
}

}  // namespace

namespace {

// Under the host's sizes the records of the lines slide together where
// replaced lines would make the store grow: in the middle of a global too,
// whose marks on the lines still to come must stay.  Each pass lengthens
// the lines that end in an even digit, so that every pass replaces them.
TEST(EditionSizes, ScrivaStoreSlidesTogetherKeepingLinesAndMarks) {
  std::string text, want;
  for (int i = 1; i <= 40000; ++i) {
    std::string n = std::to_string(i);
    text += "a" + n + "\n";
    want += (i % 2 ? "a" : std::string(9, 'a')) + n + "\n";
  }
  std::string script;
  for (int pass = 0; pass < 8; ++pass) script += "g/[02468]'/s/a/aa/\n";
  script += "w\n";
  std::string dir = kittest::temp_dir();
  kittest::write_file(dir + "/s.txt", text);
  kittest::RunOptions o;
  o.cwd = dir;
  kittest::RunResult got = kittest::run(kittest::program("scriva"), {"s.txt"}, script, o);
  EXPECT_EQ(got.err, "");
  EXPECT_EQ(got.code, 0);
  EXPECT_TRUE(kittest::read_file(dir + "/s.txt") == want);
}

}  // namespace
