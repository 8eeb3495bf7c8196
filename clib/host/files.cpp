// The host layer's file calls: handles 0..19 over host descriptors.
#include "clib/host/host.h"
#include "clib/host/slot.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace clib::host {

namespace {

bool dos_names = false;

constexpr size_t COMP_BUF = 256;

bool exists(const char* path) {
  struct stat st;
  return ::lstat(path, &st) == 0;
}

// match_case_blind: turns comp into the entry of dir whose name equals it
// without regard to letter case; false when there is none.
bool match_case_blind(const char* dir, char* comp) {
  DIR* d = ::opendir(*dir ? dir : ".");
  if (!d) return false;
  size_t n = std::strlen(comp);
  bool found = false;
  while (struct dirent* e = ::readdir(d)) {
    if (std::strlen(e->d_name) == n && ::strcasecmp(e->d_name, comp) == 0) {
      std::memcpy(comp, e->d_name, n + 1);
      found = true;
      break;
    }
  }
  ::closedir(d);
  return found;
}

// dos_path: the name as the DOS file system would find it, in out (of
// PATH_BUF bytes) or name itself.  Every component that does not exist as
// written is looked up without regard to case; when creating, a last
// component with no such match stays as given.
const char* dos_path(const char* name, bool creating, char* out) {
  size_t len = std::strlen(name);
  if (!dos_names || len == 0 || len >= PATH_BUF || exists(name)) return name;
  size_t done = 0;  // out[0..done) is found, with its closing '/'
  const char* p = name;
  if (*p == '/') {
    out[done++] = '/';
    p++;
  }
  for (;;) {
    const char* slash = std::strchr(p, '/');
    bool last = slash == nullptr;
    size_t n = last ? std::strlen(p) : static_cast<size_t>(slash - p);
    if (n >= COMP_BUF) return name;
    char comp[COMP_BUF];
    std::memcpy(comp, p, n);
    comp[n] = 0;
    std::memcpy(out + done, comp, n + 1);
    bool dots = std::strcmp(comp, ".") == 0 || std::strcmp(comp, "..") == 0;
    if (n > 0 && !dots && !exists(out)) {
      out[done] = 0;
      if (!match_case_blind(out, comp) && !(last && creating)) return name;  // let the open fail on the name as given
      std::memcpy(out + done, comp, n + 1);
    }
    done += n;
    if (last) break;
    out[done++] = '/';
    p = slash + 1;
  }
  out[done] = 0;
  return out;
}

// The file the run has created and not finished, for drop_draft.
int16_t draft_h = -1;  // its handle; NHANDLES once a failed close freed it
char draft_path[PATH_BUF];
dev_t draft_dev;
ino_t draft_ino;

int os_access(int16_t access) {
  if (access == ACC_WRITE) return O_WRONLY;
  if (access == ACC_BOTH) return O_RDWR;
  return O_RDONLY;
}

}  // namespace

int os_open(const char* path, int flags, mode_t mode) {
  for (;;) {
    int os = ::open(path, flags, mode);
    if (os >= 0 || errno != EINTR) return os;
  }
}

bool os_close(int os) {
  // The descriptor is gone even when a signal interrupts the close: asking
  // again could only fail.
  return ::close(os) == 0 || errno == EINTR;
}

void start() {
  ::signal(SIGXFSZ, SIG_IGN);
  for (int fd = 0; fd <= 2; fd++) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lower ones are open, so the stand-in takes fd.  It is never
    // read or written: the handle has no descriptor.
    int os = os_open("/dev/null", O_RDONLY, 0);
    if (os < 0) os = ::open("/", O_PATH | O_DIRECTORY);
    if (os >= 0 && os != fd) {
      ::dup2(os, fd);
      ::close(os);
    }
    slots[fd].os = -1;
  }
}

// free_slot: the lowest free handle above 0, or -1.  It is found before a
// file is touched, so that an open refused for want of handles empties no
// file.
int16_t free_slot() {
  for (int16_t h = 1; h < NHANDLES; h++)
    if (slots[h].kind == Kind::free) return h;
  return -1;
}

int16_t take_slot(int16_t h, int os) {
  slots[h] = {};
  slots[h].kind = Kind::file;
  slots[h].os = os;
  return h;
}

void set_dos_names(bool on) { dos_names = on; }

int16_t create(const char* name, int16_t access) {
  write_out();  // held bytes go out before a file may be emptied
  int16_t h = free_slot();
  if (h < 0) return -1;
  char found[PATH_BUF];
  const char* path = dos_path(name, true, found);
  int os = os_open(path, os_access(access) | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (os < 0) return -1;
  restart_readers(slots[take_slot(h, os)]);
  return h;
}

int16_t open(const char* name, int16_t access) {
  write_out();
  int16_t h = free_slot();
  if (h < 0) return -1;
  char found[PATH_BUF];
  const char* path = dos_path(name, false, found);
  int os = os_open(path, os_access(access) | O_CLOEXEC, 0);
  if (os < 0) return -1;
  struct stat st;
  if (::fstat(os, &st) == 0 && S_ISDIR(st.st_mode)) {
    os_close(os);
    return -1;
  }
  return take_slot(h, os);
}

int16_t close(int16_t h) {
  Slot* s = slot(h);
  if (!s) return -1;
  write_out();
  bool failed = s->write_error;
  cache_forget(*s);
  bool closed = s->kind != Kind::file || os_close(s->os);
  *s = {};
  if (h == draft_h) draft_h = closed && !failed ? -1 : NHANDLES;
  return closed && !failed ? 0 : -1;
}

namespace {

// mode_of: the host's file type of what h stands on, S_IFCHR for the
// runtime's own devices; false when h is not open or cannot be looked at.
bool mode_of(int16_t h, mode_t* mode, int* os) {
  Slot* s = slot(h);
  if (!s) return false;
  *os = s->os;
  if (s->kind == Kind::nulldev) {
    *mode = S_IFCHR;
    return true;
  }
  struct stat st;
  if (::fstat(s->os, &st) != 0) return false;
  *mode = st.st_mode & S_IFMT;
  return true;
}

}  // namespace

int16_t devinfo(int16_t h) {
  mode_t mode;
  int os;
  if (!mode_of(h, &mode, &os)) return -1;
  if (!S_ISCHR(mode)) return 0;
  return os >= 0 && ::isatty(os) ? DEV_DEVICE | DEV_CONIN | DEV_CONOUT : DEV_DEVICE;
}

// Linux gives its null device the numbers 1 and 3.
int16_t discards(int16_t h) {
  Slot* s = slot(h);
  struct stat st;
  if (!s || s->os < 0 || ::fstat(s->os, &st) != 0 || !S_ISCHR(st.st_mode)) return 0;
  return major(st.st_rdev) == 1 && minor(st.st_rdev) == 3 ? 1 : 0;
}

int16_t fileinfo(int16_t h) {
  mode_t mode;
  int os;
  if (!mode_of(h, &mode, &os)) return -1;
  if (S_ISREG(mode)) return NAME_FILE;
  return S_ISDIR(mode) ? NAME_DIR : NAME_DEVICE;
}

int16_t same_file(int16_t h, const char* name) {
  Slot* s = slot(h);
  if (!s || s->kind != Kind::file) return 0;
  char found[PATH_BUF];
  struct stat a, b;
  if (::fstat(s->os, &a) != 0 || ::stat(dos_path(name, false, found), &b) != 0) return 0;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino ? 1 : 0;
}

int16_t rename(const char* from, const char* to) {
  write_out();
  // Files are renamed, not directories: a directory moved aside under a
  // backup name would be a surprise to whoever asked to write a file.
  struct stat st;
  if (::lstat(from, &st) == 0 && S_ISDIR(st.st_mode)) return -1;
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
  // The file system cannot refuse to replace by itself: link refuses too.
  if (::link(from, to) == 0) return ::unlink(from) == 0 ? 0 : -1;
  if (errno == EEXIST || exists(to)) return -1;
  return ::rename(from, to) == 0 ? 0 : -1;
}

int16_t unlink(const char* name) {
  write_out();
  return ::unlink(name) == 0 ? 0 : -1;
}

void draft(int16_t h, const char* name) {
  Slot* s = slot(h);
  char found[PATH_BUF];
  const char* path = dos_path(name, false, found);
  struct stat st;
  if (!s || std::strlen(path) >= PATH_BUF || ::fstat(s->os, &st) != 0) return;
  std::strcpy(draft_path, path);
  draft_dev = st.st_dev;
  draft_ino = st.st_ino;
  draft_h = h;
}

void drop_draft() {
  if (draft_h < 0) return;
  draft_h = -1;
  // Another file may stand under the name by now, or a link the user
  // made to the file: neither is the run's own to remove.
  struct stat st;
  if (::lstat(draft_path, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == draft_dev && st.st_ino == draft_ino)
    ::unlink(draft_path);
}

void exit(uint8_t code) {
  write_out();  // the runtime has closed its handles: nothing is left to report to
  give_back_keyboard();
  ::_exit(code);
}

}  // namespace clib::host
