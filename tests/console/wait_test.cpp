// The keys while a program waits for a pipe that stays open and quiet, as
// `tail -f log | TROVA err` leaves it between lines: the terminal is its
// keyboard, Ctrl-C ends the wait at once and Ctrl-S pauses it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/pty.h"
#include "tests/support/run.h"

namespace {

using kittest::Pty;
using kittest::PtyOptions;

struct Reader {
  const char* prog;
  std::vector<std::string> args;
  bool table;          // the pipe is the table it names, not standard input
  std::string send;    // a line for the pipe
  std::string shown;   // what that line makes on the terminal, its line end aside
  int ctrl_c;          // exit code of Ctrl-C
  const char* report;  // what Ctrl-C leaves on the terminal (which keeps CR LF)
};

const char* const REPORT2 = "\aExit Code: 7\r\n";

const Reader readers[] = {
    {"TROVA", {"err"}, false, "err one\r\n", "err one", 7, REPORT2},
    {"trova", {"err"}, false, "err one\n", "err one", 7, REPORT2},
    {"BLANCO", {}, false, "a\tb\r\n", "a       b", 7, REPORT2},
    {"blanco", {}, false, "a\tb\n", "a       b", 7, REPORT2},
    {"VEXA", {"\x01"}, false, "alpha", "`mqi`", 7, REPORT2},
    {"vexa", {"\x01"}, false, "alpha", "`mqi`", 7, REPORT2},
    {"ZEMRA", {"-O", "QUIET"}, true, "", "", 2, "Exit Code: 2\r\n"},
    {"zemra", {"-O", "QUIET"}, true, "", "", 2, "Exit Code: 2\r\n"},
};

// A reader on the terminal with a FIFO as its input, which the test holds
// open for reading and writing, so that the reader never meets its end.
struct Quiet {
  Pty p;
  int pipe = -1;
  Quiet() = default;
  Quiet(const Quiet&) = delete;
  ~Quiet() {
    if (pipe >= 0) ::close(pipe);
  }
  void send(const std::string& bytes) {
    ASSERT_EQ(::write(pipe, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // end: the input's end; the reader finishes.
  void end() {
    ::close(pipe);
    pipe = -1;
  }
};

void start_quiet(Quiet& q, const Reader& r, PtyOptions::Job job = PtyOptions::Job::none) {
  std::string dir = kittest::temp_dir();
  std::string fifo = dir + "/QUIET.MIT";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  q.pipe = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(q.pipe, 0);
  PtyOptions o;
  o.cwd = dir;
  o.job = job;
  if (!r.table) o.stdin_file = fifo;
  q.p = kittest::pty_start(kittest::program(r.prog), r.args, o);
}

// own_keys: under a lower-case name the terminal keeps its mode and keys.
bool own_keys(const Reader& r) { return r.prog[0] >= 'a' && r.prog[0] <= 'z'; }

// The reader has taken the keyboard (or, under a lower-case name, watches
// the interrupt from its start) and waits for the pipe: what it made of a
// first line is on the terminal (a table compiler shows its banner).
void await_quiet(Quiet& q, const Reader& r) {
  if (!own_keys(r)) {
    ASSERT_TRUE(kittest::pty_await_raw(q.p));
  }
  q.send(r.send);
  ASSERT_TRUE(kittest::pty_expect(q.p, r.table ? "share.\r\n\r\n" : r.shown)) << q.p.seen;
  kittest::pty_settle(q.p, 100);
}

TEST(QuietPipe, CtrlCEndsTheWaitWithTheReport) {
  for (const Reader& r : readers) {
    SCOPED_TRACE(r.prog);
    Quiet q;
    start_quiet(q, r);
    await_quiet(q, r);
    size_t from = q.p.seen.size();
    kittest::pty_type(q.p, "\x03");
    EXPECT_EQ(kittest::pty_wait(q.p, 5000), r.ctrl_c) << "Ctrl-C during the wait was not seen";
    // The terminal that keeps its keys echoes the interrupt itself.
    EXPECT_EQ(q.p.seen.substr(from), (own_keys(r) ? "^C" : "") + std::string(r.report));
    EXPECT_TRUE(kittest::pty_is_cooked(q.p));
  }
}

// Another key during the wait is dropped and the reading goes on; Ctrl-S
// holds the input that comes meanwhile until the next key.  (Under a
// lower-case name these keys are the terminal's, as a test below shows.)
TEST(QuietPipe, CtrlSPausesTheWaitUntilTheNextKey) {
  for (const Reader& r : readers) {
    if (r.table || own_keys(r)) continue;  // its lines show nothing until the end
    SCOPED_TRACE(r.prog);
    Quiet q;
    start_quiet(q, r);
    await_quiet(q, r);
    kittest::pty_type(q.p, "z");
    kittest::pty_settle(q.p, 100);
    size_t from = q.p.seen.size();
    q.send(r.send);
    ASSERT_TRUE(kittest::pty_expect(q.p, r.shown, from)) << "the wait ended at a key";
    kittest::pty_settle(q.p, 100);
    kittest::pty_type(q.p, "\x13");
    kittest::pty_settle(q.p, 200);
    from = q.p.seen.size();
    q.send(r.send);
    kittest::pty_settle(q.p, 300);
    EXPECT_EQ(q.p.seen.substr(from), "") << "Ctrl-S did not pause";
    kittest::pty_type(q.p, "x");
    EXPECT_TRUE(kittest::pty_expect(q.p, r.shown, from)) << q.p.seen.substr(from);
    q.end();
    EXPECT_EQ(kittest::pty_wait(q.p), 0);
    EXPECT_EQ(q.p.seen.find("Exit Code"), std::string::npos);
  }
}

TEST(QuietPipe, CtrlSThenCtrlCEndsTheRun) {
  for (const Reader& r : readers) {
    if (own_keys(r)) continue;
    SCOPED_TRACE(r.prog);
    Quiet q;
    start_quiet(q, r);
    await_quiet(q, r);
    kittest::pty_type(q.p, "\x13");
    kittest::pty_settle(q.p, 200);
    size_t from = q.p.seen.size();
    kittest::pty_type(q.p, "\x03");
    EXPECT_EQ(kittest::pty_wait(q.p, 5000), r.ctrl_c);
    EXPECT_EQ(q.p.seen.substr(from), r.report);
  }
}

// A signal that interrupts the wait (a continue that stopped nothing)
// leaves it waiting.  Stopped during the wait the reader gives the terminal
// back; continued in the foreground it takes the keys again and the wait
// sees them.
TEST(QuietPipe, AStopAndAContinueDuringTheWait) {
  const Reader& r = readers[0];
  Quiet q;
  start_quiet(q, r, PtyOptions::Job::foreground);
  await_quiet(q, r);
  kittest::pty_signal(q.p, SIGCONT);
  kittest::pty_settle(q.p, 100);
  size_t from = q.p.seen.size();
  q.send(r.send);
  ASSERT_TRUE(kittest::pty_expect(q.p, r.shown, from)) << q.p.seen.substr(from);
  kittest::pty_signal(q.p, SIGTSTP);
  ASSERT_TRUE(kittest::pty_stopped(q.p));
  EXPECT_TRUE(kittest::pty_is_cooked(q.p));
  kittest::pty_signal(q.p, SIGCONT);
  ASSERT_TRUE(kittest::pty_await_raw(q.p));
  kittest::pty_type(q.p, "\x03");
  EXPECT_EQ(kittest::pty_wait(q.p, 5000), 7);
  EXPECT_TRUE(kittest::pty_is_cooked(q.p));
}

// Under a lower-case name Ctrl-S and Ctrl-Q are the terminal's flow
// control: the output stops at Ctrl-S, the reader never sees the key, and
// Ctrl-Q lets the output on.  Ctrl-Z stops the reader during its wait with
// the terminal as it was; brought back (fg) it waits on, reads on, and
// Ctrl-C still ends it.
TEST(QuietPipe, UnderALowerCaseNameTheTerminalKeepsItsKeys) {
  for (const Reader& r : readers) {
    if (r.table || !own_keys(r)) continue;
    SCOPED_TRACE(r.prog);
    Quiet q;
    start_quiet(q, r, PtyOptions::Job::foreground);
    await_quiet(q, r);
    kittest::pty_type(q.p, "\x13");
    kittest::pty_settle(q.p, 100);
    size_t from = q.p.seen.size();
    q.send(r.send);
    kittest::pty_settle(q.p, 300);
    EXPECT_EQ(q.p.seen.substr(from), "") << "Ctrl-S did not stop the output";
    kittest::pty_type(q.p, "\x11");
    ASSERT_TRUE(kittest::pty_expect(q.p, r.shown, from)) << q.p.seen.substr(from);
    kittest::pty_settle(q.p, 100);
    kittest::pty_type(q.p, "\x1a");
    ASSERT_TRUE(kittest::pty_stopped(q.p));
    EXPECT_TRUE(kittest::pty_is_cooked(q.p));
    kittest::pty_signal(q.p, SIGCONT);
    from = q.p.seen.size();
    q.send(r.send);
    ASSERT_TRUE(kittest::pty_expect(q.p, r.shown, from)) << q.p.seen.substr(from);
    // The stand-in shell holds the pipe too: the run ends by Ctrl-C.
    kittest::pty_settle(q.p, 100);
    from = q.p.seen.size();
    kittest::pty_type(q.p, "\x03");
    EXPECT_EQ(kittest::pty_wait(q.p), r.ctrl_c);
    EXPECT_EQ(q.p.seen.substr(from), std::string("^C") + r.report);
    EXPECT_TRUE(kittest::pty_is_cooked(q.p));
  }
}

// In the background the wait looks at no key (a read of one would stop it
// with SIGTTIN, and the job's shell would report 200 + SIGTTIN): the key
// stays the terminal's and the input goes on.  The stand-in shell holds
// the pipe too, so the run ends by a signal.
TEST(QuietPipe, InTheBackgroundTheWaitLeavesTheKeysAlone) {
  for (const Reader& r : readers) {
    if (r.table) continue;
    SCOPED_TRACE(r.prog);
    Quiet q;
    start_quiet(q, r, PtyOptions::Job::background);
    ::usleep(200000);  // the reader has come to its wait
    kittest::pty_type(q.p, "q");
    kittest::pty_settle(q.p, 100);
    q.send(r.send);
    EXPECT_TRUE(kittest::pty_expect(q.p, r.shown)) << q.p.seen;
    kittest::pty_signal(q.p, SIGTERM);
    EXPECT_EQ(kittest::pty_wait(q.p), 128 + SIGTERM);
    EXPECT_TRUE(kittest::pty_is_cooked(q.p));
  }
}

}  // namespace
