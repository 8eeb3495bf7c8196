// Helpers of the runtime units: files for fixtures.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/run.h"

namespace clibtest {

// open32: fopen with the handle's buffer set to the default 32 bytes (a
// handle keeps a buffer that auxbuf gave it across fclose and fopen).
int16_t open32(const std::string& path, const char* mode);

// temp_file: a path in a fresh directory holding bytes.
std::string temp_file(const std::string& bytes, const std::string& name = "f.txt");

}  // namespace clibtest
