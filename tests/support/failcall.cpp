// A library the tests preload into a program of the kit, so that one
// system call of its choosing fails, kills the program, or finds its file
// swapped for a link.  KIT_FAILCALL holds rules separated by commas, each
// "call:n:action[:times]": the n-th call of call (or of any of the calls
// watched here, for "*") and the times - 1 calls after it take the action:
//   an errno name (EIO, ENOSPC, EPERM, EXDEV, EACCES, EINTR): the call fails so;
//   HALF: a write writes half its bytes and says so;
// (writes are counted only when they go to a regular file);
//   KILL: the program is killed with SIGKILL before the call;
//   SWAP=from=to: from is renamed over to before the call goes ahead.
// Each action taken appends a line to the file KIT_FAILCALL_MARK, so that a
// test learns when a count went past the calls the program made.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Rule {
  char call[16];
  long from, times;
  char action[512];
  long seen;
};

Rule rules[8];
int nrules = -1;
long any_seen = 0;

void load() {
  nrules = 0;
  const char* given = std::getenv("KIT_FAILCALL");
  if (!given) return;
  char buf[2048];
  std::snprintf(buf, sizeof buf, "%s", given);
  for (char* save = nullptr; char* r = strtok_r(nrules ? nullptr : buf, ",", &save);) {
    if (nrules == 8) break;
    Rule& x = rules[nrules];
    x = {};
    x.times = 1;
    char* p[4] = {};
    int k = 0;
    for (char* q = r; k < 4 && q; k++) {
      p[k] = q;
      q = std::strchr(q, ':');
      if (q) *q++ = 0;
    }
    if (k < 3) continue;
    std::snprintf(x.call, sizeof x.call, "%s", p[0]);
    x.from = std::atol(p[1]);
    std::snprintf(x.action, sizeof x.action, "%s", p[2]);
    if (k == 4) x.times = std::atol(p[3]);
    nrules++;
  }
}

template <class F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void mark(const char* call, const char* action) {
  const char* m = std::getenv("KIT_FAILCALL_MARK");
  if (!m) return;
  static auto o = real<int (*)(const char*, int, ...)>("open");
  static auto w = real<ssize_t (*)(int, const void*, size_t)>("write");
  int fd = o(m, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return;
  char line[600];
  int n = std::snprintf(line, sizeof line, "%s %s\n", call, action);
  w(fd, line, static_cast<size_t>(n));
  ::close(fd);
}

// What a call is to do: 0 go ahead, an errno to fail with, or -1 for HALF.
int decide(const char* call) {
  if (nrules < 0) load();
  any_seen++;
  int verdict = 0;
  for (int i = 0; i < nrules; i++) {
    Rule& r = rules[i];
    bool mine = std::strcmp(r.call, "*") == 0 || std::strcmp(r.call, call) == 0;
    if (!mine) continue;
    long n = std::strcmp(r.call, "*") == 0 ? any_seen : ++r.seen;
    if (n < r.from || n >= r.from + r.times) continue;
    mark(call, r.action);
    if (std::strcmp(r.action, "KILL") == 0) ::kill(::getpid(), SIGKILL);
    if (std::strncmp(r.action, "SWAP=", 5) == 0) {
      char a[512];
      std::snprintf(a, sizeof a, "%s", r.action + 5);
      char* b = std::strchr(a, '=');
      if (b) {
        *b++ = 0;
        static auto rn = real<int (*)(const char*, const char*)>("rename");
        rn(a, b);
      }
      continue;
    }
    if (std::strcmp(r.action, "HALF") == 0) verdict = -1;
    static const struct {
      const char* name;
      int code;
    } codes[] = {{"EIO", EIO}, {"ENOSPC", ENOSPC}, {"EPERM", EPERM}, {"EXDEV", EXDEV}, {"EACCES", EACCES},
                 {"EINTR", EINTR}};
    for (const auto& c : codes)
      if (std::strcmp(r.action, c.name) == 0) verdict = c.code;
  }
  return verdict;
}

int fail(int code) {
  errno = code;
  return -1;
}

}  // namespace

#define WATCH(name) \
  int v_ = decide(#name); \
  if (v_ > 0) return fail(v_)

extern "C" {

// opened: an open of either name, its mode taken when it makes a file.
static int opened(const char* real_name, const char* path, int flags, va_list ap) {
  mode_t mode = flags & (O_CREAT | O_TMPFILE) ? static_cast<mode_t>(va_arg(ap, int)) : 0;
  int v = decide("open");
  if (v > 0) return fail(v);
  return real<int (*)(const char*, int, ...)>(real_name)(path, flags, mode);
}

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  int r = opened("open", path, flags, ap);
  va_end(ap);
  return r;
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  int r = opened("open64", path, flags, ap);
  va_end(ap);
  return r;
}

// Only writes to regular files are counted: messages and pipes go ahead.
static bool to_file(int fd) {
  static auto f = real<int (*)(int, struct stat*)>("fstat");
  struct stat st;
  return f(fd, &st) == 0 && S_ISREG(st.st_mode);
}

ssize_t write(int fd, const void* b, size_t n) {
  int v = to_file(fd) ? decide("write") : 0;
  if (v > 0) return fail(v);
  static auto f = real<ssize_t (*)(int, const void*, size_t)>("write");
  return f(fd, b, v < 0 && n > 1 ? n / 2 : n);
}

ssize_t pread(int fd, void* b, size_t n, off_t at) {
  WATCH(pread);
  static auto f = real<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  return f(fd, b, n, at);
}

ssize_t pread64(int fd, void* b, size_t n, off_t at) {
  WATCH(pread);
  static auto f = real<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
  return f(fd, b, n, at);
}

int fsync(int fd) {
  WATCH(fsync);
  static auto f = real<int (*)(int)>("fsync");
  return f(fd);
}

int ftruncate(int fd, off_t n) {
  WATCH(ftruncate);
  static auto f = real<int (*)(int, off_t)>("ftruncate");
  return f(fd, n);
}

int ftruncate64(int fd, off_t n) {
  WATCH(ftruncate);
  static auto f = real<int (*)(int, off_t)>("ftruncate64");
  return f(fd, n);
}

int link(const char* a, const char* b) {
  WATCH(link);
  static auto f = real<int (*)(const char*, const char*)>("link");
  return f(a, b);
}

int rename(const char* a, const char* b) {
  WATCH(rename);
  static auto f = real<int (*)(const char*, const char*)>("rename");
  return f(a, b);
}

int renameat2(int da, const char* a, int db, const char* b, unsigned flags) {
  WATCH(rename);
  static auto f = real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  return f(da, a, db, b, flags);
}

int unlink(const char* p) {
  WATCH(unlink);
  static auto f = real<int (*)(const char*)>("unlink");
  return f(p);
}

int fstat(int fd, struct stat* st) {
  WATCH(fstat);
  static auto f = real<int (*)(int, struct stat*)>("fstat");
  return f(fd, st);
}

int fstat64(int fd, struct stat64* st) {
  WATCH(fstat);
  static auto f = real<int (*)(int, struct stat64*)>("fstat64");
  return f(fd, st);
}

}  // extern "C"
