/*
 * Writes fixture files into fresh directories and opens files with a 32-byte buffer, so tests know
 * where each fill ends.
 */
#include "tests/clib/fixtures.h"

#include "clib/clib.h"

#include <stdexcept>

namespace clibtest {

int16_t open32(const std::string& path, const char* mode) {
  int16_t fd = clib::fopen(path.c_str(), mode);
  // A refused open goes back to the caller as it is, without a throw.
  if (fd > 0 && clib::auxbuf(fd, 32) != 0) throw std::runtime_error("auxbuf failed");
  return fd;
}

std::string temp_file(const std::string& bytes, const std::string& name) {
  std::string path = kittest::temp_dir() + "/" + name;
  kittest::write_file(path, bytes);
  return path;
}

}  // namespace clibtest
