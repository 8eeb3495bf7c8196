#include "filters/chkout.h"

#include "clib/clib.h"

namespace filters {

void chkputs(const char* s, int16_t fd) {
  while (*s) chkputc(static_cast<unsigned char>(*s++), fd);
}

void chkline(const char* s, int16_t fd) {
  chkputs(s, fd);
  chkputc('\n', fd);
}

void chkclose(int16_t fd) {
  if (clib::fclose(fd) == clib::ERR) outfail();
}

void chkinput(int16_t fd) {
  if (clib::ferror(fd)) {
    clib::fputs("input error\n", clib::STDERR);
    clib::exit(7);
  }
}

void outfail() {
  clib::fputs("output error\n", clib::STDERR);
  clib::exit(7);
}

}  // namespace filters
