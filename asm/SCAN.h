// SCAN: the field scanners shared by the table compiler and the assembler.
// A field is a run of characters other than blanks; fields are separated by
// blanks (space, HT, LF, VT, FF, CR).
#pragma once

#include <cstdint>

namespace vasm {

// skip: returns the start of field n (from 1) of s, or its terminator when
// s has fewer fields.
const char* skip(int16_t n, const char* s);
// atend: c ends a field list (NUL, newline or ";").
bool atend(int16_t c);
// same: the first tokens of s1 and s2 are the same word, letter case aside.
bool same(const char* s1, const char* s2);

}  // namespace vasm
