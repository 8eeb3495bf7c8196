// BLANCO: copies standard input to standard output, turning every tab into
// the blanks that reach the next tab stop.  Stops come from the command line
// as columns and repeating intervals; without arguments every 8 columns.
// As blanco it reads the files named after the stops.
#include <bit>
#include <cstdint>
#include <cstring>

#include "clib/bytescan.h"
#include "clib/clib.h"
#include "filters/chkout.h"
#include "filters/inputs.h"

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
constexpr uint16_t BLOCK = 4096;
char block[BLOCK + 128];  // input bytes taken from the buffer at once, untranslated,
                          // and room for stretches of 64 read from its last 64
char out[8192];  // their expansion, as it goes out
const char* nl;  // the bytes of a newline on standard output
uint16_t nllen;

const char* const USAGE = "usage: BLANCO [#]... [+#]\n";
const char* const USAGE_LF = "usage: blanco [#]... [+#] [file]...\n";

bool blocks;  // output held, so that the input is expanded a block at a time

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
  if (argc <= 1 && clib::lostargs() == 0) {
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
  // Words the end of the tail dropped whole would have set stops too.
  return clib::lostargs() ? clib::ERR : 1;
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

// put: the first m bytes of out to standard output, untranslated.
void put(uint16_t m) {
  if (m && clib::write(clib::STDOUT, out, m) != static_cast<int16_t>(m)) filters::outfail();
}

// specials: bit k set when byte k of the 64 at b is more than a character
// of the line: the tab, and what text reading does not take as it stands.
uint64_t specials(const char* b) {
  return clib::textmask(b) | clib::scan::mask64(b, [](clib::scan::bytes16 x) { return x == '\t'; });
}

// expand: the n bytes of block, read as text, expanded and written at
// once; false when the end mark among them ended the input.  The bytes go
// in stretches of 64: what lies between two specials is copied as one
// piece, of 64 bytes at most and written whole (out has room behind m).
// The column is kept in c meanwhile, out of memory.
bool expand(uint16_t n) {
  static const char blanks[17] = "                ";
  uint16_t m = 0;
  int16_t c = col;
  uint16_t taken = 0;  // bytes of this stretch that a line end of the last one took
  for (uint16_t i = 0; i < n; i = static_cast<uint16_t>(i + 64)) {
    const char* b = block + i;
    uint16_t len = n - i < 64 ? static_cast<uint16_t>(n - i) : 64;
    uint64_t todo = specials(b);
    if (len < 64) todo &= (uint64_t{1} << len) - 1;
    uint16_t pos = taken;
    todo &= ~((uint64_t{1} << taken) - 1);
    taken = 0;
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
      if (b[k] == '\t') {
        clib::poll(1);
        const Fill& f = fill[c];
        if (f.blanks <= 16) std::memcpy(out + m, blanks, 16);
        else std::memset(out + m, ' ', f.blanks);
        m = static_cast<uint16_t>(m + f.blanks);
        c = f.next;
        continue;
      }
      uint16_t width;
      int16_t ch = clib::textdecode(b + k, static_cast<uint16_t>(n - i - k), &width);
      if (ch == clib::ENDFILE) {
        col = c;
        put(m);
        return false;
      }
      // The rest of a line end is no character, here or in the next stretch
      // (pos stays within this one).
      for (uint16_t w = 1; w < width; w++) {
        if (pos < 64) todo &= ~(uint64_t{1} << pos++);
        else taken++;
      }
      if (ch < clib::ENDFILE) continue;
      clib::poll(1);
      if (ch == '\n') {
        std::memcpy(out + m, nl, nllen);
        m = static_cast<uint16_t>(m + nllen);
        c = 1;
      } else {
        out[m++] = static_cast<char>(ch);
        c = advance(c);
      }
    }
  }
  col = c;
  put(m);
  return true;
}

// copy: all of the input open on fd, expanded; the column carries on from
// the input before.
void copy(int16_t fd) {
  for (;;) {
    // A block takes all the buffer holds, so it never ends before a line
    // end that only the bytes after it could tell.
    uint16_t n = blocks ? clib::textrun(fd, block, BLOCK) : 0;
    if (n > 0) {
      if (!expand(n)) break;
      continue;
    }
    int16_t c = clib::fgetc(fd);
    if (c == clib::ENDFILE) break;
    clib::poll(1);
    if (c == '\t') {
      const Fill& f = fill[col];
      for (int16_t k = 0; k < f.blanks; k++) filters::chkputc(' ', clib::STDOUT);
      col = f.next;
    } else if (c == '\n') {
      filters::chkputc('\n', clib::STDOUT);
      col = 1;
    } else {
      filters::chkputc(c, clib::STDOUT);
      col = advance(col);
    }
  }
}

// is_stop: under the lower-case name, an argument that sets stops: digits,
// or a plus sign and digits; any other is a file (./8 names the file 8).
bool is_stop(const char* s) {
  if (*s == 0) return false;
  if (*s == '+') s++;
  while (clib::isdigit(static_cast<unsigned char>(*s))) s++;
  return *s == 0;
}

// first_file: under the lower-case name, where the files begin: after
// "--", at "-" or at the first argument that is no stop; the stops end at
// stops.  -1 for an option, which the program has none of.
int16_t first_file(int16_t argc, char** argv, int16_t& stops) {
  int16_t i = 1;
  while (i < argc && is_stop(argv[i])) i++;
  stops = i;
  if (i == argc || argv[i][0] != '-' || argv[i][1] == 0) return i;
  return clib::strcmp(argv[i], "--") == 0 ? static_cast<int16_t>(i + 1) : -1;
}

[[noreturn]] void usage(const char* text) {
  clib::fputs(text, clib::STDERR);
  clib::exit(clib::EXIT_FAIL);
}

void prog_main(int16_t argc, char** argv) {
  clib::stdopts(argc, argv, USAGE_LF);
  filters::give_buffer(clib::STDIN);
  bool lf = clib::lines() == clib::Lines::lf;
  int16_t stops = argc, files = argc;
  if (lf && (files = first_file(argc, argv, stops)) < 0) usage(USAGE_LF);
  if (readstops(tabstops, stops, argv) == clib::ERR) usage(lf ? USAGE_LF : USAGE);
  setfill();
  nllen = clib::lineout(clib::STDOUT, &nl);
  // Output to the console goes out character by character, each after its
  // poll; other output is held anyway (by the host layer where the runtime
  // does not buffer it), so the input held in the buffer is expanded and
  // written at once: the same bytes, in fewer calls.
  blocks = clib::iscons(clib::STDOUT) == 0;
  col = 1;
  if (!lf) {
    copy(clib::STDIN);
    filters::chkinput(clib::STDIN);
    filters::chkclose(clib::STDOUT);
    return;
  }
  bool read = filters::each_input("blanco", files, argc, argv, copy);
  filters::chkclose(clib::STDOUT);
  if (!read) clib::exit(filters::trouble);
}

}  // namespace

int main(int argc, char** argv) { clib::startup(clib::Edition::second, argc, argv, prog_main); }
