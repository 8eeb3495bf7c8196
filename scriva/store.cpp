// The line store: records of PREV, NEXT, MARK and TEXT in one byte array,
// chained into a circle through line 0.  Records are only appended; space
// comes back only when the whole store is cleared.
#include "clib/clib.h"
#include "scriva/scriva.h"

namespace scriva {

namespace {

constexpr int16_t PREV = 0;
constexpr int16_t NEXT = 2;
constexpr int16_t MARK = 4;

int16_t getword(int16_t ofs) {
  auto lo = static_cast<uint8_t>(store[ofs]);
  auto hi = static_cast<uint8_t>(store[ofs + 1]);
  return static_cast<int16_t>(lo | hi << 8);
}

void putword(int16_t ofs, int16_t v) {
  store[ofs] = static_cast<char>(v & 0xFF);
  store[ofs + 1] = static_cast<char>((v >> 8) & 0xFF);
}

}  // namespace

char* textof(int16_t ofs) { return store + ofs + RECHDR; }
int16_t markof(int16_t ofs) { return store[ofs + MARK]; }
void setmark(int16_t ofs, int16_t m) { store[ofs + MARK] = static_cast<char>(m); }

// storeclear: line 0 alone, the whole store free again.
void storeclear() {
  splice(0, 0, 0, 0);
  setmark(0, 0);
  store[RECHDR] = 0;
  storetop = RECHDR + 1;
  lastline = curline = 0;
  cacheline = cacheofs = 0;
}

// lineofs: walks from the line located last; returns line n's record.
int16_t lineofs(int16_t n) {
  int16_t k = cacheofs;
  for (int16_t d = static_cast<int16_t>(n - cacheline); d > 0; d--) k = getword(k + NEXT);
  for (int16_t d = static_cast<int16_t>(n - cacheline); d < 0; d++) k = getword(k + PREV);
  cacheline = n;
  cacheofs = k;
  return k;
}

// linetext: copies line n's text into textbuf; returns its record.
int16_t linetext(int16_t n) {
  int16_t k = lineofs(n);
  clib::strcpy(textbuf, textof(k));
  return k;
}

void splice(int16_t a, int16_t x, int16_t y, int16_t b) {
  putword(x + PREV, a);
  putword(y + NEXT, b);
  changed = 1;
}

// linkafter: chains record k in after the current line, which it becomes.
void linkafter(int16_t k) {
  int16_t p = lineofs(curline);
  int16_t q = getword(p + NEXT);
  splice(p, k, k, q);
  splice(k, q, p, k);
  curline++;
  lastline++;
}

// storetext: stores text, split at newlines, as new lines after the
// current line; ST_ERR when the store is full.
int16_t storetext(const char* text) {
  if (!text[0]) text = "\n";
  int16_t i = 0;
  do {
    // A reservation never reaches past the store, so storetop stays in it.
    if (storetop > storecap - RECHDR) {
      clib::fputs("memory overflow ", clib::STDERR);
      return ST_ERR;
    }
    int16_t k = storetop;
    storetop = static_cast<int16_t>(storetop + RECHDR);
    int16_t j = storetop;
    for (; text[i] && text[i] != '\n'; i++) pattern::bufadd(text[i], store, j, storecap);
    if (!pattern::bufadd(0, store, j, storecap)) {
      clib::fputs("memory overflow ", clib::STDERR);
      return ST_ERR;
    }
    storetop = j;
    setmark(k, 0);
    linkafter(k);
    if (text[i] == '\n') i++;
  } while (text[i]);
  return ST_OK;
}

namespace {

// The bytes of a character that a split left for the next line, and the
// handle they came from.
char carry[4];
int16_t carried, carryfd;

// takecarry: the carried bytes of fd at the start of s; their count.
int16_t takecarry(char* s, int16_t fd) {
  int16_t c = carryfd == fd ? carried : 0;
  for (int16_t i = 0; i < c; i++) s[i] = carry[i];
  carried = 0;
  return c;
}

// charcut: under LF text a full piece does not end inside a UTF-8
// character: the bytes of the one it began start the next line instead.
void charcut(char* s, int16_t fd, int16_t& full) {
  constexpr int16_t n = LINEMAX - 1;
  if (!full || clib::lines() != clib::Lines::lf || clib::strlen(s) < n) return;
  int16_t p = n - 1;
  while (p > n - 4 && (static_cast<uint8_t>(s[p]) & 0xC0) == 0x80) p--;
  auto b = static_cast<uint8_t>(s[p]);
  int16_t len = b >= 0xF8 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  if (p + len <= n) return;
  carried = static_cast<int16_t>(n - p);
  carryfd = fd;
  for (int16_t i = 0; i < carried; i++) carry[i] = s[p + i];
  s[p] = 0;
  full = 0;
  longcut = 1;
}

}  // namespace

// getline: one line of at most 191 characters with its newline, after the
// bytes a split carried over.  A newline that comes alone right after a
// line that filled the buffer ends that line; it is not a line of its own.
// Any other line after a full one is the rest of a longer line.  Returns 0
// at the end of input.
int16_t getline(char* s, int16_t fd, int16_t& full) {
  for (;;) {
    int16_t c = takecarry(s, fd);
    if (!clib::fgets(s + c, static_cast<int16_t>(LINEMAX - c), fd)) {
      s[c] = 0;
      full = 0;
      return c > 0;
    }
    // Counted as stored, not up to a NUL: a full buffer is full even when
    // a NUL cut the line in it.
    int16_t n = static_cast<int16_t>(c + clib::fgetslen());
    if (clib::strlen(s) < n) nulcut = 1;
    int16_t was = full;
    full = n == LINEMAX - 1 && s[n - 1] != '\n';
    if (was && n == 1 && s[0] == '\n') continue;
    if (was) longcut = 1;
    return 1;
  }
}

// textline: getline for lines of text, which never splits a character.
int16_t textline(char* s, int16_t fd, int16_t& full) {
  if (!getline(s, fd, full)) return 0;
  charcut(s, fd, full);
  return 1;
}

// cutnotice: says once that lines were cut at a NUL byte (a line ends at
// its first 0), or that long lines were split, so that writing them back
// changes no line unannounced.  longcut stays for the reader to see; each
// read starts it anew.
void cutnotice() {
  if (nulcut) clib::fputs("line cut at nul\n", clib::STDERR);
  if (longcut) clib::fputs("long line split\n", clib::STDERR);
  nulcut = 0;
}

namespace {

// readall: reads the open file fd into new lines after the current line.
int16_t readall(int16_t fd) {
  int16_t full = 0;
  for (;;) {
    if (stopkey()) {
      cutnotice();
      return ST_ERR;
    }
    if (storetop + RECHDR + LINEMAX > storecap) {
      cutnotice();
      clib::fputs("memory overflow ", clib::STDERR);
      return ST_ERR;
    }
    int16_t k = storetop;
    storetop = static_cast<int16_t>(storetop + RECHDR);
    if (!textline(store + storetop, fd, full)) {
      storetop = static_cast<int16_t>(storetop - RECHDR);
      cutnotice();
      // A file that opened but cannot be read fails as one that did not open.
      if (clib::ferror(fd)) {
        clib::fputs("open ", clib::STDERR);
        return ST_ERR;
      }
      return ST_OK;
    }
    storetop = static_cast<int16_t>(storetop + pattern::chopnl(store + storetop) + 1);
    setmark(k, 0);
    linkafter(k);
  }
}

}  // namespace

// readlines: reads the open file fd into new lines after the current line;
// longcut tells afterwards whether a line was split.
int16_t readlines(int16_t fd) {
  nulcut = longcut = 0;
  int16_t r = readall(fd);
  if (carryfd == fd) carried = 0;  // a read stopped early; the next file is another
  return r;
}

// dellines: takes lines from .. to out of the chain; the line before them
// becomes current.  Deleting every line clears the store and the changes.
int16_t dellines(int16_t from, int16_t to) {
  if (from == 1 && to == lastline) {
    storeclear();
    changed = 0;
    return status = ST_OK;
  }
  if (from <= 0) return status = ST_ERR;
  int16_t a = lineofs(lnext(to));
  int16_t b = lineofs(lprev(from));
  lastline = static_cast<int16_t>(lastline - (to - from + 1));
  curline = lprev(from);
  splice(b, a, b, a);
  return status = ST_OK;
}

// movelines: moves addr1 .. addr2 after line dest; the last moved line
// becomes current.
int16_t movelines(int16_t dest) {
  if (addr1 <= 0 || (addr1 <= dest && dest <= addr2)) return ST_ERR;
  int16_t n = static_cast<int16_t>(addr2 - addr1 + 1);
  int16_t k1 = lineofs(addr1);
  int16_t k2 = lineofs(addr2);
  int16_t a = lineofs(lnext(addr2));
  int16_t b = lineofs(lprev(addr1));
  splice(b, a, b, a);
  if (dest > addr1) {
    curline = dest;
    dest = static_cast<int16_t>(dest - n);
  } else {
    curline = static_cast<int16_t>(dest + n);
  }
  int16_t c = lineofs(lnext(dest));
  int16_t d = lineofs(dest);
  splice(d, k1, k2, c);
  splice(k2, c, d, k1);
  return ST_OK;
}

// joinlines: the texts of lines from .. to, one after the other, in
// textbuf; ST_ERR when they do not fit in one line.
int16_t joinlines(int16_t from, int16_t to) {
  int16_t j = 0;
  for (int16_t n = from; n <= to; n++) {
    for (const char* t = textof(lineofs(n)); *t; t++)
      if (!pattern::bufadd(*t, textbuf, j, LINEMAX - 1)) return ST_ERR;
  }
  textbuf[j] = 0;
  return ST_OK;
}

int16_t lnext(int16_t n) { return n + 1 > lastline ? 0 : static_cast<int16_t>(n + 1); }
int16_t lprev(int16_t n) { return n - 1 < 0 ? lastline : static_cast<int16_t>(n - 1); }

}  // namespace scriva
