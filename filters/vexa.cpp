// VEXA: enciphers standard input with the key given on the command line,
// byte by byte with exclusive-or; the same key deciphers.  Bytes pass raw,
// with no line-end translation either way.
#include <cstdint>

#include "clib/clib.h"
#include "filters/chkout.h"

namespace {

constexpr int16_t KEYMAX = 81;

// Program-wide state.  The key lives only here, for this run.
char key[KEYMAX + 1];
int16_t keylen;

void prog_main(int16_t argc, char** argv) {
  clib::auxbuf(clib::STDIN, 4096);
  keylen = clib::getarg(1, key, KEYMAX, argc, argv);
  if (keylen < 1 || key[0] == '-') {
    clib::fputs("usage: VEXA key\n", clib::STDERR);
    clib::exit(7);
  }
  // Only a device can type Ctrl-Z as the end; from a file it is data.
  bool device = clib::isatty(clib::STDIN) != 0;
  int16_t i = 0;
  char c;
  while (clib::read(clib::STDIN, &c, 1) == 1) {
    clib::poll(1);
    if (device && c == clib::CTRL_Z) break;
    c = static_cast<char>(c ^ key[i]);
    if (clib::write(clib::STDOUT, &c, 1) != 1) filters::outfail();
    i = static_cast<int16_t>((i + 1) % keylen);
  }
  filters::chkclose(clib::STDOUT);
}

}  // namespace

int main(int argc, char** argv) { clib::startup(clib::Edition::second, argc, argv, prog_main); }
