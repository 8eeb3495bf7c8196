// The automaton: whether a line matches, by one pass over it.
//
// The walk tries the closures' counts one after another, and every count
// from the greedy run down to none is tried; so a line matches exactly
// when some choice of counts lets the elements follow one another, which
// is what a set of element positions stepped one character at a time
// tells.  Such sets become the states of a deterministic automaton, made
// as the lines need them and kept in a table of AUTOMEM bytes; the
// characters fall into classes that every element takes or refuses alike.
//
// Over a run of lines the line end is one more transition, so the bytes
// are stepped without a stop at each line.  When the table is full it
// begins anew from the state it was in; when it fills again and again,
// with fewer than ten bytes stepped a state, making states costs more than
// the walk, and the walk answers for the rest of the pattern's lines.
#include "pattern/automaton.h"

#include <bit>
#include <cstring>

#include "clib/bytescan.h"
#include "pattern/lines.h"
#include "pattern/walker.h"

namespace pattern::automaton {

namespace {

// Element positions 0..count (count: the pattern is through) as bits.
constexpr int32_t SETWORDS = (PATBUF + 1 + 31) / 32;
struct Set {
  uint32_t w[SETWORDS];
};

bool has(const Set& s, int32_t j) { return (s.w[j / 32] >> (j % 32)) & 1U; }
void put(Set& s, int32_t j) { s.w[j / 32] |= 1U << (j % 32); }
bool same(const Set& a, const Set& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The pattern's elements, a closure's element marked as repeated.
enum class Anchor : uint8_t { none, bol, eol };
struct Element {
  Anchor anchor;
  bool repeated;
  uint64_t takes[4];  // the character classes it takes, as bits
};

// What the pattern makes: its elements and the classes of characters that
// they tell apart.
struct Shape {
  bool made;
  Element elems[PATBUF];
  int16_t count;           // elements; position count: the pattern is through
  bool empty_at_start;     // every line matches at its start
  uint8_t classof[256];    // class of each character
  uint8_t sample[256];     // a character of each class
  int16_t members[256];    // characters in each class
  int32_t classes;
  int32_t stride;          // entries of a row: one a class, then the four below
};
Shape shape;

// The columns of a row after the classes': how the state's own loop is
// passed (see decide_skip) and the trial of a narrow loop, then what the
// line end, a 0 and a CR before a line end lead to, the same from every
// state.
int32_t skip_column() { return shape.classes; }      // ranges, 0 none, -1 not yet known
int32_t lows_column() { return shape.classes + 1; }   // the ranges' first bytes (two columns)
int32_t widths_column() { return shape.classes + 3; } // and their widths less one (two)
int32_t end_column() { return shape.classes + 5; }
int32_t zero_column() { return shape.classes + 6; }
int32_t cr_column() { return shape.classes + 7; }
int32_t trial_column() { return shape.classes + 8; }  // short passes left, 0 no trial
constexpr int32_t COLUMNS_AFTER = 9;

// Row entries besides the row offset of a known state.
constexpr int32_t UNKNOWN = -1;
constexpr int32_t MATCHED = -2;   // the pattern is through: the line matches
constexpr int32_t DEAD = -3;      // nothing can follow: the line does not
constexpr int32_t FULL = -4;      // no room for the state, and the table gave up
constexpr int32_t LINE_END = -5;  // the line ends here
constexpr int32_t ZERO = -6;      // a 0: the line is read up to it
constexpr int32_t CR_SEEN = -7;   // a CR, which a line end may follow
constexpr int32_t LOOP = -8;      // the state stays, and its loop is passed
                                  // sixteen bytes at a time

// The table, in 32-bit words: for each state its set, whether the line
// matches when it ends there, and its row; then the hash of the sets.
struct Table {
  int32_t memory[AUTOMEM / 4];
  uint32_t* sets;
  int32_t* accepts;
  int32_t* rows;
  int32_t* hash;
  int32_t hashmask;
  int32_t capacity;   // states it holds
  int32_t states;     // states it holds now
  int32_t resets;     // times it filled and began anew
  int32_t inner;      // row of the state of a start inside the line, or UNKNOWN
  int64_t stepped;    // bytes stepped since it began anew
  bool given_up;
};
Table table;

// The column each byte is read by over a run, for the line end given.
struct Columns {
  bool ready;
  char end;
  bool crbefore;
  uint8_t of[256];
};
Columns columns;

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
  for (int32_t j = 0; j < shape.count; ++j) {
    if (!has(s, j)) continue;
    const Element& e = shape.elems[j];
    if (e.repeated || (e.anchor == Anchor::bol && atstart) || (e.anchor == Anchor::eol && atend)) put(s, j + 1);
  }
}

bool ends_ok(const Set& s, bool atstart) {
  Set t = s;
  close(t, atstart, true);
  return has(t, shape.count);
}

// start_set: the set of a start inside the line, or at_start of a line's
// start.
Set start_set(bool at_start) {
  Set s{};
  put(s, 0);
  close(s, at_start, false);
  return s;
}

uint32_t* words_of(int32_t id) { return table.sets + static_cast<size_t>(id) * SETWORDS; }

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

// next_set: the set after a character of class c, from set s.
Set next_set(const Set& from, int32_t c) {
  Set to{};
  put(to, 0);  // a match may start at every position
  for (int32_t j = 0; j < shape.count; ++j) {
    if (!has(from, j) || !((shape.elems[j].takes[c / 64] >> (c % 64)) & 1U)) continue;
    put(to, shape.elems[j].repeated ? j : j + 1);
  }
  close(to, false, false);
  return to;
}

// new_row: a row of unknown transitions for state id.
void new_row(int32_t id) {
  int32_t* row = table.rows + static_cast<size_t>(id) * static_cast<size_t>(shape.stride);
  for (int32_t c = 0; c < shape.classes; ++c) row[c] = UNKNOWN;
  row[skip_column()] = -1;
  row[trial_column()] = 0;
  row[end_column()] = LINE_END;
  row[zero_column()] = ZERO;
  row[cr_column()] = CR_SEEN;
}

// find_state: the row offset of the state of set s, or -1 when there is
// none yet.
int32_t find_state(const Set& s) {
  int32_t slot = static_cast<int32_t>(hash_of(s) & static_cast<uint32_t>(table.hashmask));
  for (; table.hash[slot] >= 0; slot = (slot + 1) & table.hashmask)
    if (std::memcmp(words_of(table.hash[slot]), &s, sizeof s) == 0) return table.hash[slot] * shape.stride;
  return -1;
}

// state_for: the row offset of the state of set s, made if it is new
// (atstart: the line's first position, whose state is not shared);
// MATCHED, DEAD, or UNKNOWN when the table is full.
int32_t state_for(const Set& s, bool atstart) {
  if (has(s, shape.count)) return MATCHED;
  // Only the restart is left, and it waits for the line's start.
  Set only0{};
  put(only0, 0);
  if (!atstart && shape.elems[0].anchor == Anchor::bol && same(s, only0)) return DEAD;
  if (!atstart)
    if (int32_t known = find_state(s); known >= 0) return known;
  if (table.states == table.capacity) return UNKNOWN;
  int32_t slot = static_cast<int32_t>(hash_of(s) & static_cast<uint32_t>(table.hashmask));
  while (table.hash[slot] >= 0) slot = (slot + 1) & table.hashmask;
  int32_t id = table.states++;
  std::memcpy(words_of(id), &s, sizeof s);
  table.accepts[id] = ends_ok(s, atstart);
  new_row(id);
  if (!atstart) table.hash[slot] = id;
  return id * shape.stride;
}

void forget_loop();

// restart: an empty table holding the state of the line's start, at row 0.
void restart() {
  forget_loop();
  table.states = 0;
  table.inner = UNKNOWN;
  table.stepped = 0;
  for (int32_t k = 0; k <= table.hashmask; ++k) table.hash[k] = -1;
  Set s = start_set(true);
  shape.empty_at_start = has(s, shape.count);
  if (!shape.empty_at_start) state_for(s, true);
}

// refill: the table is full: it begins anew from set s, or gives up when
// it filled with fewer than ten bytes stepped a state.  The row of s (or
// MATCHED or DEAD), or FULL.
int32_t refill(const Set& s) {
  ++table.resets;
  bool pays = table.stepped >= 10 * static_cast<int64_t>(table.states);
  restart();
  if (!pays) {
    table.given_up = true;
    return FULL;
  }
  return state_for(s, false);
}

// step: the state after the state at row s takes a character of class c.
int32_t passes(int32_t s);

int32_t step(int32_t s, int32_t c) {
  Set to = next_set(set_of(s / shape.stride), c);
  int32_t t = state_for(to, false);
  if (t == UNKNOWN) return refill(to);
  if (t == s && passes(s) > 0) t = LOOP;
  table.rows[s + c] = t;
  return t;
}

// divide_table: divides the table's memory for the pattern's classes.
void divide_table() {
  int32_t words = AUTOMEM / 4;
  // Each state takes its set, its end flag, its row and its share of the
  // hash: the hash has a power of two of at most 4 slots per state (twice
  // the states, rounded up).
  table.capacity = words / (SETWORDS + 1 + shape.stride + 4);
  int32_t size = 1;
  while (size < 2 * table.capacity) size *= 2;
  table.hashmask = size - 1;
  int32_t* p = table.memory;
  table.sets = reinterpret_cast<uint32_t*>(p);
  p += table.capacity * SETWORDS;
  table.accepts = p;
  p += table.capacity;
  table.rows = p;
  p += table.capacity * shape.stride;
  table.hash = p;
}

// classes: the character classes of the pattern's elements, at at[0..count).
void classes(const patcell* pat, const int16_t* at) {
  std::memset(shape.classof, 0, sizeof shape.classof);
  int32_t n = 1;
  for (int16_t e = 0; e < shape.count; ++e) {
    if (shape.elems[e].anchor != Anchor::none) continue;
    int16_t split[256][2];
    std::memset(split, -1, sizeof split);
    n = 0;
    for (int16_t c = 0; c < 256; ++c) {
      int16_t& to = split[shape.classof[c]][takes(pat, at[e], c) ? 1 : 0];
      if (to < 0) to = static_cast<int16_t>(n++);
      shape.classof[c] = static_cast<uint8_t>(to);
    }
  }
  shape.classes = n;
  std::memset(shape.members, 0, sizeof shape.members);
  for (int16_t c = 255; c >= 0; --c) {
    shape.sample[shape.classof[c]] = static_cast<uint8_t>(c);
    ++shape.members[shape.classof[c]];
  }
  for (int16_t e = 0; e < shape.count; ++e) {
    Element& el = shape.elems[e];
    std::memset(el.takes, 0, sizeof el.takes);
    for (int32_t k = 0; k < n; ++k)
      if (el.anchor == Anchor::none && takes(pat, at[e], shape.sample[k])) el.takes[k / 64] |= uint64_t{1} << (k % 64);
  }
}

// make: the automaton for the checked pattern pat.
void make(const patcell* pat) {
  int16_t at[PATBUF];
  // A pattern longer than the design's has no room here: the walk answers.
  if (walker::patlen() >= PATBUF) {
    shape.made = true;
    table.given_up = true;
    return;
  }
  shape.count = 0;
  bool repeated = false;
  int16_t len = walker::patlen();
  for (int16_t j = 0; j < len; j = static_cast<int16_t>(j + walker::patsiz(pat, j))) {
    if (pat[j] == CLOSURE) {
      repeated = true;
      continue;
    }
    Element& e = shape.elems[shape.count];
    e.anchor = pat[j] == BOL ? Anchor::bol : pat[j] == EOL ? Anchor::eol : Anchor::none;
    e.repeated = repeated;
    repeated = false;
    at[shape.count++] = j;
  }
  classes(pat, at);
  shape.stride = shape.classes + COLUMNS_AFTER;
  shape.made = true;
  columns.ready = false;
  table.given_up = false;
  divide_table();
  restart();
}

// A state's own loop is passed sixteen bytes at a time, up to the first
// byte that may leave it.  Either the bytes that stop the pass are those
// in at most four ranges, or eight, which hold every byte whose class
// leaves the state, a 0, an LF and a CR; or, where those would be too many
// to pay, the bytes that pass are those in at most four ranges of bytes
// that stay in it, or eight where four leave some out (the widest ones, a
// 0, an LF and a CR left out).  Four are tried first: each range costs its
// compare on every sixteen bytes.  Where fewer than sixteen bytes stay, a
// pass pays only where the loop is long (a's before the cc), so such a
// loop is on trial: after many passes that passed few bytes it is stepped
// byte by byte again.
constexpr int32_t RANGES = 8;  // at most
constexpr int32_t FEW_RANGES = 4;
constexpr int32_t MOST_STOPPING = 128;  // bytes in the ranges that stop
constexpr int32_t FEWEST_PASSING = 16;  // bytes in the ranges that pass, or on trial
constexpr int32_t TRIAL = 16;           // short passes a loop on trial may make in a row
constexpr int32_t LONG_PASS = 64;       // bytes that a pass that is not short passes
constexpr int32_t PASSING = RANGES;     // added to the count of ranges that pass

// Ranges of bytes, low and high byte each.
struct Ranges {
  int32_t n;
  uint8_t lo[256], hi[256];
};

// ranges_of: the ranges of the bytes marked in set.
Ranges ranges_of(const bool* set) {
  Ranges r{0, {}, {}};
  for (int32_t b = 0; b < 256; ++b) {
    if (!set[b]) continue;
    if (r.n > 0 && r.hi[r.n - 1] + 1 == b) {
      r.hi[r.n - 1] = static_cast<uint8_t>(b);
    } else {
      r.lo[r.n] = r.hi[r.n] = static_cast<uint8_t>(b);
      ++r.n;
    }
  }
  return r;
}

void drop_range(Ranges& r, int32_t k) {
  std::memmove(r.lo + k, r.lo + k + 1, static_cast<size_t>(r.n - k - 1));
  std::memmove(r.hi + k, r.hi + k + 1, static_cast<size_t>(r.n - k - 1));
  --r.n;
}

// closed: r with the narrowest gaps closed until `most` ranges are left.
Ranges closed(Ranges r, int32_t most) {
  while (r.n > most) {
    int32_t at = 1;
    for (int32_t k = 2; k < r.n; ++k)
      if (r.lo[k] - r.hi[k - 1] < r.lo[at] - r.hi[at - 1]) at = k;
    r.hi[at - 1] = r.hi[at];
    drop_range(r, at);
  }
  return r;
}

// widest: the `most` widest ranges of r.
Ranges widest(Ranges r, int32_t most) {
  while (r.n > most) {
    int32_t at = 0;
    for (int32_t k = 1; k < r.n; ++k)
      if (r.hi[k] - r.lo[k] < r.hi[at] - r.lo[at]) at = k;
    drop_range(r, at);
  }
  return r;
}

int32_t covered(const Ranges& r) {
  int32_t n = 0;
  for (int32_t k = 0; k < r.n; ++k) n += r.hi[k] - r.lo[k] + 1;
  return n;
}

// keep_ranges: r into the row; unused ranges repeat the first.
void keep_ranges(int32_t* row, const Ranges& r) {
  uint8_t lo[RANGES], width[RANGES];
  for (int32_t k = 0; k < RANGES; ++k) {
    int32_t from = k < r.n ? k : 0;
    lo[k] = r.lo[from];
    width[k] = static_cast<uint8_t>(r.hi[from] - r.lo[from]);
  }
  std::memcpy(&row[lows_column()], lo, RANGES);
  std::memcpy(&row[widths_column()], width, RANGES);
}

// decide_skip: how the loop of the state at row s is passed: its ranges
// in the row, and their count (with PASSING added where they pass), or 0.
void decide_skip(int32_t s) {
  int32_t* row = table.rows + s;
  Set set = set_of(s / shape.stride);
  bool loops[256];
  for (int32_t c = 0; c < shape.classes; ++c)
    loops[c] = row[c] == s || row[c] == LOOP || (row[c] == UNKNOWN && same(next_set(set, c), set));
  bool leaves[256], stays[256];
  for (int32_t b = 0; b < 256; ++b) {
    leaves[b] = !loops[shape.classof[b]] || b == 0 || b == '\n' || b == '\r';
    stays[b] = !leaves[b];
  }
  Ranges out = ranges_of(leaves), in = ranges_of(stays);
  Ranges stop = closed(out, FEW_RANGES), go = widest(in, FEW_RANGES);
  if (covered(stop) > MOST_STOPPING) stop = closed(out, RANGES);
  if (go.n < in.n) go = widest(in, RANGES);
  row[skip_column()] = 0;
  if (covered(stop) <= MOST_STOPPING) {
    keep_ranges(row, stop);
    row[skip_column()] = stop.n;
  } else if (go.n > 0) {
    keep_ranges(row, go);
    row[skip_column()] = PASSING + go.n;
    if (covered(go) < FEWEST_PASSING) row[trial_column()] = TRIAL;
  }
}

// The ranges of a state's loop as vectors, unpacked once for the bytes
// that stay in it.
using clib::scan::bytes16;
struct Loop {
  int32_t state;  // row offset of the state, or -1
  bool passing;   // the ranges hold the bytes that pass, not those that stop
  bool on_trial;
  bool many;      // more than FEW_RANGES ranges
  bool singles;   // each range one byte wide
  bytes16 lo[RANGES], width[RANGES];
};

// passes: how the loop of the state at row s is passed, known once asked:
// by ranges, or (0) byte by byte.
int32_t passes(int32_t s) {
  if (table.rows[s + skip_column()] < 0) decide_skip(s);
  return table.rows[s + skip_column()];
}

// unpack: the ranges r as the vectors of l (unused ones repeat the first).
void unpack(Loop& l, const Ranges& r) {
  for (int32_t k = 0; k < RANGES; ++k) {
    int32_t from = k < r.n ? k : 0;
    l.lo[k] = bytes16{} + r.lo[from];
    l.width[k] = bytes16{} + static_cast<uint8_t>(r.hi[from] - r.lo[from]);
  }
  l.many = r.n > FEW_RANGES;
  l.singles = true;
  for (int32_t k = 0; k < r.n; ++k) l.singles = l.singles && r.lo[k] == r.hi[k];
}

// take_loop: the loop of the state at row s into l.
void take_loop(Loop& l, int32_t s) {
  int32_t skip = table.rows[s + skip_column()];
  Ranges r{skip > PASSING ? skip - PASSING : skip, {}, {}};
  uint8_t width[RANGES];
  std::memcpy(r.lo, &table.rows[s + lows_column()], RANGES);
  std::memcpy(width, &table.rows[s + widths_column()], RANGES);
  for (int32_t k = 0; k < RANGES; ++k) r.hi[k] = static_cast<uint8_t>(r.lo[k] + width[k]);
  unpack(l, r);
  l.passing = skip > PASSING;
  l.on_trial = table.rows[s + trial_column()] > 0;
  l.state = s;
}

// The loops unpacked last, one a slot by state, since a pattern's loops
// take turns (each closure of the?*of?*and its own); a table begun anew
// forgets them.
constexpr int32_t LOOP_SLOTS = 16;
Loop loops[LOOP_SLOTS];

// loop_of: the unpacked loop of the state at row s.
inline Loop& loop_of(int32_t s) {
  Loop& l = loops[(s / shape.stride) % LOOP_SLOTS];
  if (l.state != s) take_loop(l, s);
  return l;
}

// judge_trial: a pass of the loop on trial, l, passed `passed` bytes.  A
// long one clears its record; after TRIAL short ones in a row the state's
// loop is stepped byte by byte from then on.
void judge_trial(Loop& loop, int32_t passed) {
  int32_t* row = table.rows + loop.state;
  if (passed >= LONG_PASS) {
    row[trial_column()] = TRIAL;
    return;
  }
  if (--row[trial_column()] > 0) return;
  row[skip_column()] = 0;
  for (int32_t c = 0; c < shape.classes; ++c)
    if (row[c] == LOOP) row[c] = loop.state;
  loop.state = -1;
}

// Lines that do not match, one after another, all leave the state of a
// start inside the line where it was, when a line's start is no different
// from a start inside it (no anchor at the start) and a line that ends
// there does not match.  Then that state's loop is passed across their
// ends too, noting only where each line begins and that none is too long.
struct Across {
  bool known;      // worked out for the run's line ends below
  bool able;       // the loop is passed across line ends
  char end;
  bool lfafter;
  int32_t longest;
  Loop loop;       // the loop's ranges, the line ends left out
  int32_t sought;  // the table's states when the inner state was not there
};
Across across;

void forget_loop() {
  for (Loop& l : loops) l.state = -1;
  across.known = false;
  across.sought = -1;
}

// within: the bytes of x in the first K ranges of l, which are Singles
// (one compare each) or not (a subtraction, a minimum and a compare).
template <int32_t K, bool Singles>
inline auto within(const Loop& l, bytes16 x) {
  if constexpr (Singles) {
    auto hit = (x == l.lo[0]) | (x == l.lo[1]) | (x == l.lo[2]) | (x == l.lo[3]);
    if constexpr (K > FEW_RANGES) hit |= (x == l.lo[4]) | (x == l.lo[5]) | (x == l.lo[6]) | (x == l.lo[7]);
    return hit;
  } else {
    auto hit = (x - l.lo[0] <= l.width[0]) | (x - l.lo[1] <= l.width[1]) | (x - l.lo[2] <= l.width[2]) |
               (x - l.lo[3] <= l.width[3]);
    if constexpr (K > FEW_RANGES)
      hit |= (x - l.lo[4] <= l.width[4]) | (x - l.lo[5] <= l.width[5]) | (x - l.lo[6] <= l.width[6]) |
             (x - l.lo[7] <= l.width[7]);
    return hit;
  }
}

// pass: where the first byte that stops the loop of l stands from i in
// text[0..n), or n.
template <int32_t K, bool Singles>
inline int32_t pass_by(const Loop& l, const unsigned char* text, int32_t i, int32_t n) {
  const uint32_t flip = l.passing ? 0xFFFF : 0;
  for (; i + 16 <= n; i += 16) {
    bytes16 x;
    std::memcpy(&x, text + i, 16);
    if (uint32_t m = clib::scan::bits16(within<K, Singles>(l, x)) ^ flip) return i + std::countr_zero(m);
  }
  for (; i < n; ++i) {
    bool in = false;
    for (int32_t k = 0; k < K; ++k) in = in || static_cast<uint8_t>(text[i] - l.lo[k][0]) <= l.width[k][0];
    if (in != l.passing) return i;
  }
  return n;
}

inline int32_t pass(const Loop& l, const unsigned char* text, int32_t i, int32_t n) {
  if (l.singles) return l.many ? pass_by<RANGES, true>(l, text, i, n) : pass_by<FEW_RANGES, true>(l, text, i, n);
  return l.many ? pass_by<RANGES, false>(l, text, i, n) : pass_by<FEW_RANGES, false>(l, text, i, n);
}

// inner_start: the row offset of the state at a start inside the line,
// where no match has begun yet; or MATCHED, DEAD or FULL.
int32_t inner_start() {
  if (table.inner == UNKNOWN) {
    Set s = start_set(false);
    int32_t t = state_for(s, false);
    if (t == UNKNOWN) return refill(s);
    table.inner = t;
  }
  return table.inner;
}

// ready: the automaton is made for pat and has not given up.
bool ready(const patcell* pat) {
  if (!shape.made) make(pat);
  return !table.given_up;
}

}  // namespace

void forget() { shape.made = false; }
bool given_up() { return shape.made && table.given_up; }
int32_t states() { return !shape.made || shape.empty_at_start ? 0 : table.states; }
int32_t resets() { return table.resets; }

int16_t line(const patcell* pat, const char* text, int32_t from, int32_t n) {
  if (!ready(pat)) return -1;
  if (shape.empty_at_start) return 1;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  int32_t s = from == 0 ? 0 : inner_start(), i = from;
  for (; i < n && s >= 0; ++i) {
    int32_t c = shape.classof[p[i]];
    int32_t t = table.rows[s + c];
    if (t == UNKNOWN) {
      table.stepped += i - from;
      from = i;
      t = step(s, c);
    }
    if (t == LOOP) {
      Loop& loop = loop_of(s);
      int32_t to = pass(loop, p, i + 1, n);
      if (loop.on_trial) judge_trial(loop, to - i - 1);
      i = to - 1;
      continue;
    }
    s = t;
    if (s < 0) break;  // MATCHED, DEAD or FULL
  }
  table.stepped += i - from;
  if (s == MATCHED) return 1;
  if (s == DEAD) return 0;
  if (s == FULL) return -1;
  return static_cast<int16_t>(table.accepts[s / shape.stride]);
}

namespace {

using lines::after_end;
using lines::line_end;

// settle_columns: the columns for the run's line end.
void settle_columns(const Lines& run) {
  if (columns.ready && columns.end == run.end && columns.crbefore == run.crbefore) return;
  for (int32_t b = 0; b < 256; ++b) columns.of[b] = shape.classof[b];
  columns.of[0] = static_cast<uint8_t>(zero_column());
  if (run.crbefore) columns.of[static_cast<unsigned char>('\r')] = static_cast<uint8_t>(cr_column());
  columns.of[static_cast<unsigned char>(run.end)] = static_cast<uint8_t>(end_column());
  columns.end = run.end;
  columns.crbefore = run.crbefore;
  columns.ready = true;
}

// answer: the line from start that ends at e (-1: past the run's end),
// wanted unless too long.
Next answer(const Lines& run, int32_t start, int32_t e, bool unsure) {
  if (e < 0) return {{Kind::unfinished, start, run.len, run.len}, false};
  int32_t next = after_end(run, e);
  if (e - start > run.longest) return {{Kind::toolong, start, e, next}, false};
  return {{Kind::wanted, start, e, next}, unsure};
}

// every_line: the lines from `from` on, each of which matches.
Next every_line(const Lines& run, int32_t from) {
  for (int32_t start = from;;) {
    int32_t e = line_end(run, start, start);
    if (e < 0 || e - start > run.longest || !run.invert) return answer(run, start, e, false);
    start = after_end(run, e);
  }
}

// cr_step: the transition of a CR that no line end follows.
int32_t cr_step(int32_t s) {
  int32_t c = shape.classof[static_cast<unsigned char>('\r')];
  int32_t t = table.rows[s + c];
  return t == UNKNOWN ? step(s, c) : t;
}

}  // namespace

// settle_across: whether the loop of the inner state at row s is passed
// across the run's line ends, and how.
void settle_across(const Lines& run, int32_t s) {
  across = {true, false, run.end, run.lfafter, run.longest, {s, false, false, false, false, {}, {}}, -1};
  if (run.longest < 16 || !same(start_set(true), start_set(false)) || table.accepts[s / shape.stride]) return;
  const int32_t* row = table.rows + s;
  bool leaves[256];
  for (int32_t b = 0; b < 256; ++b) {
    int32_t t = row[shape.classof[b]];
    leaves[b] = (t != s && t != LOOP) || b == 0 || b == '\r';
  }
  leaves[static_cast<unsigned char>(run.end)] = false;
  if (run.lfafter) leaves[static_cast<unsigned char>('\n')] = false;
  // Eight ranges where four would stop it at bytes that keep it too.
  Ranges all = ranges_of(leaves), stop = closed(all, FEW_RANGES);
  if (stop.n < all.n) stop = closed(all, RANGES);
  if (covered(stop) > MOST_STOPPING) return;
  unpack(across.loop, stop);
  across.able = true;
}

// crosses: the loop of the state at row s is passed across line ends.
// (Whether it was worked out for this run's line ends is seen as the run
// begins.)
inline bool crosses(const Lines& run, int32_t s) {
  if (run.invert) return false;
  if (across.known) return across.able && s == across.loop.state;
  // Sought again only once the table holds more states.
  if (table.inner == UNKNOWN && across.sought == table.states) return false;
  int32_t inner = table.inner != UNKNOWN ? table.inner : find_state(start_set(false));
  if (inner < 0) {
    across.sought = table.states;
    return false;
  }
  settle_across(run, inner);
  return across.able && s == inner;
}

// pass_across: pass, across line ends, each of which moves start to the
// line after it; a line end after a line too long stops it.
template <int32_t K, bool Singles>
inline int32_t pass_across_by(const unsigned char* text, int32_t i, int32_t n, int32_t& start) {
  const Loop& l = across.loop;
  const auto end = static_cast<unsigned char>(across.end);
  auto crossed = [&](int32_t e) {
    if (e - start > across.longest) return false;
    start = e + 1;
    if (across.lfafter && start < n && text[start] == '\n') ++start;
    return true;
  };
  for (; i + 16 <= n; i += 16) {
    bytes16 x;
    std::memcpy(&x, text + i, 16);
    uint32_t stops = clib::scan::bits16(within<K, Singles>(l, x)), ends = clib::scan::bits16(x == end);
    if (stops) ends &= (1U << std::countr_zero(stops)) - 1;
    for (; ends; ends &= ends - 1)
      if (!crossed(i + std::countr_zero(ends))) return i + std::countr_zero(ends);
    if (stops) return i + std::countr_zero(stops);
  }
  for (; i < n; ++i) {
    if (text[i] == end) {
      if (!crossed(i)) return i;
      continue;
    }
    for (int32_t k = 0; k < K; ++k)
      if (static_cast<uint8_t>(text[i] - l.lo[k][0]) <= l.width[k][0]) return i;
  }
  return n;
}

inline int32_t pass_across(const unsigned char* text, int32_t i, int32_t n, int32_t& start) {
  const Loop& l = across.loop;
  if (l.singles)
    return l.many ? pass_across_by<RANGES, true>(text, i, n, start) : pass_across_by<FEW_RANGES, true>(text, i, n, start);
  return l.many ? pass_across_by<RANGES, false>(text, i, n, start) : pass_across_by<FEW_RANGES, false>(text, i, n, start);
}

Next next(const patcell* pat, const Lines& run, int32_t from) {
  if (!ready(pat)) return answer(run, from, line_end(run, from, from), true);
  if (shape.empty_at_start) return every_line(run, from);
  settle_columns(run);
  if (across.end != run.end || across.lfafter != run.lfafter || across.longest != run.longest) across.known = false;
  const auto* p = reinterpret_cast<const unsigned char*>(run.text);
  const int32_t n = run.len, skip = run.invert ? 1 : 0;
  const auto end = static_cast<unsigned char>(run.end);
  int32_t start = from, counted = from, s = 0, i = from;
  while (i < n) {
    unsigned char b = p[i];
    int32_t t = table.rows[s + columns.of[b]];
    if (t >= 0) {
      s = t;
      ++i;
      continue;
    }
    if (t == CR_SEEN) {
      t = i + 1 < n && p[i + 1] == end ? LINE_END : cr_step(s);
    } else if (t == UNKNOWN) {
      table.stepped += i - counted;
      counted = i;
      t = step(s, columns.of[b]);
    }
    if (t == LOOP) {
      if (crosses(run, s)) {
        i = pass_across(p, i + 1, n, start);
        continue;
      }
      Loop& loop = loop_of(s);
      int32_t to = pass(loop, p, i + 1, n);
      if (loop.on_trial) judge_trial(loop, to - i - 1);
      i = to;
      continue;
    }
    if (t >= 0) {
      s = t;
      ++i;
      continue;
    }
    // The line's answer is known: at its end, or before it.
    table.stepped += i - counted;
    int32_t e = t == LINE_END ? i : line_end(run, start, i);
    int32_t matched = t == LINE_END || t == ZERO ? table.accepts[s / shape.stride] : t == MATCHED;
    if (t == FULL || e < 0 || e - start > run.longest || matched != skip) return answer(run, start, e, t == FULL);
    start = i = counted = after_end(run, e);
    s = 0;
  }
  table.stepped += i - counted;
  return answer(run, start, -1, false);
}

}  // namespace pattern::automaton
