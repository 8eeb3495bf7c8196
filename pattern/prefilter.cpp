// The prefilter: what the pattern's required literals say before any walk.
// The required literals are those not repeated by a closure; consecutive
// ones form a literal run.  Every match holds the literal runs in order,
// apart, so a line without them cannot match; and when only elements of
// width one come before the first literal run, a match can start only that
// many characters before it.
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
  int16_t lead;              // elements before the first literal run, or -1
  int16_t nlitruns;
  int16_t litrunat[PATBUF];  // start of each literal run in lits
  int16_t litrunlen[PATBUF];
  int16_t screen1[PATBUF];   // offsets of each literal run's two rarest characters
  int16_t screen2[PATBUF];
  int16_t needle;            // the longest literal run, or -1
  char lits[PATBUF];
  bool takes[256];           // a first class: the characters it takes
};
Plan plan;
void screens();

}  // namespace

void make(const patcell* pat) {
  plan.usable = true;
  plan.lead = -1;
  plan.nlitruns = 0;
  int16_t nlits = 0, elems = 0, before = 0;
  bool repeated = false, inlitrun = false, fixed = true;
  plan.gapped = true;
  for (int16_t j = 0; pat[j] != ENDPAT; j = static_cast<int16_t>(j + patsiz(pat, j))) {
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
  for (int16_t r = 0; r < plan.nlitruns && plan.usable; ++r)
    if (plan.needle < 0 || plan.litrunlen[r] > plan.litrunlen[plan.needle]) plan.needle = r;
  if (pat[0] == CCL || pat[0] == NCCL) {
    bool want = pat[0] == CCL;
    for (bool& t : plan.takes) t = !want;
    for (int16_t m = 1; m <= pat[1]; ++m)
      if (pat[1 + m] >= 0 && pat[1 + m] <= 255) plan.takes[pat[1 + m]] = want;
  }
}

namespace {

// rarity: how seldom c stands in text, by the frequency of letters in
// English and of blanks and digits in programs; higher is rarer.
int16_t rarity(unsigned char c) {
  static const char common[] = " etaoinsrhldcumfpgwybvkxjqz0123456789";
  for (int16_t k = 0; common[k]; ++k)
    if (common[k] == c) return k;
  return static_cast<int16_t>(sizeof common);
}

// find: the first position from `from` on at which literal run r stands
// in s[0..len), or -1.  Sixteen positions at a time are screened by the
// two rarest characters of the literal run; only those that have both are
// compared in full.
int32_t find(const char* s, int32_t len, int32_t from, int16_t r) {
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
  for (int16_t r = 0; r < plan.nlitruns; ++r) {
    const char* lit = plan.lits + plan.litrunat[r];
    int16_t a = 0, b = 0;
    for (int16_t k = 1; k < plan.litrunlen[r]; ++k) {
      int16_t rk = rarity(static_cast<unsigned char>(lit[k]));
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

// find_in_line: find on the line the walker took.
int16_t find_in_line(int32_t from, int16_t r) {
  return static_cast<int16_t>(find(walker::line(), walker::linelen(), from, r));
}

int16_t first;  // where screen found the first literal run, or -1

}  // namespace

int16_t screen() {
  first = -1;
  if (!plan.usable) return -1;
  int32_t p = 0;
  for (int16_t r = 0; r < plan.nlitruns; ++r) {
    int16_t q = find_in_line(p, r);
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
int16_t scan(patcell* pat) {
  int16_t r = screen();
  return r >= 0 ? r : walks(pat);
}

int16_t walks(patcell* pat) {
  int16_t mlen = walker::linelen();
  if (pat[0] == BOL) return walker::walk(0, pat) >= 0;
  if (plan.usable && plan.lead >= 0) {
    for (int16_t q = first; q >= 0; q = find_in_line(q + 1, 0))
      if (q >= plan.lead && walker::walk(static_cast<int16_t>(q - plan.lead), pat) >= 0) return 1;
    return 0;
  }
  if (pat[0] == CCL || pat[0] == NCCL) {
    for (int16_t i = 0; i < mlen; ++i)
      if (plan.takes[walker::chr(i)] && walker::walk(i, pat) >= 0) return 1;
    return 0;
  }
  for (int16_t i = 0;; ++i) {
    if (walker::walk(i, pat) >= 0) return 1;
    if (i >= mlen) return 0;
  }
}

int16_t earliest() {
  return plan.usable && plan.lead >= 0 && first > plan.lead ? static_cast<int16_t>(first - plan.lead) : 0;
}

bool has_needle() { return plan.needle >= 0; }

int32_t needle(const char* text, int32_t len) {
  return plan.needle < 0 ? 0 : find(text, len, 0, plan.needle);
}

}  // namespace pattern::prefilter
