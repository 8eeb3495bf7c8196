// The prefilter as the automaton meets it: the plan made from the
// pattern's required literals, and the answers it gives without a walk.
#pragma once

#include "pattern/pattern.h"

namespace pattern::prefilter {

// prepare: checks pat and makes its plan, unless the plan was made for it.
void prepare(const patcell* pat);
// screen: for the line the walker took, 0 when a required literal is
// missing, 1 when the pattern is its literal runs with at most closures of
// any between them and those runs are there, -1 when only a walk can tell.
int16_t screen();
// earliest: after a screen that could not tell, the first position at
// which a match can start (every match holds the first literal run that
// many elements of width one after its start), or 0.
int16_t earliest();
// scan: matchline's answer for the line the walker took, by the walk from
// the starts the plan leaves.
int16_t scan(patcell* pat);
// needle: where the pattern's needle (its longest literal run) first
// stands in text[0..len): 0 when it has none, -1 when it is not there.
int32_t needle(const char* text, int32_t len);
// keep: takes the cells as the walks left them, so that the plan fits the
// pattern again.
void keep(const patcell* pat);

}  // namespace pattern::prefilter
