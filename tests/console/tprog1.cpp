// The console test program on the first edition of the runtime.
#include "clib/clib.h"
#include "tests/console/tprog.h"

int main(int argc, char** argv) { clib::startup(clib::Edition::first, argc, argv, tprog_main); }
