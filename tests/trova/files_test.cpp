// trova, the lower-case name, on files named as arguments: each read as
// standard input is read, through the same block path, with grep's
// prefixes and exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/pty.h"
#include "tests/support/run.h"

namespace {

using Args = std::vector<std::string>;

kittest::RunResult trova(const Args& args, const std::string& input = "", const kittest::RunOptions& o = {}) {
  return kittest::run(kittest::program("trova"), args, input, o);
}

// prefixed: each line of text after name and a colon.
std::string prefixed(const std::string& name, const std::string& text) {
  std::string s;
  for (size_t at = 0; at < text.size();) {
    size_t nl = text.find('\n', at);
    s += name + ":" + text.substr(at, nl - at + 1);
    at = nl + 1;
  }
  return s;
}

// Inputs that cross the 32 KiB runs of the buffer: long lines cut into
// pieces, a 0, a CR LF split between runs, a lone CR, no last line end;
// and many lines whose output, prefixed, passes the output buffer.
const std::string FILL = [] {
  std::string f;
  while (f.size() + 12 + 3 <= 32767) f += "alpha delta\n";
  return f + std::string(32767 - f.size() - 2, 'x') + "\r\n";
}();
const std::string MANY = [] {
  std::string s;
  for (int i = 0; i < 3000; ++i)
    s += std::string(static_cast<size_t>(i % 61), 'a') + "zebra" + std::to_string(i) + "\n";
  return s;
}();

TEST(TrovaFiles, ReadAsStandardInputIs) {
  struct Case {
    std::string pattern, text;
  } const cases[] = {
      {"zebra", FILL + "a zebra\nb\n"},
      {"~zebra", FILL + std::string(190, 'x') + "zebra\r\n"},
      {"ab'", FILL + std::string("ab\0zebra\n", 9)},
      {"~q", FILL + "ab\rcd\r\nlast"},
      {"zebra?*7", MANY},
      {"~zebra1", MANY},
  };
  std::string dir = kittest::temp_dir();
  kittest::RunOptions from_file;
  from_file.cwd = dir;
  from_file.stdin_file = dir + "/in.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    kittest::write_file(dir + "/in.txt", c.text);
    kittest::RunResult in = trova({c.pattern}, "", from_file);
    ASSERT_EQ(in.code, 0);
    kittest::RunResult named = trova({c.pattern, "in.txt"}, "", from_file);
    EXPECT_EQ(named.code, 0);
    EXPECT_TRUE(named.out == in.out) << named.out.size() << " bytes against " << in.out.size();
    kittest::RunResult twice = trova({c.pattern, "in.txt", dir + "/in.txt"}, "", from_file);
    EXPECT_EQ(twice.code, 0);
    EXPECT_TRUE(twice.out == prefixed("in.txt", in.out) + prefixed(dir + "/in.txt", in.out))
        << twice.out.size() << " bytes";
  }
}

TEST(TrovaFiles, MoreFilesThanHandles) {
  // Each is closed after its reading: forty take the same handle in turn.
  std::string dir = kittest::temp_dir();
  Args args{"7'"};
  std::string want;
  for (int i = 0; i < 40; ++i) {
    std::string name = "f" + std::to_string(i);
    kittest::write_file(dir + "/" + name, "line " + std::to_string(i) + "\nline 7\n");
    args.push_back(name);
    if (i % 10 == 7) want += name + ":line " + std::to_string(i) + "\n";
    want += name + ":line 7\n";
  }
  kittest::RunOptions o;
  o.cwd = dir;
  kittest::RunResult r = trova(args, "", o);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, want);
}

TEST(TrovaFiles, AFailedReadOfStandardInputAmongFiles) {
  // A directory as standard input: its read fails; the files around it
  // are still read.
  std::string dir = kittest::temp_dir();
  kittest::write_file(dir + "/a", "one\n");
  kittest::write_file(dir + "/b", "done\n");
  kittest::RunOptions o;
  o.cwd = dir;
  o.stdin_file = "/";
  kittest::RunResult r = trova({"one", "a", "-", "b"}, "", o);
  EXPECT_EQ(r.out, "a:one\nb:done\n");
  EXPECT_EQ(r.err, "input error\n\aExit Code: 2\n");
  EXPECT_EQ(r.code, 2);
}

TEST(TrovaFiles, OutputErrorsAreTroubleTwo) {
  kittest::RunOptions o;
  o.stdout_file = kittest::full_device();
  if (o.stdout_file.empty()) GTEST_SKIP() << "no device nodes here";
  kittest::RunResult r = trova({"a"}, "abc\nab\n", o);
  EXPECT_EQ(r.err, "output error\n\aExit Code: 2\n");
  EXPECT_EQ(r.code, 2);
  // Nothing found, nothing written, nothing failed.
  r = trova({"q"}, "abc\n", o);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.code, 1);
}

// Into the null device, as grep, trova ends at the first line it finds,
// since the answer is known then: a later file that cannot be opened is
// not reached.  With no line found, or into a file, it reads on.
TEST(TrovaFiles, IntoTheNullDeviceTheFirstLineFoundEnds) {
  std::string dir = kittest::temp_dir();
  kittest::write_file(dir + "/a", "x\nab\n");
  std::string null = kittest::null_device();
  if (null.empty()) GTEST_SKIP() << "no device nodes here";
  const std::string gone = "trova: " + dir + "/gone: cannot open\n\aExit Code: 2\n";
  struct Case {
    const char* pattern;
    std::string out;
    std::string err;
    int code;
  };
  const Case cases[] = {
      {"ab", null, "", 0},
      {"~ab", null, "", 0},
      {"zz", null, gone, 2},
      {"ab", dir + "/out", gone, 2},
  };
  for (const Case& c : cases) {
    kittest::RunOptions o;
    o.stdout_file = c.out;
    kittest::RunResult r = trova({c.pattern, dir + "/a", dir + "/gone"}, "", o);
    EXPECT_EQ(r.err, c.err) << c.pattern << " into " << c.out;
    EXPECT_EQ(r.code, c.code) << c.pattern << " into " << c.out;
  }
}

TEST(TrovaFiles, AtATerminalAFileIsReadAndNoKeysAwaited) {
  // The lines go to the terminal; then standard output to a file, which
  // the block path takes with the keyboard watched.
  std::string dir = kittest::temp_dir();
  kittest::write_file(dir + "/notes.txt", "buy milk\ncall Rosa\n");
  kittest::PtyOptions po;
  po.cwd = dir;
  kittest::Pty p = kittest::pty_start(kittest::program("trova"), {"Rosa", "notes.txt"}, po);
  EXPECT_EQ(kittest::pty_wait(p, 5000), 0);
  EXPECT_EQ(p.seen, "call Rosa\r\n");
  po.stdout_file = dir + "/out.txt";
  kittest::Pty q = kittest::pty_start(kittest::program("trova"), {"Rosa", "notes.txt", "notes.txt"}, po);
  EXPECT_EQ(kittest::pty_wait(q, 5000), 0);
  EXPECT_EQ(kittest::read_file(dir + "/out.txt"), "notes.txt:call Rosa\nnotes.txt:call Rosa\n");
}

TEST(TrovaFiles, AFifoNamedIsReadAsAPipe) {
  std::string dir = kittest::temp_dir();
  kittest::RunResult r = kittest::run(
      "/bin/sh", {"-c", "cd \"$1\" && mkfifo p && { printf 'a1\\nb\\na2' > p & } && exec \"$2\" a p", "sh", dir,
                  kittest::program("trova")});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "a1\na2\n");
  EXPECT_EQ(r.code, 0);
}

}  // namespace
