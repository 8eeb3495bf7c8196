// SCRIVA [file] [-V]: the line editor.
#include "clib/clib.h"
#include "scriva/scriva.h"

int main(int argc, char** argv) { clib::startup(clib::Edition::second, argc, argv, scriva::prog_main); }
