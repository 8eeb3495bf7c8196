// Translation codes: the second field of a table line, literal opcode bytes
// and directives, turned into one code byte per item (code 1 takes a value
// byte after it).
#include "asm/MESS.h"
#include "asm/SCAN.h"
#include "clib/clib.h"
#include "zemra/zemra.h"

namespace zemra {

const Directive directives[NDIRS] = {
    {"/01", "/01 "},  {"/11", "/11 "},  {"/21", "/21 "},  {"/31", "/31 "},  {"/41", "/41 "},
    {"/51", "/51 "},  {"/61", "/61 "},  {"/71", "/71 "},  {"/r1", "/r1 "},  {"/r12", "/r12"},
    {"/r21", "/r21"}, {"/i12", "/i12"}, {"/s12", "/s12"}, {"/s21", "/s21"}, {"+f", "+f  "},
    {"+i1", "+i1 "},  {"+r1", "+r1 "},  {"+r2", "+r2 "},  {"i1", "i1  "},   {"i2", "i2  "},
    {"i3", "i3  "},   {"o1", "o1  "},   {"o2", "o2  "},   {"p1", "p1  "},   {"p2", "p2  "},
    {"$1", "$1  "},   {"w6", "w6 "},
};

// directive: the code of the directive at p and its length in n; 0 if none.
static uint8_t directive(const char* p, int16_t* n) {
  for (uint8_t i = 0; i < NDIRS; ++i) {
    *n = is(p, directives[i].token);
    if (*n) return static_cast<uint8_t>(DIRCODE + i);
  }
  return 0;
}

void stow_tr(const char* line) {
  const char* p = vasm::skip(2, line);
  while (static_cast<unsigned char>(*p) >= 0x21 && static_cast<unsigned char>(*p) <= 0x7F) {
    int16_t n = 0;
    if (clib::isxdigit(static_cast<unsigned char>(*p))) {
      uint16_t value = 0;
      n = clib::xtoi(p, &value);
      if (n < 0 || n > 2) vasm::error2("\n- Bad Hex Byte in:\n", line);
      putmit(1);
      putmit(static_cast<uint8_t>(value));
    } else if (*p == '_') {
      n = 1;
    } else {
      uint8_t code = directive(p, &n);
      if (!code) vasm::error2("\n- Bad Op-code Directive in:\n", line);
      putmit(code);
    }
    p += n;
  }
}

}  // namespace zemra
