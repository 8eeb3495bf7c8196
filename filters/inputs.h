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

// The size of the buffer each input is read through (4096 bytes unless
// the program says otherwise).
extern uint16_t inbuf;

// give_buffer: the handle fd reads through a buffer of inbuf bytes, or of
// half as many where those do not fit; once, as it keeps it.
void give_buffer(int16_t fd);

// input_name: the name of the input being read, "(standard input)" for it.
const char* input_name();

}  // namespace filters
