// Running a program on a real pseudo-terminal: type keys, read what the
// terminal received, wait for the end.
#pragma once

#include <string>
#include <vector>
#include <sys/types.h>
#include <termios.h>

namespace kittest {

struct Pty {
  pid_t pid = -1;    // the child: the program, or the session leader above a job
  pid_t prog = -1;   // the program itself
  int master = -1;
  std::string seen;  // everything read from the terminal so far
  int code = -1;     // exit code after pty_wait, or 128 + signal number
  struct termios start_mode {};  // the terminal's mode before the program ran
  struct termios end_mode {};    // its mode when pty_wait saw the program end
};

// Where the program's streams go; an empty name leaves the stream on the terminal.
struct PtyOptions {
  std::string stdin_file;
  std::string stdout_file;  // created, truncated
  std::string stderr_file;  // created, truncated
  std::string cwd;
  // job: the program runs in a process group of its own, under a session
  // leader that stands in for the shell, as a job of a shell would.  In
  // the foreground it owns the terminal and a stop signal stops it; in the
  // background a program that stops (on SIGTTOU or SIGTTIN) is killed and
  // reports exit code 200 + the stop signal.
  enum class Job { none, foreground, background } job = Job::none;
};

// pty_start: starts path with args on a new pseudo-terminal that is its
// controlling terminal and its standard input, output and error, unless
// the options redirect those streams to files.
Pty pty_start(const std::string& path, const std::vector<std::string>& args,
              const PtyOptions& options);
Pty pty_start(const std::string& path, const std::vector<std::string>& args,
              const std::string& stdin_file = "", const std::string& stdout_file = "",
              const std::string& cwd = "");
// pty_type: sends bytes as typed keys.
void pty_type(Pty& p, const std::string& keys);
// pty_expect: reads until `text` has appeared in p.seen after position
// `from` (or the timeout passes); true when it did.
bool pty_expect(Pty& p, const std::string& text, size_t from = 0, int timeout_ms = 5000);
// pty_settle: reads whatever comes within quiet_ms of silence.
void pty_settle(Pty& p, int quiet_ms = 200);
// pty_quiet: reads until the terminal has been silent for quiet_ms; false
// when output still flows after max_ms.
bool pty_quiet(Pty& p, int quiet_ms, int max_ms);
// pty_await_raw: waits until the program has taken the keyboard (the
// terminal no longer edits lines); false after the timeout.  Type keys
// only after this, or the terminal itself would echo and buffer them.
bool pty_await_raw(Pty& p, int timeout_ms = 5000);
// pty_wait: reads to the end and reaps the child; returns its exit code.
// The terminal's mode at that moment is kept for pty_is_cooked.
int pty_wait(Pty& p, int timeout_ms = 10000);
// pty_signal: sends a signal to the program.
void pty_signal(Pty& p, int sig);
// pty_stopped: waits until the program has stopped; false after the timeout.
bool pty_stopped(Pty& p, int timeout_ms = 5000);
// pty_is_cooked: the terminal is in the mode it had before the program ran
// (echo, line editing, signal keys, flow control, CR to newline, output
// processing), now or, after pty_wait, when the program ended.
bool pty_is_cooked(const Pty& p);

}  // namespace kittest
