// The reference walk: each element tried in turn, each closure taking all
// it can and giving back one character at a time.
#include "tests/support/refwalk.h"

namespace kittest {

using pattern::patcell;

int ref_cells(const patcell* pat, int j) {
  switch (pat[j]) {
    case pattern::LITCHAR: return 2;
    case pattern::CCL:
    case pattern::NCCL: return pat[j + 1] + 2;
    case pattern::CLOSURE: return pattern::CLOSIZE;
    default: return 1;
  }
}

namespace {

struct Walk {
  const std::string& s;
  const patcell* p;
  long* budget;

  bool member(int c, int k) const {
    for (int m = 1; m <= p[k]; ++m)
      if (p[k + m] == c) return true;
    return false;
  }

  // one: the element at j takes the character at i.
  bool one(size_t i, int j) const {
    if (i >= s.size()) return false;
    int c = static_cast<unsigned char>(s[i]);
    switch (p[j]) {
      case pattern::LITCHAR: return p[j + 1] == c;
      case pattern::ANY: return true;
      case pattern::CCL: return member(c, j + 1);
      case pattern::NCCL: return !member(c, j + 1);
      default: return false;
    }
  }

  // at: end of the match of the elements from j on, starting at i, or -1.
  long at(size_t i, int j) {
    if (budget && --*budget < 0) return REF_GAVE_UP;
    switch (p[j]) {
      case pattern::ENDPAT: return static_cast<long>(i);
      case pattern::BOL: return i == 0 ? at(i, j + 1) : -1;
      case pattern::EOL: return i == s.size() ? at(i, j + 1) : -1;
      case pattern::CLOSURE: return closure(i, j);
      default: return one(i, j) ? at(i + 1, j + ref_cells(p, j)) : -1;
    }
  }

  long closure(size_t i, int j) {
    int elem = j + pattern::CLOSIZE, after = elem + ref_cells(p, elem);
    size_t k = i;
    while (one(k, elem)) ++k;
    for (size_t m = k + 1; m-- > i;) {
      long r = at(m, after);
      if (r != -1) return r;
    }
    return -1;
  }
};

}  // namespace

long ref_from(const std::string& line, size_t from, const patcell* pat, long* budget) {
  Walk w{line, pat, budget};
  return w.at(from, 0);
}

long ref_line(const std::string& line, const patcell* pat, long* budget) {
  for (size_t i = 0; i <= line.size(); ++i) {
    long r = ref_from(line, i, pat, budget);
    if (r == REF_GAVE_UP) return r;
    if (r >= 0) return 1;
  }
  return 0;
}

}  // namespace kittest
