// The reference walk the pattern tests and the pattern fuzz target check
// the matcher against: the classic greedy backtracking over the compiled
// cells, written plainly, with no memory of failed tries and no prefilter.
// It only reads the pattern; it may take exponential time, so a caller can
// give it a budget of steps.
#pragma once

#include <cstdint>
#include <string>

#include "pattern/pattern.h"

namespace kittest {

// What a budgeted walk answers once its budget is spent.
constexpr long REF_GAVE_UP = -2;

// ref_cells: cells of the element at j.
int ref_cells(const pattern::patcell* pat, int j);
// ref_from: end of the match of pat that starts exactly at from in line, or
// -1.  With a budget, each step takes one from *budget, and REF_GAVE_UP
// comes back once it is spent.
long ref_from(const std::string& line, size_t from, const pattern::patcell* pat, long* budget = nullptr);
// ref_line: 1 when pat matches anywhere in line, 0 when not, REF_GAVE_UP
// when the budget was spent first.
long ref_line(const std::string& line, const pattern::patcell* pat, long* budget = nullptr);

}  // namespace kittest
