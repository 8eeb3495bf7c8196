/*
 * Runs a program as a child process and collects its output, with helpers for the paths, files and
 * device nodes that tests need. run makes three pipes and forks; child wires the streams, applies
 * the options and executes the program, leaving with 126 when a checked setup step fails and 127
 * when exec does. Meanwhile the parent feeds the input and gathers both outputs in one poll loop,
 * then reaps the child and turns its status into a code. run leaves SIGPIPE ignored in the calling
 * process, which is why child restores the default.
 */
#include "tests/support/run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kittest {

std::string program(const std::string& name) { return std::string(KIT_BIN_DIR) + "/" + name; }

std::string test_program(const std::string& name) { return std::string(KIT_TEST_BIN_DIR) + "/" + name; }

std::string fixtures() { return std::string(KIT_TESTS_DIR); }

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("cannot write " + path);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string temp_dir() {
  std::string base = std::string(KIT_TEMP_DIR);
  ::mkdir(base.c_str(), 0777);
  std::string tmpl = base + "/t.XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  return std::string(buf.data());
}

std::string full_device() {
  std::string dev = temp_dir() + "/full";
  return ::mknod(dev.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) == 0 ? dev : "";
}

std::string null_device() {
  std::string dev = temp_dir() + "/null";
  return ::mknod(dev.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0 ? dev : "";
}

namespace {

[[noreturn]] void child(const std::string& path, const std::vector<std::string>& args,
                        const RunOptions& o, int in_r, int out_w, int err_w) {
  // Done first, so relative file names in the options, and a relative program path, are resolved
  // inside o.cwd.
  if (!o.cwd.empty() && ::chdir(o.cwd.c_str()) != 0) _exit(126);
  int in = in_r;
  if (!o.stdin_file.empty()) {
    in = ::open(o.stdin_file.c_str(), O_RDONLY);
    if (in < 0) _exit(126);
  }
  int out = out_w;
  if (!o.stdout_file.empty()) {
    int flags = O_WRONLY | O_CREAT | (o.stdout_append ? O_APPEND : O_TRUNC);
    out = ::open(o.stdout_file.c_str(), flags, 0666);
    if (out < 0) _exit(126);
  }
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(o.stderr_to_stdout ? out : err_w, 2);
  // Keeps descriptors inherited from the tests away from the program; the copies on 0 to 2 are in
  // place by now.
  for (int fd = 3; fd < 256; fd++) ::close(fd);
  // The tests ignore SIGPIPE; the program gets the default, as from a shell.
  ::signal(SIGPIPE, SIG_DFL);
  // An ignored signal stays ignored across exec, so a write past the limit fails with EFBIG
  // instead of killing the program.
  if (o.fsize_limit >= 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl = {static_cast<rlim_t>(o.fsize_limit), static_cast<rlim_t>(o.fsize_limit)};
    ::setrlimit(RLIMIT_FSIZE, &rl);
  }
  // Groups go before the user id, since after setuid the process may no longer change them. The
  // redirect files are already open, so the new user needs no access to them.
  if (o.uid >= 0 && ::geteuid() == 0 &&
      (::setgroups(0, nullptr) != 0 || ::setgid(o.uid) != 0 || ::setuid(o.uid) != 0))
    _exit(126);
  for (const auto& e : o.env) ::putenv(const_cast<char*>(e.c_str()));
  // No controlling terminal for the child: the kit must behave as under CI.
  ::setsid();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Last, so that nothing of ours runs under the limit.
  if (o.as_limit >= 0) {
    struct rlimit rl = {static_cast<rlim_t>(o.as_limit), static_cast<rlim_t>(o.as_limit)};
    ::setrlimit(RLIMIT_AS, &rl);
  }
  ::execv(path.c_str(), argv.data());
  _exit(127);
}

}  // namespace

RunResult run(const std::string& path, const std::vector<std::string>& args,
              const std::string& input, const RunOptions& o) {
  int in_p[2], out_p[2], err_p[2];
  if (::pipe2(in_p, O_CLOEXEC) || ::pipe2(out_p, O_CLOEXEC) || ::pipe2(err_p, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  // The parent closes its copies of the child's ends next; while it held a write end, its reads
  // would never see end of file.
  if (pid == 0) child(path, args, o, in_p[0], out_p[1], err_p[1]);
  ::close(in_p[0]);
  ::close(out_p[1]);
  ::close(err_p[1]);

  RunResult r;
  size_t written = 0;
  int in_w = in_p[1];
  // With nothing to send, closing at once gives the program end of file. Otherwise writes must not
  // block: the program could be stuck on a full output pipe that only the loop below empties.
  if (!o.stdin_file.empty() || input.empty()) {
    ::close(in_w);
    in_w = -1;
  } else {
    ::fcntl(in_w, F_SETFL, O_NONBLOCK);
  }
  ::signal(SIGPIPE, SIG_IGN);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.timeout_seconds);
  int out_r = out_p[0], err_r = err_p[0];
  bool killed = false;
  // Ends when both output pipes reach end of file, not when the child exits, so a descendant that
  // still holds one keeps the loop going until the deadline.
  while (out_r >= 0 || err_r >= 0) {
    struct pollfd fds[3];
    int n = 0;
    if (out_r >= 0) fds[n++] = {out_r, POLLIN, 0};
    if (err_r >= 0) fds[n++] = {err_r, POLLIN, 0};
    if (in_w >= 0) fds[n++] = {in_w, POLLOUT, 0};
    int left_ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       deadline - std::chrono::steady_clock::now())
                                       .count());
    if (left_ms <= 0) {
      ::kill(pid, SIGKILL);
      killed = true;
      break;
    }
    if (::poll(fds, n, left_ms) < 0 && errno != EINTR) break;
    for (int i = 0; i < n; i++) {
      if (!fds[i].revents) continue;
      int fd = fds[i].fd;
      if (fd == in_w) {
        ssize_t w = ::write(in_w, input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        // A program may exit or close its input early; with SIGPIPE ignored that shows as EPIPE,
        // and the rest of the input is dropped without failing the run.
        if (w < 0 && errno != EAGAIN) written = input.size();
        if (written == input.size()) {
          ::close(in_w);
          in_w = -1;
        }
        continue;
      }
      char buf[65536];
      ssize_t got = ::read(fd, buf, sizeof buf);
      if (got > 0) {
        (fd == out_r ? r.out : r.err).append(buf, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fd);
        (fd == out_r ? out_r : err_r) = -1;
      }
    }
  }
  if (in_w >= 0) ::close(in_w);
  if (out_r >= 0) ::close(out_r);
  if (err_r >= 0) ::close(err_r);
  int st = 0;
  ::waitpid(pid, &st, 0);
  // Thrown only after the child is reaped and the pipes are closed; the output read so far is
  // lost.
  if (killed) throw std::runtime_error("timed out: " + path);
  r.code = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

void exec_program(const std::string& path, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(path.c_str(), argv.data());
  _exit(127);
}

// A carriage return already present is kept, so "a\r\n" becomes "a\r\r\n"; pass text with bare
// newlines.
std::string crlf(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == '\n') r += '\r';
    r += c;
  }
  return r;
}

}  // namespace kittest
