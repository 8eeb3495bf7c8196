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
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// Closure headers of the checked pattern, whose runs a new line forgets.
int16_t headers[PATBUF];
int16_t nheaders;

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

// check: checks the pattern's structure, so that the walk can never leave
// the cells, and notes its length and closures.
void check(const patcell* pat) {
  hasclosure = false;
  nheaders = 0;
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
      headers[nheaders++] = j;
      lastcl = j;
    }
    if (j + size >= PATBUF) fatal("in patsiz: can't happen\n");
    j = static_cast<int16_t>(j + size);
  }
  if (j >= PATBUF) fatal("in patsiz: can't happen\n");
  patlen = j;
}

// begin: takes a new line; what was learnt about the last one is dropped
// at the first walk.
void begin(const char* line) {
  mline = line;
  mlen = static_cast<int16_t>(strnlen(line, MAXLEN));
  visited = nullptr;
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
  if (hasclosure && visited == nullptr) {
    clearvisited();
    for (int16_t k = 0; k < nheaders; ++k) runs[headers[k]].lo = -1;
  }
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

// What matchline knows about the pattern it saw last.  The required
// literals are those not repeated by a closure; consecutive ones form a
// run.  Every match holds the runs in order, apart, so a line without them
// cannot match; and when only elements of width one come before the
// first run, a match can start only that many characters before it.
struct Plan {
  int16_t len = -1;          // cells before the end of pattern; -1: no plan
  patcell cells[PATBUF];     // the pattern as the plan was made (and walked)
  bool usable;               // every required literal is a byte 1..255
  bool plain;                // the pattern is its one run and nothing else
  int16_t lead;              // elements before the first run, or -1
  int16_t nruns;
  int16_t runat[PATBUF];     // start of each run in lits
  int16_t runlen[PATBUF];
  char lits[PATBUF];
  bool takes[256];           // a first class: the characters it takes
};
Plan plan;

// fits: the pattern is the one the plan was made for.
bool fits(const patcell* pat) {
  return plan.len >= 0 &&
         std::memcmp(pat, plan.cells, static_cast<size_t>(plan.len + 1) * sizeof(patcell)) == 0;
}

// remember: keeps the pattern's cells, with what the walk wrote into them.
void remember(const patcell* pat) {
  std::memcpy(plan.cells, pat, static_cast<size_t>(patlen + 1) * sizeof(patcell));
  plan.len = patlen;
}

// make_plan: checks the pattern and finds its runs.
void make_plan(const patcell* pat) {
  check(pat);
  plan.usable = true;
  plan.lead = -1;
  plan.nruns = 0;
  int16_t nlits = 0, elems = 0, before = 0;
  bool repeated = false, inrun = false, fixed = true;
  for (int16_t j = 0; pat[j] != ENDPAT; j = static_cast<int16_t>(j + patsiz(pat, j))) {
    patcell code = pat[j];
    if (code == CLOSURE) {
      repeated = true;
      inrun = false;
      fixed = false;
      continue;
    }
    ++elems;
    if (repeated) {
      repeated = false;
      inrun = false;
    } else if (code == LITCHAR) {
      if (pat[j + 1] < 1 || pat[j + 1] > 255) plan.usable = false;
      if (!inrun) {
        if (plan.nruns == 0 && fixed) plan.lead = before;
        plan.runat[plan.nruns] = nlits;
        plan.runlen[plan.nruns++] = 0;
        inrun = true;
      }
      plan.lits[nlits++] = static_cast<char>(pat[j + 1]);
      ++plan.runlen[plan.nruns - 1];
    } else {
      inrun = false;
      if (plan.nruns == 0) {
        if (code == ANY || code == CCL || code == NCCL) ++before;
        else if (j != 0) fixed = false;
      }
    }
  }
  plan.plain = plan.nruns == 1 && plan.runlen[0] == elems;
  if (pat[0] == CCL || pat[0] == NCCL) {
    bool want = pat[0] == CCL;
    for (bool& t : plan.takes) t = !want;
    for (int16_t m = 1; m <= pat[1]; ++m)
      if (pat[1 + m] >= 0 && pat[1 + m] <= 255) plan.takes[pat[1 + m]] = want;
  }
  remember(pat);
}

// find: the first position from `from` on at which run r stands, or -1.
// Sixteen positions at a time are screened by the run's first and last
// characters; only those that have both are compared in full.
int16_t find(int32_t from, int16_t r) {
  using bytes16 = unsigned char __attribute__((vector_size(16)));
  const char* lit = plan.lits + plan.runat[r];
  int32_t n = plan.runlen[r], last = mlen - n, p = from;
  auto same = [lit, n](int32_t at) {
    for (int32_t k = 0; k < n; ++k)
      if (mline[at + k] != lit[k]) return false;
    return true;
  };
  auto head = static_cast<unsigned char>(lit[0]), tail = static_cast<unsigned char>(lit[n - 1]);
  for (; p <= last; p += 16) {
    // The last sixteen end at the end of the line, going back over
    // positions screened already (or before from), which are not taken.
    if (p + 15 > last) {
      if (last < 15) break;
      p = last - 15;
    }
    bytes16 x, y;
    std::memcpy(&x, mline + p, 16);
    std::memcpy(&y, mline + p + n - 1, 16);
    bytes16 hit = (x == head) & (y == tail);
#if defined(__SSE2__)
    __m128i h;
    std::memcpy(&h, &hit, 16);
    for (unsigned m = static_cast<unsigned>(_mm_movemask_epi8(h)); m; m &= m - 1) {
      int32_t b = std::countr_zero(m);
      if (p + b >= from && same(p + b)) return static_cast<int16_t>(p + b);
    }
#else
    uint64_t half[2];
    std::memcpy(half, &hit, 16);
    if ((half[0] | half[1]) == 0) continue;
    unsigned char at[16];
    std::memcpy(at, &hit, 16);
    for (int32_t b = 0; b < 16; ++b)
      if (at[b] && p + b >= from && same(p + b)) return static_cast<int16_t>(p + b);
#endif
  }
  for (; p <= last; ++p)
    if (static_cast<unsigned char>(mline[p]) == head && same(p)) return static_cast<int16_t>(p);
  return -1;
}

// scan: whether the planned pattern matches the line anywhere.  A pair
// that failed from one start fails from every later start too, so the
// table of failed pairs serves the whole line.
int16_t scan(patcell* pat) {
  int16_t first = -1;
  if (plan.usable) {
    int32_t p = 0;
    for (int16_t r = 0; r < plan.nruns; ++r) {
      int16_t q = find(p, r);
      if (q < 0) return 0;
      if (r == 0) first = q;
      p = q + plan.runlen[r];
    }
    if (plan.plain) return 1;
  }
  if (pat[0] == BOL) return walk(0, pat) >= 0;
  if (plan.usable && plan.lead >= 0) {
    for (int16_t q = first; q >= 0; q = find(q + 1, 0))
      if (q >= plan.lead && walk(static_cast<int16_t>(q - plan.lead), pat) >= 0) return 1;
    return 0;
  }
  if (pat[0] == CCL || pat[0] == NCCL) {
    for (int16_t i = 0; i < mlen; ++i)
      if (plan.takes[chr(i)] && walk(i, pat) >= 0) return 1;
    return 0;
  }
  for (int16_t i = 0;; ++i) {
    if (walk(i, pat) >= 0) return 1;
    if (i >= mlen) return 0;
  }
}

}  // namespace

int16_t matchfrom(const char* line, int16_t from, patcell* pat) {
  check(pat);
  plan.len = -1;  // the walk below may leave the cells unlike the plan's
  begin(line);
  if (from < 0 || from > mlen) return -1;
  return walk(from, pat);
}

int16_t matchline(const char* line, patcell* pat) {
  if (!fits(pat)) make_plan(pat);
  begin(line);
  int16_t r = scan(pat);
  if (hasclosure && visited != nullptr) remember(pat);
  return r;
}

}  // namespace pattern
