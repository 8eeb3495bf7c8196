// Running a program on a real pseudo-terminal: type keys, read what the
// terminal received, wait for the end.
#pragma once

#include <string>
#include <vector>
#include <sys/types.h>

namespace kittest {

struct Pty {
  pid_t pid = -1;
  int master = -1;
  std::string seen;  // everything read from the terminal so far
  int code = -1;     // exit code after pty_wait, or 128 + signal number
};

// pty_start: starts path with args on a new pseudo-terminal that is its
// controlling terminal and its standard input, output and error, unless
// stdin_file / stdout_file redirect those streams to files.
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
// pty_wait: reads to the end and reaps the child; returns its exit code.
int pty_wait(Pty& p, int timeout_ms = 10000);
// pty_signal: sends a signal to the child.
void pty_signal(Pty& p, int sig);
// pty_is_cooked: the terminal has echo, line editing and signal keys on
// (to check that a program gave back the mode it found).
bool pty_is_cooked(const Pty& p);

}  // namespace kittest
