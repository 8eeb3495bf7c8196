// The small text routines the editor and the finder share with the
// pattern compiler.
#include <cstring>

#include "clib/clib.h"
#include "pattern/pattern.h"

namespace pattern {

int32_t patmax = PATBUF;

int16_t bufadd(int16_t c, char* buf, int32_t& j, int32_t max) {
  if (j >= max) return 0;
  buf[j++] = static_cast<char>(c);
  return 1;
}

int16_t bufadd(patcell c, patcell* buf, int32_t& j, int32_t max) {
  if (j >= max) return 0;
  buf[j++] = c;
  return 1;
}

int16_t escchar(const char* text, int32_t& i) {
  auto at = [text](int32_t k) -> int32_t { return static_cast<unsigned char>(text[k]); };
  if (at(i) != ':' || at(i + 1) == 0) return at(i);
  switch (at(++i)) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'b': return '\b';
    case 's': return ' ';
    default: return at(i);
  }
}

int16_t charpos(const char* str, int16_t c) {
  // Callers may hand over a character as a plain (signed) char.
  auto want = static_cast<unsigned char>(c);
  if (want == 0) return -1;
  for (int32_t k = 0; str[k] != 0; ++k)
    if (static_cast<unsigned char>(str[k]) == want) return k;
  return -1;
}

int32_t chopnl(char* s) {
  auto n = static_cast<int32_t>(std::strlen(s));
  if (n > 0 && s[n - 1] == '\n') s[--n] = 0;
  return n;
}

void fatal(const char* msg) {
  clib::fputs(msg, clib::STDERR);
  clib::fputc('\n', clib::STDERR);
  clib::exit(clib::EXIT_FAIL);
}

}  // namespace pattern
