#include "fuzz/driver.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

// The coverage counters of a libFuzzer build; absent (null) elsewhere.
extern "C" {
__attribute__((weak, visibility("hidden"))) extern uint8_t __start___sancov_cntrs[];
__attribute__((weak, visibility("hidden"))) extern uint8_t __stop___sancov_cntrs[];
[[noreturn]] void __real__exit(int code);
int __real_open(const char* path, int flags, ...);
int __real_open64(const char* path, int flags, ...);
int __real_rename(const char* from, const char* to);
int __real_renameat2(int dfrom, const char* from, int dto, const char* to, unsigned flags);
int __real_link(const char* from, const char* to);
int __real_unlink(const char* path);
}

namespace kitfuzz {

namespace {

// A child that has not ended after this long is stuck; libFuzzer's own
// -timeout is usually shorter and reports it first.
constexpr unsigned CHILD_SECONDS = 25;

int report_fd = -1;  // in the child: where __wrap__exit sends its report

std::string make_workdir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kitfuzz.XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) {
    std::perror("kitfuzz: mkdtemp");
    std::abort();
  }
  return buf.data();
}

// empty_workdir: removes what the last input left in the scratch directory.
void empty_workdir() {
  DIR* d = opendir(workdir().c_str());
  if (!d) std::abort();
  int fd = dirfd(d);
  while (struct dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) unlinkat(fd, e->d_name, 0);
  closedir(d);
}

void remove_workdir() {
  empty_workdir();
  rmdir(workdir().c_str());
}

void put_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) {
    std::fprintf(stderr, "kitfuzz: cannot write %s\n", path.c_str());
    std::abort();
  }
}

// memfd: an anonymous file for one of the child's standard streams.
int memfd(const char* name) {
  int fd = memfd_create(name, 0);
  if (fd < 0) {
    std::perror("kitfuzz: memfd_create");
    std::abort();
  }
  return fd;
}

// slurp: the whole contents of fd, read from its start.
std::string slurp(int fd) {
  std::string s;
  char buf[65536];
  off_t at = 0;
  for (;;) {
    ssize_t n = pread(fd, buf, sizeof buf, at);
    if (n <= 0) break;
    s.append(buf, static_cast<size_t>(n));
    at += n;
  }
  return s;
}

size_t counter_bytes() {
  if (!__start___sancov_cntrs || !__stop___sancov_cntrs) return 0;
  return static_cast<size_t>(__stop___sancov_cntrs - __start___sancov_cntrs);
}

// merge_counters: adds the child's hit counts to ours, saturating.
void merge_counters(const uint8_t* child) {
  for (size_t i = 0, n = counter_bytes(); i < n; i++) {
    unsigned sum = __start___sancov_cntrs[i] + child[i];
    __start___sancov_cntrs[i] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
  }
}

// allowed: a name without a directory part, so that no input can make a
// program write or read outside the scratch directory.
bool allowed(const char* path) { return path && !std::strchr(path, '/'); }

std::string show_status(int status) {
  std::ostringstream s;
  if (WIFEXITED(status)) s << "exit status " << WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) s << "signal " << WTERMSIG(status);
  else s << "status " << status;
  return s.str();
}

}  // namespace

bool exit_is_finding = false;

const std::string& workdir() {
  static const std::string dir = make_workdir();
  static const bool cleanup = (std::atexit(remove_workdir), true);
  (void)cleanup;
  return dir;
}

std::string read_back(const std::string& name) {
  std::ifstream f(workdir() + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void split_args(const uint8_t* data, size_t size, std::string& args, std::string& body) {
  const char* p = reinterpret_cast<const char*>(data);
  const void* nl = std::memchr(p, '\n', size);
  size_t n = nl ? static_cast<size_t>(static_cast<const char*>(nl) - p) : size;
  args.assign(p, n);
  body = n < size ? std::string(p + n + 1, size - n - 1) : std::string();
}

Outcome run_program(int (*main_fn)(int, char**), const char* name, const std::string& args,
                    const std::string& input, const std::vector<File>& files) {
  const std::string& dir = workdir();
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  empty_workdir();
  for (const File& f : files) put_file(dir + "/" + f.name, f.bytes);
  int in = memfd("stdin"), out = memfd("stdout"), err = memfd("stderr");
  if (!input.empty() && pwrite(in, input.data(), input.size(), 0) != static_cast<ssize_t>(input.size()))
    std::abort();
  int pipefd[2];
  if (pipe2(pipefd, O_CLOEXEC) != 0) std::abort();
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("kitfuzz: fork");
    std::abort();
  }
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    setsid();
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    close(in);
    close(out);
    close(err);
    close(pipefd[0]);
    if (chdir(dir.c_str()) != 0) _exit(120);
    if (size_t n = counter_bytes()) std::memset(__start___sancov_cntrs, 0, n);
    report_fd = pipefd[1];
    signal(SIGALRM, SIG_DFL);
    alarm(CHILD_SECONDS);
    std::string word = args;
    char* argv[3] = {const_cast<char*>(name), word.empty() ? nullptr : word.data(), nullptr};
    int r = main_fn(word.empty() ? 1 : 2, argv);
    // The runtime's frame never returns; if it does, that is reported too.
    report_fd = -1;
    __real__exit(r == 0 ? 121 : r);
  }
  close(pipefd[1]);
  // A whole report means the child is in its last call; its teardown is
  // not waited for (it is reaped before the next input).
  size_t need = 2 + counter_bytes();
  std::string report;
  char buf[65536];
  while (report.size() < need) {
    ssize_t n = read(pipefd[0], buf, std::min(sizeof buf, need - report.size()));
    if (n > 0) report.append(buf, static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR) break;
  }
  close(pipefd[0]);
  bool clean = report.size() == need && report[0] == 'K';
  int status = 0;
  if (!clean)
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  Outcome o;
  o.out = slurp(out);
  o.err = slurp(err);
  close(in);
  close(out);
  close(err);
  if (!clean) {
    std::fprintf(stderr, "kitfuzz: %s ended by %s, not through the runtime's exit\n", name,
                 show_status(status).c_str());
    std::fprintf(stderr, "--- its standard error:\n%s\n---\n", o.err.c_str());
    std::abort();
  }
  merge_counters(reinterpret_cast<const uint8_t*>(report.data() + 2));
  o.code = static_cast<uint8_t>(report[1]);
  return o;
}

void fail(const char* what, const Outcome& o) {
  std::fprintf(stderr, "kitfuzz: %s (exit code %d)\n--- standard output:\n%s\n--- standard error:\n%s\n---\n",
               what, o.code, o.out.c_str(), o.err.c_str());
  std::abort();
}

void expect_exit(const Outcome& o, std::initializer_list<int> codes, bool bel) {
  bool known = false;
  for (int c : codes) known = known || c == o.code;
  if (!known) fail("exit code not one the program documents", o);
  if (o.code == 0) return;
  std::string tail = std::string(bel ? "\a" : "") + "Exit Code: " + std::to_string(o.code) + "\r\n";
  if (o.err.size() < tail.size() || o.err.compare(o.err.size() - tail.size(), tail.size(), tail) != 0)
    fail("a non-zero exit without its report", o);
}

}  // namespace kitfuzz

// Every end of a kit program comes through here (linked with --wrap=_exit).
extern "C" [[noreturn]] void __wrap__exit(int code) {
  using namespace kitfuzz;
  if (report_fd >= 0) {
    std::string report(2, 'K');
    report[1] = static_cast<char>(code & 0xFF);
    if (size_t n = counter_bytes())
      report.append(reinterpret_cast<const char*>(__start___sancov_cntrs), n);
    size_t done = 0;
    while (done < report.size()) {
      ssize_t w = write(report_fd, report.data() + done, report.size() - done);
      if (w > 0) done += static_cast<size_t>(w);
      else if (errno != EINTR) break;
    }
  } else if (exit_is_finding) {
    std::fprintf(stderr, "kitfuzz: the code under test ended the process with exit code %d\n", code);
    std::abort();
  }
  __real__exit(code);
}

// The kit's file calls, confined to names without a directory part.
extern "C" int __wrap_open(const char* path, int flags, mode_t mode) {
  if (!kitfuzz::allowed(path)) return errno = EACCES, -1;
  return __real_open(path, flags, mode);
}
extern "C" int __wrap_open64(const char* path, int flags, mode_t mode) {
  if (!kitfuzz::allowed(path)) return errno = EACCES, -1;
  return __real_open64(path, flags, mode);
}
extern "C" int __wrap_rename(const char* from, const char* to) {
  if (!kitfuzz::allowed(from) || !kitfuzz::allowed(to)) return errno = EACCES, -1;
  return __real_rename(from, to);
}
extern "C" int __wrap_renameat2(int dfrom, const char* from, int dto, const char* to, unsigned flags) {
  if (!kitfuzz::allowed(from) || !kitfuzz::allowed(to)) return errno = EACCES, -1;
  return __real_renameat2(dfrom, from, dto, to, flags);
}
extern "C" int __wrap_link(const char* from, const char* to) {
  if (!kitfuzz::allowed(from) || !kitfuzz::allowed(to)) return errno = EACCES, -1;
  return __real_link(from, to);
}
extern "C" int __wrap_unlink(const char* path) {
  if (!kitfuzz::allowed(path)) return errno = EACCES, -1;
  return __real_unlink(path);
}
