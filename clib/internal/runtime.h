// What the runtime's modules share among themselves (not for programs).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "clib/clib.h"
#include "clib/internal/handle.h"

namespace clib::rt {

inline Handle* open_handle(int16_t fd) {
  if (fd < 0 || fd >= NHANDLES || !(handles[fd].state & F_OPEN)) return nullptr;
  return settle(fd);
}

// fetch_slow: the next byte of fd untranslated (console keys without
// echo), or -1 with the end-of-file or error flag set.
int16_t fetch_slow(int16_t fd);
// put_bytes: n bytes untranslated on fd; 0, or -1 with the error flag set.
int16_t put_bytes(int16_t fd, const char* b, uint16_t n);

inline int16_t fetch(int16_t fd) {
  if (Handle* h = buffered_input(fd)) return static_cast<unsigned char>(h->buf[h->next++]);
  return fetch_slow(fd);
}

// The text rule (textrule.cpp).  DROPPED: what textdecode gives for bytes
// that read as no character.  set_lines: the convention of files and
// pipes, chosen at start-up.  newline: the bytes a newline is written
// as, on every handle.
constexpr int16_t DROPPED = -3;
void set_lines(Lines l);
std::string_view newline();

// flush: writes out held output of h (fd); 0 or -1 with the error flag.
int16_t flush(int16_t fd);
// opened: sets up handle fd that the host has just opened, buffered
// unless it is a character device; fd, or 0 when fd is no handle.
int16_t opened(int16_t fd);
// rewound: h's buffer emptied (what it held is dropped) and its flags
// cleared, for a start anew at another host position; 0 or -1.
int16_t rewound(int16_t fd);
// flush_all: before a read that may wait for input (the console, a pipe,
// a device), every handle's buffered output goes to the host, which writes
// it out before it waits: a program that waits has shown what it made.  A
// failure stays on its handle.
void flush_all();
// buffer_std: switches buffering on for standard input and output when
// they are not character devices.
void buffer_std();
// device: the host's device information names what the runtime takes for
// a device (never buffered): any character device, as designed; under a
// lower-case name only a terminal, and another device is read and written
// as a file is.  keyed: fd is the console read as keys, with the runtime's
// echo and line editing: under the upper-case names only; under a
// lower-case name typed lines come as a text stream, edited and echoed by
// the terminal itself.
bool device(int16_t info);
bool keyed(int16_t fd);
// cut_short: the interrupt cut a read short in a program that traps it;
// cut_pending: the program has not been told yet.
void cut_short();
bool cut_pending();
// echo: bytes to standard error for the console, failures ignored.
void echo(const char* b, uint16_t n);
// enough_memory: at least 256 bytes above the static data.
bool enough_memory();
// split_tail: cuts the command tail into vec; the count of entries.
int16_t split_tail(char* tail, char** vec);
// carve: n bytes off the top of the heap without the malloc check.
char* carve(uint16_t n);

}  // namespace clib::rt
