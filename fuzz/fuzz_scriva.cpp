// SCRIVA on arbitrary arguments (the first line) and command script (the
// rest, up to a NUL byte); after the NUL, the starting contents of file F.
#include <dirent.h>

#include <cstring>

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
  // Only w writes: without one, F is as it was and nothing else is there.
  if (script.find_first_of("wW") == std::string::npos) {
    if (kitfuzz::read_back("F") != file) kitfuzz::fail("F changed without a w", o);
    DIR* d = opendir(kitfuzz::workdir().c_str());
    while (struct dirent* e = d ? readdir(d) : nullptr)
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..") && std::strcmp(e->d_name, "F"))
        kitfuzz::fail("a file appeared without a w", o);
    if (d) closedir(d);
  }
  return 0;
}
