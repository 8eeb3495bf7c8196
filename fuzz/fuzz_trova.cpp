// TROVA on an arbitrary pattern (the first line) and input (the rest).
#include "fuzz/driver.h"

int kit_main_trova(int argc, char** argv);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string args, body;
  kitfuzz::split_args(data, size, args, body);
  kitfuzz::Outcome o = kitfuzz::run_program(kit_main_trova, "TROVA", args, body);
  kitfuzz::expect_exit(o, {0, 7}, true);
  // What comes out is a choice of the lines that went in.
  if (o.code == 0 && o.out.size() > 2 * body.size() + 2) kitfuzz::fail("more output than input", o);
  return 0;
}
