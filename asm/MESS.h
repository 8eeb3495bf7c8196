// MESS: the diagnostic writers of the table compiler and its fatal exit.
// Every fatal message of the compiler and its support modules goes through
// here, so all of them share one output rule and one exit code (10).
#pragma once

#include <cstdint>

namespace vasm {

// echo: set by the program while it writes a listing; diagnostics are then
// copied into standard output unless that is the console.
extern int16_t echo;

void eput(const char* s);
void eputn(const char* s);
void puts2(const char* s1, const char* s2);
[[noreturn]] void error(const char* s);
[[noreturn]] void error2(const char* s1, const char* s2);
[[noreturn]] void cant(const char* name);

}  // namespace vasm
