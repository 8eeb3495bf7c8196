#include "tests/support/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace kittest {

Pty pty_start(const std::string& path, const std::vector<std::string>& args,
              const std::string& stdin_file, const std::string& stdout_file,
              const std::string& cwd) {
  Pty p;
  struct winsize ws = {24, 80, 0, 0};
  p.pid = ::forkpty(&p.master, nullptr, nullptr, &ws);
  if (p.pid < 0) throw std::runtime_error("forkpty failed");
  if (p.pid == 0) {
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) _exit(126);
    if (!stdin_file.empty()) {
      int fd = ::open(stdin_file.c_str(), O_RDONLY);
      if (fd < 0) _exit(126);
      ::dup2(fd, 0);
      ::close(fd);
    }
    if (!stdout_file.empty()) {
      int fd = ::open(stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (fd < 0) _exit(126);
      ::dup2(fd, 1);
      ::close(fd);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    _exit(127);
  }
  return p;
}

void pty_type(Pty& p, const std::string& keys) {
  size_t done = 0;
  while (done < keys.size()) {
    ssize_t w = ::write(p.master, keys.data() + done, keys.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("pty write failed");
    }
    done += static_cast<size_t>(w);
  }
}

namespace {

// read_some: waits up to ms for output; false at the end of the terminal.
bool read_some(Pty& p, int ms) {
  struct pollfd fd = {p.master, POLLIN, 0};
  int r = ::poll(&fd, 1, ms);
  if (r <= 0) return r == 0 || errno == EINTR;
  char buf[4096];
  ssize_t got = ::read(p.master, buf, sizeof buf);
  if (got > 0) {
    p.seen.append(buf, static_cast<size_t>(got));
    return true;
  }
  return got < 0 && errno == EINTR;
}

}  // namespace

bool pty_expect(Pty& p, const std::string& text, size_t from, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (p.seen.find(text, from) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) return false;
    size_t before = p.seen.size();
    if (!read_some(p, static_cast<int>(left)) && p.seen.size() == before) return false;
  }
  return true;
}

void pty_settle(Pty& p, int quiet_ms) {
  for (;;) {
    size_t before = p.seen.size();
    if (!read_some(p, quiet_ms) || p.seen.size() == before) return;
  }
}

int pty_wait(Pty& p, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int st = 0;
  for (;;) {
    pid_t r = ::waitpid(p.pid, &st, WNOHANG);
    if (r == p.pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(p.pid, SIGKILL);
      ::waitpid(p.pid, &st, 0);
      break;
    }
    read_some(p, 20);
  }
  pty_settle(p, 50);
  ::close(p.master);
  p.master = -1;
  p.code = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return p.code;
}

void pty_signal(Pty& p, int sig) { ::kill(p.pid, sig); }

bool pty_is_cooked(const Pty& p) {
  struct termios t;
  if (::tcgetattr(p.master, &t) != 0) return false;
  return (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_lflag & ISIG);
}

}  // namespace kittest
