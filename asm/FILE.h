// FILE: opening and closing files with the failure reported and fatal.
#pragma once

#include <cstdint>

namespace vasm {

// open: opens name with the runtime's mode ("r", "w"); returns the handle,
// or ends the run with "- Can't Open " and the name.
int16_t open(const char* name, const char* mode);
// close: closes fd, or ends the run with "Close Error".
void close(int16_t fd);

}  // namespace vasm
