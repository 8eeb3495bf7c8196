// MESS: the diagnostic writers of the table compiler and its fatal exit.
// Every fatal message of the compiler and its support modules goes through
// here, so all of them share one output rule and one exit code (10).
#pragma once

#include <cstdint>

namespace zemra {
// The one setting of the driver that MESS consults: when a listing is being
// made, diagnostics are copied into standard output unless it is the console.
extern int16_t list;
}  // namespace zemra

namespace vasm {

void eput(const char* s);
void eputn(const char* s);
void puts2(const char* s1, const char* s2);
[[noreturn]] void error(const char* s);
[[noreturn]] void error2(const char* s1, const char* s2);
[[noreturn]] void cant(const char* name);

}  // namespace vasm
