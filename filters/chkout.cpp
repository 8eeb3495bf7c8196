/*
 * Strings and lines funnel through chkputn, and its failed writes, like a failed close, end in
 * outfail, which exits with whatever trouble holds at that moment.
 */
#include "filters/chkout.h"

#include <cstring>

#include "clib/clib.h"

namespace filters {

int16_t trouble = clib::EXIT_FAIL;

void chkputs(const char* s, int16_t fd) { chkputn(s, std::strlen(s), fd); }

void chkputn(const char* s, size_t n, int16_t fd) {
  for (size_t done = 0; done < n;) {
    // The count comes back as int16_t, so a piece stays within 32767: 70000 bytes go as 32767,
    // 32767 and 4466.
    auto m = static_cast<uint16_t>(n - done < 32767 ? n - done : 32767);
    if (clib::textwrite(fd, s + done, m) != static_cast<int16_t>(m)) outfail();
    done += m;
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
    clib::exit(trouble);
  }
}

void outfail() {
  clib::fputs("output error\n", clib::STDERR);
  clib::exit(trouble);
}

}  // namespace filters
