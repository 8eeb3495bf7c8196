// The command line: switches and the table source name.
#include "asm/EXTEND.h"
#include "asm/MESS.h"
#include "clib/clib.h"
#include "zemra/zemra.h"

namespace zemra {

namespace {

bool host_names() { return clib::lines() == clib::Lines::lf; }

// name: takes arg as the table source; the object module goes beside it
// under the same base name.
void name(char* arg) {
  vasm::extend(arg, ".MIT", ".MIT");
  clib::strcpy(mitfn, arg);
  clib::strcpy(objfn, arg);
  char* dot = clib::strchr(objfn, '.');
  if (dot) *dot = 0;
  clib::strcat(objfn, ".OBJ");
}

// last_part: where the last component of path begins.
const char* last_part(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/') base = p + 1;
  return base;
}

// extension: the last period of base and what follows it, or nullptr;
// periods that begin the name (".profile", "..") begin no extension.
const char* extension(const char* base) {
  while (*base == '.') ++base;
  const char* dot = nullptr;
  for (; *base; ++base)
    if (*base == '.') dot = base;
  return dot;
}

// longer: s has more than n characters (a host argument may be longer
// than a 16-bit length holds).
bool longer(const char* s, int16_t n) {
  for (int16_t i = 0; i <= n; ++i)
    if (!s[i]) return false;
  return true;
}

// host_name: takes path, one of this host's, as the table source, its
// letters as written; the object module goes into the current directory
// under the table's base name, as a compiler's -c puts its object.
void host_name(const char* path) {
  const char* base = last_part(path);
  const char* ext = extension(base);
  if (!clib::strcmp(base, "") || !clib::strcmp(base, ".") || !clib::strcmp(base, "..")) vasm::cant(path);
  if (ext && clib::lexcmp(ext, ".MIT")) vasm::error2("- Invalid Extension: ", path);
  if (longer(path, ext ? PATHMAX : PATHMAX - 4)) vasm::error2("- Filename Too Long: ", path);
  clib::strcpy(mitfn, path);
  if (!ext) clib::strcat(mitfn, ".MIT");
  clib::strcpy(objfn, base);
  if (ext) objfn[ext - base] = 0;
  clib::strcat(objfn, ext && !clib::strcmp(ext, ".mit") ? ".obj" : ".OBJ");
}

// option: a switch; only the character after the switch character counts.
void option(const char* arg) {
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

}  // namespace

void usage() {
  if (host_names()) {
    vasm::eput(USAGE);  // the --help text, its newline included
    clib::exit(clib::EXIT_ZEMRA_FATAL);
  }
  vasm::error("Usage: ZEMRA [-#] [-O] [-L] [table]");
}

void parms(int16_t argc, char** argv) {
  char arg[FNAMEMAX + 1];
  for (int16_t i = 1; clib::getarg(i, arg, FNAMEMAX, argc, argv) >= 0; ++i) {
    if (host_names() && argv[i][0] == '-') {
      option(argv[i]);
    } else if (host_names()) {
      host_name(argv[i]);  // the whole argument: "/" begins a path
    } else if (arg[0] != '-' && arg[0] != '/') {
      name(arg);
    } else {
      option(arg);
    }
  }
  if (!obj) list = vasm::echo = 1;
}

}  // namespace zemra
