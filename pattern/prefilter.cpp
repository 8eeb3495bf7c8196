// The prefilter: what the pattern's required literals say before any walk.
// The required literals are those not repeated by a closure; consecutive
// ones form a literal run.  Every match holds the literal runs in order,
// apart, so a line without them cannot match; and when only elements of
// width one come before the first literal run, a match can start only that
// many characters before it.
#include <bit>
#include <cstring>

#include "clib/bytescan.h"
#include "pattern/prefilter.h"
#include "pattern/walker.h"

namespace pattern::prefilter {

namespace {

using walker::patsiz;

// What the prefilter knows about the pattern it saw last.
struct Plan {
  bool usable;               // every required literal is a byte 1..255
  bool plain;                // the pattern is its one literal run and nothing else
  bool gapped;               // its literal runs, between them only closures of any
  int32_t lead;              // elements before the first literal run, or -1
  int32_t nlitruns;
  int32_t litrunat[PATBUF];  // start of each literal run in lits
  int32_t litrunlen[PATBUF];
  int32_t screen1[PATBUF];   // offsets of each literal run's two rarest characters
  int32_t screen2[PATBUF];
  int32_t needle;            // the longest literal run, or -1
  char lits[PATBUF];
  bool takes[256];           // a first class: the characters it takes
  // Where the longest literal run is a single character: two elements,
  // one right after the other, that no closure repeats and that each take
  // at most four characters (a literal or a small class), which every
  // match holds side by side.  The needle then.
  bool by_pair;
  unsigned char first_of[4], second_of[4];  // their characters, the first repeated
};
Plan plan;
void screens();
void choose_pair(const patcell* pat);
void first_class(const patcell* pat);

}  // namespace

void make(const patcell* pat) {
  plan.usable = true;
  plan.lead = -1;
  plan.nlitruns = 0;
  plan.needle = -1;
  plan.by_pair = false;
  plan.plain = plan.gapped = false;
  // A pattern longer than the design's is walked from every start: the
  // plan has no room for it.
  if (walker::patlen() >= PATBUF) {
    plan.usable = false;
    first_class(pat);
    return;
  }
  int32_t nlits = 0, elems = 0, before = 0;
  bool repeated = false, inlitrun = false, fixed = true;
  plan.gapped = true;
  for (int32_t j = 0; pat[j] != ENDPAT; j = j + patsiz(pat, j)) {
    patcell code = pat[j];
    if (code == CLOSURE) {
      if (pat[j + CLOSIZE] != ANY) plan.gapped = false;
      repeated = true;
      inlitrun = false;
      fixed = false;
      continue;
    }
    ++elems;
    if (repeated) {
      repeated = false;
      inlitrun = false;
    } else if (code == LITCHAR) {
      if (pat[j + 1] < 1 || pat[j + 1] > 255) plan.usable = false;
      if (!inlitrun) {
        if (plan.nlitruns == 0 && fixed) plan.lead = before;
        plan.litrunat[plan.nlitruns] = nlits;
        plan.litrunlen[plan.nlitruns++] = 0;
        inlitrun = true;
      }
      plan.lits[nlits++] = static_cast<char>(pat[j + 1]);
      ++plan.litrunlen[plan.nlitruns - 1];
    } else {
      plan.gapped = false;
      inlitrun = false;
      if (plan.nlitruns == 0) {
        if (code == ANY || code == CCL || code == NCCL) ++before;
        else if (j != 0) fixed = false;
      }
    }
  }
  plan.plain = plan.nlitruns == 1 && plan.litrunlen[0] == elems;
  plan.gapped = plan.gapped && plan.usable;
  screens();
  plan.needle = -1;
  for (int32_t r = 0; r < plan.nlitruns && plan.usable; ++r)
    if (plan.needle < 0 || plan.litrunlen[r] > plan.litrunlen[plan.needle]) plan.needle = r;
  choose_pair(pat);
  first_class(pat);
}

namespace {

// first_class: where the pattern begins with a class, the characters it
// takes, so that the walks start only there.
void first_class(const patcell* pat) {
  if (pat[0] != CCL && pat[0] != NCCL) return;
  bool want = pat[0] == CCL;
  for (bool& t : plan.takes) t = !want;
  for (int32_t m = 1; m <= pat[1]; ++m)
    if (pat[1 + m] >= 0 && pat[1 + m] <= 255) plan.takes[pat[1 + m]] = want;
}

}  // namespace

namespace {

// rarity: how seldom c stands in text, by the frequency of letters in
// English and of blanks and digits in programs; higher is rarer.
int32_t rarity(unsigned char c) {
  static const char common[] = " etaoinsrhldcumfpgwybvkxjqz0123456789";
  for (int32_t k = 0; common[k]; ++k)
    if (common[k] == c) return k;
  return static_cast<int32_t>(sizeof common);
}

// find: the first position from `from` on at which literal run r stands
// in s[0..len), or -1.  Sixteen positions at a time are screened by the
// two rarest characters of the literal run; only those that have both are
// compared in full.
int32_t find(const char* s, int32_t len, int32_t from, int32_t r) {
  using clib::scan::bytes16;
  const char* lit = plan.lits + plan.litrunat[r];
  int32_t n = plan.litrunlen[r], last = len - n, p = from;
  auto same = [s, lit, n](int32_t at) {
    for (int32_t k = 0; k < n; ++k)
      if (s[at + k] != lit[k]) return false;
    return true;
  };
  int32_t o1 = plan.screen1[r], o2 = plan.screen2[r];
  auto c1 = static_cast<unsigned char>(lit[o1]), c2 = static_cast<unsigned char>(lit[o2]);
  for (; p <= last; p += 16) {
    // The last sixteen end at the end of the text, going back over
    // positions screened already (or before from), which are not taken.
    if (p + 15 > last) {
      if (last < 15) break;
      p = last - 15;
    }
    bytes16 x, y;
    std::memcpy(&x, s + p + o1, 16);
    std::memcpy(&y, s + p + o2, 16);
    bytes16 hit = (x == c1) & (y == c2);
    uint64_t half[2];
    std::memcpy(half, &hit, 16);
    if ((half[0] | half[1]) == 0) continue;
    unsigned char at[16];
    std::memcpy(at, &hit, 16);
    for (int32_t b = 0; b < 16; ++b)
      if (at[b] && p + b >= from && same(p + b)) return p + b;
  }
  for (; p <= last; ++p)
    if (static_cast<unsigned char>(s[p + o1]) == c1 && same(p)) return p;
  return -1;
}

// screens: the two rarest characters of each literal run, for find.
void screens() {
  for (int32_t r = 0; r < plan.nlitruns; ++r) {
    const char* lit = plan.lits + plan.litrunat[r];
    int32_t a = 0, b = 0;
    for (int32_t k = 1; k < plan.litrunlen[r]; ++k) {
      int32_t rk = rarity(static_cast<unsigned char>(lit[k]));
      if (rk > rarity(static_cast<unsigned char>(lit[a]))) {
        b = a;
        a = k;
      } else if (b == a || rk > rarity(static_cast<unsigned char>(lit[b]))) {
        b = k;
      }
    }
    plan.screen1[r] = a;
    plan.screen2[r] = b;
  }
}

// members: the characters element j takes, into out (at most four, the
// first repeated over the rest); 0 when it takes none or more, or is
// repeated.
int32_t members(const patcell* pat, int32_t j, unsigned char* out) {
  int32_t n = 0;
  if (pat[j] == LITCHAR) {
    if (pat[j + 1] < 1 || pat[j + 1] > 255) return 0;
    out[n++] = static_cast<unsigned char>(pat[j + 1]);
  } else if (pat[j] == CCL && pat[j + 1] >= 1 && pat[j + 1] <= 4) {
    for (int32_t m = 1; m <= pat[j + 1]; ++m) {
      if (pat[j + 1 + m] < 1 || pat[j + 1 + m] > 255) return 0;
      out[n++] = static_cast<unsigned char>(pat[j + 1 + m]);
    }
  } else {
    return 0;
  }
  for (int32_t k = n; k < 4; ++k) out[k] = out[0];
  return n;
}

// choose_pair: of the pairs of elements side by side, the one that takes
// the fewest pairs of characters, where the longest literal run is one
// character or there is none.
void choose_pair(const patcell* pat) {
  plan.by_pair = false;
  if (plan.needle >= 0 && plan.litrunlen[plan.needle] > 1) return;
  int32_t best = 17, before = 0;  // characters of the best pair; of the element before
  unsigned char prev[4] = {};
  for (int32_t j = 0; pat[j] != ENDPAT; j = j + patsiz(pat, j)) {
    if (pat[j] == CLOSURE) {
      before = 0;
      j = j + CLOSIZE;  // the element it repeats is no part of a pair
      continue;
    }
    unsigned char here[4] = {};
    int32_t n = members(pat, j, here);
    if (n > 0 && before > 0 && before * n < best) {
      best = before * n;
      std::memcpy(plan.first_of, prev, 4);
      std::memcpy(plan.second_of, here, 4);
      plan.by_pair = true;
    }
    std::memcpy(prev, here, 4);
    before = n;
  }
}

// find_pair: the first position in s[0..len) at which the pair stands, or
// -1; sixteen positions at a time.
int32_t find_pair(const char* s, int32_t len) {
  using clib::scan::bytes16;
  const unsigned char* a = plan.first_of;
  const unsigned char* b = plan.second_of;
  auto in = [](bytes16 x, const unsigned char* c) { return (x == c[0]) | (x == c[1]) | (x == c[2]) | (x == c[3]); };
  int32_t p = 0;
  for (; p + 17 <= len; p += 16) {
    if (uint32_t m = clib::scan::bits16(in(clib::scan::load(s + p), a) & in(clib::scan::load(s + p + 1), b)))
      return p + std::countr_zero(m);
  }
  auto one = [](unsigned char x, const unsigned char* c) { return x == c[0] || x == c[1] || x == c[2] || x == c[3]; };
  for (; p + 1 < len; ++p)
    if (one(static_cast<unsigned char>(s[p]), a) && one(static_cast<unsigned char>(s[p + 1]), b)) return p;
  return -1;
}

// find_in_line: find on the line the walker took.
int32_t find_in_line(int32_t from, int32_t r) {
  return static_cast<int32_t>(find(walker::line(), walker::linelen(), from, r));
}

int32_t first;  // where screen found the first literal run, or -1

}  // namespace

int32_t screen() {
  first = -1;
  if (!plan.usable) return -1;
  int32_t p = 0;
  for (int32_t r = 0; r < plan.nlitruns; ++r) {
    int32_t q = find_in_line(p, r);
    if (q < 0) return 0;
    if (r == 0) first = q;
    p = q + plan.litrunlen[r];
  }
  // The literal runs found leftmost, one after another, are a match when
  // any characters may come between them.
  return plan.plain || plan.gapped ? 1 : -1;
}

// A pair that failed from one start fails from every later start too, so
// the walker's table of failed pairs serves the whole line.
int32_t scan(patcell* pat) {
  int32_t r = screen();
  return r >= 0 ? r : walks(pat);
}

namespace {

// from_first: the walks from the starts the first literal run fixes, at
// most budget of them (-1: all); 1 or 0, or -1 when the budget ran out.
int32_t from_first(patcell* pat, int32_t budget) {
  for (int32_t q = first; q >= 0; q = find_in_line(q + 1, 0)) {
    if (budget-- == 0) return -1;
    if (q >= plan.lead && walker::walk(q - plan.lead, pat) >= 0) return 1;
  }
  return 0;
}

}  // namespace

int32_t walks(patcell* pat) {
  int32_t mlen = walker::linelen();
  if (pat[0] == BOL) return walker::walk(0, pat) >= 0;
  if (plan.usable && plan.lead >= 0) return from_first(pat, -1);
  if (pat[0] == CCL || pat[0] == NCCL) {
    for (int32_t i = 0; i < mlen; ++i)
      if (plan.takes[walker::chr(i)] && walker::walk(i, pat) >= 0) return 1;
    return 0;
  }
  for (int32_t i = 0;; ++i) {
    if (walker::walk(i, pat) >= 0) return 1;
    if (i >= mlen) return 0;
  }
}

int32_t walks_from_first(patcell* pat, int32_t budget) {
  if (!plan.usable || plan.lead < 0 || walker::hasclosure() || pat[0] == BOL) return -1;
  return from_first(pat, budget);
}

int32_t earliest() {
  return plan.usable && plan.lead >= 0 && first > plan.lead ? (first - plan.lead) : 0;
}

bool decides() { return plan.usable && (plan.plain || plan.gapped); }

bool has_needle() { return plan.needle >= 0 || plan.by_pair; }

int32_t needle(const char* text, int32_t len) {
  if (plan.by_pair) return find_pair(text, len);
  return plan.needle < 0 ? 0 : find(text, len, 0, plan.needle);
}

}  // namespace pattern::prefilter
