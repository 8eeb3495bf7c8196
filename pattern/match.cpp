// The pattern matcher: the greedy backtracking walk over the compiled
// cells, with the closure headers as its stack.
//
// Two memories keep the walk polynomial without changing what it finds.
// The walk is a depth-first search that stops at its first success, and
// what follows "try element j at line position p" depends on nothing else;
// so a pair (j, p) met a second time has already failed and fails at once
// (one bit per pair), and a closure giving back characters goes straight
// to the next count whose continuation has not failed yet.  And the
// greedy run of a closure's element from p ends where the run from any
// later position inside it ends, so each closure remembers its last run.
//
// Lines are taken up to 32767 characters, the reach of a 16-bit position;
// the editor and the finder hold far shorter ones.
#include <bit>
#include <cstring>
#include <vector>

#include "pattern/pattern.h"

namespace pattern {

namespace {

constexpr int32_t MAXLEN = 32767;
// Lines up to this length use the fixed table of failed pairs; longer
// ones (rare) borrow host memory that is kept for later lines.
constexpr int32_t FIXEDLINE = 256;
constexpr int32_t WORDBITS = 64;

uint64_t fixedbits[(PATBUF * (FIXEDLINE + 1) + WORDBITS - 1) / WORDBITS];
std::vector<uint64_t> widebits;

// The current line and what is known about the pattern for it.
const char* mline;
int16_t mlen;
int16_t patlen;     // cells before the end of pattern
bool hasclosure;
uint64_t* visited;  // nullptr until the first walk of this line
int32_t width;      // positions per element row: mlen + 1

// The last greedy run of each closure, by header position: from lo the
// element matches up to hi, and not at hi.
struct Run {
  int16_t lo, hi;
};
Run runs[PATBUF];

int16_t chr(int16_t i) { return i < mlen ? static_cast<unsigned char>(mline[i]) : 0; }

// inclass: 1 when c is one of the members after the count at k.
int16_t inclass(int16_t c, const patcell* pat, int16_t k) {
  for (int16_t m = pat[k]; m > 0; --m)
    if (pat[k + m] == c) return 1;
  return 0;
}

// patsiz: cells of the element at j.
int16_t patsiz(const patcell* pat, int16_t j) {
  switch (pat[j]) {
    case LITCHAR: return 2;
    case ANY:
    case BOL:
    case EOL: return 1;
    case CCL:
    case NCCL: return static_cast<int16_t>(pat[j + 1] + 2);
    case CLOSURE: return 4;
    default: fatal("in patsiz: can't happen\n");
  }
}

// omatch: matches the element at j against the line at i; 1 and i moved
// past what it took, or 0.
int16_t omatch(int16_t& i, const patcell* pat, int16_t j) {
  int16_t c = chr(i);
  int16_t ok;
  switch (pat[j]) {
    case BOL: return i == 0;
    case EOL: return c == 0;
    case LITCHAR: ok = c == pat[j + 1]; break;
    case ANY: ok = 1; break;
    case CCL: ok = inclass(c, pat, static_cast<int16_t>(j + 1)); break;
    case NCCL: ok = !inclass(c, pat, static_cast<int16_t>(j + 1)); break;
    default: fatal("in omatch: can't happen\n");
  }
  if (c == 0 || !ok) return 0;
  ++i;
  return 1;
}

bool repeatable(patcell code) {
  return code == LITCHAR || code == ANY || code == CCL || code == NCCL;
}

// prepare: takes the line and checks the pattern's structure, so that the
// walk can never leave the cells.
void prepare(const char* line, patcell* pat) {
  mline = line;
  auto n = static_cast<int32_t>(strnlen(line, MAXLEN));
  mlen = static_cast<int16_t>(n);
  visited = nullptr;
  hasclosure = false;
  int16_t j = 0, lastcl = -1;
  while (j < PATBUF && pat[j] != ENDPAT) {
    patcell code = pat[j];
    if ((code == CCL || code == NCCL) && (j + 1 >= PATBUF || pat[j + 1] < 0))
      fatal("in patsiz: can't happen\n");
    int32_t size = patsiz(pat, j);
    if (code == CLOSURE) {
      if (j + 4 >= PATBUF || !repeatable(pat[j + 4]) || pat[j + 2] != lastcl)
        fatal("in patsiz: can't happen\n");
      hasclosure = true;
      runs[j].lo = -1;
      lastcl = j;
    }
    if (j + size >= PATBUF) fatal("in patsiz: can't happen\n");
    j = static_cast<int16_t>(j + size);
  }
  if (j >= PATBUF) fatal("in patsiz: can't happen\n");
  patlen = j;
}

// clearvisited: an empty table of failed pairs for the current line.
void clearvisited() {
  width = mlen + 1;
  size_t words = (static_cast<size_t>(patlen) * static_cast<size_t>(width) + WORDBITS - 1) / WORDBITS;
  if (words <= sizeof fixedbits / sizeof fixedbits[0]) {
    visited = fixedbits;
  } else {
    if (widebits.size() < words) widebits.resize(words);
    visited = widebits.data();
  }
  std::memset(visited, 0, words * sizeof(uint64_t));
}

// failed_before: marks the pair (j, p); true when it was marked already.
bool failed_before(int16_t j, int16_t p) {
  size_t bit = static_cast<size_t>(j) * static_cast<size_t>(width) + static_cast<size_t>(p);
  uint64_t mask = uint64_t{1} << (bit % WORDBITS);
  uint64_t& word = visited[bit / WORDBITS];
  if (word & mask) return true;
  word |= mask;
  return false;
}

// greedy: where the longest run of the closure's element from p ends.
int16_t greedy(int16_t p, const patcell* pat, int16_t header) {
  Run& r = runs[header];
  if (r.lo >= 0 && p >= r.lo && p <= r.hi) return r.hi;
  int16_t elem = static_cast<int16_t>(header + 4);
  int16_t k = p;
  while (chr(k) != 0 && omatch(k, pat, elem)) {
    if (k == r.lo) {
      k = r.hi;
      break;
    }
  }
  r.lo = p;
  r.hi = k;
  return k;
}

// last_untried: the highest position in lo..hi at which element j has not
// been tried yet, or -1.
int16_t last_untried(int16_t j, int16_t lo, int16_t hi) {
  size_t base = static_cast<size_t>(j) * static_cast<size_t>(width);
  size_t bit = base + static_cast<size_t>(hi), stop = base + static_cast<size_t>(lo);
  for (;;) {
    size_t w = bit / WORDBITS;
    uint64_t untried = ~visited[w] & (~uint64_t{0} >> (WORDBITS - 1 - bit % WORDBITS));
    if (w == stop / WORDBITS) untried &= ~uint64_t{0} << (stop % WORDBITS);
    if (untried != 0) return static_cast<int16_t>(w * WORDBITS + std::bit_width(untried) - 1 - base);
    if (w == stop / WORDBITS) return -1;
    bit = w * WORDBITS - 1;
  }
}

// settle: gives the closure at header the largest COUNT up to top whose
// continuation has not failed before (the walk would fail at once at each
// of the others); false, with COUNT 0, when there is none.
bool settle(patcell* pat, int16_t header, int16_t top) {
  auto elem = static_cast<int16_t>(header + 4);
  auto after = static_cast<int16_t>(elem + patsiz(pat, elem));
  patcell start = pat[header + 3];
  if (pat[after] == ENDPAT) {
    pat[header + 1] = top;
    return true;
  }
  int16_t p = last_untried(after, start, static_cast<int16_t>(start + top));
  pat[header + 1] = static_cast<patcell>(p < 0 ? 0 : p - start);
  return p >= 0;
}

// walk: the anchored match from `from` on the prepared line; the end of
// the match or -1.
int16_t walk(int16_t from, patcell* pat) {
  if (hasclosure && visited == nullptr) clearvisited();
  int16_t offset = from, j = 0, stack = -1;
  while (pat[j] != ENDPAT) {
    bool ok;
    if (hasclosure && failed_before(j, offset)) {
      ok = false;
    } else if (pat[j] == CLOSURE) {
      stack = j;
      pat[j + 3] = offset;
      ok = settle(pat, j, static_cast<int16_t>(greedy(offset, pat, j) - offset));
      offset = static_cast<int16_t>(offset + pat[j + 1]);
      j = static_cast<int16_t>(j + 4);
    } else {
      ok = omatch(offset, pat, j);
    }
    if (!ok) {
      // Back to the latest closure that can give back a character.
      for (;;) {
        while (stack >= 0 && pat[stack + 1] <= 0) stack = pat[stack + 2];
        if (stack < 0) return -1;
        if (settle(pat, stack, static_cast<int16_t>(pat[stack + 1] - 1))) break;
      }
      j = static_cast<int16_t>(stack + 4);
      offset = static_cast<int16_t>(pat[stack + 3] + pat[stack + 1]);
    }
    j = static_cast<int16_t>(j + patsiz(pat, j));
  }
  return offset;
}

}  // namespace

int16_t matchfrom(const char* line, int16_t from, patcell* pat) {
  prepare(line, pat);
  if (from < 0 || from > mlen) return -1;
  return walk(from, pat);
}

int16_t matchline(const char* line, patcell* pat) {
  prepare(line, pat);
  // A pair that failed from one start fails from every later start too,
  // so the table of failed pairs serves the whole line.
  if (pat[0] == BOL) return walk(0, pat) >= 0;
  if (pat[0] == LITCHAR) {
    // Only starts at the literal can match.
    auto c = static_cast<unsigned char>(pat[1]);
    for (int16_t i = 0; i < mlen; ++i) {
      auto hit = static_cast<const char*>(std::memchr(line + i, c, static_cast<size_t>(mlen - i)));
      if (hit == nullptr) return 0;
      i = static_cast<int16_t>(hit - line);
      if (walk(i, pat) >= 0) return 1;
    }
    return 0;
  }
  if (pat[0] == CCL || pat[0] == NCCL) {
    // Only starts at a character the class takes can match.
    bool takes[256] = {};
    for (int16_t m = 1; m <= pat[1]; ++m) takes[pat[1 + m] & 0xFF] = true;
    bool want = pat[0] == CCL;
    for (int16_t i = 0; i < mlen; ++i)
      if (takes[chr(i)] == want && walk(i, pat) >= 0) return 1;
    return 0;
  }
  for (int16_t i = 0;; ++i) {
    if (walk(i, pat) >= 0) return 1;
    if (i >= mlen) return 0;
  }
}

}  // namespace pattern
