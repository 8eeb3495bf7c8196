// The line store: records of PREV, NEXT, MARK and TEXT in one byte array,
// chained into a circle through line 0.  Records are only appended; space
// comes back only when the whole store is cleared.  Under the host's sizes
// a line that a substitution leaves no longer keeps its record (retext),
// and the records of the lines slide together where the store would grow
// with half of it dead (compact).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "clib/clib.h"
#include "scriva/scriva.h"

namespace scriva {

namespace {

// A record's words: 2 bytes in the design's sizes, 8 under the host's.
constexpr int16_t PREV = 0;
sofs next_at() { return rechdr / 2; }
sofs mark_at() { return rechdr - 1; }

sofs getword(sofs ofs) {
  if (!hostsizes) {
    auto lo = static_cast<uint8_t>(store[ofs]);
    auto hi = static_cast<uint8_t>(store[ofs + 1]);
    return static_cast<int16_t>(lo | hi << 8);
  }
  sofs v;
  std::memcpy(&v, store + ofs, sizeof v);
  return v;
}

void putword(sofs ofs, sofs v) {
  if (!hostsizes) {
    store[ofs] = static_cast<char>(v & 0xFF);
    store[ofs + 1] = static_cast<char>((v >> 8) & 0xFF);
    return;
  }
  std::memcpy(store + ofs, &v, sizeof v);
}

}  // namespace

char* textof(sofs ofs) { return store + ofs + rechdr; }
int16_t markof(sofs ofs) { return store[ofs + mark_at()]; }
void setmark(sofs ofs, int16_t m) { store[ofs + mark_at()] = static_cast<char>(m); }

// storeclear: line 0 alone, the whole store free again.
void storeclear() {
  splice(0, 0, 0, 0);
  setmark(0, 0);
  store[rechdr] = 0;
  storetop = rechdr + 1;
  lastline = curline = 0;
  cacheline = 0;
  cacheofs = 0;
}

// lineofs: walks from the line located last; returns line n's record.
sofs lineofs(lnum n) {
  sofs k = cacheofs;
  for (lnum d = n - cacheline; d > 0; d--) k = getword(k + next_at());
  for (lnum d = n - cacheline; d < 0; d++) k = getword(k + PREV);
  cacheline = n;
  cacheofs = k;
  return k;
}

// linetext: copies line n's text into textbuf; returns its record.
sofs linetext(lnum n) {
  sofs k = lineofs(n);
  // Without room for the line the editor cannot go on: memory exhausted.
  if (!fitstr(textbuf, textcap, textof(k))) clib::exit(clib::EXIT_MEMORY);
  return k;
}

void splice(sofs a, sofs x, sofs y, sofs b) {
  putword(x + PREV, a);
  putword(y + next_at(), b);
  changed = 1;
}

// linkafter: chains record k in after the current line, which it becomes.
void linkafter(sofs k) {
  sofs p = lineofs(curline);
  sofs q = getword(p + next_at());
  splice(p, k, k, q);
  splice(k, q, p, k);
  curline++;
  lastline++;
}

namespace {

// overflow: the store cannot take what comes; ST_ERR.
int16_t overflow() {
  clib::fputs("memory overflow ", clib::STDERR);
  return ST_ERR;
}

// recsize: the bytes record k takes when copied: its header, text and 0.
sofs recsize(sofs k) { return rechdr + static_cast<sofs>(std::strlen(textof(k))) + 1; }

// compact: under the host's sizes, where the lines in the chain take at
// most half of the store's used bytes (the rest deleted or replaced), the
// records of the lines slide down over the rest, in the order they stand
// in the store, and are chained again; so that edits that keep replacing
// lines do not make the store grow without end.  Offsets held across it
// would be stale: only storetext calls it, before it takes any.  False
// when there was no memory for the lines' list (the store then grows).
bool compact() {
  lnum lines = lastline + 1;  // line 0 too
  sofs live = 0;
  for (sofs k = 0, n = 0; n < lines; n++, k = getword(k + next_at())) live += recsize(k);
  if (2 * live > storetop) return true;
  auto* at = static_cast<sofs*>(std::malloc(sizeof(sofs) * static_cast<size_t>(lines)));
  auto* by = static_cast<lnum*>(std::malloc(sizeof(lnum) * static_cast<size_t>(lines)));
  if (!at || !by) {
    std::free(at);
    std::free(by);
    return false;
  }
  // at[n]: where line n's record is; by: the lines in the order of that.
  for (sofs k = 0, n = 0; n < lines; n++, k = getword(k + next_at())) {
    at[n] = k;
    by[n] = static_cast<lnum>(n);
  }
  std::sort(by, by + lines, [at](lnum x, lnum y) { return at[x] < at[y]; });
  // Each record moves to where the ones before it end, never up.
  sofs to = 0;
  for (lnum i = 0; i < lines; i++) {
    sofs n = recsize(at[by[i]]);
    std::memmove(store + to, store + at[by[i]], static_cast<size_t>(n));
    at[by[i]] = to;
    to += n;
  }
  for (lnum n = 0; n < lines; n++) {
    putword(at[n] + PREV, at[n == 0 ? lines - 1 : n - 1]);
    putword(at[n] + next_at(), at[n + 1 == lines ? 0 : n + 1]);
  }
  std::free(at);
  std::free(by);
  storetop = to;
  cacheline = 0;
  cacheofs = 0;
  return true;
}

// room: the store holds n more bytes after its top, grown where it may.
bool room(sofs n) { return fits(store, storecap, storetop + n); }

// roomfor: room for a new line of n bytes, the store made compact first
// where it must grow.
bool roomfor(sofs n) { return (storetop + n <= storecap || compact()) && room(n); }

}  // namespace

// storetext: stores text, split at newlines, as new lines after the
// current line; ST_ERR when the store is full.
int16_t storetext(const char* text) {
  if (!text[0]) text = "\n";
  sofs i = 0;
  do {
    auto n = static_cast<sofs>(std::strcspn(text + i, "\n"));
    if (hostsizes && !roomfor(rechdr + n + 1)) return overflow();
    // A reservation never reaches past the store, so storetop stays in it.
    if (storetop > storecap - rechdr) return overflow();
    sofs k = storetop;
    int32_t j = static_cast<int32_t>(storetop + rechdr);
    if (hostsizes) {
      std::memcpy(store + j, text + i, static_cast<size_t>(n));
      j += static_cast<int32_t>(n);
      i += n;
    }
    for (; text[i] && text[i] != '\n'; i++) pattern::bufadd(text[i], store, j, static_cast<int32_t>(storecap));
    if (!pattern::bufadd(0, store, j, static_cast<int32_t>(storecap))) return overflow();
    storetop = j;
    setmark(k, 0);
    linkafter(k);
    if (text[i] == '\n') i++;
  } while (text[i]);
  return ST_OK;
}

// retext: under the host's sizes, line n's text becomes text where it fits
// in the line's record, unmarked as a new record would be; false when it
// must go to a record of its own.  The store then grows only with lines
// that grow.
bool retext(lnum n, const char* text) {
  if (!hostsizes) return false;
  sofs k = lineofs(n);
  char* old = textof(k);
  size_t len = std::strlen(text);
  if (std::strchr(text, '\n') || len > std::strlen(old)) return false;
  std::memcpy(old, text, len + 1);
  setmark(k, 0);
  changed = 1;
  return true;
}

// getline: one line of at most 191 characters with its newline.  A
// newline that comes alone right after a line that filled the buffer ends
// that line; it is not a line of its own.  Any other line after a full one
// is the rest of a longer line.  Returns 0 at the end of input.
int16_t getline(char* s, int16_t fd, int16_t& full) {
  for (;;) {
    if (!clib::fgets(s, LINEMAX, fd)) {
      s[0] = 0;
      full = 0;
      return 0;
    }
    // Counted as stored, not up to a NUL: a full buffer is full even when
    // a NUL cut the line in it.
    int16_t n = clib::fgetslen();
    if (clib::strlen(s) < n) nulcut = 1;
    int16_t was = full;
    full = n == LINEMAX - 1 && s[n - 1] != '\n';
    if (was && n == 1 && s[0] == '\n') continue;
    if (was) longcut = 1;
    return 1;
  }
}

// takeline: under the host's sizes, one whole line of fd in buf, its
// newline dropped and a 0 after it, buf grown for it; its length, -1 at
// the end of input, or -2 when memory was refused (the line is read to its
// end all the same).  A line is cut at a NUL byte in it, as the design's
// read of a line cuts it.
int64_t takeline(int16_t fd, char*& buf, sofs& cap) {
  constexpr int16_t PIECE = 0x7FFF;
  static char skipped[4096];
  sofs len = 0;
  bool keep = true, refused = false, any = false;
  for (;;) {
    if (keep && !fits(buf, cap, len + PIECE)) keep = !(refused = true);
    char* to = keep ? buf + len : skipped;
    if (!clib::fgets(to, keep ? PIECE : static_cast<int16_t>(sizeof skipped), fd)) break;
    any = true;
    int16_t n = clib::fgetslen();
    bool ended = to[n - 1] == '\n';
    if (keep) {
      auto upto = static_cast<sofs>(std::strlen(to));
      if (upto < n) nulcut = 1;
      keep = upto == n;
      len += keep && ended ? n - 1 : upto;
    }
    if (ended) break;
  }
  if (!any) return -1;
  if (refused) return -2;
  buf[len] = 0;
  return len;
}

// readline: the next line of fd into buf: in the design's sizes a piece
// of at most 191 characters (full as getline sets it), under the host's
// the whole line; 0 at the end of input, -1 for a line memory refused.
int16_t readline(char*& buf, sofs& cap, int16_t fd, int16_t& full) {
  if (!hostsizes) return getline(buf, fd, full);
  int64_t n = takeline(fd, buf, cap);
  return n >= 0 ? 1 : n == -1 ? 0 : -1;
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

// newrecord: record k, whose text is stored, becomes the line after the
// current one.
void newrecord(sofs k, sofs len) {
  storetop = k + rechdr + len + 1;
  setmark(k, 0);
  linkafter(k);
}

constexpr int16_t FULL = 0;  // the store took no more

// readhost: under the host's sizes, reads fd into new lines after the
// current line, each line whole; ST_OK at its end, ST_ERR when stopped,
// or FULL.  The bytes are read raw and split here, as the text rule reads
// them: an LF ends a line, with a CR just before it, and a line is cut at
// a NUL byte in it.
int16_t readhost(int16_t fd) {
  static char chunk[1 << 15];
  sofs k = storetop, len = 0;  // the line being read: its record, its text so far
  bool cut = false, pending = false;
  auto finish = [&](bool ended) {
    char* text = store + k + rechdr;
    if (ended && !cut && len > 0 && text[len - 1] == '\r') len--;
    text[len] = 0;
    newrecord(k, len);
    k = storetop;
    len = 0;
    cut = pending = false;
  };
  for (uint16_t n; (n = clib::read(fd, chunk, sizeof chunk)) > 0;) {
    for (const char* p = chunk; p < chunk + n;) {
      auto left = static_cast<size_t>(chunk + n - p);
      const char* lf = static_cast<const char*>(std::memchr(p, '\n', left));
      auto seg = static_cast<sofs>(lf ? lf - p : static_cast<sofs>(left));
      if (!fits(store, storecap, k + rechdr + len + seg + 1)) return FULL;
      if (!cut) {
        const void* z = std::memchr(p, 0, static_cast<size_t>(seg));
        sofs take = z ? static_cast<const char*>(z) - p : seg;
        std::memcpy(store + k + rechdr + len, p, static_cast<size_t>(take));
        len += take;
        if (z) {
          cut = true;
          nulcut = 1;
        }
      }
      pending = true;
      p += seg;
      if (!lf) break;
      p++;
      finish(true);
      if (stopkey()) return ST_ERR;
    }
  }
  if (pending) finish(false);
  return ST_OK;
}

// readdesign: in the design's sizes, readhost with a long line in pieces
// of 191 characters.
int16_t readdesign(int16_t fd) {
  int16_t full = 0;
  for (;;) {
    if (stopkey()) return ST_ERR;
    if (storetop + rechdr + LINEMAX > storecap) return FULL;
    sofs k = storetop;
    char* text = store + k + rechdr;
    if (!getline(text, fd, full)) return ST_OK;
    newrecord(k, pattern::chopnl(text));
  }
}

}  // namespace

// readlines: reads the open file fd into new lines after the current line;
// longcut tells afterwards whether a line was split.
int16_t readlines(int16_t fd) {
  nulcut = longcut = 0;
  int16_t r = hostsizes ? readhost(fd) : readdesign(fd);
  cutnotice();
  if (r == FULL) return overflow();
  // A file that opened but cannot be read fails as one that did not open.
  if (r == ST_OK && clib::ferror(fd)) {
    clib::fputs("open ", clib::STDERR);
    return ST_ERR;
  }
  return r;
}

// dellines: takes lines from .. to out of the chain; the line before them
// becomes current.  Deleting every line clears the store and the changes.
int16_t dellines(lnum from, lnum to) {
  if (from == 1 && to == lastline) {
    storeclear();
    changed = 0;
    return status = ST_OK;
  }
  if (from <= 0) return status = ST_ERR;
  sofs a = lineofs(lnext(to));
  sofs b = lineofs(lprev(from));
  lastline -= to - from + 1;
  curline = lprev(from);
  splice(b, a, b, a);
  return status = ST_OK;
}

// movelines: moves addr1 .. addr2 after line dest; the last moved line
// becomes current.
int16_t movelines(lnum dest) {
  if (addr1 <= 0 || (addr1 <= dest && dest <= addr2)) return ST_ERR;
  lnum n = addr2 - addr1 + 1;
  sofs k1 = lineofs(addr1);
  sofs k2 = lineofs(addr2);
  sofs a = lineofs(lnext(addr2));
  sofs b = lineofs(lprev(addr1));
  splice(b, a, b, a);
  if (dest > addr1) {
    curline = dest;
    dest -= n;
  } else {
    curline = dest + n;
  }
  sofs c = lineofs(lnext(dest));
  sofs d = lineofs(dest);
  splice(d, k1, k2, c);
  splice(k2, c, d, k1);
  return ST_OK;
}

// joinlines: the texts of lines from .. to, one after the other, in
// textbuf; ST_ERR when they do not fit in one line.
int16_t joinlines(lnum from, lnum to) {
  sofs j = 0;
  for (lnum n = from; n <= to; n++) {
    const char* t = textof(lineofs(n));
    auto len = static_cast<sofs>(std::strlen(t));
    if (!fits(textbuf, textcap, j + len + 1) || (!hostsizes && j + len > LINEMAX - 1)) return ST_ERR;
    std::memcpy(textbuf + j, t, static_cast<size_t>(len));
    j += len;
  }
  textbuf[j] = 0;
  return ST_OK;
}

lnum lnext(lnum n) { return n + 1 > lastline ? 0 : n + 1; }
lnum lprev(lnum n) { return n - 1 < 0 ? lastline : n - 1; }

}  // namespace scriva
