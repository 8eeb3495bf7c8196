// The console test program on the second edition of the runtime.
#include "clib/clib.h"
#include "tests/console/tprog.h"

int main(int argc, char** argv) { clib::startup(clib::Edition::second, argc, argv, tprog_main); }
