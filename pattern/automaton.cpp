// The finder's automaton: whether a line matches, by one pass over it.
//
// The walk tries the closures' counts one after another, and every count
// from the greedy run down to none is tried; so a line matches exactly
// when some choice of counts lets the elements follow one another, which
// is what a set of element positions stepped one character at a time
// tells.  Such sets become the states of a deterministic automaton, made
// as the lines need them and kept in a table of AUTOMEM bytes; the
// characters fall into classes that every element takes or refuses alike.
// When the table is full it starts anew and the walk answers that line.
#include <bit>
#include <cstring>

#include "clib/bytescan.h"
#include "pattern/prefilter.h"
#include "pattern/walker.h"

namespace pattern {

namespace {

// Element positions 0..nelem (nelem: the pattern is through) as bits.
constexpr int32_t SETWORDS = (PATBUF + 1 + 31) / 32;
struct Set {
  uint32_t w[SETWORDS];
};

bool has(const Set& s, int32_t j) { return (s.w[j / 32] >> (j % 32)) & 1U; }
void put(Set& s, int32_t j) { s.w[j / 32] |= 1U << (j % 32); }

// The pattern's elements, a closure's element marked as repeated.
enum class Kind : uint8_t { one, bol, eol };
struct Elem {
  Kind kind;
  bool repeated;
  uint64_t takes[4];  // the character classes it takes, as bits
};
Elem elems[PATBUF];
int16_t nelem;
patcell shape[PATBUF];   // the pattern the automaton was made for
bool counted[PATBUF];    // cells of shape the walk writes (COUNT, START)
int16_t shapelen = -1;   // cells before its end; -1: none yet
bool always;             // every line matches at its start

uint8_t cls[256];        // class of each character
uint8_t rep[256];        // a character of each class
int16_t members[256];    // characters in each class
int32_t ncls;
int32_t stride;          // entries of a row: one a class, then the state's
                         // run character (or -1), see run_char

// Row entries besides the row offset of a known state.
constexpr int32_t UNKNOWN = -1;
constexpr int32_t MATCHED = -2;  // the pattern is through: the line matches
constexpr int32_t DEAD = -3;     // nothing can follow: the line does not
constexpr int32_t FULL = -4;     // no room for the state

// The table, in 32-bit words: for each state its set, whether the line
// matches when it ends there, and its row; then the hash of the sets.
int32_t room[AUTOMEM / 4];
uint32_t* sets;
int32_t* endok;
int32_t* rows;
int32_t* hash;
int32_t hashmask;
int32_t maxstates;
int32_t nstates;
int32_t resets;
int32_t within;  // row offset of the state of a start inside the line, or UNKNOWN

// takes: the element at j takes character c (never the line's end, 0).
bool takes(const patcell* pat, int16_t j, int16_t c) {
  if (c == 0) return false;
  switch (pat[j]) {
    case LITCHAR: return pat[j + 1] == c;
    case ANY: return true;
    case CCL: return walker::inclass(c, pat, static_cast<int16_t>(j + 1)) != 0;
    case NCCL: return walker::inclass(c, pat, static_cast<int16_t>(j + 1)) == 0;
    default: return false;
  }
}

// close: adds to s the positions reached without a character: past a
// repeated element, and past an anchor that holds here.
void close(Set& s, bool atstart, bool atend) {
  for (int32_t j = 0; j < nelem; ++j) {
    if (!has(s, j)) continue;
    const Elem& e = elems[j];
    if (e.repeated || (e.kind == Kind::bol && atstart) || (e.kind == Kind::eol && atend)) put(s, j + 1);
  }
}

bool ends_ok(const Set& s, bool atstart) {
  Set t = s;
  close(t, atstart, true);
  return has(t, nelem);
}

uint32_t* words_of(int32_t id) { return sets + static_cast<size_t>(id) * SETWORDS; }

Set set_of(int32_t id) {
  Set s;
  std::memcpy(&s, words_of(id), sizeof s);
  return s;
}

uint32_t hash_of(const Set& s) {
  uint32_t h = 2166136261U;
  for (uint32_t w : s.w) h = (h ^ w) * 16777619U;
  return h ^ (h >> 15);
}

// next_set: the set after the characters of class c, from set s.
Set next_set(const Set& from, int32_t c) {
  Set to{};
  put(to, 0);  // a match may start at every position
  for (int32_t j = 0; j < nelem; ++j) {
    if (!has(from, j) || !((elems[j].takes[c / 64] >> (c % 64)) & 1U)) continue;
    put(to, elems[j].repeated ? j : j + 1);
  }
  close(to, false, false);
  return to;
}

// run_char: a character that leaves the state of set s as it is, alone in
// its class, so that a run of it can be passed at once; or -1.
int32_t run_char(const Set& s) {
  for (int32_t c = 0; c < ncls; ++c) {
    // No line holds a NUL (it ends a line), so a run of it is never met.
    if (members[c] != 1 || rep[c] == 0) continue;
    Set t = next_set(s, c);
    if (std::memcmp(&t, &s, sizeof s) == 0) return rep[c];
  }
  return -1;
}

// add: the row offset of the state of set s, made if it is new (atstart:
// the line's first position, whose state is not shared); MATCHED, DEAD or
// FULL instead.
int32_t add(const Set& s, bool atstart) {
  if (has(s, nelem)) return MATCHED;
  // Only the restart is left, and it waits for the line's start.
  Set only0{};
  put(only0, 0);
  if (!atstart && elems[0].kind == Kind::bol && std::memcmp(&s, &only0, sizeof s) == 0) return DEAD;
  int32_t slot = static_cast<int32_t>(hash_of(s) & static_cast<uint32_t>(hashmask));
  if (!atstart) {
    for (; hash[slot] >= 0; slot = (slot + 1) & hashmask)
      if (std::memcmp(words_of(hash[slot]), &s, sizeof s) == 0) return hash[slot] * stride;
  }
  if (nstates == maxstates) return FULL;
  int32_t id = nstates++;
  std::memcpy(words_of(id), &s, sizeof s);
  endok[id] = ends_ok(s, atstart);
  for (int32_t c = 0; c < ncls; ++c) rows[id * stride + c] = UNKNOWN;
  rows[id * stride + ncls] = atstart ? -1 : run_char(s);
  if (!atstart) hash[slot] = id;
  return id * stride;
}

// restart: an empty table holding the state of the line's start, at row 0.
void restart() {
  nstates = 0;
  within = UNKNOWN;
  for (int32_t k = 0; k <= hashmask; ++k) hash[k] = -1;
  Set s{};
  put(s, 0);
  close(s, true, false);
  always = has(s, nelem);
  if (!always) add(s, true);
}

// divide_table: divides the table for ncls classes.
void divide_table() {
  int32_t words = AUTOMEM / 4;  // the room in 32-bit words
  stride = ncls + 1;
  // Each state takes its set, its end flag, its row and its share of the
  // hash: the hash has a power of two of at most 4 slots per state (twice
  // the states, rounded up).
  maxstates = words / (SETWORDS + 1 + stride + 4);
  int32_t size = 1;
  while (size < 2 * maxstates) size *= 2;
  hashmask = size - 1;
  int32_t* p = room;
  sets = reinterpret_cast<uint32_t*>(p);
  p += maxstates * SETWORDS;
  endok = p;
  p += maxstates;
  rows = p;
  p += maxstates * stride;
  hash = p;
}

// classes: the character classes of the pattern's elements, at j[0..n).
void classes(const patcell* pat, const int16_t* at) {
  std::memset(cls, 0, sizeof cls);
  ncls = 1;
  for (int16_t e = 0; e < nelem; ++e) {
    if (elems[e].kind != Kind::one) continue;
    int16_t split[256][2];
    std::memset(split, -1, sizeof split);
    int32_t n = 0;
    for (int16_t c = 0; c < 256; ++c) {
      int16_t& to = split[cls[c]][takes(pat, at[e], c) ? 1 : 0];
      if (to < 0) to = static_cast<int16_t>(n++);
      cls[c] = static_cast<uint8_t>(to);
    }
    ncls = n;
  }
  std::memset(members, 0, sizeof members);
  for (int16_t c = 255; c >= 0; --c) {
    rep[cls[c]] = static_cast<uint8_t>(c);
    ++members[cls[c]];
  }
  for (int16_t e = 0; e < nelem; ++e) {
    std::memset(elems[e].takes, 0, sizeof elems[e].takes);
    for (int32_t k = 0; k < ncls; ++k)
      if (elems[e].kind == Kind::one && takes(pat, at[e], rep[k]))
        elems[e].takes[k / 64] |= uint64_t{1} << (k % 64);
  }
}

// make: the automaton for the checked pattern pat.
void make(const patcell* pat) {
  int16_t at[PATBUF];
  nelem = 0;
  bool repeated = false;
  int16_t len = walker::patlen();
  std::memset(counted, 0, sizeof counted);
  for (int16_t j = 0; j < len; j = static_cast<int16_t>(j + walker::patsiz(pat, j))) {
    if (pat[j] == CLOSURE) {
      repeated = true;
      counted[j + COUNT] = counted[j + START] = true;
      continue;
    }
    Elem& e = elems[nelem];
    e.kind = pat[j] == BOL ? Kind::bol : pat[j] == EOL ? Kind::eol : Kind::one;
    e.repeated = repeated;
    repeated = false;
    at[nelem++] = j;
  }
  std::memcpy(shape, pat, static_cast<size_t>(len + 1) * sizeof(patcell));
  shapelen = len;
  classes(pat, at);
  divide_table();
  restart();
}

// made_for: the automaton was made for pat (the cells the walk writes
// aside).
bool made_for(const patcell* pat) {
  if (shapelen < 0) return false;
  for (int16_t k = 0; k <= shapelen; ++k)
    if (!counted[k] && pat[k] != shape[k]) return false;
  return true;
}

// step: the state after the state at row s takes a character of class c.
int32_t step(int32_t s, int32_t c) {
  int32_t t = add(next_set(set_of(s / stride), c), false);
  if (t != FULL) rows[s + c] = t;
  return t;
}

// past: the end of the run of character b from i in text[0..n).
int32_t past(const unsigned char* text, int32_t i, int32_t n, unsigned char b) {
  using clib::scan::bytes16;
  for (; i + 16 <= n; i += 16) {
    bytes16 x;
    std::memcpy(&x, text + i, 16);
    bytes16 other = x != b;
    uint64_t half[2];
    std::memcpy(half, &other, 16);
    if constexpr (std::endian::native == std::endian::little) {
      if (half[0]) return i + std::countr_zero(half[0]) / 8;
      if (half[1]) return i + 8 + std::countr_zero(half[1]) / 8;
    } else {
      for (int32_t k = 0; k < 16; ++k)
        if (text[i + k] != b) return i + k;
    }
  }
  while (i < n && text[i] == b) ++i;
  return i;
}

// start_within: the row offset of the state at a start inside the line,
// where no match has begun yet; or MATCHED, DEAD or FULL.
int32_t start_within() {
  if (within == UNKNOWN) {
    Set s{};
    put(s, 0);
    close(s, false, false);
    within = add(s, false);
    if (within == FULL) within = UNKNOWN;
  }
  return within == UNKNOWN ? FULL : within;
}

// run: 1 when the line text[0..n) matches at a start from `from` on, 0
// when not, -1 when the table filled up on the way.
int16_t run(const unsigned char* text, int32_t from, int32_t n) {
  if (always) return 1;
  int32_t s = from == 0 ? 0 : start_within();
  if (s == MATCHED) return 1;
  if (s == DEAD) return 0;
  if (s == FULL) {
    ++resets;
    restart();
    return -1;
  }
  for (int32_t i = from; i < n; ++i) {
    int32_t c = cls[text[i]];
    int32_t t = rows[s + c];
    if (t == s) {
      if (rows[s + ncls] == text[i]) i = past(text, i, n, text[i]) - 1;
      continue;
    }
    if (t < 0) {
      if (t == UNKNOWN) t = step(s, c);
      if (t == MATCHED) return 1;
      if (t == DEAD) return 0;
      if (t == FULL) {
        ++resets;
        restart();
        return -1;
      }
    }
    s = t;
  }
  return static_cast<int16_t>(endok[s / stride]);
}

}  // namespace

int16_t matchtext(const char* text, int16_t len, patcell* pat) {
  if (len < 0) len = 0;
  if (const void* z = std::memchr(text, 0, static_cast<size_t>(len)))
    len = static_cast<int16_t>(static_cast<const char*>(z) - text);
  prefilter::prepare(pat);
  walker::begin(text, len);
  int16_t r = prefilter::screen();
  if (r >= 0) return r;
  if (!made_for(pat)) make(pat);
  r = run(reinterpret_cast<const unsigned char*>(text), prefilter::earliest(), len);
  if (r >= 0) return r;
  r = prefilter::scan(pat);
  if (walker::wrote()) prefilter::keep(pat);
  return r;
}

int32_t automaton_states() { return shapelen < 0 || always ? 0 : nstates; }
int32_t automaton_resets() { return resets; }

}  // namespace pattern
