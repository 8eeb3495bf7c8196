// A program ended by SIGTERM or SIGHUP while it holds the keyboard gives
// the terminal back in the mode it found it in.
#include <gtest/gtest.h>

#include <signal.h>

#include "tests/faults/faults.h"
#include "tests/support/pty.h"
#include "tests/support/run.h"

namespace {

struct Case {
  const char* program;
  std::vector<std::string> args;
  const char* keys;  // typed once it holds the keyboard, before the signal
};

// Each waits for the keyboard: the editor for a command, the filters for
// input typed on it, and the table compiler paused by Ctrl-S in its
// listing (which nobody reads from the terminal, so it also stops there).
const Case cases[] = {
    {"SCRIVA", {}, ""},
    {"TROVA", {"x"}, "abc"},
    {"BLANCO", {}, "a\tb"},
    {"VEXA", {"k"}, "abc"},
    {"ZEMRA", {"-L"}, "\x13"},
};

TEST(TerminalFaults, ASignalWhileHoldingTheKeyboardRestoresTheTerminal) {
  faults::Tally t("terminal mode after SIGTERM and SIGHUP");
  for (const Case& c : cases) {
    for (int sig : {SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(c.program) + " signal " + std::to_string(sig));
      std::string dir = kittest::temp_dir();
      kittest::write_file(dir + "/80X86.MIT", kittest::read_file(kittest::fixtures() + "/../tables/80X86.MIT"));
      kittest::PtyOptions o;
      o.cwd = dir;
      kittest::Pty p = kittest::pty_start(kittest::program(c.program), c.args, o);
      ASSERT_TRUE(kittest::pty_await_raw(p));
      kittest::pty_type(p, c.keys);
      kittest::pty_settle(p, 100);
      kittest::pty_signal(p, sig);
      int code = kittest::pty_wait(p);
      bool cooked = kittest::pty_is_cooked(p);
      if (code == 128 + sig && cooked) t.pass();
      else t.fail(std::string(c.program) + ": exit " + std::to_string(code) + (cooked ? "" : ", terminal left raw"));
    }
  }
  EXPECT_EQ(t.bad, 0) << t.report();
  if (t.bad == 0) t.report();
}

}  // namespace
