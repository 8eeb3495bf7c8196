// TROVA [~]pattern: copies the lines of standard input that match the
// pattern, or with a leading tilde those that do not.
#include "clib/clib.h"
#include "filters/chkout.h"
#include "pattern/pattern.h"

namespace {

constexpr int16_t ARGMAX = 49;
constexpr int16_t LINEBUF = 193;  // 192 characters, newline included, and the 0

char arg[ARGMAX + 1];
char line[LINEBUF];
pattern::patcell pat[pattern::PATBUF];
int16_t invert;

void prog_main(int16_t argc, char** argv) {
  clib::auxbuf(clib::STDIN, 4096);  // without it, reading is only slower
  if (clib::getarg(1, arg, ARGMAX, argc, argv) < 0 || arg[0] == '-')
    pattern::fatal("usage: TROVA [~]pattern\n");
  invert = arg[0] == '~';
  if (pattern::patcomp(arg, invert, 0, pat) == pattern::ST_ERR)
    pattern::fatal("pattern too long\n");
  while (clib::fgets(line, LINEBUF, clib::STDIN) != nullptr) {
    clib::poll(1);
    int16_t n = pattern::chopnl(line);
    if (pattern::matchline(line, pat) != invert) {
      filters::chkputn(line, static_cast<size_t>(n), clib::STDOUT);
      filters::chkputc('\n', clib::STDOUT);
    }
  }
  // Output still in the buffer can fail here too; report it like any other.
  filters::chkinput(clib::STDIN);
  filters::chkclose(clib::STDOUT);
}

}  // namespace

int main(int argc, char** argv) { clib::startup(clib::Edition::second, argc, argv, prog_main); }
