// The console test program: one body, built once per runtime edition.
#pragma once

#include <cstdint>

// tprog_main: runs the mode named by argv[1]; see tprog.cpp.
void tprog_main(int16_t argc, char** argv);
