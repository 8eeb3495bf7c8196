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
// Lines of any length are taken: a long line's table of failed pairs
// comes from host memory.  The front (front.cpp) chooses when the walk
// answers and from which starts.
#include <bit>
#include <cstring>
#include <vector>

#include "pattern/walker.h"

namespace pattern::walker {

namespace {

// Lines up to this length use the fixed table of failed pairs; longer
// ones (rare) borrow host memory that is kept for later lines.
constexpr int32_t FIXEDLINE = 256;
constexpr int32_t WORDBITS = 64;

uint64_t fixedbits[(PATBUF * (FIXEDLINE + 1) + WORDBITS - 1) / WORDBITS];
std::vector<uint64_t> widebits;

// The current line and what is known about the pattern for it.
const char* mline;
int32_t mlen;
int32_t npat;       // cells before the end of pattern
bool closures;      // the pattern has a closure
uint32_t nchecks;   // patterns checked so far
uint64_t* visited;  // nullptr until the first walk of this line
int32_t width;      // positions per element row: mlen + 1

// The span of the last greedy run of each closure, by header position:
// from lo the element matches up to hi, and not at hi.
struct Span {
  int32_t lo, hi;
};
// By cell, so as long as the longest pattern checked.
std::vector<Span> spans;
// Closure headers of the checked pattern, whose spans a new line forgets.
std::vector<int32_t> headers;

}  // namespace

int32_t chr(int32_t i) { return i < mlen ? static_cast<unsigned char>(mline[i]) : 0; }

int32_t inclass(int32_t c, const patcell* pat, int32_t k) {
  for (int32_t m = pat[k]; m > 0; --m)
    if (pat[k + m] == c) return 1;
  return 0;
}

int32_t patsiz(const patcell* pat, int32_t j) {
  switch (pat[j]) {
    case LITCHAR: return 2;
    case ANY:
    case BOL:
    case EOL: return 1;
    case CCL:
    case NCCL: return pat[j + 1] + 2;
    case CLOSURE: return CLOSIZE;
    default: fatal("in patsiz: can't happen\n");
  }
}

namespace {

// omatch: matches the element at j against the line at i; 1 and i moved
// past what it took, or 0.
int32_t omatch(int32_t& i, const patcell* pat, int32_t j) {
  int32_t c = chr(i);
  int32_t ok;
  switch (pat[j]) {
    case BOL: return i == 0;
    case EOL: return c == 0;
    case LITCHAR: ok = c == pat[j + 1]; break;
    case ANY: ok = 1; break;
    case CCL: ok = inclass(c, pat, j + 1); break;
    case NCCL: ok = !inclass(c, pat, j + 1); break;
    default: fatal("in omatch: can't happen\n");
  }
  if (c == 0 || !ok) return 0;
  ++i;
  return 1;
}

bool repeatable(patcell code) {
  return code == LITCHAR || code == ANY || code == CCL || code == NCCL;
}

}  // namespace

void check(const patcell* pat) {
  ++nchecks;
  closures = false;
  headers.clear();
  int32_t j = 0, lastcl = -1;
  while (j < patmax && pat[j] != ENDPAT) {
    patcell code = pat[j];
    if ((code == CCL || code == NCCL) && (j + 1 >= patmax || pat[j + 1] < 0))
      fatal("in patsiz: can't happen\n");
    int32_t size = patsiz(pat, j);
    if (code == CLOSURE) {
      if (j + CLOSIZE >= patmax || !repeatable(pat[j + CLOSIZE]) || pat[j + PREVCL] != lastcl)
        fatal("in patsiz: can't happen\n");
      closures = true;
      headers.push_back(j);
      lastcl = j;
    }
    if (j + size >= patmax) fatal("in patsiz: can't happen\n");
    j += size;
  }
  if (j >= patmax) fatal("in patsiz: can't happen\n");
  npat = j;
  if (spans.size() < static_cast<size_t>(j)) spans.resize(static_cast<size_t>(j));
}

uint32_t checks() { return nchecks; }
int32_t patlen() { return npat; }
bool hasclosure() { return closures; }

// What was learnt about the last line is dropped at the first walk.
void begin(const char* text, int32_t len) {
  mline = text;
  mlen = len;
  visited = nullptr;
}

const char* line() { return mline; }
int32_t linelen() { return mlen; }
bool wrote() { return closures && visited != nullptr; }

namespace {

// clearvisited: an empty table of failed pairs for the current line.
void clearvisited() {
  width = mlen + 1;
  size_t words = (static_cast<size_t>(npat) * static_cast<size_t>(width) + WORDBITS - 1) / WORDBITS;
  if (words <= sizeof fixedbits / sizeof fixedbits[0]) {
    visited = fixedbits;
  } else {
    if (widebits.size() < words) widebits.resize(words);
    visited = widebits.data();
  }
  std::memset(visited, 0, words * sizeof(uint64_t));
}

// failed_before: marks the pair (j, p); true when it was marked already.
bool failed_before(int32_t j, int32_t p) {
  size_t bit = static_cast<size_t>(j) * static_cast<size_t>(width) + static_cast<size_t>(p);
  uint64_t mask = uint64_t{1} << (bit % WORDBITS);
  uint64_t& word = visited[bit / WORDBITS];
  if (word & mask) return true;
  word |= mask;
  return false;
}

// greedy: where the longest run of the closure's element from p ends.
int32_t greedy(int32_t p, const patcell* pat, int32_t header) {
  Span& r = spans[static_cast<size_t>(header)];
  if (r.lo >= 0 && p >= r.lo && p <= r.hi) return r.hi;
  int32_t elem = header + CLOSIZE;
  int32_t k = p;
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
int32_t last_untried(int32_t j, int32_t lo, int32_t hi) {
  size_t base = static_cast<size_t>(j) * static_cast<size_t>(width);
  size_t bit = base + static_cast<size_t>(hi), stop = base + static_cast<size_t>(lo);
  for (;;) {
    size_t w = bit / WORDBITS;
    uint64_t untried = ~visited[w] & (~uint64_t{0} >> (WORDBITS - 1 - bit % WORDBITS));
    if (w == stop / WORDBITS) untried &= ~uint64_t{0} << (stop % WORDBITS);
    if (untried != 0) return static_cast<int32_t>(w * WORDBITS + std::bit_width(untried) - 1 - base);
    if (w == stop / WORDBITS) return -1;
    bit = w * WORDBITS - 1;
  }
}

// pick_count: gives the closure at header the largest COUNT up to top whose
// continuation has not failed before (the walk would fail at once at each
// of the others); false, with COUNT 0, when there is none.
bool pick_count(patcell* pat, int32_t header, int32_t top) {
  auto elem = header + CLOSIZE;
  auto after = elem + patsiz(pat, elem);
  patcell start = pat[header + START];
  if (pat[after] == ENDPAT) {
    pat[header + COUNT] = top;
    return true;
  }
  int32_t p = last_untried(after, start, start + top);
  pat[header + COUNT] = static_cast<patcell>(p < 0 ? 0 : p - start);
  return p >= 0;
}

}  // namespace

int32_t walk(int32_t from, patcell* pat) {
  if (closures && visited == nullptr) {
    clearvisited();
    for (int32_t h : headers) spans[static_cast<size_t>(h)].lo = -1;
  }
  int32_t offset = from, j = 0, stack = -1;
  while (pat[j] != ENDPAT) {
    bool ok;
    if (closures && failed_before(j, offset)) {
      ok = false;
    } else if (pat[j] == CLOSURE) {
      stack = j;
      pat[j + START] = offset;
      ok = pick_count(pat, j, greedy(offset, pat, j) - offset);
      offset = offset + pat[j + COUNT];
      j = j + CLOSIZE;
    } else {
      ok = omatch(offset, pat, j);
    }
    if (!ok) {
      // Back to the latest closure that can give back a character.
      for (;;) {
        while (stack >= 0 && pat[stack + COUNT] <= 0) stack = pat[stack + PREVCL];
        if (stack < 0) return -1;
        if (pick_count(pat, stack, pat[stack + COUNT] - 1)) break;
      }
      j = stack + CLOSIZE;
      offset = pat[stack + START] + pat[stack + COUNT];
    }
    j = j + patsiz(pat, j);
  }
  return offset;
}

}  // namespace pattern::walker
