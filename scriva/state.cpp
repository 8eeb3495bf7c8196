// The editor's state in one place, and the working storage taken at
// start-up: from the runtime heap in the design's sizes, from the host's
// memory in its own.
#include <cstdlib>
#include <cstring>
#include <new>

#include "clib/clib.h"
#include "scriva/scriva.h"

namespace scriva {

bool hostsizes;
int16_t rechdr;

char* textbuf;
char* cmdline;
patcell* pat;
char* repl;
char* subline;
char* fnarg;
char* filename;
char* partname;
char* store;
sofs textcap, cmdcap, replcap, subcap, fnargcap, filenamecap, partcap;
sofs storecap;
sofs storetop;

lnum curline, lastline;
lnum addr1, addr2;
int16_t naddr;
int32_t cmdpos;
int16_t status;
lnum savedcur;
int16_t verbose;
int16_t window = 7;
int16_t changed;
int16_t partial;
int16_t unsaved;
int16_t pflag;
lnum cacheline;
sofs cacheofs;
int16_t stdinfull;
int16_t nulcut;
int16_t longcut;
int16_t failed;

namespace {

// take: n bytes of the heap; without them the editor cannot run at all.
char* take(uint16_t n) {
  char* p = clib::malloc(n);
  if (!p) clib::exit(clib::EXIT_MEMORY);
  return p;
}

// buffer: a buffer of n bytes, its capacity in cap.
char* buffer(sofs& cap, sofs n) {
  cap = n;
  return hostsizes ? static_cast<char*>(std::malloc(static_cast<size_t>(n))) : take(static_cast<uint16_t>(n));
}

// The design keeps these two in static data, apart from the heap.
char partfixed[FNBUF];
char subfixed[LINEMAX];

// designstore: what is left less a reserve for the stack, at most 32767
// bytes.
void designstore() {
  auto cap = static_cast<int16_t>(clib::avail(1) - STORESPARE);
  storecap = cap < 0 ? STOREMAX : cap;
  // Line 0 needs its header and terminator.
  if (storecap < rechdr + 1) clib::exit(clib::EXIT_MEMORY);
  store = take(static_cast<uint16_t>(storecap));
}

}  // namespace

// setup: allocates the working storage in its fixed order; the store gets
// what is left, or under the host's sizes what it needs as it grows.
void setup() {
  hostsizes = clib::lines() == clib::Lines::lf;
  rechdr = hostsizes ? 2 * sizeof(sofs) + 1 : 5;
  textbuf = buffer(textcap, LINEMAX);
  cmdline = buffer(cmdcap, LINEMAX);
  if (hostsizes) {
    pattern::patmax = pattern::PATBUF_HOST;
    pat = static_cast<patcell*>(std::malloc(sizeof(patcell) * pattern::PATBUF_HOST));
  } else {
    char* p = take(static_cast<uint16_t>(sizeof(patcell) * PATBUF + alignof(patcell)));
    while (reinterpret_cast<uintptr_t>(p) % alignof(patcell)) p++;
    pat = new (p) patcell[PATBUF];
  }
  repl = buffer(replcap, REPLBUF);
  fnarg = buffer(fnargcap, FNBUF);
  filename = buffer(filenamecap, FNBUF);
  partname = hostsizes ? buffer(partcap, FNBUF) : partfixed;
  subline = hostsizes ? buffer(subcap, LINEMAX) : subfixed;
  partcap = FNBUF;
  subcap = LINEMAX;
  if (hostsizes) store = buffer(storecap, 1 << 16);
  else designstore();
  if (!textbuf || !cmdline || !pat || !repl || !fnarg || !filename || !partname || !subline || !store)
    clib::exit(clib::EXIT_MEMORY);
  pat[0] = pattern::ENDPAT;
  fnarg[0] = 0;
  filename[0] = 0;
  partname[0] = 0;
}

// fits: buf holds at least n bytes.  In the design's sizes a buffer never
// grows; under the host's it grows by half again as often as needed, as
// far as memory allows.  False when it cannot hold them.
bool fits(char*& buf, sofs& cap, sofs n) {
  if (n <= cap) return true;
  if (!hostsizes) return false;
  sofs c = cap;
  while (c < n) c += c / 2 + 64;
  char* p = static_cast<char*>(std::realloc(buf, static_cast<size_t>(c)));
  if (!p) return false;
  buf = p;
  cap = c;
  return true;
}

// fitstr: s copied into buf, which grows for it where it may; false when
// it does not fit.
bool fitstr(char*& buf, sofs& cap, const char* s) {
  auto n = static_cast<sofs>(std::strlen(s)) + 1;
  if (!fits(buf, cap, n)) return false;
  std::memmove(buf, s, static_cast<size_t>(n));
  return true;
}

// linenum: a line number as the design's 16-bit arithmetic leaves it
// (wrapped); under the host's sizes one too large for 31 bits stays too
// large, so that the range check refuses it.
lnum linenum(int64_t v) {
  if (!hostsizes) return static_cast<int16_t>(v);
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<lnum>(v);
}

// putnum: v right-adjusted in five columns and a newline, as a line
// number or a count: in 16 bits unsigned in the design's sizes, whole
// under the host's.
void putnum(int64_t v) {
  char text[24];
  if (!hostsizes) {
    clib::itou(static_cast<uint16_t>(v), text, 6);
    clib::puts(text);
    return;
  }
  char digits[21];
  int16_t n = 0;
  auto u = static_cast<uint64_t>(v);
  do digits[n++] = static_cast<char>('0' + u % 10);
  while ((u /= 10) != 0);
  int16_t k = 0;
  for (; k + n < 5; k++) text[k] = ' ';
  while (n) text[k++] = digits[--n];
  text[k] = 0;
  clib::puts(text);
}

}  // namespace scriva
