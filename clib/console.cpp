// The console: which handles are devices or the console, the echo, and the
// keyboard watch for the pause and break keys.
#include "clib/host/host.h"
#include "clib/internal/runtime.h"

namespace clib::rt {

bool keyboard = false;

void echo(const char* b, uint16_t n) {
  if (open_handle(STDERR)) host::write(STDERR, b, n);
}

}  // namespace clib::rt

namespace clib {

using namespace rt;

int16_t isatty(int16_t fd) {
  if (!open_handle(fd)) return 0;
  int16_t info = host::devinfo(fd);
  return info >= 0 && (info & host::DEV_DEVICE) ? 1 : 0;
}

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

// poll_slow: poll with the keyboard taken (without it no key is ever
// waiting and poll gives 0 at once).
int16_t rt::poll_slow(int16_t pause) {
  int16_t key = host::key_waiting() ? host::read_key() : 0;
  if (key < 0) key = 0;
  if (!pause) return key;
  int16_t stop = edition() == Edition::first ? 2 : 7;
  if (key == CTRL_S) {
    if (host::read_key() == CTRL_C) exit(stop);
    return 0;
  }
  if (key == CTRL_C) exit(stop);
  return key;
}

}  // namespace clib
