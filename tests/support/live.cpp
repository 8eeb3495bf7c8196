/*
 * Drives a running program through pipes, so that a test can send input and react to output while
 * it runs. live_start fills a Live with the pid and the parent's pipe ends; live_expect and
 * live_wait both pull output through read_some, which gathers it in seen and errs. A descriptor of
 * -1 means that stream is closed. live_wait comes last, as it closes what is left and reaps the
 * child.
 */
#include "tests/support/live.h"
#include "tests/support/run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace kittest {

namespace {

long ms_left(std::chrono::steady_clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                               std::chrono::steady_clock::now())
      .count();
}

// read_some: waits up to ms for either stream; false when both have ended.
bool read_some(Live& l, int ms) {
  struct pollfd fds[2];
  int n = 0;
  if (l.out >= 0) fds[n++] = {l.out, POLLIN, 0};
  if (l.err >= 0) fds[n++] = {l.err, POLLIN, 0};
  if (n == 0) return false;
  int r = ::poll(fds, n, ms);
  if (r < 0 && errno != EINTR) return false;
  for (int i = 0; r > 0 && i < n; i++) {
    if (!fds[i].revents) continue;
    char buf[4096];
    ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
    bool is_out = fds[i].fd == l.out;
    if (got > 0) {
      (is_out ? l.seen : l.errs).append(buf, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      ::close(fds[i].fd);
      (is_out ? l.out : l.err) = -1;
    }
  }
  return true;
}

}  // namespace

Live live_start(const std::string& path, const std::vector<std::string>& args, bool join,
                const std::string& cwd) {
  // Close-on-exec drops the original pipe ends in the program and keeps only the copies on 0, 1
  // and 2. If it kept a write end of its own input, it would not see the end of input after
  // live_close.
  int in_p[2], out_p[2], err_p[2];
  if (::pipe2(in_p, O_CLOEXEC) || ::pipe2(out_p, O_CLOEXEC) || ::pipe2(err_p, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  Live l;
  l.pid = ::fork();
  if (l.pid < 0) throw std::runtime_error("fork failed");
  if (l.pid == 0) {
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) _exit(126);
    ::dup2(in_p[0], 0);
    ::dup2(out_p[1], 1);
    ::dup2(join ? out_p[1] : err_p[1], 2);
    ::signal(SIGPIPE, SIG_DFL);
    ::setsid();
    exec_program(path, args);
  }
  ::close(in_p[0]);
  ::close(out_p[1]);
  ::close(err_p[1]);
  ::signal(SIGPIPE, SIG_IGN);
  l.in = in_p[1];
  l.out = out_p[0];
  l.err = err_p[0];
  if (join) {
    ::close(l.err);
    l.err = -1;
  }
  return l;
}

void live_send(Live& l, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t w = ::write(l.in, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    // The parent ignores SIGPIPE, so writing to a program that has gone fails here instead of
    // killing the test.
    if (w <= 0) throw std::runtime_error("write to the program failed");
    done += static_cast<size_t>(w);
  }
}

bool live_expect(Live& l, const std::string& text, size_t from, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (l.seen.find(text, from) == std::string::npos) {
    long left = ms_left(deadline);
    // The search covers all text gathered so far, so a match may span several reads. It gives up
    // early once both streams have ended.
    if (left <= 0 || !read_some(l, static_cast<int>(left))) return false;
  }
  return true;
}

void live_close(Live& l) {
  if (l.in >= 0) ::close(l.in);
  l.in = -1;
}

int live_wait(Live& l, int timeout_ms) {
  live_close(l);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // Output is drained before the wait, since a program blocked on a full pipe could not exit.
  while (ms_left(deadline) > 0 && read_some(l, static_cast<int>(ms_left(deadline)))) {
  }
  if (l.out >= 0) ::close(l.out);
  if (l.err >= 0) ::close(l.err);
  l.out = l.err = -1;
  int st = 0;
  // The same deadline covers draining and exit; a program still running then is killed, and its
  // code is 137.
  while (::waitpid(l.pid, &st, WNOHANG) != l.pid) {
    if (ms_left(deadline) <= 0) {
      ::kill(l.pid, SIGKILL);
      ::waitpid(l.pid, &st, 0);
      break;
    }
    ::usleep(5000);
  }
  l.code = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return l.code;
}

}  // namespace kittest
