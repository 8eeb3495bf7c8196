// The handles' state, which only the runtime's own files see; the inlined
// paths of clib.h see the windows (window.h).
#pragma once

#include <array>
#include <cstdint>

#include "clib/clib.h"
#include "clib/internal/window.h"

namespace clib::rt {

// Handle state flags.
constexpr uint8_t F_OPEN = 1;
constexpr uint8_t F_EOF = 2;
constexpr uint8_t F_ERR = 4;

// Console decision.
enum class Cons : uint8_t { undecided, no, yes };

// Buffer use.
enum class Use : uint8_t { unbuffered, empty, input, output };

constexpr uint16_t DEFAULT_BUF = 32;
constexpr uint16_t HOST_PIECE = 512;

// KEPT_END: in given_back, an end of the input that ended a line is the end of
// the next read too.
constexpr int16_t KEPT_END = -2;

struct Handle {
  uint8_t state;
  Cons cons;
  Use use;
  bool short_fill;  // the last fill came back short
  char* buf;
  uint16_t size;
  uint16_t next;    // input: next byte to hand out; output: bytes held
  uint16_t end;     // input: end of the valid data
  int16_t given_back;  // unbuffered: a byte text reading gave back, KEPT_END, or -1
};

extern std::array<Handle, NHANDLES> handles;

// settle: folds what the inlined paths took or put through fd's window
// back into its handle and closes the window; the handle.
inline Handle* settle(int16_t fd) {
  Window& w = windows[fd];
  Handle* h = &handles[fd];
  if (w.get) h->next = static_cast<uint16_t>(w.get - h->buf);
  else if (w.put) h->next = static_cast<uint16_t>(w.put - h->buf);
  w = Window{};
  return h;
}

// open_window: opens fd's window on what its buffer holds (textio.cpp).
void open_window(int16_t fd);

// buffered_input: the handle when it holds unread input (then it is open
// and no console, whose handles are never buffered), else nullptr.
inline Handle* buffered_input(int16_t fd) {
  if (static_cast<uint16_t>(fd) >= NHANDLES) return nullptr;
  Handle* h = settle(fd);
  return h->use == Use::input && h->next < h->end ? h : nullptr;
}

// buffered_output: the handle when its buffer holds output and has room
// for more than one byte (the byte that fills it goes the slow way, which
// writes the buffer out), else nullptr.
inline Handle* buffered_output(int16_t fd) {
  if (static_cast<uint16_t>(fd) >= NHANDLES) return nullptr;
  Handle* h = settle(fd);
  return h->use == Use::output && h->next + 1 < h->size && !(h->state & F_ERR) ? h : nullptr;
}

}  // namespace clib::rt
