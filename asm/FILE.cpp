/*
 * Wraps the runtime's open and close so that callers need no failure checks of their own.
 */
#include "asm/FILE.h"

#include "asm/MESS.h"
#include "clib/clib.h"

namespace vasm {

int16_t open(const char* name, const char* mode) {
  int16_t fd = clib::fopen(name, mode);
  if (fd == 0) cant(name);
  return fd;
}

void close(int16_t fd) {
  if (clib::fclose(fd) != 0) error("Close Error");
}

}  // namespace vasm
