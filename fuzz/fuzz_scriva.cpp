// SCRIVA on arbitrary arguments (the first line) and command script (the
// rest, up to a NUL byte); after the NUL, the starting contents of file F.
#include "fuzz/driver.h"

int kit_main_scriva(int argc, char** argv);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string args, body;
  kitfuzz::split_args(data, size, args, body);
  size_t nul = body.find('\0');
  std::string script = body.substr(0, nul);
  std::string file = nul == std::string::npos ? "one\r\ntwo\r\nthree\r\n" : body.substr(nul + 1);
  kitfuzz::Outcome o = kitfuzz::run_program(kit_main_scriva, "SCRIVA", args, script, {{"F", file}});
  kitfuzz::expect_exit(o, {0, 7}, true);
  return 0;
}
