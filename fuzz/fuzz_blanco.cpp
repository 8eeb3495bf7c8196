// BLANCO on arbitrary arguments (the first line) and input (the rest).
#include "fuzz/driver.h"

int kit_main_blanco(int argc, char** argv);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string args, body;
  kitfuzz::split_args(data, size, args, body);
  kitfuzz::Outcome o = kitfuzz::run_program(kit_main_blanco, "BLANCO", args, body);
  kitfuzz::expect_exit(o, {0, 7}, true);
  // Every tab of a finished run has become blanks.
  if (o.code == 0 && o.out.find('\t') != std::string::npos) kitfuzz::fail("a tab left in the output", o);
  if (o.code == 7 && o.err.find("usage: BLANCO") == std::string::npos &&
      o.err.find("tab stop beyond") == std::string::npos)
    kitfuzz::fail("exit code 7 without its reason", o);
  return 0;
}
