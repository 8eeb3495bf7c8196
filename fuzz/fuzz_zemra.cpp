// ZEMRA on arbitrary options (the first line) and table source (the rest,
// as 80X86.MIT).  Whatever the end, an object file holds whole records.
#include <dirent.h>

#include <cstring>

#include "fuzz/driver.h"
#include "fuzz/omf_check.h"

int kit_main_zemra(int argc, char** argv);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string args, body;
  kitfuzz::split_args(data, size, args, body);
  kitfuzz::Outcome o = kitfuzz::run_program(kit_main_zemra, "ZEMRA", args, "", {{"80X86.MIT", body}});
  kitfuzz::expect_exit(o, {0, 10, 11}, false);
  DIR* d = opendir(kitfuzz::workdir().c_str());
  while (struct dirent* e = d ? readdir(d) : nullptr) {
    size_t n = std::strlen(e->d_name);
    if (n < 4 || std::strcmp(e->d_name + n - 4, ".OBJ") != 0) continue;
    std::string why = kitfuzz::omf_framing(kitfuzz::read_back(e->d_name));
    if (!why.empty()) kitfuzz::fail(("object file " + std::string(e->d_name) + ": " + why).c_str(), o);
  }
  if (d) closedir(d);
  return 0;
}
