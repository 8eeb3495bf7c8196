// Where the lines of a run end, for the front and the automaton.
#pragma once

#include <cstring>

#include "pattern/pattern.h"

namespace pattern::lines {

// after_end: where the line after the line end at e begins.
inline int32_t after_end(const Lines& run, int32_t e) {
  if (run.text[e] == '\r' && run.end != '\r') ++e;  // a CR before the end
  ++e;
  if (run.lfafter && e < run.len && run.text[e] == '\n') ++e;
  return e;
}

// line_end: the end of the line from start that holds i; -1 when the run
// ends first.
inline int32_t line_end(const Lines& run, int32_t start, int32_t i) {
  const void* at = std::memchr(run.text + i, run.end, static_cast<size_t>(run.len - i));
  if (at == nullptr) return -1;
  auto e = static_cast<int32_t>(static_cast<const char*>(at) - run.text);
  if (run.crbefore && e > start && run.text[e - 1] == '\r') --e;
  return e;
}

}  // namespace pattern::lines
