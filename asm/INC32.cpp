/*
 * Detects the carry by comparison: 0xFFFF + 2 leaves 1, below the old low word.
 */
#include "asm/INC32.h"

namespace vasm {

void inc32(uint16_t* c, uint16_t amount) {
  uint16_t low = static_cast<uint16_t>(c[0] + amount);
  if (low < c[0]) c[1] = static_cast<uint16_t>(c[1] + 1);
  c[0] = low;
}

}  // namespace vasm
