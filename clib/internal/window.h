// What the inlined operations at the end of clib.h may do without a call:
// per handle, a window of input bytes that read as they stand and a window
// of room for output bytes.  The runtime opens a window after its slow
// paths and closes it, folding what was taken or put back into the handle,
// before it looks at the handle itself; a closed window is empty.
// Programs do not touch it.
#pragma once

#include <array>
#include <cstdint>

#include "clib/shared.h"

namespace clib::rt {

struct Window {
  const char* get = nullptr;      // next input byte to hand out as it is
  const char* get_end = nullptr;  // end of those bytes
  char* put = nullptr;            // where the next output byte goes
  char* put_end = nullptr;        // end of the room (the byte that fills the buffer goes the slow way)
};

extern std::array<Window, NHANDLES> windows;  // one per handle

inline Window* window(int16_t fd) { return static_cast<uint16_t>(fd) < NHANDLES ? &windows[fd] : nullptr; }

// keyboard: the keyboard was taken at start-up, or (under a lower-case
// name) the interrupt is watched: a poll is due.
extern bool keyboard;
// own_keys: the terminal keeps its keys (a lower-case name): no key is
// ever queued, and one poll does for a run of them.
extern bool own_keys;

// The slow paths behind the inlined operations.
int16_t fgetc_slow(int16_t fd);
int16_t fputc_slow(int16_t c, int16_t fd);
uint16_t read_slow(int16_t fd, char* buf, uint16_t n);
int16_t write_slow(int16_t fd, const char* buf, uint16_t n);
int16_t poll_slow(int16_t pause);

}  // namespace clib::rt
