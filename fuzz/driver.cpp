#include "fuzz/driver.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

namespace {

// The fork server: a process made while this one is still small (from
// LLVMFuzzerInitialize, before libFuzzer's own tables fill), since a fork
// costs what the parent has mapped.  It makes one worker per input; the
// worker reports to us directly, the server only when the worker ended
// without its report.
struct Server {
  pid_t pid = -1;
  int request = -1;  // to the server
  int result = -1;   // from the workers and the server
  int in = -1, out = -1, err = -1;  // the workers' standard streams
};
Server server;

int done_fd = -1;  // in a worker: tells the server that the report went out

std::string input_now;  // the current input, in the worker

void put_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
    if (w > 0) done += static_cast<size_t>(w);
    else if (errno != EINTR) break;
  }
}

bool get_all(int fd, void* into, size_t n) {
  auto* p = static_cast<char*>(into);
  size_t done = 0;
  while (done < n) {
    ssize_t r = read(fd, p + done, n - done);
    if (r > 0) done += static_cast<size_t>(r);
    else if (r == 0 || errno != EINTR) return false;
  }
  return true;
}

void put_word(std::string& msg, uint64_t v) { msg.append(reinterpret_cast<const char*>(&v), sizeof v); }

bool get_text(int fd, std::string& s) {
  uint64_t n = 0;
  if (!get_all(fd, &n, sizeof n)) return false;
  s.resize(n);
  return n == 0 || get_all(fd, s.data(), n);
}

using MainFn = int (*)(int, char**);

// worker: runs one program in the scratch directory; never returns.
[[noreturn]] void worker(MainFn main_fn, const std::string& name, const std::string& args) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  setsid();
  dup2(server.in, 0);
  dup2(server.out, 1);
  dup2(server.err, 2);
  if (chdir(workdir().c_str()) != 0) __real__exit(120);
  if (size_t n = counter_bytes()) std::memset(__start___sancov_cntrs, 0, n);
  report_fd = server.result;
  signal(SIGALRM, SIG_DFL);
  alarm(CHILD_SECONDS);
  std::string word = args, prog = name;
  char* argv[3] = {prog.data(), word.empty() ? nullptr : word.data(), nullptr};
  int r = main_fn(word.empty() ? 1 : 2, argv);
  // The runtime's frame never returns; if it does, that is reported too.
  report_fd = -1;
  __real__exit(r == 0 ? 121 : r);
}

// serve: the server's loop, until the fuzzer goes away.
[[noreturn]] void serve() {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  for (;;) {
    uint64_t fn = 0;
    std::string name, args;
    if (!get_all(server.request, &fn, sizeof fn) || !get_text(server.request, name) ||
        !get_text(server.request, args) || !get_text(server.request, input_now))
      __real__exit(0);
    int done[2];
    if (pipe2(done, O_CLOEXEC) != 0) __real__exit(1);
    pid_t w = fork();
    if (w == 0) {
      close(done[0]);
      done_fd = done[1];
      worker(reinterpret_cast<MainFn>(fn), name, args);
    }
    close(done[1]);
    int status = 0;
    while (w > 0 && waitpid(w, &status, 0) < 0 && errno == EINTR) {
    }
    char c;
    bool reported = w > 0 && read(done[0], &c, 1) == 1;
    close(done[0]);
    if (!reported) {
      std::string msg(1, 'S');
      put_word(msg, static_cast<uint64_t>(w > 0 ? status : -1));
      put_all(server.result, msg);
    }
  }
}

}  // namespace

const std::string& current_input() { return input_now; }

void start_server() {
  if (server.pid > 0) return;
  workdir();
  server.in = memfd("stdin");
  server.out = memfd("stdout");
  server.err = memfd("stderr");
  int req[2], res[2];
  if (pipe2(req, O_CLOEXEC) != 0 || pipe2(res, O_CLOEXEC) != 0) std::abort();
  std::fflush(nullptr);
  server.pid = fork();
  if (server.pid < 0) {
    std::perror("kitfuzz: fork");
    std::abort();
  }
  if (server.pid == 0) {
    close(req[1]);
    close(res[0]);
    server.request = req[0];
    server.result = res[1];
    serve();
  }
  close(req[0]);
  close(res[1]);
  server.request = req[1];
  server.result = res[0];
}

Outcome run_program(int (*main_fn)(int, char**), const char* name, const std::string& args,
                    const std::string& input, const std::vector<File>& files) {
  start_server();
  const std::string& dir = workdir();
  empty_workdir();
  for (const File& f : files) put_file(dir + "/" + f.name, f.bytes);
  for (int fd : {server.in, server.out, server.err})
    if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) std::abort();
  if (!input.empty() && pwrite(server.in, input.data(), input.size(), 0) != static_cast<ssize_t>(input.size()))
    std::abort();
  std::string msg;
  put_word(msg, reinterpret_cast<uint64_t>(main_fn));
  const std::string prog(name);
  for (const std::string* t : {&prog, &args, &input}) {
    put_word(msg, t->size());
    msg += *t;
  }
  std::fflush(nullptr);
  put_all(server.request, msg);

  // A worker's report: K, its exit code and its coverage; the server's
  // word instead when the worker ended otherwise: S and the wait status.
  char tag = 0;
  std::string report(1 + counter_bytes(), '\0');
  uint64_t status = 0;
  bool clean = get_all(server.result, &tag, 1) && tag == 'K' && get_all(server.result, report.data(), report.size());
  if (!clean && tag == 'S') get_all(server.result, &status, sizeof status);
  Outcome o;
  o.out = slurp(server.out);
  o.err = slurp(server.err);
  if (!clean) {
    std::fprintf(stderr, "kitfuzz: %s ended by %s, not through the runtime's exit\n", name,
                 tag == 'S' ? show_status(static_cast<int>(status)).c_str() : "a lost server");
    std::fprintf(stderr, "--- its standard error:\n%s\n---\n", o.err.c_str());
    std::abort();
  }
  merge_counters(reinterpret_cast<const uint8_t*>(report.data() + 1));
  o.code = static_cast<uint8_t>(report[0]);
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

// A fork target starts its server before libFuzzer grows; a target with
// an initialisation of its own does without.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int*, char***) {
  kitfuzz::start_server();
  return 0;
}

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
    if (done_fd >= 0 && done == report.size()) {
      char c = 'D';
      (void)!write(done_fd, &c, 1);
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
