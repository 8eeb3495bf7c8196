// ZEMRA: the instruction-table compiler.
#include "clib/clib.h"
#include "zemra/zemra.h"

static void prog_main(int16_t argc, char** argv) {
  clib::stdopts(argc, argv, zemra::USAGE);
  // ZEMRA's names are DOS names, found without regard to case; zemra
  // takes this host's paths as they are written.
  if (clib::lines() != clib::Lines::lf) clib::set_dos_names(true);
  zemra::run(argc, argv);
}

int main(int argc, char** argv) {
  clib::startup(clib::Edition::first, argc, argv, prog_main);
}
