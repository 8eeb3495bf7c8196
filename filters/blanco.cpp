// BLANCO: copies standard input to standard output, turning every tab into
// the blanks that reach the next tab stop.  Stops come from the command line
// as columns and repeating intervals; without arguments every 8 columns.
#include <cstdint>

#include "clib/clib.h"
#include "filters/chkout.h"

namespace {

constexpr int16_t MAXLINE = 192;  // highest column the stop table holds
constexpr int16_t ARGSIZE = 9;    // an argument counts by its first 9 characters

// Program-wide state.
char tabstops[MAXLINE + 1];  // 1 where a column (1..MAXLINE) is a stop
int16_t col;                 // column of the next output character

const char* const USAGE = "usage: BLANCO [#]... [+#]\n";

// number: value of the leading digits of s, held at MAXLINE + 1 once it
// passes MAXLINE so that long digit strings cannot wrap into range.
int16_t number(const char* s) {
  int16_t n = 0;
  for (; clib::isdigit(static_cast<unsigned char>(*s)); s++) {
    n = static_cast<int16_t>(n * 10 + (*s - '0'));
    if (n > MAXLINE) return MAXLINE + 1;
  }
  return n;
}

// readstops: fills tabs from the arguments; 1, or ERR when the usage line
// must follow.
int16_t readstops(char* tabs, int16_t argc, char** argv) {
  for (int16_t c = 1; c <= MAXLINE; c++) tabs[c] = 0;
  if (argc <= 1) {
    for (int16_t c = 1; c <= MAXLINE; c++) tabs[c] = (c % 8 == 1);
    return 1;
  }
  int16_t last = 1;
  char arg[ARGSIZE + 1];
  for (int16_t i = 1; i < argc; i++) {
    clib::getarg(i, arg, ARGSIZE, argc, argv);
    if (clib::isdigit(static_cast<unsigned char>(arg[0]))) {
      int16_t n = number(arg);
      if (n > MAXLINE) {
        clib::fputs("tab stop beyond max line length\n", clib::STDERR);
        return clib::ERR;
      }
      if (n > 0) tabs[n] = 1;
      last = n;
    } else if (arg[0] == '+') {
      if (!clib::isdigit(static_cast<unsigned char>(arg[1]))) continue;
      int16_t k = number(arg + 1);
      // An interval of 0 would never advance; refuse it like any bad word.
      if (k == 0) return clib::ERR;
      while (last <= MAXLINE) {
        last = static_cast<int16_t>(last + k);
        if (last <= MAXLINE) tabs[last] = 1;
      }
    } else {
      return clib::ERR;
    }
  }
  return 1;
}

// atstop: 1 when column c is a tab stop; every column above MAXLINE is one.
int16_t atstop(int16_t c, const char* tabs) { return c > MAXLINE ? 1 : tabs[c]; }

// advance: moves col on by one; past MAXLINE it stays put, since every
// column there is a stop alike, so a long line cannot wrap it.
void advance() {
  if (col <= MAXLINE) col++;
}

void prog_main(int16_t argc, char** argv) {
  clib::auxbuf(clib::STDIN, 4096);
  if (readstops(tabstops, argc, argv) == clib::ERR) {
    clib::fputs(USAGE, clib::STDERR);
    clib::exit(7);
  }
  col = 1;
  int16_t c;
  while ((c = clib::fgetc(clib::STDIN)) != clib::ENDFILE) {
    clib::poll(1);
    if (c == '\t') {
      do {
        filters::chkputc(' ', clib::STDOUT);
        advance();
      } while (!atstop(col, tabstops));
    } else if (c == '\n') {
      filters::chkputc('\n', clib::STDOUT);
      col = 1;
    } else {
      filters::chkputc(c, clib::STDOUT);
      advance();
    }
  }
  filters::chkclose(clib::STDOUT);
}

}  // namespace

int main(int argc, char** argv) { clib::startup(clib::Edition::second, argc, argv, prog_main); }
