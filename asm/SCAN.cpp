#include "asm/SCAN.h"

#include "clib/clib.h"

namespace vasm {

// blank: space, HT, LF, VT, FF or CR.
static bool blank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Any character but a blank or the terminator belongs to a field: a stray
// control character or DEL, neither blank nor graphic, would otherwise hold
// the scan at one place for ever.
static bool infield(unsigned char c) { return c != 0 && !blank(c); }

const char* skip(int16_t n, const char* s) {
  for (;;) {
    while (blank(static_cast<unsigned char>(*s))) ++s;
    if (--n <= 0 || *s == 0) return s;
    while (infield(static_cast<unsigned char>(*s))) ++s;
  }
}

bool atend(int16_t c) { return c == 0 || c == '\n' || c == ';'; }

// tokend: c may end a token: a blank, "(" or the end of a field list.
static bool tokend(unsigned char c) { return blank(c) || c == '(' || atend(c); }

bool same(const char* s1, const char* s2) {
  for (;; ++s1, ++s2) {
    int16_t c1 = clib::toupper(static_cast<unsigned char>(*s1));
    int16_t c2 = clib::toupper(static_cast<unsigned char>(*s2));
    if (c1 != c2) return tokend(static_cast<unsigned char>(c1)) && tokend(static_cast<unsigned char>(c2));
    if (!clib::isgraph(c1)) return true;
  }
}

}  // namespace vasm
