// Helpers of the runtime units: files for fixtures, and running a piece of
// the runtime in a child process (anything that exits or sets up the
// program frame).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tests/support/run.h"

namespace clibtest {

// in_child: runs fn in a forked child with standard input from `input`
// (a file), standard output and error into files; fn ends through the
// runtime's exit (returning gives code 0).
kittest::RunResult in_child(const std::function<void()>& fn, const std::string& input = "");

// open32: fopen with the handle's buffer set to the default 32 bytes (a
// handle keeps a buffer that auxbuf gave it across fclose and fopen).
int16_t open32(const std::string& path, const char* mode);

// temp_file: a path in a fresh directory holding bytes.
std::string temp_file(const std::string& bytes, const std::string& name = "f.txt");

}  // namespace clibtest
