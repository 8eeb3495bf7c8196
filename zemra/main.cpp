// ZEMRA: the instruction-table compiler.
#include "clib/clib.h"
#include "zemra/zemra.h"

static void prog_main(int16_t argc, char** argv) {
  clib::stdopts(argc, argv, "Usage: zemra [-#] [-O] [-L] [table]\n");
  zemra::run(argc, argv);
}

int main(int argc, char** argv) {
  clib::set_dos_names(true);
  clib::startup(clib::Edition::first, argc, argv, prog_main);
}
