// INT: 16-bit little-endian words in byte buffers, at any alignment.
#pragma once

#include <cstdint>

namespace vasm {

// getint: the word stored at p, low byte first.
uint16_t getint(const uint8_t* p);
// putint: stores v at p, low byte first.
void putint(uint8_t* p, uint16_t v);

}  // namespace vasm
