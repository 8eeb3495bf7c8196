// Handles and their buffers: opening and closing, the untranslated byte
// transfers, and the direction changes of a buffered handle.
#include <array>
#include <cstring>
#include <utility>

#include "clib/host/host.h"
#include "clib/internal/runtime.h"

namespace clib::rt {

namespace {

char default_bufs[NHANDLES][DEFAULT_BUF];

constexpr Handle initial(int i) {
  return Handle{static_cast<uint8_t>(i < 5 ? F_OPEN : 0), Cons::undecided, Use::unbuffered,
                false, default_bufs[i], DEFAULT_BUF, 0, 0, -1};
}

template <size_t... I>
constexpr auto all_initial(std::index_sequence<I...>) {
  return std::array<Handle, NHANDLES>{initial(I)...};
}

uint16_t min16(uint32_t a, uint32_t b) { return static_cast<uint16_t>(a < b ? a : b); }

// host_read: host::read, where a key typed while the read waits is met as
// poll meets it between lines (Ctrl-C ends the run, Ctrl-S pauses until
// the next key, any other key is dropped) and the read goes on.  An
// interrupt that the program traps ends the read instead: CUT, no bytes.
constexpr int32_t CUT = -3;

int32_t host_read(int16_t fd, char* dst, uint16_t n) {
  int32_t r;
  while ((r = host::read(fd, dst, n)) == host::KEY_WAITING) {
    if (poll_slow(1) == CTRL_C) {
      cut_short();
      return CUT;
    }
  }
  return r;
}

// fill_into: reads up to room bytes of fd into dst as a fill of h's buffer
// does; the number read.  One host read stands for the pieces of at most
// 512 bytes that a fill asks for: from a file it gives them all unless the
// data ends, which is where a short piece would have come; from a pipe or
// a device it gives what has arrived, so it never waits at a piece's end
// while bytes are there to use.  A short read of a file is its end; a pipe
// or a device reads short whenever its writer is slower than the reader,
// so there only an empty read is the end.
uint16_t fill_into(int16_t fd, Handle* h, char* dst, uint16_t room) {
  bool waits = host::may_wait(fd);
  if (waits) flush_all();
  int32_t r = host_read(fd, dst, room);
  if (r == CUT) return 0;  // no end: the next fill asks again
  if (r < 0) {
    h->state |= F_ERR;
    h->short_fill = true;
    return 0;
  }
  if (r < room && (r == 0 || !waits)) h->short_fill = true;
  return static_cast<uint16_t>(r);
}

uint16_t fill(int16_t fd, Handle* h) {
  uint16_t got = fill_into(fd, h, h->buf, h->size);
  h->next = 0;
  h->end = got;
  h->use = got ? Use::input : Use::empty;
  return got;
}

// drained: the buffered handle, open, when it holds nothing and its input
// has not ended, so that a fill would come next; else nullptr.
Handle* drained(int16_t fd) {
  Handle* h = open_handle(fd);
  if (!h || h->short_fill || (h->use != Use::empty && h->use != Use::input) || h->next < h->end) return nullptr;
  return h;
}

// to_output: turns a buffered handle holding unread input into an empty
// one, moving the host position back over the bytes not delivered.
int16_t to_output(int16_t fd, Handle* h) {
  uint16_t unread = static_cast<uint16_t>(h->end - h->next);
  h->next = h->end = 0;
  h->use = Use::empty;
  h->short_fill = false;
  if (unread && host::seek(fd, -static_cast<int32_t>(unread), host::FROM_CURRENT) != 0) {
    h->state |= F_ERR;
    return -1;
  }
  return 0;
}

// send: n bytes as buffers of h's size would go out, the last one maybe
// not full: each buffer in host pieces of at most 512 bytes.  0, or -1 with
// the error flag set.
int16_t send(int16_t fd, Handle* h, const char* b, uint16_t n) {
  int16_t r = 0;
  if (h->size <= HOST_PIECE) {
    r = host::write_run(fd, b, n, h->size);
  } else {
    for (uint16_t done = 0; r == 0 && done < n; done = static_cast<uint16_t>(done + h->size))
      r = host::write_run(fd, b + done, min16(h->size, n - done), HOST_PIECE);
  }
  if (r != 0) h->state |= F_ERR;
  return r;
}

// reset: the handle as an open or a close leaves it, its buffer empty.
void reset(Handle* h, uint8_t state, Use use) {
  h->state = state;
  h->cons = Cons::undecided;
  h->use = use;
  h->short_fill = false;
  h->next = h->end = 0;
  h->given_back = -1;
}

}  // namespace

constinit std::array<Handle, NHANDLES> handles = all_initial(std::make_index_sequence<NHANDLES>{});
constinit std::array<Window, NHANDLES> windows{};

int16_t flush(int16_t fd) {
  Handle* h = settle(fd);
  if (h->use != Use::output) return 0;
  uint16_t held = h->next;
  h->next = 0;
  h->use = Use::empty;
  return send(fd, h, h->buf, held);
}

void flush_all() {
  for (int16_t fd = 0; fd < NHANDLES; fd++)
    if (handles[fd].use == Use::output) flush(fd);
}

int16_t fetch_slow(int16_t fd) {
  Handle* h = open_handle(fd);
  if (!h) return -1;
  if (int16_t c = h->given_back; c >= 0 || c == KEPT_END) {
    h->given_back = -1;
    if (c == KEPT_END) h->state |= F_EOF;
    return c < 0 ? -1 : c;
  }
  if (keyed(fd)) {
    flush_all();
    int16_t k = host::read_key();
    if (k < 0) h->state |= F_EOF;
    return k;
  }
  if (h->use == Use::unbuffered) {
    flush_all();
    char c;
    int32_t r = host_read(fd, &c, 1);
    if (r == 1) return static_cast<unsigned char>(c);
    h->state |= r < 0 && r != CUT ? F_ERR : F_EOF;
    return -1;
  }
  if (h->use == Use::input && h->next < h->end) return static_cast<unsigned char>(h->buf[h->next++]);
  if (h->use == Use::output && flush(fd) != 0) return -1;
  if (h->short_fill || fill(fd, h) == 0) {
    h->next = h->end = 0;
    h->use = Use::empty;
    h->state |= F_EOF;
    return -1;
  }
  return static_cast<unsigned char>(h->buf[h->next++]);
}

int16_t put_bytes(int16_t fd, const char* b, uint16_t n) {
  Handle* h = open_handle(fd);
  if (!h || (h->state & F_ERR)) return -1;
  if (h->use == Use::unbuffered) {
    if (host::write(fd, b, n) == 0) return 0;
    h->state |= F_ERR;
    return -1;
  }
  if (h->use == Use::input && to_output(fd, h) != 0) return -1;
  if (h->use == Use::empty) {
    h->use = Use::output;
    h->next = 0;
    h->short_fill = false;
  }
  while (n) {
    if (h->next == 0 && n >= h->size) {
      // Whole buffers go to the host straight from the caller's bytes, as
      // full buffers would go (see send): no copy through the buffer.
      uint16_t whole = static_cast<uint16_t>(n - n % h->size);
      h->use = Use::empty;
      if (send(fd, h, b, whole) != 0) return -1;
      b += whole;
      n = static_cast<uint16_t>(n - whole);
      if (n) h->use = Use::output;
      continue;
    }
    uint16_t k = min16(h->size - h->next, n);
    std::memcpy(h->buf + h->next, b, k);
    h->next = static_cast<uint16_t>(h->next + k);
    b += k;
    n = static_cast<uint16_t>(n - k);
    if (h->next == h->size && flush(fd) != 0) return -1;
    if (n) h->use = Use::output;
  }
  return 0;
}

void buffer_std() {
  for (int16_t fd : {STDIN, STDOUT}) {
    int16_t info = host::devinfo(fd);
    if (info >= 0 && !device(info)) handles[fd].use = Use::empty;
  }
}

}  // namespace clib::rt

namespace clib {

using namespace rt;

int16_t fopen(const char* name, const char* mode) {
  if (!name || !mode) return 0;
  bool plus = mode[0] && mode[1] == '+';
  int16_t fd = -1;
  switch (mode[0]) {
    case 'r':
      fd = host::open(name, plus ? host::ACC_BOTH : host::ACC_READ);
      break;
    case 'w':
      fd = host::create(name, plus ? host::ACC_BOTH : host::ACC_WRITE);
      break;
    case 'a':
      fd = host::open(name, plus ? host::ACC_BOTH : host::ACC_WRITE);
      if (fd > 0 && host::seek(fd, 0, host::FROM_END) != 0) {
        host::close(fd);
        return 0;
      }
      if (fd <= 0) fd = host::create(name, plus ? host::ACC_BOTH : host::ACC_WRITE);
      break;
    default:
      return 0;
  }
  return opened(fd);
}

int16_t rt::opened(int16_t fd) {
  if (fd <= 0 || fd >= NHANDLES) return 0;
  int16_t info = host::devinfo(fd);
  reset(&handles[fd], F_OPEN, (info >= 0 && !device(info)) ? Use::empty : Use::unbuffered);
  return fd;
}

int16_t rt::rewound(int16_t fd) {
  Handle* h = open_handle(fd);
  if (!h) return -1;
  reset(h, F_OPEN, h->use == Use::unbuffered ? Use::unbuffered : Use::empty);
  return 0;
}

int16_t ferror(int16_t fd) {
  Handle* h = open_handle(fd);
  return h && (h->state & F_ERR) ? 1 : 0;
}

int16_t fclose(int16_t fd) {
  Handle* h = open_handle(fd);
  if (!h || flush(fd) != 0) return ERR;
  // What the host layer still holds is part of the write-out.
  if (host::commit(fd) != 0) {
    h->state |= F_ERR;
    return ERR;
  }
  int16_t r = host::close(fd) == 0 ? 0 : ERR;
  reset(h, 0, Use::unbuffered);
  return r;
}

void unfinished(int16_t fd, const char* name) {
  if (open_handle(fd) && name) host::draft(fd, name);
}

// rename, remove and read are offered by the second edition only; first
// edition programs simply do not call them.
int16_t rename(const char* from, const char* to) {
  if (!from || !to) return ERR;
  return host::rename(from, to) == 0 ? 0 : ERR;
}

int16_t remove(const char* name) {
  if (!name) return ERR;
  return host::unlink(name) == 0 ? 0 : ERR;
}

int16_t nameinfo(const char* name) {
  int16_t r = name ? host::nameinfo(name) : -1;
  return r < 0 ? ERR : r;
}

int16_t realname(const char* name, char* out, int16_t size) {
  if (!name || !out || size < 1) return ERR;
  return host::realname(name, out, static_cast<uint16_t>(size)) == 0 ? 0 : ERR;
}

void set_dos_names(bool on) { host::set_dos_names(on); }

int16_t fileinfo(int16_t fd) {
  int16_t r = rt::open_handle(fd) ? host::fileinfo(fd) : -1;
  return r < 0 ? ERR : r;
}

int16_t samefile(int16_t fd, const char* name) {
  return rt::open_handle(fd) && name ? host::same_file(fd, name) : 0;
}

int16_t rt::write_slow(int16_t fd, const char* buf, uint16_t n) {
  if (!open_handle(fd) || put_bytes(fd, buf, n) != 0) return -1;
  open_window(fd);
  return static_cast<int16_t>(n);
}

uint16_t fwrite(const char* buf, uint16_t size, uint16_t count, int16_t fd) {
  uint16_t n = static_cast<uint16_t>(size * count);
  return write(fd, buf, n) == -1 ? 0 : count;
}

uint16_t readheld(int16_t fd, char* buf, uint16_t n) {
  Handle* h = buffered_input(fd);
  if (!h) return 0;
  uint16_t k = static_cast<uint16_t>(h->end - h->next);
  if (k > n) k = n;
  std::memcpy(buf, h->buf + h->next, k);
  h->next = static_cast<uint16_t>(h->next + k);
  return k;
}

uint16_t readsome(int16_t fd, char* buf, uint16_t n) {
  if (uint16_t k = readheld(fd, buf, n)) return k;
  Handle* h = drained(fd);
  if (!h || n < h->size) return read(fd, buf, 1);
  h->next = h->end = 0;
  h->use = Use::empty;
  uint16_t k = fill_into(fd, h, buf, n);
  if (k == 0) h->state |= F_EOF;
  return k;
}

uint16_t rt::read_slow(int16_t fd, char* buf, uint16_t n) {
  uint16_t got = 0;
  while (got < n) {
    if (uint16_t k = readheld(fd, buf + got, static_cast<uint16_t>(n - got))) {
      got = static_cast<uint16_t>(got + k);
      continue;
    }
    // Whole buffers' worth are read straight into the caller's bytes, as
    // fills of the buffer and the copies out of it would give them.
    uint16_t room = static_cast<uint16_t>(n - got);
    if (Handle* h = drained(fd); h && room >= h->size) {
      h->next = h->end = 0;
      h->use = Use::empty;
      uint16_t k = fill_into(fd, h, buf + got, static_cast<uint16_t>(room - room % h->size));
      if (k == 0) {
        h->state |= F_EOF;
        break;
      }
      got = static_cast<uint16_t>(got + k);
      continue;
    }
    int16_t c = fetch_slow(fd);
    if (c < 0) break;
    buf[got++] = static_cast<char>(c);
  }
  if (open_handle(fd)) open_window(fd);
  return got;
}

int16_t auxbuf(int16_t fd, uint16_t size) {
  if (fd < 0 || fd >= NHANDLES || size == 0 || size > avail(0)) return ERR;
  Handle* h = settle(fd);
  uint16_t unread = h->use == Use::input ? static_cast<uint16_t>(h->end - h->next) : 0;
  if (unread > size) return ERR;
  // Nothing held may be lost with the old buffer: output goes out first,
  // unread input moves along.
  if (h->use == Use::output && flush(fd) != 0) return ERR;
  char* b = carve(size);
  if (!b) return ERR;
  if (unread) std::memcpy(b, h->buf + h->next, unread);
  h->buf = b;
  h->size = size;
  h->next = 0;
  h->end = unread;
  return 0;
}

}  // namespace clib
