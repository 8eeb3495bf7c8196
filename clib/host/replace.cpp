// The host layer's calls for a program that saves a file over an old one:
// the old file opened once and checked through that one descriptor, new
// files made exclusively with their final mode, and the syncs that put
// a text on the disk before its old copy goes.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "clib/host/host.h"
#include "clib/host/slot.h"

namespace clib::host {

namespace {

constexpr int TEMP_TRIES = 100;

// has_extras: the file carries an access list or other extended
// attributes that a file made anew would not have.  The security label
// of the system's own policy is given to new files anyway.
bool has_extras(int os) {
  char names[4096];
  ssize_t n = ::flistxattr(os, names, sizeof names);
  if (n < 0) return errno == ERANGE;
  for (ssize_t i = 0; i < n; i += static_cast<ssize_t>(std::strlen(names + i)) + 1)
    if (std::strcmp(names + i, "security.selinux") != 0) return true;
  return false;
}

// mode_like: the bits a new file beside the file of handle like takes: all
// of them when it gets like's owner and group, else the owner's alone.
bool mode_like(int16_t like, const char* dir, mode_t* mode) {
  Slot* s = slot(like);
  struct stat old, d;
  if (!s || s->kind != Kind::file || ::fstat(s->os, &old) != 0 || ::stat(dir, &d) != 0) return false;
  bool same = old.st_uid == ::geteuid() && old.st_gid == new_group(d);
  *mode = old.st_mode & (same ? 07777 : 0700);
  return true;
}

// temp_name: a name in dir that the program's own files take, with a
// suffix that changes at each try.
bool temp_name(const char* dir, const char* base, unsigned n, char* out, uint16_t size) {
  int k = std::snprintf(out, size, "%s/.%s.%06x~", dir, base, n & 0xFFFFFF);
  return k > 0 && k < size;
}

}  // namespace

int16_t open_update(const char* name, const char* path) {
  write_out();
  int16_t h = free_slot();
  if (h < 0) return -1;
  // No O_TRUNC: the file is checked before a byte of it changes.
  int os = os_open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
  // A file the user may write but not read is still replaced whole.
  if (os < 0 && errno == EACCES) os = os_open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
  if (os < 0) return -1;
  struct stat st, at;
  bool ok = ::fstat(os, &st) == 0 && S_ISREG(st.st_mode) && ::lstat(path, &at) == 0 &&
            S_ISREG(at.st_mode) && at.st_dev == st.st_dev && at.st_ino == st.st_ino;
  int fl = ok ? ::fcntl(os, F_GETFL) : -1;
  if (!ok || fl < 0 || ::fcntl(os, F_SETFL, fl & ~O_NONBLOCK) != 0) {
    os_close(os);
    return -1;
  }
  return take_slot(h, os);
}

int16_t open_device(const char* name) {
  write_out();
  int16_t h = free_slot();
  if (h < 0) return -1;
  int os = os_open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC, 0);
  struct stat st;
  if (os >= 0 && (::fstat(os, &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
    os_close(os);
    return -1;
  }
  return os < 0 ? -1 : take_slot(h, os);
}

int16_t whole_in(int16_t h, const char* path) {
  Slot* s = slot(h);
  struct stat st, d;
  char dir[PATH_BUF];
  if (!s || s->kind != Kind::file || ::fstat(s->os, &st) != 0) return 0;
  if (!dir_of(path, dir) || ::stat(dir, &d) != 0) return 0;
  bool same = st.st_nlink == 1 && st.st_uid == ::geteuid() && st.st_gid == new_group(d);
  return same && !has_extras(s->os) ? 1 : 0;
}

int16_t is_at(int16_t h, const char* path) {
  Slot* s = slot(h);
  struct stat a, b;
  if (!s || s->kind != Kind::file || ::fstat(s->os, &a) != 0 || ::lstat(path, &b) != 0) return 0;
  return !S_ISLNK(b.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino ? 1 : 0;
}

int16_t create_new(const char* name, int16_t like) {
  write_out();
  int16_t h = free_slot();
  char d[PATH_BUF];
  if (h < 0 || !dir_of(name, d)) return -1;
  mode_t mode = 0666;
  if (like >= 0 && !mode_like(like, d, &mode)) return -1;
  // The mask may take bits away at the open, never add any: the exact bits
  // follow at once.
  int os = os_open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (os < 0) return -1;
  if (like >= 0 && ::fchmod(os, mode) != 0) {
    os_close(os);
    ::unlink(name);
    return -1;
  }
  return take_slot(h, os);
}

int16_t create_temp(const char* beside, int16_t like, char* out, uint16_t size) {
  char dir[PATH_BUF];
  if (!dir_of(beside, dir)) return -1;
  const char* slash = std::strrchr(beside, '/');
  const char* base = slash ? slash + 1 : beside;
  struct timespec t;
  ::clock_gettime(CLOCK_REALTIME, &t);
  unsigned seed = static_cast<unsigned>(t.tv_nsec) ^ static_cast<unsigned>(::getpid()) << 8;
  for (int i = 0; i < TEMP_TRIES; i++) {
    seed = seed * 1103515245u + 12345u;
    if (!temp_name(dir, base, seed >> 4, out, size)) return -1;
    int16_t h = create_new(out, like);
    if (h >= 0 || errno != EEXIST) return h;
  }
  return -1;
}

int16_t sync(int16_t h) {
  Slot* s = slot(h);
  if (!s || commit(h) != 0) return -1;
  // A FIFO, a socket or a device has no disk to reach.
  struct stat st;
  if (s->kind != Kind::file || (::fstat(s->os, &st) == 0 && !S_ISREG(st.st_mode))) return 0;
  for (;;) {
    if (::fsync(s->os) == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

int16_t sync_dir(const char* name) {
  char dir[PATH_BUF];
  if (!dir_of(name, dir)) return -1;
  int os = os_open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (os < 0) return -1;
  int r;
  while ((r = ::fsync(os)) != 0 && errno == EINTR) {
  }
  // A file system that cannot sync a directory has nothing to sync there.
  bool ok = r == 0 || errno == EINVAL || errno == ENOTSUP;
  os_close(os);
  return ok ? 0 : -1;
}

int16_t link(const char* from, const char* to) {
  write_out();
  if (::link(from, to) == 0) return 0;
  return errno == EPERM || errno == EOPNOTSUPP || errno == EXDEV || errno == EMLINK ? -2 : -1;
}

int16_t replace(const char* from, const char* to) {
  write_out();
  return ::rename(from, to) == 0 ? 0 : -1;
}

int16_t rewind(int16_t h) {
  Slot* s = slot(h);
  if (!s || s->kind != Kind::file) return -1;
  // Whatever failed before is written anew from the start.
  write_out();
  s->read_error = s->write_error = false;
  cache_forget(*s);
  return ::lseek(s->os, 0, SEEK_SET) < 0 ? -1 : 0;
}

int16_t truncate_here(int16_t h) {
  Slot* s = slot(h);
  if (!s || s->kind != Kind::file || commit(h) != 0) return -1;
  off_t at = ::lseek(s->os, 0, SEEK_CUR);
  if (at < 0) return -1;
  at -= static_cast<off_t>(s->alen - s->apos);
  for (;;) {
    if (::ftruncate(s->os, at) == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

int16_t copy_all(int16_t from, int16_t to) {
  Slot* s = slot(from);
  if (!s || s->kind != Kind::file) return -1;
  write_out();
  char piece[16384];
  for (off_t at = 0;;) {
    ssize_t n = ::pread(s->os, piece, sizeof piece, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) return 0;
    if (write(to, piece, static_cast<uint16_t>(n)) != 0) return -1;
    at += n;
  }
}

}  // namespace clib::host
