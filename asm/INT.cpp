/*
 * Handles words one byte at a time, so the host's byte order doesn't matter.
 */
#include "asm/INT.h"

namespace vasm {

uint16_t getint(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void putint(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace vasm
