// The host layer's answers about names, for a program that replaces a file:
// where a name leads through symbolic links, and what stands there.
#include "clib/host/host.h"
#include "clib/host/slot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace clib::host {

namespace {

constexpr int MAX_HOPS = 40;  // as the kernel's own limit on links in a row

}  // namespace

bool dir_of(const char* path, char* out) {
  const char* slash = std::strrchr(path, '/');
  if (!slash) {
    std::strcpy(out, ".");
    return true;
  }
  size_t n = slash == path ? 1 : static_cast<size_t>(slash - path);
  if (n >= PATH_BUF) return false;
  std::memcpy(out, path, n);
  out[n] = 0;
  return true;
}

gid_t new_group(const struct stat& dir) {
  return (dir.st_mode & S_ISGID) ? dir.st_gid : ::getegid();
}

int16_t realname(const char* name, char* out, uint16_t size) {
  char path[PATH_BUF];
  if (std::strlen(name) >= PATH_BUF) return -1;
  std::strcpy(path, name);
  for (int hop = 0;; hop++) {
    struct stat st;
    if (::lstat(path, &st) != 0 || !S_ISLNK(st.st_mode)) break;
    if (hop == MAX_HOPS) return -1;
    char target[PATH_BUF];
    ssize_t n = ::readlink(path, target, sizeof target - 1);
    if (n <= 0) return -1;
    target[n] = 0;
    // A relative link is read from the link's own directory.
    if (target[0] == '/' || !std::strchr(path, '/')) {
      std::strcpy(path, target);
      continue;
    }
    char dir[PATH_BUF];
    dir_of(path, dir);
    size_t d = std::strlen(dir);
    if (d + 1 + static_cast<size_t>(n) >= PATH_BUF) return -1;
    std::memcpy(path, dir, d);
    path[d] = '/';
    std::memcpy(path + d + 1, target, static_cast<size_t>(n) + 1);
  }
  size_t len = std::strlen(path);
  if (len >= size) return -1;
  std::memcpy(out, path, len + 1);
  return 0;
}

int16_t nameinfo(const char* name) {
  struct stat st, dir;
  char d[PATH_BUF];
  if (!dir_of(name, d) || ::stat(d, &dir) != 0) return -1;
  int16_t bits = ::faccessat(AT_FDCWD, d, W_OK | X_OK, AT_EACCESS) == 0 ? NAME_DIRWRITABLE : 0;
  if (::stat(name, &st) != 0) return errno == ENOENT ? static_cast<int16_t>(bits | NAME_NONE) : -1;
  if (S_ISDIR(st.st_mode)) return static_cast<int16_t>(bits | NAME_DIR);
  if (::faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) == 0) bits |= NAME_WRITABLE;
  if (!S_ISREG(st.st_mode)) return static_cast<int16_t>(bits | NAME_DEVICE);
  return static_cast<int16_t>(bits | NAME_FILE);
}

}  // namespace clib::host
