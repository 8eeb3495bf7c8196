// EXTEND: default and permitted file-name extensions.
#pragma once

#include <cstdint>

namespace vasm {

// extend: upper-cases name in place and checks or adds its extension (both
// extensions written with their "."); returns 1 when name carried the
// accepted extension, 0 when it carried the default or got it appended.
// Any other extension, or a name without one longer than 37 characters,
// ends the run.  name must hold 42 bytes.
int16_t extend(char* name, const char* defext, const char* accext);

}  // namespace vasm
