// blanco, the lower-case name, on files named after its stops: each read
// as standard input is read, through the same block loop, the column
// going on from one file into the next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/pty.h"
#include "tests/support/run.h"

namespace {

using Args = std::vector<std::string>;

kittest::RunResult blanco(const Args& args, const kittest::RunOptions& o) {
  return kittest::run(kittest::program("blanco"), args, "", o);
}

// Text past several 4096-byte blocks: tabs everywhere, CR LF, lone CRs,
// a Ctrl-Z and a 0 (ordinary characters here), long lines.
std::string mixed() {
  std::string s;
  for (int i = 0; i < 3000; ++i) {
    s += std::string(static_cast<size_t>(i % 7), 'a') + "\t" + std::to_string(i);
    s += i % 5 == 0 ? "\r\n" : i % 11 == 0 ? "\r" : i % 13 == 0 ? std::string(300, 'w') + "\t\n" : "\n";
    if (i == 1234) s += std::string("\x1a\0\t", 3);
  }
  return s + "\tno end";
}

TEST(BlancoFiles, ReadAsStandardInputIs) {
  std::string dir = kittest::temp_dir();
  const std::string text = mixed();
  kittest::write_file(dir + "/in", text);
  kittest::write_file(dir + "/both", text + text);
  kittest::RunOptions o;
  o.cwd = dir;
  o.stdin_file = dir + "/in";
  for (const Args& stops : {Args{}, Args{"3", "+5"}, Args{"+"}}) {
    SCOPED_TRACE(stops.empty() ? "no stops" : stops[0]);
    kittest::RunResult in = blanco(stops, o);
    ASSERT_EQ(in.code, 0);
    Args named = stops;
    named.push_back("in");
    kittest::RunResult r = blanco(named, o);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out == in.out) << r.out.size() << " bytes against " << in.out.size();
    // Two files expand as their joined text does.
    named.push_back("-");
    o.stdin_file = dir + "/both";
    kittest::RunResult joined = blanco(stops, o);
    o.stdin_file = dir + "/in";
    r = blanco(named, o);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out == joined.out) << r.out.size() << " bytes against " << joined.out.size();
  }
}

TEST(BlancoFiles, ACrLfAcrossTwoStretchesOfABlock) {
  // The block is expanded 64 bytes at a time; wherever the CR and LF of a
  // line end fall, the line ends once.
  std::string dir = kittest::temp_dir();
  kittest::RunOptions o;
  o.cwd = dir;
  for (size_t k = 58; k <= 70; k++) {
    SCOPED_TRACE(k);
    std::string text = std::string(k, 'x') + "\r\n\tb\r\n";
    kittest::write_file(dir + "/in", text);
    kittest::RunResult r = blanco({"in"}, o);
    EXPECT_EQ(r.out, std::string(k, 'x') + "\n        b\n");
    r = kittest::run(kittest::program("blanco"), {}, text);
    EXPECT_EQ(r.out, std::string(k, 'x') + "\n        b\n");
  }
}

TEST(BlancoFiles, AFailedReadOfStandardInputAmongFiles) {
  std::string dir = kittest::temp_dir();
  kittest::write_file(dir + "/a", "a\tb\n");
  kittest::RunOptions o;
  o.cwd = dir;
  o.stdin_file = "/";
  kittest::RunResult r = blanco({"4", "a", "-", "a"}, o);
  EXPECT_EQ(r.out, "a  b\na  b\n");
  EXPECT_EQ(r.err, "input error\n\aExit Code: 7\n");
  EXPECT_EQ(r.code, 7);
}

TEST(BlancoFiles, AtATerminalAFileIsReadAndNoKeysAwaited) {
  std::string dir = kittest::temp_dir();
  kittest::write_file(dir + "/t.txt", "a\tb\n\tc\n");
  kittest::PtyOptions po;
  po.cwd = dir;
  kittest::Pty p = kittest::pty_start(kittest::program("blanco"), {"4", "t.txt"}, po);
  EXPECT_EQ(kittest::pty_wait(p, 5000), 0);
  EXPECT_EQ(p.seen, "a  b\r\n   c\r\n");
}

}  // namespace
