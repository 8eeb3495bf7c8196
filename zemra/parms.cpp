// The command line: switches and the table source name.
#include "asm/EXTEND.h"
#include "asm/MESS.h"
#include "clib/clib.h"
#include "zemra/zemra.h"

namespace zemra {

void usage() { vasm::error("Usage: ZEMRA [-#] [-O] [-L] [table]"); }

// name: takes arg as the table source; the object module goes beside it
// under the same base name.
static void name(char* arg) {
  vasm::extend(arg, ".MIT", ".MIT");
  clib::strcpy(mitfn, arg);
  clib::strcpy(objfn, arg);
  char* dot = clib::strchr(objfn, '.');
  if (dot) *dot = 0;
  clib::strcat(objfn, ".OBJ");
}

void parms(int16_t argc, char** argv) {
  char arg[FNAMEMAX + 1];
  for (int16_t i = 1; clib::getarg(i, arg, FNAMEMAX, argc, argv) >= 0; ++i) {
    if (arg[0] != '-' && arg[0] != '/') {
      name(arg);
      continue;
    }
    char c = arg[1];
    if (c >= '0' && c <= '3')
      hdw = static_cast<uint16_t>(c - '0');
    else if (clib::toupper(static_cast<unsigned char>(c)) == 'O')
      obj = 1;
    else if (clib::toupper(static_cast<unsigned char>(c)) == 'L')
      list = vasm::echo = 1;  // diagnostics from here on go into the listing too
    else
      usage();
  }
  if (!obj) list = vasm::echo = 1;
}

}  // namespace zemra
