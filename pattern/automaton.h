// The automaton as the pattern module's front meets it: whether a line
// matches, or which line of a run is wanted, in one pass over the bytes.
// It is made from the pattern the walker checked last.
#pragma once

#include "pattern/pattern.h"

namespace pattern::automaton {

// forget: the pattern changed; the automaton is made anew when next asked.
void forget();
// given_up: its table filled too fast to pay; the walk answers instead.
bool given_up();

// line: 1 when the line text[0..n) matches at a start from `from` on, 0
// when not, -1 when only the walk can tell.
int16_t line(const patcell* pat, const char* text, int32_t from, int32_t n);

// A line found by next, besides the kinds of Found: one whose answer only
// the walk can give.
struct Next {
  Found found;
  bool unsure;
};
// next: the next line of the run from `from` that is wanted, too long
// or unsure, or the unfinished one.
Next next(const patcell* pat, const Lines& run, int32_t from);

int32_t states();
int32_t resets();

}  // namespace pattern::automaton
