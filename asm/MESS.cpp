#include "asm/MESS.h"

#include "clib/clib.h"

namespace vasm {

int16_t echo = 0;

// eput: writes s to standard error, and to a listing on standard output
// that is redirected away from the console.
void eput(const char* s) {
  clib::fputs(s, clib::STDERR);
  if (echo && !clib::iscons(clib::STDOUT)) clib::fputs(s, clib::STDOUT);
}

void eputn(const char* s) {
  eput(s);
  eput("\n");
}

void puts2(const char* s1, const char* s2) {
  eput(s1);
  eputn(s2);
}

void error(const char* s) {
  eputn(s);
  clib::exit(clib::EXIT_ZEMRA_FATAL);
}

void error2(const char* s1, const char* s2) {
  eput(s1);
  error(s2);
}

void cant(const char* name) { error2("- Can't Open ", name); }

}  // namespace vasm
