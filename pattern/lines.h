// Where the lines of a run end, for the front and the automaton.
#pragma once

#include <bit>
#include <cstring>

#include "clib/bytescan.h"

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
// ends first.  Lines are short, so the first sixteen bytes are looked at
// here, without a call.
inline int32_t line_end(const Lines& run, int32_t start, int32_t i) {
  const auto end = static_cast<unsigned char>(run.end);
  int32_t e = -1;
  if (i + 16 <= run.len) {
    if (uint32_t m = clib::scan::bits16(clib::scan::load(run.text + i) == end)) e = i + std::countr_zero(m);
    else i += 16;
  }
  if (e < 0) {
    const void* at = std::memchr(run.text + i, end, static_cast<size_t>(run.len - i));
    if (at == nullptr) return -1;
    e = static_cast<int32_t>(static_cast<const char*>(at) - run.text);
  }
  if (run.crbefore && e > start && run.text[e - 1] == '\r') --e;
  return e;
}

}  // namespace pattern::lines
