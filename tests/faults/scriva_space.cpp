// SCRIVA with its data space cut to the size given as the first argument.
#include <cstdlib>

#include "clib/clib.h"
#include "scriva/scriva.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  clib::set_data_space(static_cast<uint16_t>(std::atoi(argv[1])));
  argv[1] = argv[0];
  clib::startup(clib::Edition::second, argc - 1, argv + 1, scriva::prog_main);
}
