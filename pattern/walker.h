// The walk as the rest of the pattern module meets it: the prefilter runs
// it from the starts it keeps, the automaton falls back on it.  Programs
// use pattern.h only.
#pragma once

#include "pattern/pattern.h"

namespace pattern::walker {

// Longest line the walk takes: the reach of a position.
constexpr int32_t MAXLEN = INT32_MAX;

// check: checks the pattern's structure, so that nothing can leave its
// cells, and notes its length and closures; "can't happen" when it is bad.
void check(const patcell* pat);
uint32_t checks();   // checks so far: what the walk knows changes with each
int32_t patlen();    // cells of the checked pattern before its end
bool hasclosure();   // the checked pattern has a closure
// patsiz: cells of the element at j.
int32_t patsiz(const patcell* pat, int32_t j);
// inclass: 1 when c is one of the members after the count at k.
int32_t inclass(int32_t c, const patcell* pat, int32_t k);

// begin: takes the line text[0..len), which holds no 0, for the walks that
// follow; what was learnt about the last line is dropped.
void begin(const char* text, int32_t len);
const char* line();
int32_t linelen();
// chr: the character at i of the line taken; 0 past its end.
int32_t chr(int32_t i);
// walk: the anchored match from `from` on the line taken; the end of the
// match or -1.
int32_t walk(int32_t from, patcell* pat);
// wrote: a walk of this line has written into the pattern's cells.
bool wrote();

}  // namespace pattern::walker
