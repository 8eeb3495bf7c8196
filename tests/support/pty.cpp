/*
 * Runs a program on a pseudo-terminal and drives it from the master side. pty_start forks, sets up
 * the child's session, streams and optional job, and returns a Pty that the other functions share.
 * What read_some takes from the terminal is appended to p.seen; the waiting functions differ
 * mainly in what ends their loop, such as a text, silence, a terminal mode or a process state.
 * They read while they wait, since a program blocks once the terminal's output buffer is full.
 * pty_wait closes the master, so typing and reading must come before it, while pty_is_cooked also
 * works afterwards.
 */
#include "tests/support/pty.h"
#include "tests/support/run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kittest {

namespace {

// redirect: puts the file on descriptor fd in the child; false on failure.
bool redirect(const std::string& name, int fd, int flags) {
  if (name.empty()) return true;
  int f = ::open(name.c_str(), flags, 0666);
  if (f < 0) return false;
  ::dup2(f, fd);
  ::close(f);
  return true;
}

long ms_left(std::chrono::steady_clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                               std::chrono::steady_clock::now())
      .count();
}

// read_some: waits up to ms for output; false at the end of the terminal.
bool read_some(Pty& p, int ms) {
  struct pollfd fd = {p.master, POLLIN, 0};
  int r = ::poll(&fd, 1, ms);
  // A timeout or an interrupted poll returns true with p.seen unchanged, so callers compare its
  // size to tell silence from output.
  if (r <= 0) return r == 0 || errno == EINTR;
  char buf[4096];
  ssize_t got = ::read(p.master, buf, sizeof buf);
  if (got > 0) {
    p.seen.append(buf, static_cast<size_t>(got));
    return true;
  }
  // On Linux the master reports EIO, not 0, once the last slave descriptor is closed; both count
  // as the end.
  return got < 0 && errno == EINTR;
}

bool same_mode(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] &&
         a.c_cc[VTIME] == b.c_cc[VTIME] && a.c_cc[VINTR] == b.c_cc[VINTR];
}

}  // namespace

Pty pty_start(const std::string& path, const std::vector<std::string>& args,
              const PtyOptions& o) {
  Pty p;
  struct winsize ws = {24, 80, 0, 0};
  int slave = -1;
  if (::openpty(&p.master, &slave, nullptr, nullptr, &ws) != 0)
    throw std::runtime_error("openpty failed");
  // Taken before the child exists, so the program cannot have changed it yet.
  ::tcgetattr(slave, &p.start_mode);
  p.end_mode = p.start_mode;
  // Close-on-exec keeps the program from holding the write end: if the leader exits before
  // writing, the parent's read gets end of file instead of waiting.
  int tell[2];  // the session leader of a job tells the program's pid
  if (::pipe2(tell, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  p.pid = ::fork();
  if (p.pid < 0) throw std::runtime_error("fork failed");
  if (p.pid == 0) {
    ::close(p.master);
    if (::login_tty(slave) != 0) _exit(126);
    ::signal(SIGPIPE, SIG_DFL);  // the tests may ignore it; the program must not
    if (!o.cwd.empty() && ::chdir(o.cwd.c_str()) != 0) _exit(126);
    if (o.job != PtyOptions::Job::none) {
      // The session leader starts the program in a group of its own, gives
      // that group the terminal for a foreground job, and waits for it.
      bool fg = o.job == PtyOptions::Job::foreground;
      pid_t prog = ::fork();
      if (prog < 0) _exit(126);
      if (prog > 0) {
        if (::write(tell[1], &prog, sizeof prog) != sizeof prog) _exit(126);
        int st = 0;
        // Only a background job is waited for with WUNTRACED, so a stop ends it here: SIGTTOU, 22
        // on x86 Linux, gives 222. A foreground job may stop and be continued while the leader
        // keeps waiting.
        if (::waitpid(prog, &st, fg ? 0 : WUNTRACED) == prog && WIFSTOPPED(st)) {
          ::kill(prog, SIGKILL);
          _exit(200 + WSTOPSIG(st));
        }
        _exit(WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st));
      }
      ::setpgid(0, 0);
      // The new group is not yet the terminal's foreground group, so tcsetpgrp would stop this
      // process with SIGTTOU. The default is restored because an ignored signal stays ignored
      // across exec.
      if (fg) {
        ::signal(SIGTTOU, SIG_IGN);
        ::tcsetpgrp(0, ::getpgrp());
        ::signal(SIGTTOU, SIG_DFL);
      }
    }
    if (!redirect(o.stdin_file, 0, O_RDONLY) ||
        !redirect(o.stdout_file, 1, O_WRONLY | O_CREAT | O_TRUNC) ||
        !redirect(o.stderr_file, 2, O_WRONLY | O_CREAT | O_TRUNC))
      _exit(126);
    exec_program(path, args);
  }
  ::close(slave);
  ::close(tell[1]);
  p.prog = p.pid;
  if (o.job != PtyOptions::Job::none && ::read(tell[0], &p.prog, sizeof p.prog) != sizeof p.prog)
    throw std::runtime_error("no program started");
  ::close(tell[0]);
  return p;
}

Pty pty_start(const std::string& path, const std::vector<std::string>& args,
              const std::string& stdin_file, const std::string& stdout_file,
              const std::string& cwd) {
  PtyOptions o;
  o.stdin_file = stdin_file;
  o.stdout_file = stdout_file;
  o.cwd = cwd;
  return pty_start(path, args, o);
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

// Output already read counts too: a caller that wants only new text passes the size p.seen had
// before its keys as from.
bool pty_expect(Pty& p, const std::string& text, size_t from, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (p.seen.find(text, from) == std::string::npos) {
    long left = ms_left(deadline);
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

bool pty_quiet(Pty& p, int quiet_ms, int max_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
  for (;;) {
    size_t before = p.seen.size();
    if (!read_some(p, quiet_ms) || p.seen.size() == before) return true;
    // Checked only after output arrived: with quiet_ms 200 and max_ms 1000, a program printing
    // every 50 ms gives false after about a second.
    if (ms_left(deadline) <= 0) return false;
  }
}

bool pty_await_raw(Pty& p, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    struct termios t;
    if (::tcgetattr(p.master, &t) == 0 && !(t.c_lflag & ICANON)) return true;
    if (ms_left(deadline) <= 0) return false;
    read_some(p, 10);
  }
}

int pty_wait(Pty& p, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int st = 0;
  for (;;) {
    pid_t r = ::waitpid(p.pid, &st, WNOHANG);
    if (r == p.pid) break;
    if (ms_left(deadline) <= 0) {
      ::kill(p.pid, SIGKILL);
      ::waitpid(p.pid, &st, 0);
      break;
    }
    read_some(p, 20);
  }
  // Must come before the master is closed. A failure leaves a zeroed mode, which pty_is_cooked
  // rejects because ICANON is unset.
  if (::tcgetattr(p.master, &p.end_mode) != 0) p.end_mode = {};
  // The program may have ended with output still in the terminal, which closing the master would
  // discard.
  pty_settle(p, 50);
  ::close(p.master);
  p.master = -1;
  p.code = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return p.code;
}

void pty_signal(Pty& p, int sig) { ::kill(p.prog, sig); }

bool pty_stopped(Pty& p, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string stat = "/proc/" + std::to_string(p.prog) + "/stat";
  for (;;) {
    // The state follows the name in parentheses: T is stopped.
    std::ifstream f(stat);
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The name may itself contain parentheses, so the last one counts: in "7 (a) b) T 1" the state
    // stands two characters after it.
    size_t close = s.rfind(')');
    if (close != std::string::npos && close + 2 < s.size() && s[close + 2] == 'T') return true;
    if (ms_left(deadline) <= 0) return false;
    read_some(p, 10);
  }
}

bool pty_is_cooked(const Pty& p) {
  struct termios now;
  if (p.master < 0) {
    now = p.end_mode;
  } else if (::tcgetattr(p.master, &now) != 0) {
    return false;
  }
  // The flag tests also reject a terminal that was not editing lines when start_mode was taken.
  return same_mode(now, p.start_mode) && (now.c_lflag & ICANON) && (now.c_lflag & ECHO) &&
         (now.c_lflag & ISIG);
}

}  // namespace kittest
