// The editor at a terminal: the prompt, verbose by default, the window on
// a cleared screen, typed text, Backspace, ESC and Ctrl-C.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include "tests/scriva/edit.h"
#include "tests/support/pty.h"

using namespace scrivatest;
using namespace kittest;

namespace {

// On a terminal the erase is followed by the move of the cursor to the top.
#define TERM_CLS CLS "\x1b[H"

std::string start_file(const std::string& text) {
  std::string d = temp_dir();
  write_file(d + "/t.txt", crlf(text));
  return d;
}

TEST(ScrivaConsole, PromptWindowAndTypedText) {
  std::string d = start_file("1\n2\n3\n");
  Pty p = pty_start(program("SCRIVA"), {"t.txt"}, "", "", d);
  // verbose 1: the start of the file on a cleared screen, then the prompt.
  ASSERT_TRUE(pty_expect(p, TERM_CLS "*1\r\n 2\r\n 3\r\n#"));
  size_t at = p.seen.size();
  pty_type(p, "3\r");
  ASSERT_TRUE(pty_expect(p, "3\r\n" TERM_CLS " 1\r\n 2\r\n*3\r\n#", at));

  // Typed text: one blank before each line, the new line shown after.
  at = p.seen.size();
  pty_type(p, "1a\r");
  ASSERT_TRUE(pty_expect(p, "1a\r\n ", at));
  pty_type(p, "x\r");
  ASSERT_TRUE(pty_expect(p, "x\r\n ", at));
  at = p.seen.size();
  pty_type(p, ".\r");
  ASSERT_TRUE(pty_expect(p, ".\r\n" TERM_CLS " 1\r\n*x\r\n 2\r\n 3\r\n#", at));

  // Backspace while typing a command takes back a character.
  at = p.seen.size();
  pty_type(p, "4");
  ASSERT_TRUE(pty_expect(p, "4", at));
  pty_type(p, "\b3\r");
  ASSERT_TRUE(pty_expect(p, "4\b \b3\r\n" TERM_CLS " 1\r\n x\r\n*2\r\n 3\r\n#", at));

  at = p.seen.size();
  pty_type(p, "q\r");
  ASSERT_TRUE(pty_expect(p, "didn't write to disk!\r\n#", at));
  pty_type(p, "q\r");
  EXPECT_EQ(pty_wait(p), 0);
  EXPECT_TRUE(pty_is_cooked(p));
}

TEST(ScrivaConsole, AKeyStopsTheWindow) {
  std::string text;
  for (int i = 1; i <= 20; i++) text += std::to_string(i) + "\n";
  std::string d = start_file(text);
  Pty p = pty_start(program("SCRIVA"), {"t.txt"}, "", "", d);
  ASSERT_TRUE(pty_expect(p, "#"));
  // The first key after the command line is taken by the command loop's
  // watch, the second stops the window before its first line; the current
  // line is then kept on line 1 rather than 7 lines before it.
  size_t at = p.seen.size();
  pty_type(p, "3d\rxy");
  ASSERT_TRUE(pty_expect(p, "3d\r\n" TERM_CLS "#", at));
  at = p.seen.size();
  pty_type(p, "l\r");
  ASSERT_TRUE(pty_expect(p, "l\r\n    1\r\n#", at));

  // Ctrl-S only pauses: the key after it goes on with the listing.
  at = p.seen.size();
  pty_type(p, "1,|p\rx\x13y");
  std::string all = TERM_CLS;
  for (int i = 1; i <= 19; i++) all += (i == 19 ? "*" : " ") + std::to_string(i < 3 ? i : i + 1) + "\r\n";
  ASSERT_TRUE(pty_expect(p, "1,|p\r\n" + all + "#", at));

  at = p.seen.size();
  pty_type(p, "q\r");
  ASSERT_TRUE(pty_expect(p, "didn't write to disk!\r\n#", at));
  pty_type(p, "q\r");
  EXPECT_EQ(pty_wait(p), 0);
}

TEST(ScrivaConsole, EscStopsALongGlobal) {
  std::string text;
  for (int i = 0; i < 4000; i++) text += "a\n";
  std::string d = start_file(text);
  Pty p = pty_start(program("SCRIVA"), {"t.txt", "-V"}, "", "", d);
  ASSERT_TRUE(pty_expect(p, "#"));
  size_t at = p.seen.size();
  // Every selected line runs a substitution over the whole buffer: 16
  // million lines looked at, far longer than the ESC takes to arrive.
  pty_type(p, "g/a/1,|s/q/q/\r");
  ASSERT_TRUE(pty_expect(p, "\r\n", at));
  pty_settle(p, 100);
  at = p.seen.size();
  pty_type(p, "\x1b");
  ASSERT_TRUE(pty_expect(p, "\aerror\r\n#", at, 20000));
  // The global stopped at some line short of the last.  (Keys typed while
  // a command runs are taken by the keyboard watch, so wait for the prompt.)
  at = p.seen.size();
  pty_type(p, "l\r");
  ASSERT_TRUE(pty_expect(p, "l\r\n", at));
  auto pos = p.seen.find("l\r\n", at);
  ASSERT_TRUE(pty_expect(p, "\r\n#", pos + 3));
  int line = std::stoi(p.seen.substr(pos + 3, 5));
  EXPECT_GE(line, 1);
  EXPECT_LT(line, 4000);
  pty_type(p, "q\r");
  EXPECT_EQ(pty_wait(p), 0);
}

TEST(ScrivaConsole, EscTypedAheadStopsLongOperations) {
  // The first key typed after the command line is taken by the command
  // loop's watch, the ESC after it by the operation's first look at the
  // keyboard: it fails before it changed anything.
  const char* const commands[] = {"r t.txt", "/3/", "g/?/d", "1,|s/?/x/"};
  for (const char* c : commands) {
    SCOPED_TRACE(c);
    std::string d = start_file("1\n2\n3\n");
    Pty p = pty_start(program("SCRIVA"), {"t.txt"}, "", "", d);
    ASSERT_TRUE(pty_expect(p, "#"));
    size_t at = p.seen.size();
    pty_type(p, std::string(c) + "\rx\x1b");
    ASSERT_TRUE(pty_expect(p, "\aerror\r\n#", at));
    at = p.seen.size();
    pty_type(p, "f\r");
    ASSERT_TRUE(pty_expect(p, "f\r\nt.txt\r\n32740\r\n#", at));
    at = p.seen.size();
    pty_type(p, "l\r");
    ASSERT_TRUE(pty_expect(p, "l\r\n    1\r\n#", at));
    pty_type(p, "q\r");
    EXPECT_EQ(pty_wait(p), 0);
    EXPECT_EQ(p.seen.find("didn't write"), std::string::npos);
  }
}

TEST(ScrivaConsole, CtrlCEndsTheEditor) {
  std::string d = start_file("1\n");
  Pty p = pty_start(program("SCRIVA"), {"t.txt"}, "", "", d);
  ASSERT_TRUE(pty_expect(p, "#"));
  size_t at = p.seen.size();
  pty_type(p, "1d\r");
  ASSERT_TRUE(pty_expect(p, "1d\r\n#", at));
  at = p.seen.size();
  pty_type(p, "\x03");
  EXPECT_EQ(pty_wait(p), 7);
  EXPECT_NE(p.seen.find("\aExit Code: 7\r\n", at), std::string::npos);
  EXPECT_EQ(read_file(d + "/t.txt"), "1\r\n");
  EXPECT_TRUE(pty_is_cooked(p));
}

// Ctrl-Z at the start of a command line ends the typed input.  With
// changes not written, or a buffer that is not its whole file, the first
// one only warns, as q does, on a line of its own; the second ends the
// editor.  A failed command does not change how it ends at the keyboard.
TEST(ScrivaConsole, CtrlZWithUnwrittenChangesOnlyWarns) {
  const std::string l300 = repeat('a', 300) + "\n";
  struct {
    const char* name;
    std::string file, commands, warning;
  } cases[] = {
      {"changes", "1\n2\n", "1d\r", "didn't write to disk!"},
      {"a buffer that is not the whole file", l300, "", "not the whole file!"},
      {"no changes", "1\n2\n", "", ""},
      {"changes written", "1\n2\n", "1d\rw\r", ""},
      {"a failed command", "1\n2\n", "k\r", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string d = start_file(c.file);
    Pty p = pty_start(program("SCRIVA"), {"t.txt", "-V"}, "", "", d);
    ASSERT_TRUE(pty_expect(p, "#"));
    ASSERT_TRUE(pty_await_raw(p));
    for (size_t at = 0; at < c.commands.size();) {
      size_t end = c.commands.find('\r', at) + 1;
      size_t from = p.seen.size();
      pty_type(p, c.commands.substr(at, end - at));
      ASSERT_TRUE(pty_expect(p, "\r\n", from));
      ASSERT_TRUE(pty_expect(p, "#", p.seen.find("\r\n", from)));
      at = end;
    }
    size_t at = p.seen.size();
    pty_type(p, "\x1a");
    if (!c.warning.empty()) {
      ASSERT_TRUE(pty_expect(p, "\x1a\r\n" + c.warning + "\r\n#", at));
      at = p.seen.size();
      pty_type(p, "\x1a");
    }
    EXPECT_EQ(pty_wait(p), 0);
    EXPECT_EQ(p.seen.substr(at), "\x1a");
    EXPECT_TRUE(pty_is_cooked(p));
  }
}

}  // namespace

namespace {

// takes_keys_to_the_end: the editor on t.txt of lines 1 to 3 takes keys
// unechoed again: a line number shows its window, and q ends it with the
// terminal given back.
void takes_keys_to_the_end(Pty& p) {
  ASSERT_TRUE(pty_await_raw(p));
  size_t at = p.seen.size();
  pty_type(p, "2\r");
  ASSERT_TRUE(pty_expect(p, "2\r\n" TERM_CLS " 1\r\n*2\r\n 3\r\n#", at));
  pty_type(p, "q\r");
  EXPECT_EQ(pty_wait(p), 0);
  EXPECT_TRUE(pty_is_cooked(p));
}

// A stop signal from elsewhere gives the terminal back before the editor
// stops; going on, it takes the key mode again, so keys are neither echoed
// twice nor edited into lines by the terminal.  SIGSTOP cannot be caught:
// the terminal is set back the way a shell does while the editor is
// stopped, and the editor must still take its mode again.
TEST(ScrivaConsole, AStopAndContinueLeaveTheEditorTakingKeys) {
  for (int sig : {SIGTSTP, SIGSTOP}) {
    SCOPED_TRACE(sig);
    // A job of a shell: a process group of its own that owns the terminal.
    PtyOptions o;
    o.cwd = start_file("1\n2\n3\n");
    o.job = PtyOptions::Job::foreground;
    Pty p = pty_start(program("SCRIVA"), {"t.txt"}, o);
    ASSERT_TRUE(pty_expect(p, "#"));
    ASSERT_TRUE(pty_await_raw(p));
    pty_signal(p, sig);
    ASSERT_TRUE(pty_stopped(p));
    if (sig == SIGTSTP) EXPECT_TRUE(pty_is_cooked(p)) << "the terminal given back while stopped";
    else ::tcsetattr(p.master, TCSANOW, &p.start_mode);
    pty_signal(p, SIGCONT);
    takes_keys_to_the_end(p);
  }
}

// Where no shell looks after the process group (the editor leads its own
// session here), a stop signal does not stop it: it goes on taking keys.
TEST(ScrivaConsole, AStopThatDoesNotStopLeavesTheKeysTaken) {
  std::string d = start_file("1\n2\n3\n");
  Pty p = pty_start(program("SCRIVA"), {"t.txt"}, "", "", d);
  ASSERT_TRUE(pty_expect(p, "#"));
  ASSERT_TRUE(pty_await_raw(p));
  pty_signal(p, SIGTSTP);
  EXPECT_FALSE(pty_stopped(p, 300));
  takes_keys_to_the_end(p);
}

// The window begins at the top of a terminal: the erase is followed by the
// cursor's move home there, and only there; a file gets the bytes written.
TEST(ScrivaConsole, TheWindowStartsAtTheTopOfTheTerminalOnly) {
  std::string d = start_file("1\n2\n");
  PtyOptions o;
  o.cwd = d;
  o.stdout_file = d + "/out";
  for (bool to_file : {false, true}) {
    SCOPED_TRACE(to_file);
    Pty p = to_file ? pty_start(program("SCRIVA"), {"t.txt"}, o)
                    : pty_start(program("SCRIVA"), {"t.txt"}, "", "", d);
    ASSERT_TRUE(pty_await_raw(p));
    // One command at a time, each after the prompt: a key typed ahead would
    // be taken by the polls of the start-up's read or stop the window.
    ASSERT_TRUE(pty_expect(p, "#", 0));
    size_t at = p.seen.size();
    pty_type(p, "2p\r");
    ASSERT_TRUE(pty_expect(p, "2p\r\n", at));
    ASSERT_TRUE(pty_expect(p, "#", p.seen.find("2p\r\n", at)));
    pty_type(p, "q\r");
    EXPECT_EQ(pty_wait(p), 0);
    std::string screen = to_file ? read_file(o.stdout_file) : p.seen;
    EXPECT_NE(screen.find(to_file ? CLS " 1\r\n*2\r\n" : TERM_CLS " 1\r\n*2\r\n"), std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("\x1b[H") == std::string::npos, to_file) << screen;
  }
}

}  // namespace
