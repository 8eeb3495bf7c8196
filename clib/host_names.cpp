// The host layer's answers about names, for a program that replaces a file:
// where a name leads through symbolic links, and what stands there.
#include "clib/host.h"
#include "clib/host_slot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace clib::host {

namespace {

constexpr int MAX_HOPS = 40;  // as the kernel's own limit on links in a row

std::string dir_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// new_group: the group a file made in dir gets.
gid_t new_group(const struct stat& dir) {
  return (dir.st_mode & S_ISGID) ? dir.st_gid : ::getegid();
}

}  // namespace

int16_t realname(const char* name, char* out, uint16_t size) {
  std::string path(name);
  for (int hop = 0;; hop++) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    if (hop == MAX_HOPS) return -1;
    char target[4096];
    ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) return -1;
    target[n] = 0;
    // A relative link is read from the link's own directory.
    if (target[0] == '/' || path.find('/') == std::string::npos)
      path = target;
    else
      path = dir_of(path) + "/" + target;
  }
  if (path.size() >= size) return -1;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return 0;
}

int16_t nameinfo(const char* name) {
  struct stat st, dir;
  std::string d = dir_of(name);
  if (::stat(d.c_str(), &dir) != 0) return -1;
  int16_t bits = ::faccessat(AT_FDCWD, d.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? NAME_DIRWRITABLE : 0;
  if (::stat(name, &st) != 0) return errno == ENOENT ? static_cast<int16_t>(bits | NAME_NONE) : -1;
  if (S_ISDIR(st.st_mode)) return static_cast<int16_t>(bits | NAME_DIR);
  if (::faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) == 0) bits |= NAME_WRITABLE;
  if (!S_ISREG(st.st_mode)) return static_cast<int16_t>(bits | NAME_DEVICE);
  bits |= NAME_FILE;
  if (st.st_nlink == 1 && st.st_uid == ::geteuid() && st.st_gid == new_group(dir)) bits |= NAME_WHOLE;
  return bits;
}

int16_t create_new(const char* name, const char* like) {
  write_out();
  int16_t h = free_slot();
  struct stat dir, old;
  if (h < 0 || ::stat(dir_of(name).c_str(), &dir) != 0) return -1;
  mode_t mode = 0666;
  if (like) {
    if (::stat(like, &old) != 0) return -1;
    bool same = old.st_uid == ::geteuid() && old.st_gid == new_group(dir);
    mode = old.st_mode & (same ? 07777 : 0700);
  }
  // The mask may take bits away at the open, never add any: the exact bits
  // follow at once.
  int os = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (os < 0) return -1;
  if (like && ::fchmod(os, mode) != 0) {
    ::close(os);
    ::unlink(name);
    return -1;
  }
  return take_slot(h, os);
}

}  // namespace clib::host
