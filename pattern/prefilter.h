// The prefilter as the pattern module's front meets it: the plan made
// from the pattern's required literals, and the answers it gives without
// a walk.  The plan is made for the pattern the walker checked last.
#pragma once

#include "pattern/pattern.h"

namespace pattern::prefilter {

// make: the plan for the checked pattern pat.
void make(const patcell* pat);
// screen: for the line the walker took, 0 when a required literal is
// missing, 1 when the pattern is its literal runs with at most closures of
// any between them and those runs are there, -1 when only a walk can tell.
int32_t screen();
// decides: screen always tells (the pattern is its literal runs, with at
// most closures of any between them).
bool decides();
// earliest: after a screen that could not tell, the first position at
// which a match can start (every match holds the first literal run that
// many elements of width one after its start), or 0.
int32_t earliest();
// scan: matchline's answer for the line the walker took, by the walk from
// the starts the plan leaves.
int32_t scan(patcell* pat);
// walks: scan's answer after a screen that could not tell.
int32_t walks(patcell* pat);
// walks_from_first: walks, where the pattern has no closure and its starts
// are fixed by its first literal run, from at most budget of them; -1
// when that is not so or the budget ran out.
int32_t walks_from_first(patcell* pat, int32_t budget);
// has_needle: the pattern has a needle: its longest literal run, or where
// that is a single character, two small elements side by side.
bool has_needle();
// needle: where the needle first stands in text[0..len): 0 when the
// pattern has none, -1 when it is not there.
int32_t needle(const char* text, int32_t len);

}  // namespace pattern::prefilter
