// What the runtime's modules share among themselves (not for programs).
#pragma once

#include <array>
#include <cstdint>

#include "clib/clib.h"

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
};

extern std::array<Handle, NHANDLES> handles;

inline Handle* open_handle(int16_t fd) {
  if (fd < 0 || fd >= NHANDLES || !(handles[fd].state & F_OPEN)) return nullptr;
  return &handles[fd];
}

// fetch: the next byte of fd untranslated (console keys without echo), or
// -1 with the end-of-file or error flag set.
int16_t fetch(int16_t fd);
// put_bytes: n bytes untranslated on fd; 0, or -1 with the error flag set.
int16_t put_bytes(int16_t fd, const char* b, uint16_t n);
// flush: writes out held output of h (fd); 0 or -1 with the error flag.
int16_t flush(int16_t fd);
// buffer_std: switches buffering on for standard input and output when
// they are not character devices.
void buffer_std();
// echo: bytes to standard error for the console, failures ignored.
void echo(const char* b, uint16_t n);
// enough_memory: at least 256 bytes above the static data.
bool enough_memory();
// split_tail: cuts the command tail into vec; the count of entries.
int16_t split_tail(char* tail, char** vec);
// carve: n bytes off the top of the heap without the malloc check.
char* carve(uint16_t n);

}  // namespace clib::rt
