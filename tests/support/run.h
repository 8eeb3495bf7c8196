// Running a built program of the kit as a child process, byte for byte.
#pragma once

#include <string>
#include <vector>

namespace kittest {

struct RunResult {
  std::string out;  // standard output, unless it went to a file
  std::string err;  // standard error
  int code = -1;    // exit code, or 128 + signal number
};

struct RunOptions {
  std::string cwd;          // working directory of the child; empty: ours
  std::string stdin_file;   // read standard input from this file instead of `input`
  std::string stdout_file;  // send standard output to this file (created, truncated)
  bool stdout_append = false;
  bool stderr_to_stdout = false;  // standard error joins standard output (file or pipe)
  long fsize_limit = -1;    // RLIMIT_FSIZE in bytes for the child; SIGXFSZ is ignored
  long as_limit = -1;       // RLIMIT_AS in bytes for the child (its address space)
  int timeout_seconds = 60; // the child is killed after this long
  int uid = -1;             // run as this user and its like-numbered group (when we are root)
  std::vector<std::string> env;  // NAME=value entries added to the child's environment
};

// The path of one of the kit's programs in build/bin (ZEMRA, SCRIVA, TROVA,
// BLANCO, VEXA, or a lower-case link).
std::string program(const std::string& name);
// The path of a program of the tests' own in build/tests/bin (clibprobe1,
// tprog2, scriva_small, ...).
std::string test_program(const std::string& name);
// The source folder of the tests (for fixtures).
std::string fixtures();

RunResult run(const std::string& path, const std::vector<std::string>& args,
              const std::string& input = "", const RunOptions& options = {});

// exec_program: replaces the process by the program at path with args
// (in a forked child); exit code 127 when that fails.  It allocates, so a
// child that sets an address-space limit builds its own vector first.
[[noreturn]] void exec_program(const std::string& path, const std::vector<std::string>& args);

// crlf: the text with every newline as CR LF, as the programs read and
// write it.
std::string crlf(const std::string& s);

// Small file helpers for fixtures and results.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
// A fresh empty directory under the build tree's temporary folder.
std::string temp_dir();
// full_device: a device of the test's own that refuses every write (as
// the machine's full device does), in a fresh directory; "" when device
// nodes cannot be made here (not root).
std::string full_device();
// null_device: the same for a device that takes every write and keeps
// nothing, with the numbers of the machine's null device.
std::string null_device();

}  // namespace kittest
