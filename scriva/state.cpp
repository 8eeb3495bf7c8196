// The editor's state in one place, and the working storage taken from the
// runtime heap at start-up.
#include <new>

#include "clib/clib.h"
#include "scriva/scriva.h"

namespace scriva {

char* textbuf;
char* cmdline;
patcell* pat;
char* repl;
char* fnarg;
char* filename;
char* store;
int16_t storecap;
int16_t storetop;

int16_t curline, lastline;
int16_t addr1, addr2, naddr;
int16_t cmdpos;
int16_t status;
int16_t savedcur;
int16_t verbose;
int16_t window = 7;
int16_t changed;
int16_t partial;
char partname[FNBUF];
int16_t unsaved;
int16_t pflag;
int16_t cacheline, cacheofs;
int16_t stdinfull;
int16_t nulcut;
int16_t longcut;
int16_t failed;
char numtext[6];

namespace {

// take: n bytes of the heap; without them the editor cannot run at all.
char* take(uint16_t n) {
  char* p = clib::malloc(n);
  if (!p) clib::exit(clib::EXIT_MEMORY);
  return p;
}

}  // namespace

// setup: allocates the working storage in its fixed order; the store gets
// what is left less a reserve for the stack, at most 32767 bytes.
void setup() {
  textbuf = take(LINEMAX);
  cmdline = take(LINEMAX);
  char* p = take(static_cast<uint16_t>(sizeof(patcell) * PATBUF + alignof(patcell)));
  while (reinterpret_cast<uintptr_t>(p) % alignof(patcell)) p++;
  pat = new (p) patcell[PATBUF];
  repl = take(REPLBUF);
  fnarg = take(FNBUF);
  filename = take(FNBUF);
  storecap = static_cast<int16_t>(clib::avail(1) - STORESPARE);
  if (storecap < 0) storecap = STOREMAX;
  // Line 0 needs its header and terminator.
  if (storecap < RECHDR + 1) clib::exit(clib::EXIT_MEMORY);
  store = take(static_cast<uint16_t>(storecap));
  pat[0] = pattern::ENDPAT;
  fnarg[0] = 0;
  filename[0] = 0;
}

}  // namespace scriva
