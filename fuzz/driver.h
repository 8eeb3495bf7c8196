// The frame every fuzz target shares.  A whole program ends through the
// runtime's exit, so each input runs in a forked child (made by a fork
// server) that starts from untouched state, exactly as a fresh process
// would; the child's coverage is handed back to the fuzzer before it ends,
// so that libFuzzer sees it.  A child that ends any other way than through the runtime's exit
// (a signal, a sanitizer report) is a finding: its standard error is shown
// and the parent aborts, which makes libFuzzer keep the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace kitfuzz {

struct Outcome {
  int code = -1;    // the exit code the program chose
  std::string out;  // standard output
  std::string err;  // standard error
};

// A file placed in the child's working directory before it starts.
struct File {
  std::string name;
  std::string bytes;
};

// exit_is_finding: set by a target that runs the code in-process, where
// no end of the process is expected at all.
extern bool exit_is_finding;

// workdir: the fuzzer's scratch directory (made once, emptied per input).
const std::string& workdir();

// start_server: makes the fork server (once; run_program does it too).
void start_server();

// current_input: in the child, the input of run_program.
const std::string& current_input();

// run_program: runs main_fn(argv) in a child in workdir() holding files,
// with input as its standard input; aborts on any end but the runtime's
// exit.  argv[0] is the program's name; args, when not empty, is the
// command tail as one word (the runtime splits it).
Outcome run_program(int (*main_fn)(int, char**), const char* name, const std::string& args,
                    const std::string& input, const std::vector<File>& files = {});

// read_back: a file the child left in workdir(); empty when there is none.
std::string read_back(const std::string& name);

// split_args: the first line of data (without its newline) and the rest.
void split_args(const uint8_t* data, size_t size, std::string& args, std::string& body);

// fail: reports a broken expectation with the input's outcome and aborts.
[[noreturn]] void fail(const char* what, const Outcome& o);

// expect_exit: the code is one of the program's documented exit codes and a
// non-zero one is reported on standard error as the runtime reports it.
void expect_exit(const Outcome& o, std::initializer_list<int> codes, bool bel);

}  // namespace kitfuzz
