// BLANCO: copies standard input to standard output, turning every tab into
// the blanks that reach the next tab stop.  Stops come from the command line
// as columns and repeating intervals; without arguments every 8 columns.
// As blanco it reads the files named after the stops, counts columns
// without limit and takes stops of any size, an interval going on for ever.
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
uint64_t col;                // column of the next output character
uint64_t colcap;             // highest column counted: MAXLINE + 1; as blanco, no limit

// A tab at column c: fill[c].blanks blanks, then column fill[c].next.
// Blanks 0 (as blanco only): the stops tell, worked out for that tab.
struct Fill {
  uint8_t blanks;
  int16_t next;
};
Fill fill[MAXLINE + 2];
// As blanco: the stop arguments, read anew for a tab the table does not
// answer, so that any number of them takes no room ("+8" when none is given).
char plus8[] = "+8";
char* eights[] = {plus8};
char** stopv;
int16_t stopc;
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

// value: the number that all the digits of s make; false past 64 bits.
bool value(const char* s, uint64_t& n) {
  n = 0;
  for (; *s; s++) {
    auto d = static_cast<uint64_t>(*s - '0');
    if (n > (UINT64_MAX - d) / 10) return false;
    n = n * 10 + d;
  }
  return true;
}

// lfstops: as blanco, the stop words of argv[1..argc) taken whole, each a
// column or an interval of any size; ERR for a number past 64 bits, an
// interval of 0 or one whose first stop would pass 64 bits.
int16_t lfstops(int16_t argc, char** argv) {
  uint64_t last = 1, n;
  bool counts = true;  // an interval counts from last; the next one does not
  for (int16_t i = 1; i < argc; i++) {
    bool plus = argv[i][0] == '+';
    if (!value(argv[i] + plus, n)) return clib::ERR;
    if (!plus) {
      last = n;
      counts = true;
    } else if (argv[i][1]) {
      if (n == 0 || (counts && n > UINT64_MAX - last)) return clib::ERR;
      counts = false;
    }
  }
  stopv = argc > 1 ? argv + 1 : eights;
  stopc = argc > 1 ? static_cast<int16_t>(argc - 1) : 1;
  return 1;
}

// nearer: the lower of two stops, 0 standing for none.
uint64_t nearer(uint64_t a, uint64_t b) { return a == 0 || (b != 0 && b < a) ? b : a; }

// term: the first of last + step, last + 2 step, ... past column c; 0
// when it would pass 64 bits (no column gets that far).
uint64_t term(uint64_t last, uint64_t step, uint64_t c) {
  uint64_t q = c < last ? 1 : (c - last) / step + 1;
  return q > (UINT64_MAX - last) / step ? 0 : last + q * step;
}

// after: as blanco, the first stop past column c, 0 when none follows.
// The stops as BLANCO sets them, but an interval never ends.
uint64_t after(uint64_t c) {
  uint64_t best = 0, last = 1, n;
  bool counts = true;
  for (int16_t i = 0; i < stopc; i++) {
    const char* a = stopv[i];
    if (*a != '+') {
      value(a, n);
      last = n;
      counts = true;
      if (n > c) best = nearer(best, n);
    } else if (a[1] && counts) {
      value(a + 1, n);
      best = nearer(best, term(last, n, c));
      counts = false;
    }
  }
  return best;
}

// atstop: 1 when column c is a tab stop; every column above MAXLINE is one.
int16_t atstop(uint64_t c, const char* tabs) { return c > MAXLINE ? 1 : tabs[c]; }

// advance: the column after c; at colcap it stays put, since every column
// there is a stop alike, so a long line cannot wrap it.
uint64_t advance(uint64_t c) { return c < colcap ? c + 1 : c; }

// setfill: what a tab does at each column: its blanks and the column after.
void setfill() {
  for (int16_t c = 1; c <= MAXLINE + 1; c++) {
    uint64_t at = c;
    do at = advance(at);
    while (!atstop(at, tabstops));
    fill[c] = {static_cast<uint8_t>(at - c > 0 ? at - c : 1), static_cast<int16_t>(at)};
  }
}

// setfill_lf: as blanco, the same for the columns up to MAXLINE where the
// tab's blanks are at most MAXLINE; the others are worked out.
void setfill_lf() {
  for (int16_t c = 1; c <= MAXLINE; c++) {
    uint64_t n = after(static_cast<uint64_t>(c));
    uint64_t at = n ? n : static_cast<uint64_t>(c) + 1;
    Fill f = {static_cast<uint8_t>(at - c), static_cast<int16_t>(at)};
    fill[c] = at - c <= MAXLINE ? f : Fill{0, 0};
  }
  fill[MAXLINE + 1] = {0, 0};
}

// filled: the table's entry for column c.
const Fill& filled(uint64_t c) { return fill[c <= MAXLINE ? c : MAXLINE + 1]; }

// A tab's blanks and the column after them.
struct Tab {
  uint64_t blanks, next;
};

// tab: what a tab at column c does; after the last stop, one blank.
Tab tab(uint64_t c) {
  const Fill& f = filled(c);
  if (f.blanks) return {f.blanks, static_cast<uint64_t>(f.next)};
  uint64_t n = after(c);
  return n ? Tab{n - c, n} : Tab{1, c + 1};
}

// put: the first m bytes of out to standard output, untranslated.
void put(uint16_t m) {
  if (m && clib::write(clib::STDOUT, out, m) != static_cast<int16_t>(m)) filters::outfail();
}

// blank_run: n blanks into out after its first m bytes, written out as
// out fills; the bytes it holds after.  Such a tab may take long, so each
// write-out is a poll too.
uint16_t blank_run(uint16_t m, uint64_t n) {
  for (;;) {
    auto k = static_cast<uint16_t>(n < sizeof out - m ? n : sizeof out - m);
    std::memset(out + m, ' ', k);
    m = static_cast<uint16_t>(m + k);
    n -= k;
    if (n == 0) return m;
    put(m);
    m = 0;
    clib::poll(1);
  }
}

// far_blank: what a tab at column *c does where the table does not tell,
// into out after its first m bytes; the bytes out holds after.
uint16_t far_blank(uint16_t m, uint64_t* c) {
  Tab t = tab(*c);
  *c = t.next;
  if (t.blanks > MAXLINE) return blank_run(m, t.blanks);
  std::memset(out + m, ' ', t.blanks);
  return static_cast<uint16_t>(m + t.blanks);
}

// putblanks: n blanks, one character at a time; a poll each 4096, so that
// an interrupt ends a long one (only blanco has those).
void putblanks(uint64_t n) {
  for (uint64_t k = 1; k <= n; k++) {
    filters::chkputc(' ', clib::STDOUT);
    if (k % 4096 == 0) clib::poll(1);
  }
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
  uint64_t c = col;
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
      c = c + (k - pos) > colcap ? colcap : c + (k - pos);
      if (!todo) break;
      todo &= todo - 1;
      pos = static_cast<uint16_t>(k + 1);
      if (b[k] == '\t') {
        clib::poll(1);
        const Fill& f = filled(c);
        if (!f.blanks) {
          m = far_blank(m, &c);
          continue;
        }
        if (f.blanks <= 16) std::memcpy(out + m, blanks, 16);
        else std::memset(out + m, ' ', f.blanks);
        m = static_cast<uint16_t>(m + f.blanks);
        c = static_cast<uint64_t>(f.next);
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
      Tab t = tab(col);
      putblanks(t.blanks);
      col = t.next;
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
  colcap = lf ? UINT64_MAX : MAXLINE + 1;
  int16_t set = lf ? lfstops(stops, argv) : readstops(tabstops, stops, argv);
  if (set == clib::ERR) usage(lf ? USAGE_LF : USAGE);
  if (lf) setfill_lf();
  else setfill();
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
