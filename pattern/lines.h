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

// plain_upto: where the first line from the line start `from` on that
// holds a 0 or a CR, or is too long, begins; or `to` (a line start) when
// none before it does.
inline int32_t plain_upto(const Lines& run, int32_t from, int32_t to) {
  if (run.longest < 16) return from;  // lines within sixteen bytes are not measured
  const auto end = static_cast<unsigned char>(run.end);
  int32_t start = from, i = from;  // start: where the line that holds i begins
  // ended: the line ends of mask at i seen; false when a line too long
  // ended there (start then stays its start).
  auto ended = [&](uint32_t mask) {
    if (i + std::countr_zero(mask) - start > run.longest) return false;
    start = i + 32 - std::countl_zero(mask);
    return true;
  };
  for (; i + 16 <= to; i += 16) {
    auto x = clib::scan::load(run.text + i);
    uint32_t ends = clib::scan::bits16(x == end), odd = clib::scan::bits16((x == 0) | (x == '\r'));
    if (odd) ends &= (1U << std::countr_zero(odd)) - 1;
    if (ends && !ended(ends)) return start;
    if (odd) return start;
  }
  for (; i < to; ++i) {
    auto c = static_cast<unsigned char>(run.text[i]);
    if (c == 0 || c == '\r' || (c == end && !ended(1))) return start;
  }
  return to;
}

}  // namespace pattern::lines
