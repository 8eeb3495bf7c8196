// The editor at a terminal under its lower-case name: the terminal keeps
// its own keys, and no key ends the editor.  Ctrl-C stops the command that
// runs and gives "\aerror" and the prompt, the buffer kept; Ctrl-D at the
// prompt is the end of typed input, which warns first about unwritten
// changes; Ctrl-Z stops the editor and fg brings it back.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "tests/scriva/edit.h"
#include "tests/support/pty.h"

using namespace kittest;

namespace {

std::string in_dir(const std::string& text) {
  std::string d = temp_dir();
  write_file(d + "/t.txt", text);
  return d;
}

// command: types a command line and waits for the prompt after it.
void command(Pty& p, const std::string& line) {
  size_t from = p.seen.size();
  pty_type(p, line + "\n");
  ASSERT_TRUE(pty_expect(p, line + "\r\n", from));
  ASSERT_TRUE(pty_expect(p, "#", p.seen.find(line + "\r\n", from) + line.size() + 2));
}

// Ctrl-C while a command runs, or while a line is typed: the prompt comes
// back after "\aerror" and what the buffer holds is whole, as w shows.
TEST(ScrivaOwnKeys, CtrlCStopsTheCommandAndKeepsTheBuffer) {
  std::string many;
  for (int i = 0; i < 4000; i++) many += "a\n";
  std::string lines;
  for (int i = 1; i <= 300; i++) lines += "line " + std::to_string(i) + "\n";
  struct Case {
    const char* name;
    std::string file;
    std::string keys;   // typed before Ctrl-C
    std::string wait;   // on the terminal before Ctrl-C is typed
    std::string after;  // the file that w writes afterwards
  };
  const Case cases[] = {
      // Every selected line runs a substitution over the whole buffer:
      // far longer than the Ctrl-C takes to arrive.
      {"a long global", many, "g/a/1,|s/q/q/\n", "g/a/1,|s/q/q/\r\n", many},
      // The terminal's Ctrl-S holds the listing's output, so the Ctrl-C
      // comes while it runs.
      {"a long listing", lines, "\x13" "1,|p\n", "", lines},
      {"typed text", "1\n2\n3\n", "2a\nx\ny", "y", "1\n2\nx\n3\n"},
      {"a command line being typed", "1\n2\n3\n", "1,|d", "1,|d", "1\n2\n3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string d = in_dir(c.file);
    Pty p = pty_start(program("scriva"), {"t.txt", "-V"}, "", "", d);
    ASSERT_TRUE(pty_expect(p, "#"));
    size_t at = p.seen.size();
    pty_type(p, c.keys);
    if (c.wait.empty()) {
      ::usleep(300000);
    } else {
      ASSERT_TRUE(pty_expect(p, c.wait, at));
    }
    pty_settle(p, 100);
    at = p.seen.size();
    pty_type(p, "\x03");
    ASSERT_TRUE(pty_expect(p, "\aerror\r\n#", at, 20000)) << p.seen.substr(at);
    EXPECT_EQ(p.seen.find("Exit Code", at), std::string::npos);
    if (c.name == std::string("a long listing")) {
      EXPECT_EQ(p.seen.find("line 300"), std::string::npos) << "the listing went on";
    }
    command(p, "w");
    pty_type(p, "q\n");
    EXPECT_EQ(pty_wait(p), 0);
    EXPECT_TRUE(pty_is_cooked(p));
    EXPECT_EQ(read_file(d + "/t.txt"), c.after);
  }
}

// Ctrl-D at the start of a command line ends the typed input: with changes
// not written the first one only warns, on a line of its own, and the
// second ends the editor; without, the first ends it.  In typed text it
// ends the text as a line of one period does.
TEST(ScrivaOwnKeys, CtrlDEndsTheTypedInput) {
  struct Case {
    const char* name;
    std::vector<std::string> commands;
    std::string warning;
    std::string after;
  };
  const Case cases[] = {
      {"changes", {"1d"}, "didn't write to disk!", "1\n2\n"},
      {"no changes", {}, "", "1\n2\n"},
      {"changes written", {"1d", "w"}, "", "2\n"},
      {"a failed command", {"k"}, "", "1\n2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string d = in_dir("1\n2\n");
    Pty p = pty_start(program("scriva"), {"t.txt", "-V"}, "", "", d);
    ASSERT_TRUE(pty_expect(p, "#"));
    for (const std::string& line : c.commands) command(p, line);
    size_t at = p.seen.size();
    pty_type(p, "\x04");
    if (!c.warning.empty()) {
      ASSERT_TRUE(pty_expect(p, "\r\n" + c.warning + "\r\n#", at));
      at = p.seen.size();
      pty_type(p, "\x04");
    }
    EXPECT_EQ(pty_wait(p), 0);
    EXPECT_EQ(p.seen.substr(at), "");
    EXPECT_EQ(read_file(d + "/t.txt"), c.after);
    EXPECT_TRUE(pty_is_cooked(p));
  }
  std::string d = in_dir("1\n2\n");
  Pty p = pty_start(program("scriva"), {"t.txt", "-V"}, "", "", d);
  ASSERT_TRUE(pty_expect(p, "#"));
  size_t at = p.seen.size();
  pty_type(p, "1a\nx\n\x04");
  ASSERT_TRUE(pty_expect(p, " \r\n#", at)) << p.seen.substr(at);
  command(p, "w");
  pty_type(p, "q\n");
  EXPECT_EQ(pty_wait(p), 0);
  EXPECT_EQ(read_file(d + "/t.txt"), "1\nx\n2\n");
}

// The terminal edits the command line before the editor reads it; Ctrl-Z
// stops the editor with the terminal as it was, and in the foreground again
// it reads on.
TEST(ScrivaOwnKeys, TheTerminalEditsAndCtrlZStops) {
  PtyOptions o;
  o.cwd = in_dir("1\n2\n3\n");
  o.job = PtyOptions::Job::foreground;
  Pty p = pty_start(program("scriva"), {"t.txt", "-V"}, o);
  ASSERT_TRUE(pty_expect(p, "#"));
  size_t at = p.seen.size();
  pty_type(p, "2d\x7f" "p\n");
  ASSERT_TRUE(pty_expect(p, "2d\b \bp\r\n", at)) << p.seen.substr(at);
  ASSERT_TRUE(pty_expect(p, " 1\r\n*2\r\n 3\r\n#", at)) << p.seen.substr(at);
  pty_type(p, "\x1a");
  ASSERT_TRUE(pty_stopped(p));
  EXPECT_TRUE(pty_is_cooked(p));
  pty_signal(p, SIGCONT);
  at = p.seen.size();
  pty_type(p, "3p\n");
  ASSERT_TRUE(pty_expect(p, "3p\r\n", at)) << p.seen.substr(at);
  ASSERT_TRUE(pty_expect(p, " 2\r\n*3\r\n#", at)) << p.seen.substr(at);
  pty_type(p, "q\n");
  EXPECT_EQ(pty_wait(p), 0);
  EXPECT_TRUE(pty_is_cooked(p));
}

}  // namespace
