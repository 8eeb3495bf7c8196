// The filters at a terminal under their lower-case names: the terminal
// keeps its own mode and keys.  It edits and echoes the typed lines, Ctrl-D
// ends the input, Ctrl-Z stops the program and Ctrl-C interrupts it; the
// runtime echoes nothing.  (The upper-case names: console_test.cpp.)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/pty.h"
#include "tests/support/run.h"

namespace {

using kittest::Pty;
using kittest::PtyOptions;

struct Filter {
  const char* prog;
  std::vector<std::string> args;
  std::string line;  // a typed line and what the filter makes of it
  std::string made;
};

const Filter filters[] = {
    {"trova", {"b"}, "ab\n", "ab\n"},
    {"blanco", {}, "a\tb\n", "a       b\n"},
    {"vexa", {"\x01"}, "alpha\n", "`mqi`\x0b"},
};

// At the terminal: standard input and the terminal itself; standard output
// and error in files.
struct Typed {
  Pty p;
  std::string out_file, err_file;
};

Typed start_typed(const Filter& f, PtyOptions::Job job = PtyOptions::Job::none) {
  std::string dir = kittest::temp_dir();
  Typed t;
  PtyOptions o;
  o.stdout_file = t.out_file = dir + "/out";
  o.stderr_file = t.err_file = dir + "/err";
  o.job = job;
  t.p = kittest::pty_start(kittest::program(f.prog), f.args, o);
  return t;
}

// made: waits until the filter has written n bytes to its output file.
bool made(const Typed& t, size_t n) {
  for (int i = 0; i < 500; i++) {
    struct stat st;
    if (::stat(t.out_file.c_str(), &st) == 0 && static_cast<size_t>(st.st_size) >= n) return true;
    ::usleep(10000);
  }
  return false;
}

// The terminal edits each line before the filter reads it and echoes it
// itself; Ctrl-D at the start of a line ends the input, after other
// characters it hands them over without a line end.
TEST(OwnKeys, TheTerminalEditsAndEchoesAndCtrlDEnds) {
  struct Case {
    const char* name;
    const char* prog;
    std::vector<std::string> args;
    std::string keys, echo, out;
  };
  const Case cases[] = {
      {"Ctrl-D ends", "trova", {"b"}, "ab\nxy\n\x04", "ab\r\nxy\r\n", "ab\n"},
      {"Backspace erases", "trova", {"xb"}, "xa\x7f" "b\n\x04", "xa\b \bb\r\n", "xb\n"},
      {"the line kill", "trova", {"b"}, "abc\x15" "bz\n\x04", "abc\b \b\b \b\b \bbz\r\n", "bz\n"},
      {"Ctrl-D inside a line", "trova", {"b"}, "ab\x04\x04", "ab", "ab\n"},
      {"Ctrl-Z is no character", "trova", {"b"}, "\x1a" "b\n\x04", "^Zb\r\n", "b\n"},
      {"blanco", "blanco", {}, "a\tb\x7f" "c\n\x04", "a\tb\b \bc\r\n", "a       c\n"},
      {"vexa", "vexa", {"\x01"}, "alpha\n\x04", "alpha\r\n", "`mqi`\x0b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Typed t = start_typed({c.prog, c.args, "", ""});
    kittest::pty_type(t.p, c.keys);
    EXPECT_EQ(kittest::pty_wait(t.p), 0);
    EXPECT_EQ(t.p.seen, c.echo);
    EXPECT_EQ(kittest::read_file(t.out_file), c.out);
    EXPECT_EQ(kittest::read_file(t.err_file), "") << "the runtime echoes nothing";
    EXPECT_TRUE(kittest::pty_is_cooked(t.p));
  }
}

// Ctrl-C while a filter waits for a typed line: its report and code, and
// what it made so far in its file.
TEST(OwnKeys, CtrlCEndsAFilterWithItsReport) {
  for (const Filter& f : filters) {
    SCOPED_TRACE(f.prog);
    Typed t = start_typed(f);
    kittest::pty_type(t.p, f.line);
    ASSERT_TRUE(made(t, f.made.size()));
    kittest::pty_type(t.p, "xy\x03");
    EXPECT_EQ(kittest::pty_wait(t.p), 7);
    EXPECT_EQ(kittest::read_file(t.out_file), f.made);
    EXPECT_EQ(kittest::read_file(t.err_file), "\aExit Code: 7\n");
    EXPECT_TRUE(kittest::pty_is_cooked(t.p));
  }
}

// Ctrl-Z stops the filter with the terminal as it was; brought back to the
// foreground (the shell's fg) it reads on.
TEST(OwnKeys, CtrlZStopsAndFgResumes) {
  for (const Filter& f : filters) {
    SCOPED_TRACE(f.prog);
    Typed t = start_typed(f, PtyOptions::Job::foreground);
    kittest::pty_type(t.p, f.line);
    ASSERT_TRUE(made(t, f.made.size()));
    kittest::pty_type(t.p, "\x1a");
    ASSERT_TRUE(kittest::pty_stopped(t.p));
    EXPECT_TRUE(kittest::pty_is_cooked(t.p));
    kittest::pty_signal(t.p, SIGCONT);
    kittest::pty_type(t.p, f.line + "\x04");
    EXPECT_EQ(kittest::pty_wait(t.p), 0);
    EXPECT_EQ(kittest::read_file(t.out_file), f.made + f.made);
    EXPECT_EQ(kittest::read_file(t.err_file), "");
    EXPECT_TRUE(kittest::pty_is_cooked(t.p));
  }
}

// A character device that is no terminal is read as a file under a
// lower-case name: the editor writes no prompt; as designed it is the
// console's stand-in.  The device is the test's own null device.
TEST(OwnKeys, OnlyATerminalIsTheKeyboard) {
  std::string dir = kittest::temp_dir();
  std::string dev = dir + "/null";
  if (::mknod(dev.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) GTEST_SKIP() << "no device nodes here";
  kittest::write_file(dir + "/t.txt", "one\n");
  kittest::RunOptions o;
  o.cwd = dir;
  o.stdin_file = dev;
  kittest::RunResult lower = kittest::run(kittest::program("scriva"), {"t.txt"}, "", o);
  EXPECT_EQ(lower.out, "");
  EXPECT_EQ(lower.err, "");
  EXPECT_EQ(lower.code, 0);
  kittest::RunResult upper = kittest::run(kittest::program("SCRIVA"), {"t.txt"}, "", o);
  EXPECT_EQ(upper.out, "\x1b[2J*one\r\n");
  EXPECT_EQ(upper.err, "#");
  EXPECT_EQ(upper.code, 0);
}

}  // namespace
