// The files a filter reads under its lower-case name, as grep and expand
// take them: in order, standard input for "-" or when none is named.
#pragma once

#include <cstdint>

namespace filters {

// Take: reads all of one input, open on fd.
using Take = void (*)(int16_t fd);

// each_input: take for each file that argv[first..argc) names, or for
// standard input.  A file that cannot be opened is reported as
// "PROG: NAME: cannot open", one whose read failed as "PROG: NAME: cannot
// read", standard input as "input error"; the others are still read.
// False when one was reported.
bool each_input(const char* prog, int16_t first, int16_t argc, char** argv, Take take);

// The buffer a named file is read through, as large as standard input's.
extern uint16_t inbuf;

// input_name: the name of the input being read, "(standard input)" for it.
const char* input_name();

}  // namespace filters
