// Output with error check, shared by the filters: any failed write ends the
// program with "output error" and the exit code of trouble.
#pragma once

#include <cstddef>
#include <cstdint>

#include "clib/clib.h"

namespace filters {

// trouble: the exit code of a failed read or write, a usage error or a
// file not read: 7, or 2 for trova under its lower-case name, as grep's.
extern int16_t trouble;

[[noreturn]] void outfail();
// chkinput: at the end of the input, a read of fd that failed ends the
// program with "input error" and the exit code of trouble.
void chkinput(int16_t fd);

// chkputc: inline, as fputc is: the tab expander writes every character
// through it.
inline void chkputc(int16_t c, int16_t fd) {
  if (clib::fputc(c, fd) == -1) outfail();
}

void chkputs(const char* s, int16_t fd);
// chkputn: chkputs of the first n characters of s.
void chkputn(const char* s, size_t n, int16_t fd);
void chkline(const char* s, int16_t fd);
// chkclose: closes fd, writing out what is buffered; a failure is an
// output error like any other.
void chkclose(int16_t fd);

}  // namespace filters
