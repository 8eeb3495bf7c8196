// BLANCO: copies standard input to standard output, turning every tab into
// the blanks that reach the next tab stop.  Stops come from the command line
// as columns and repeating intervals; without arguments every 8 columns.
#include <bit>
#include <cstdint>
#include <cstring>

#include "clib/clib.h"
#include "filters/chkout.h"

namespace {

constexpr int16_t MAXLINE = 192;  // highest column the stop table holds
constexpr int16_t ARGSIZE = 9;    // an argument counts by its first 9 characters

// Program-wide state.
char tabstops[MAXLINE + 1];  // 1 where a column (1..MAXLINE) is a stop
int16_t col;                 // column of the next output character

// A tab at column c: fill[c].blanks blanks, then column fill[c].next.
struct Fill {
  uint8_t blanks;
  int16_t next;
};
Fill fill[MAXLINE + 2];
constexpr uint16_t RUN = 4096;
char run[RUN + 128];  // input bytes taken from the buffer at once, untranslated,
                      // and room for stretches of 64 read from the last block
char out[8192];  // their expansion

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
    // Cut short by the end of the tail, a number would set a wrong stop.
    if (i == clib::cutarg()) return clib::ERR;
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

// advance: the column after c; past MAXLINE it stays put, since every
// column there is a stop alike, so a long line cannot wrap it.
int16_t advance(int16_t c) { return c <= MAXLINE ? static_cast<int16_t>(c + 1) : c; }

// setfill: what a tab does at each column: its blanks and the column after.
void setfill() {
  for (int16_t c = 1; c <= MAXLINE + 1; c++) {
    int16_t at = c;
    do at = advance(at);
    while (!atstop(at, tabstops));
    fill[c] = {static_cast<uint8_t>(at - c > 0 ? at - c : 1), at};
  }
}

// put: the first m bytes of out to standard output, untranslated: the
// bytes fputc would have written for them.
void put(uint16_t m) {
  if (m && clib::write(clib::STDOUT, out, m) != static_cast<int16_t>(m)) filters::outfail();
}

// specials: bit k set when byte k of the 64 at b is more than a character
// of the line: the tab, and what text reading makes of CR (the newline),
// LF (dropped) and Ctrl-Z (the end of the input).
uint64_t specials(const char* b) {
  using bytes16 = unsigned char __attribute__((vector_size(16)));
  uint64_t bits = 0;
  for (int k = 0; k < 64; k += 16) {
    bytes16 x;
    std::memcpy(&x, b + k, 16);
    bytes16 hit = (x == '\t') | (x == '\n') | (x == '\r') | (x == clib::CTRL_Z);
    uint64_t half[2];
    std::memcpy(half, &hit, 16);
    for (int h = 0; h < 2; h++) {
      // The top bit of each byte, gathered into the top byte in memory order.
      uint64_t w = half[h];
      if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
      uint64_t gathered = ((w & 0x8080808080808080ULL) * 0x0002040810204081ULL) >> 56;
      bits |= gathered << (k + 8 * h);
    }
  }
  return bits;
}

// expand: the n bytes of run, read as text, expanded and written at once;
// false when a Ctrl-Z among them ended the input.  The bytes go in blocks
// of 64: what lies between two specials is copied as one stretch, of 64
// bytes at most and written whole (out has room behind m).  The column is
// kept in c meanwhile, out of memory.
bool expand(uint16_t n) {
  static const char blanks[17] = "                ";
  uint16_t m = 0;
  int16_t c = col;
  for (uint16_t i = 0; i < n; i = static_cast<uint16_t>(i + 64)) {
    const char* b = run + i;
    uint16_t len = n - i < 64 ? static_cast<uint16_t>(n - i) : 64;
    uint64_t todo = specials(b);
    if (len < 64) todo &= (uint64_t{1} << len) - 1;
    uint16_t pos = 0;
    for (;;) {
      if (m + 64 + MAXLINE + 2 > static_cast<int>(sizeof out)) {
        put(m);
        m = 0;
      }
      auto k = static_cast<uint16_t>(todo ? std::countr_zero(todo) : len);
      std::memcpy(out + m, b + pos, 64);
      clib::polls(1, static_cast<uint16_t>(k - pos));
      m = static_cast<uint16_t>(m + k - pos);
      c = static_cast<int16_t>(c + (k - pos) > MAXLINE + 1 ? MAXLINE + 1 : c + (k - pos));
      if (!todo) break;
      todo &= todo - 1;
      pos = static_cast<uint16_t>(k + 1);
      char sp = b[k];
      if (sp == '\t') {
        clib::poll(1);
        const Fill& f = fill[c];
        if (f.blanks <= 16) std::memcpy(out + m, blanks, 16);
        else std::memset(out + m, ' ', f.blanks);
        m = static_cast<uint16_t>(m + f.blanks);
        c = f.next;
      } else if (sp == '\r') {  // the newline, as fputc writes it
        clib::poll(1);
        out[m++] = '\r';
        out[m++] = '\n';
        c = 1;
        // Its LF is no character (nor one in the next block, left alone).
        if (pos < len && b[pos] == '\n') {
          todo &= todo - 1;
          pos++;
        }
      } else if (sp == clib::CTRL_Z) {
        col = c;
        put(m);
        return false;
      }  // else an LF alone, no character either
    }
  }
  col = c;
  put(m);
  return true;
}

void prog_main(int16_t argc, char** argv) {
  clib::auxbuf(clib::STDIN, 4096);
  if (readstops(tabstops, argc, argv) == clib::ERR) {
    clib::fputs(USAGE, clib::STDERR);
    clib::exit(7);
  }
  setfill();
  // Output to the console goes out character by character, each after its
  // poll; other output is held anyway (by the host layer where the runtime
  // does not buffer it), so the input held in the buffer is expanded and
  // written at once: the same bytes, in fewer calls.
  bool runs = clib::iscons(clib::STDOUT) == 0;
  col = 1;
  for (;;) {
    uint16_t n = runs ? clib::readheld(clib::STDIN, run, RUN) : 0;
    if (n > 0) {
      if (!expand(n)) break;
      continue;
    }
    int16_t c = clib::fgetc(clib::STDIN);
    if (c == clib::ENDFILE) break;
    clib::poll(1);
    if (c == '\t') {
      do {
        filters::chkputc(' ', clib::STDOUT);
        col = advance(col);
      } while (!atstop(col, tabstops));
    } else if (c == '\n') {
      filters::chkputc('\n', clib::STDOUT);
      col = 1;
    } else {
      filters::chkputc(c, clib::STDOUT);
      col = advance(col);
    }
  }
  filters::chkinput(clib::STDIN);
  filters::chkclose(clib::STDOUT);
}

}  // namespace

int main(int argc, char** argv) { clib::startup(clib::Edition::second, argc, argv, prog_main); }
