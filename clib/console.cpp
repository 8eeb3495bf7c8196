// The console: which handles are devices or the console, the echo, and the
// keyboard watch for the pause and break keys; under a lower-case name the
// terminal's own keys, of which only the interrupt reaches the runtime.
#include "clib/host/host.h"
#include "clib/internal/runtime.h"

namespace clib::rt {

bool keyboard = false;
bool own_keys = false;

namespace {

bool trapped = false;  // the program takes the interrupt as a key (trapbreak)
bool cut = false;      // the interrupt cut a read short (interrupted)

}  // namespace

bool device(int16_t info) {
  if (info < 0 || !(info & host::DEV_DEVICE)) return false;
  return lines() != Lines::lf || (info & (host::DEV_CONIN | host::DEV_CONOUT));
}

bool keyed(int16_t fd) { return lines() != Lines::lf && iscons(fd); }

void cut_short() { cut = true; }

bool cut_pending() { return cut; }

void echo(const char* b, uint16_t n) {
  if (open_handle(STDERR)) host::write(STDERR, b, n);
}

}  // namespace clib::rt

namespace clib {

using namespace rt;

int16_t isatty(int16_t fd) {
  if (!open_handle(fd)) return 0;
  return device(host::devinfo(fd)) ? 1 : 0;
}

int16_t isnull(int16_t fd) { return open_handle(fd) ? host::discards(fd) : 0; }

int16_t iscons(int16_t fd) {
  Handle* h = open_handle(fd);
  if (!h) return 0;
  if (h->cons == Cons::undecided) {
    int16_t info = host::devinfo(fd);
    bool cons = info >= 0 && (info & host::DEV_DEVICE) &&
                (info & (host::DEV_CONIN | host::DEV_CONOUT));
    h->cons = cons ? Cons::yes : Cons::no;
  }
  return h->cons == Cons::yes ? 1 : 0;
}

void trapbreak() { trapped = true; }

int16_t interrupted() {
  bool was = cut;
  cut = false;
  return was ? 1 : 0;
}

namespace {

int16_t stop_code() { return edition() == Edition::first ? 2 : 7; }

// break_key: the terminal keeps its keys; only its interrupt comes here,
// as Ctrl-C would: it ends the run, unless the program takes it as a key.
int16_t break_key(int16_t pause) {
  if (!host::take_break()) return 0;
  if (trapped || !pause) return CTRL_C;
  exit(stop_code());
}

}  // namespace

// poll_slow: poll with the keyboard taken (without it no key is ever
// waiting and poll gives 0 at once), or the interrupt watched.
int16_t rt::poll_slow(int16_t pause) {
  if (own_keys) return break_key(pause);
  int16_t key = host::key_waiting() ? host::read_key() : 0;
  if (key < 0) key = 0;
  if (!pause) return key;
  int16_t stop = stop_code();
  if (key == CTRL_S) {
    if (host::read_key() == CTRL_C) exit(stop);
    return 0;
  }
  if (key == CTRL_C) exit(stop);
  return key;
}

}  // namespace clib
