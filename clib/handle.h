// The handles' state, which the runtime keeps and the inlined fast paths at
// the end of clib.h use: a byte taken from or put into a buffer needs no
// call.  Programs do not touch it.
#pragma once

#include <array>
#include <cstdint>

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

struct Handle {
  uint8_t state;
  Cons cons;
  Use use;
  bool short_fill;  // the last fill came back short
  char* buf;
  uint16_t size;
  uint16_t next;    // input: next byte to hand out; output: bytes held
  uint16_t end;     // input: end of the valid data
  int16_t ahead;    // unbuffered: a byte text reading gave back, or -1
};

extern std::array<Handle, NHANDLES> handles;

// buffered_input: the handle when it holds unread input (then it is open
// and no console, whose handles are never buffered), else nullptr.
inline Handle* buffered_input(int16_t fd) {
  if (static_cast<uint16_t>(fd) >= NHANDLES) return nullptr;
  Handle* h = &handles[fd];
  return h->use == Use::input && h->next < h->end ? h : nullptr;
}

// buffered_output: the handle when its buffer holds output and has room
// for more than one byte (the byte that fills it goes the slow way, which
// writes the buffer out), else nullptr.
inline Handle* buffered_output(int16_t fd) {
  if (static_cast<uint16_t>(fd) >= NHANDLES) return nullptr;
  Handle* h = &handles[fd];
  return h->use == Use::output && h->next + 1 < h->size && !(h->state & F_ERR) ? h : nullptr;
}

// plain_byte: true for a byte that text reading hands out as it is.
extern std::array<bool, 256> plain_byte;

// keyboard: the keyboard was taken at start-up.
extern bool keyboard;

// The slow paths behind the inlined operations.
int16_t fgetc_slow(int16_t fd);
int16_t fputc_slow(int16_t c, int16_t fd);
uint16_t read_slow(int16_t fd, char* buf, uint16_t n);
int16_t write_slow(int16_t fd, const char* buf, uint16_t n);
int16_t poll_slow(int16_t pause);

}  // namespace clib::rt
