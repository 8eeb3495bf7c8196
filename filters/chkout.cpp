#include "filters/chkout.h"

#include <cstring>

#include "clib/clib.h"

namespace filters {

void chkputs(const char* s, int16_t fd) { chkputn(s, std::strlen(s), fd); }

void chkputn(const char* s, size_t n, int16_t fd) {
  // A run without a newline goes out in one write: the bytes fputc would
  // have written for it, one by one.
  while (n > 0) {
    const char* nl = static_cast<const char*>(std::memchr(s, '\n', n));
    size_t k = nl ? static_cast<size_t>(nl - s) : n;
    for (size_t done = 0; done < k;) {
      uint16_t m = static_cast<uint16_t>(k - done < 32767 ? k - done : 32767);
      if (clib::write(fd, s + done, m) != static_cast<int16_t>(m)) outfail();
      done += m;
    }
    if (nl) {
      chkputc('\n', fd);
      k++;
    }
    s += k;
    n -= k;
  }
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
