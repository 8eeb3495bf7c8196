// The pattern compiler: pattern text to the cells the matcher walks.
#include "pattern/pattern.h"

namespace pattern {

namespace {

const char DIGITS[] = "0123456789";
const char LOWER[] = "abcdefghijklmnopqrstuvwxyz";
const char UPPER[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Set by the first store that no longer fits.  A refused store is final:
// a later range could take a cell back and let a pattern that does not
// fit pass as a shorter, wrong one.
bool overflowed;

int32_t at(const char* text, int32_t i) { return static_cast<unsigned char>(text[i]); }

void add(int32_t c, patcell* pat, int32_t& j) {
  if (!bufadd(c, pat, j, patmax)) overflowed = true;
}

// classrange: replaces the member just stored by the run of alpha from it
// to the character after the dash (nothing when that run is empty).
void classrange(const char* alpha, const char* text, int32_t& i, patcell* pat, int32_t& j) {
  ++i;
  --j;
  int32_t end = charpos(alpha, escchar(text, i));
  for (int32_t k = charpos(alpha, pat[j]); k <= end; ++k) add(alpha[k], pat, j);
}

// classfill: stores the members up to term or the end of the text; i ends
// on the character that stopped it.
void classfill(const char* text, int32_t& i, patcell* pat, int32_t& j, int32_t term) {
  while (!overflowed && at(text, i) != term && at(text, i) != 0) {
    int32_t c = at(text, i);
    if (c == ':') {
      add(escchar(text, i), pat, j);
    } else if (c != '-' || at(text, i + 1) == 0) {
      add(c, pat, j);
    } else {
      // The cell before the first member is the count, in no alphabet.
      patcell last = pat[j - 1];
      if (charpos(DIGITS, last) >= 0) classrange(DIGITS, text, i, pat, j);
      else if (charpos(LOWER, last) >= 0) classrange(LOWER, text, i, pat, j);
      else if (charpos(UPPER, last) >= 0) classrange(UPPER, text, i, pat, j);
      else add('-', pat, j);
    }
    ++i;
  }
}

// patclass: compiles the class whose [ is at i; true when it is closed.
bool patclass(const char* text, int32_t& i, patcell* pat, int32_t& j) {
  ++i;
  if (at(text, i) == '~') {
    add(NCCL, pat, j);
    ++i;
  } else {
    add(CCL, pat, j);
  }
  int32_t k = j;
  add(0, pat, j);
  classfill(text, i, pat, j, ']');
  if (!overflowed) pat[k] = static_cast<patcell>(j - k - 1);
  return at(text, i) == ']';
}

// patstar: puts a closure header in front of the element at lastj; returns
// the header's position.
int32_t patstar(patcell* pat, int32_t& j, int32_t& lastj, int32_t lastcl) {
  for (int32_t k = j - 1; k >= lastj; --k) {
    int32_t to = k + CLOSIZE;
    add(pat[k], pat, to);
  }
  j = j + CLOSIZE;
  int32_t header = lastj;
  patcell cells[CLOSIZE];
  cells[0] = CLOSURE;
  cells[COUNT] = 0;
  cells[PREVCL] = static_cast<patcell>(lastcl);
  cells[START] = 0;
  for (patcell c : cells) add(c, pat, lastj);
  return header;
}

}  // namespace

int32_t patcomp(const char* text, int32_t from, int16_t delim, patcell* pat) {
  auto d = static_cast<unsigned char>(delim);
  int32_t i = from, j = 0, lastj = 0, lastcl = -1;
  overflowed = false;
  while (!overflowed && at(text, i) != d && at(text, i) != 0) {
    int32_t lj = j;
    int32_t c = at(text, i);
    if (c == '?') {
      add(ANY, pat, j);
    } else if (c == '"' && i == from) {
      add(BOL, pat, j);
    } else if (c == '\'' && at(text, i + 1) == d) {
      add(EOL, pat, j);
    } else if (c == '[') {
      if (!patclass(text, i, pat, j)) break;
    } else if (c == '*' && i > from) {
      lj = lastj;
      if (pat[lastj] == BOL || pat[lastj] == EOL || pat[lastj] == CLOSURE) break;
      lastcl = patstar(pat, j, lastj, lastcl);
    } else {
      add(LITCHAR, pat, j);
      add(escchar(text, i), pat, j);
    }
    lastj = lj;
    ++i;
  }
  if (overflowed || at(text, i) != d) return ST_ERR;
  add(ENDPAT, pat, j);
  return overflowed ? ST_ERR : i;
}

}  // namespace pattern
