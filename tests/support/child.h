// Running a piece of a program in a forked child process, for code that
// ends through the runtime's exit or sets up the program frame.
#pragma once

#include <functional>
#include <string>

#include "tests/support/run.h"

namespace kittest {

// in_child: runs fn in a forked child in dir (a fresh one when empty),
// with standard input from a file holding input, standard output and
// error into files; returning from fn gives exit code 0.
RunResult in_child(const std::function<void()>& fn, const std::string& input = "",
                   const std::string& dir = "");

}  // namespace kittest
