// The exit codes of the kit's programs, as its table of codes names them.
#pragma once

namespace clib {

constexpr int EXIT_DONE = 0;  // a normal end

// ZEMRA, on the first edition.
constexpr int EXIT_ZEMRA_MEMORY = 1;  // memory exhausted, or too little at start
constexpr int EXIT_ZEMRA_BREAK = 2;   // Ctrl-C
constexpr int EXIT_ZEMRA_FATAL = 10;  // a fault in the input, the file names or the table capacities
constexpr int EXIT_ZEMRA_MAP = 11;    // the operand-type map larger than its arrays

// SCRIVA, TROVA, BLANCO and VEXA, on the second edition.
constexpr int EXIT_FAIL = 7;       // a usage, output or other fatal error, Ctrl-C
constexpr int EXIT_MEMORY = 77;    // memory exhausted
constexpr int EXIT_NO_ROOM = 255;  // too little memory at start (no report)

// trova under its lower-case name answers as grep does.
constexpr int EXIT_NO_LINE = 1;  // no line written: an answer, with no report
constexpr int EXIT_TROUBLE = 2;  // a usage, pattern, file, input or output error

}  // namespace clib
