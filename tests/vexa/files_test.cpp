// vexa, the lower-case name, on files named after its key: each read as
// standard input is read (a regular file a long stretch at a time, a
// FIFO as it arrives), the key going on from one file into the next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/pty.h"
#include "tests/support/run.h"

namespace {

std::string cipher(const std::string& s, const std::string& key) {
  std::string t = s;
  for (size_t p = 0; p < t.size(); p++) t[p] = static_cast<char>(t[p] ^ key[p % key.size()]);
  return t;
}

// bytes: n bytes of every value, Ctrl-Z, CR and LF among them.
std::string bytes(size_t n, int seed) {
  std::string s;
  for (size_t i = 0; i < n; i++) s += static_cast<char>((i * 131 + i / 7 + static_cast<size_t>(seed)) & 0xff);
  return s;
}

TEST(VexaFiles, OneStreamAcrossFilesOfAnySize) {
  // Longer than a stretch of a file (65024 bytes), and of sizes the key
  // does not divide.
  const std::string a = bytes(65024 * 2 + 5, 1), b = bytes(4099, 2), key = "seven!!";
  std::string dir = kittest::temp_dir();
  kittest::write_file(dir + "/a", a);
  kittest::write_file(dir + "/b", b);
  kittest::RunOptions o;
  o.cwd = dir;
  o.stdout_file = dir + "/out";
  kittest::RunResult r = kittest::run(kittest::program("vexa"), {key, "a", "-", "b"}, b, o);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(kittest::read_file(dir + "/out") == cipher(a + b + b, key));
  // Into a pipe as well.
  o.stdout_file.clear();
  r = kittest::run(kittest::program("vexa"), {key, "b", "a"}, "", o);
  EXPECT_TRUE(r.out == cipher(b + a, key));
}

// The key is the argument whole, however long: past the 81 characters the
// upper-case name keeps, past a stretch of input, and across files.
TEST(VexaFiles, AKeyOfAnyLength) {
  std::string dir = kittest::temp_dir();
  const std::string a = bytes(70000, 3), b = bytes(333, 4);
  kittest::write_file(dir + "/a", a);
  kittest::write_file(dir + "/b", b);
  kittest::RunOptions o;
  o.cwd = dir;
  o.stdout_file = dir + "/out";
  for (size_t n : {size_t{82}, size_t{200}, size_t{65025}, size_t{100000}}) {
    std::string key;
    for (size_t i = 0; i < n; i++) key += static_cast<char>('!' + (i * 7 + i / 94) % 94);
    kittest::RunResult r = kittest::run(kittest::program("vexa"), {"--", key, "a", "b"}, "", o);
    EXPECT_EQ(r.err, "") << n;
    EXPECT_EQ(r.code, 0) << n;
    EXPECT_TRUE(kittest::read_file(dir + "/out") == cipher(a + b, key)) << n;
  }
}

TEST(VexaFiles, AFifoNamedIsReadAsAPipe) {
  std::string dir = kittest::temp_dir();
  kittest::RunResult r = kittest::run(
      "/bin/sh", {"-c", "cd \"$1\" && mkfifo p && { printf 'abc\\032d' > p & } && exec \"$2\" k p", "sh", dir,
                  kittest::program("vexa")});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, cipher("abc\x1a" "d", "k"));
  EXPECT_EQ(r.code, 0);
}

TEST(VexaFiles, AFailedReadOfStandardInputAmongFiles) {
  std::string dir = kittest::temp_dir();
  kittest::write_file(dir + "/a", "abc");
  kittest::RunOptions o;
  o.cwd = dir;
  o.stdin_file = "/";
  kittest::RunResult r = kittest::run(kittest::program("vexa"), {"k", "a", "-", "a"}, "", o);
  EXPECT_EQ(r.out, cipher("abcabc", "k"));
  EXPECT_EQ(r.err, "input error\n\aExit Code: 7\n");
  EXPECT_EQ(r.code, 7);
}

TEST(VexaFiles, AtATerminalAFileIsReadAndNoKeysAwaited) {
  std::string dir = kittest::temp_dir();
  kittest::write_file(dir + "/a", "ABC");
  kittest::PtyOptions po;
  po.cwd = dir;
  kittest::Pty p = kittest::pty_start(kittest::program("vexa"), {" ", "a"}, po);
  EXPECT_EQ(kittest::pty_wait(p, 5000), 0);
  EXPECT_EQ(p.seen, "abc");
}

}  // namespace
