// Talking to a running program of the kit through real pipes: write to its
// standard input a piece at a time and wait for its answers, as a program
// that drives it would.
#pragma once

#include <string>
#include <vector>
#include <sys/types.h>

namespace kittest {

struct Live {
  pid_t pid = -1;
  int in = -1;       // the program's standard input, for writing
  int out = -1;      // its standard output (and error, when joined)
  int err = -1;      // its standard error, unless joined
  std::string seen;  // standard output so far
  std::string errs;  // standard error so far
  int code = -1;     // exit code after live_wait, or 128 + signal number
};

// live_start: starts path with args, its standard streams pipes; with
// join, standard error shares the pipe of standard output.  No terminal.
Live live_start(const std::string& path, const std::vector<std::string>& args,
                bool join = false, const std::string& cwd = "");
// live_send: writes bytes to the program's standard input.
void live_send(Live& l, const std::string& bytes);
// live_expect: reads until `text` has appeared in l.seen after position
// `from`, or the timeout passes; true when it did.
bool live_expect(Live& l, const std::string& text, size_t from = 0, int timeout_ms = 10000);
// live_close: ends the program's input.
void live_close(Live& l);
// live_wait: ends the input, reads to the end and reaps the program; its
// exit code.  A program still running after the timeout is killed.
int live_wait(Live& l, int timeout_ms = 10000);

}  // namespace kittest
