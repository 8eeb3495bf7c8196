// INC32: a 32-bit counter kept as two 16-bit words, low word first.
#pragma once

#include <cstdint>

namespace vasm {

// inc32: adds amount to the counter at c (c[0] low word, c[1] high word);
// the low word wraps and carries into the high word.
void inc32(uint16_t* c, uint16_t amount);

}  // namespace vasm
