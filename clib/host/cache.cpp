// The host layer's reads, writes and moves, through a disk cache: writes to
// a regular file, a pipe or a device other than a terminal are held and
// written out in large pieces, reads from a regular file or a pipe are
// served from a read-ahead buffer.  Held bytes go out before the host is
// asked for any other write, move, open or close, so every stream's bytes
// reach their files in the order the runtime wrote them, before a read of
// the file that holds them and before any read that may wait for input; a
// read the read-ahead can serve asks the host nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "clib/host/host.h"
#include "clib/host/slot.h"

namespace clib::host {

Slot slots[NHANDLES] = {
    {Kind::file, 0, Cache::unknown, false, false, 0, 0, nullptr, 0, 0, nullptr, 0, 0, 0, false},
    {Kind::file, 1, Cache::unknown, false, false, 0, 0, nullptr, 0, 0, nullptr, 0, 0, 0, false},
    {Kind::file, 2, Cache::unknown, false, false, 0, 0, nullptr, 0, 0, nullptr, 0, 0, 0, false},
    {Kind::nulldev, -1, Cache::none, false, false, 0, 0, nullptr, 0, 0, nullptr, 0, 0, 0, false},
    {Kind::nulldev, -1, Cache::none, false, false, 0, 0, nullptr, 0, 0, nullptr, 0, 0, 0, false},
};

namespace {

int16_t holder = -1;  // the one handle holding bytes, or -1
volatile std::sig_atomic_t writing = 0;  // write_out is under way

// hold: adds bytes to those s holds.  The count grows only once they are in
// place, so a signal handler writing them out sees whole bytes only.
void hold(Slot& s, const char* buf, uint16_t n) {
  std::memcpy(s.held + s.hlen, buf, n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  s.hlen += n;
}

// widen_pipe: a pipe that holds less than PIPE_SIZE is given that much
// room, so that a stretch written into it need not wait for the reader to
// take its first part.  The host may refuse; the pipe then stays as it is.
void widen_pipe(int os) {
  int now = ::fcntl(os, F_GETPIPE_SZ);
  if (now >= 0 && static_cast<uint32_t>(now) < PIPE_SIZE) ::fcntl(os, F_SETPIPE_SZ, static_cast<int>(PIPE_SIZE));
}

void classify(Slot& s) {
  if (s.cache != Cache::unknown) return;
  struct stat st;
  s.cache = Cache::none;
  if (::fstat(s.os, &st) != 0) return;
  if (S_ISREG(st.st_mode)) {
    s.cache = Cache::file;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
  } else if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
    s.cache = Cache::flow;
    if (S_ISFIFO(st.st_mode)) widen_pipe(s.os);
  } else if (S_ISCHR(st.st_mode)) {
    s.cache = ::isatty(s.os) ? Cache::term : Cache::device;
  }
}

// chunk_room: the bytes from the host position of s to the end of its
// stretch, where a transfer of a regular file should end; a whole stretch
// for a pipe or a device, or when the position cannot be had.
uint32_t chunk_room(const Slot& s) {
  if (s.cache != Cache::file) return CACHE_SIZE;
  off_t at = ::lseek(s.os, 0, SEEK_CUR);
  return CACHE_SIZE - (at < 0 ? 0 : static_cast<uint32_t>(at % CACHE_SIZE));
}

bool holds(const Slot& s) {
  return s.cache == Cache::file || s.cache == Cache::flow || s.cache == Cache::device;
}

// same_file: both handles are on one regular file.
bool same_file(const Slot& a, const Slot& b) {
  return a.cache == Cache::file && b.cache == Cache::file && a.dev == b.dev && a.ino == b.ino;
}

// After a refusal the host is not asked again until a buffer is given back.
bool out_of_memory = false;

// take_buffer: a cache buffer, or nullptr when the host has no memory to
// spare; the handle then goes without, its transfers straight to the host.
// Not new, not even its nothrow form: that one throws inside, and with no
// memory for the exception either the process would end.
char* take_buffer() {
  char* b = out_of_memory ? nullptr : static_cast<char*>(std::malloc(CACHE_SIZE));
  out_of_memory = b == nullptr;
  return b;
}

// give_back: a buffer (or none) back to the host, which may then have
// memory for the next handle that asks.
void give_back(char* b) {
  if (b) out_of_memory = false;
  std::free(b);
}

// take_failure: hands over a failure kept for the handle's next call, once.
bool take_failure(bool& failure) {
  bool was = failure;
  failure = false;
  return was;
}

// drop_ahead: forgets the bytes read ahead of a regular file, moving the
// host position back over them; false when the move fails.
bool drop_ahead(Slot& s) {
  uint32_t unread = s.alen - s.apos;
  s.apos = s.alen = 0;
  return unread == 0 || ::lseek(s.os, -static_cast<off_t>(unread), SEEK_CUR) >= 0;
}

// drop_others_ahead: after bytes went to the file of s, the other handles
// on that file drop their read-ahead, so that they read it anew.
void drop_others_ahead(const Slot& s) {
  for (Slot& o : slots) {
    if (&o != &s && o.alen > o.apos && same_file(o, s)) drop_ahead(o);
  }
}

// Into: where one host read puts its bytes: the caller's part first, then
// the read-ahead's (either may be empty).
struct Into {
  struct iovec v[2];
};

// os_read: one host read, again when interrupted; bytes or -1.
ssize_t os_read(int os, Into& in) {
  for (;;) {
    ssize_t r = ::readv(os, in.v, 2);
    if (r >= 0 || errno != EINTR) return r;
  }
}

// os_read_now: one host read that takes only what has arrived; -1 with
// EAGAIN when nothing has.
ssize_t os_read_now(int os, Into& in) {
  for (;;) {
    ssize_t r = ::preadv2(os, in.v, 2, -1, RWF_NOWAIT);
    if (r >= 0 || errno != EINTR) return r;
  }
}

// wait_read: a read of a pipe, a socket or a device, which may wait.  While
// the keyboard is watched, what has arrived is taken in the one call a
// plain read would make; only when nothing has are the input and the
// keyboard waited for together.  KEY_WAITING when a key came first.
ssize_t wait_read(Slot& s, Into& in) {
  if (!keys_watched()) return os_read(s.os, in);
  if (!s.must_wait) {
    ssize_t r = os_read_now(s.os, in);
    if (r >= 0) return r;
    if (errno == EOPNOTSUPP || errno == EINVAL || errno == ENOSYS) s.must_wait = true;  // a FIFO, an older kernel
    else if (errno != EAGAIN) return r;
  }
  if (key_before_input(s.os)) return KEY_WAITING;
  return os_read(s.os, in);
}

// os_write: all n bytes to a host descriptor, again when interrupted;
// false on failure.
bool os_write(int os, const char* b, uint32_t n) {
  for (uint32_t done = 0; done < n;) {
    ssize_t r = ::write(os, b + done, n - done);
    if (r > 0) done += static_cast<uint32_t>(r);
    else if (r == 0 || errno != EINTR) return false;
  }
  return true;
}

}  // namespace

Slot* slot(int16_t h) {
  if (h < 0 || h >= NHANDLES || slots[h].kind == Kind::free) return nullptr;
  return &slots[h];
}

void write_out() {
  if (holder < 0) return;
  writing = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  Slot& s = slots[holder];
  holder = -1;
  uint32_t n = s.hlen;
  s.hlen = 0;
  if (!os_write(s.os, s.held, n)) s.write_error = true;
  // The bytes are out before the flag says so: a signal handler that comes
  // in between must not write them a second time.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  writing = 0;
  drop_others_ahead(s);
}

void restart_readers(Slot& s) {
  classify(s);
  drop_others_ahead(s);
}

void write_out_at_signal() {
  if (holder < 0 || writing) return;
  const Slot& s = slots[holder];
  os_write(s.os, s.held, s.hlen);
}

void cache_forget(Slot& s) {
  if (s.cache == Cache::file) drop_ahead(s);
  give_back(s.ahead);
  give_back(s.held);
  s.ahead = s.held = nullptr;
  s.apos = s.alen = s.hlen = 0;
}

namespace {

// into: where the next host read of s goes, for a caller that still wants
// n bytes at buf.  A cached handle reads a stretch: of a regular file up to
// its next boundary, of a pipe a whole one.  The caller's part of it goes
// straight into its bytes when that part is large, the rest into the
// read-ahead.  Without the cache the read is the caller's alone.
Into into(const Slot& s, bool cached, char* buf, uint16_t n) {
  if (!cached) return {{{buf, n}, {nullptr, 0}}};
  uint32_t room = chunk_room(s);
  uint32_t mine = n < DIRECT_SIZE ? 0 : n < room ? n : room;
  return {{{buf, mine}, {s.ahead, room - mine}}};
}

}  // namespace

int32_t read(int16_t h, char* buf, uint16_t n) {
  Slot* s = slot(h);
  if (!s) return -1;
  if (s->kind == Kind::nulldev) return 0;
  // An interrupt is met at the next read even of a file that never waits,
  // so that a run over a long file ends soon too.
  if (break_pending()) return KEY_WAITING;
  if (take_failure(s->read_error)) return -1;
  classify(*s);
  bool cached = s->cache == Cache::file || s->cache == Cache::flow;
  if (cached && !s->ahead) s->ahead = take_buffer();
  cached = cached && s->ahead;
  // Bytes held for this very file go out first, so that the read sees them.
  if (holder >= 0 && same_file(slots[holder], *s)) write_out();
  // A regular file gives n bytes unless its data ends first.  A pipe, a
  // socket or a device hands over what has arrived, waiting only while
  // nothing has: its writer may be waiting for an answer to those bytes.
  uint16_t got = 0;
  while (got < n) {
    if (cached && s->apos < s->alen) {
      uint32_t k = s->alen - s->apos;
      if (k > static_cast<uint32_t>(n - got)) k = n - got;
      std::memcpy(buf + got, s->ahead + s->apos, k);
      s->apos += k;
      got = static_cast<uint16_t>(got + k);
      continue;
    }
    if (got > 0 && s->cache != Cache::file) break;
    // Held bytes go out before the host is asked for anything that may
    // wait: a pipe, a socket or a device may wait on a partner that looks
    // at them.  A regular file never waits, and bytes held for it went out
    // above, so reading one keeps another file's bytes held.
    if (s->cache != Cache::file) write_out();
    Into in = into(*s, cached, buf + got, static_cast<uint16_t>(n - got));
    ssize_t r = s->cache == Cache::file ? os_read(s->os, in) : wait_read(*s, in);
    if (r == KEY_WAITING) return KEY_WAITING;  // only ever before the first byte
    if (r == 0) break;
    if (r < 0) {
      if (got == 0) return -1;
      s->read_error = true;
      break;
    }
    uint32_t mine = static_cast<uint32_t>(r) < in.v[0].iov_len ? static_cast<uint32_t>(r) : in.v[0].iov_len;
    got = static_cast<uint16_t>(got + mine);
    s->apos = 0;
    s->alen = static_cast<uint32_t>(r) - mine;
  }
  return got;
}

namespace {

// to_terminal: n bytes to a terminal.  An erase of the screen is followed
// by the cursor's move to the top, which the console did with it; the
// sequence may come in pieces, a byte per write.
bool to_terminal(Slot& s, const char* buf, uint16_t n) {
  static const char erase[] = "\x1b[2J";
  static const char home[] = "\x1b[H";
  uint16_t from = 0;
  for (uint16_t i = 0; i < n; i++) {
    if (buf[i] == erase[s.erase]) s.erase++;
    else s.erase = buf[i] == erase[0] ? 1 : 0;
    if (s.erase < sizeof erase - 1) continue;
    s.erase = 0;
    if (!os_write(s.os, buf + from, i + 1u - from) || !os_write(s.os, home, sizeof home - 1)) return false;
    from = static_cast<uint16_t>(i + 1);
  }
  return from == n || os_write(s.os, buf + from, n - from);
}

// join: the bytes join those the handle holds when they fit and nothing has
// failed since (the holding handle has had its read-ahead dropped); false
// when the long way must be taken.
bool join(int16_t h, const char* buf, uint16_t n) {
  if (h != holder || slots[h].hlen + n > slots[h].hroom || slots[h].write_error) return false;
  if (n >= DIRECT_SIZE && slots[h].cache == Cache::device) return false;
  hold(slots[h], buf, n);
  return true;
}

// hold_all: the bytes held after those s holds; whenever the held bytes
// have reached the end of their stretch and more come, they go out first.
// -1 when that fails.
int16_t hold_all(int16_t h, Slot& s, const char* buf, uint16_t n) {
  while (n > 0) {
    if (s.hlen == s.hroom) {
      write_out();
      if (take_failure(s.write_error)) return -1;
    }
    if (s.hlen == 0) s.hroom = chunk_room(s);
    uint16_t k = s.hroom - s.hlen < n ? static_cast<uint16_t>(s.hroom - s.hlen) : n;
    hold(s, buf, k);
    // The bytes are held before the handle is named as holding them, for a
    // signal handler that writes out the holder's bytes.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    holder = h;
    buf += k;
    n = static_cast<uint16_t>(n - k);
  }
  return 0;
}

}  // namespace

int16_t write(int16_t h, const char* buf, uint16_t n) {
  if (join(h, buf, n)) return 0;
  Slot* s = slot(h);
  if (!s) return -1;
  if (s->kind == Kind::nulldev) return 0;
  if (holder != h) write_out();
  classify(*s);
  if (take_failure(s->write_error)) return -1;  // held bytes of this handle were lost
  if (s->cache == Cache::term) return to_terminal(*s, buf, n) ? 0 : -1;
  if (!holds(*s)) return os_write(s->os, buf, n) ? 0 : -1;
  if (s->cache == Cache::file && s->alen > s->apos && !drop_ahead(*s)) return -1;
  // A large write to a device goes straight out after what was held
  // before it: the host takes it at any size, and holding it would only
  // cost a copy.
  bool straight = s->cache == Cache::device && n >= DIRECT_SIZE;
  if (!straight && !s->held) s->held = take_buffer();
  if (straight || !s->held) {
    write_out();
    if (take_failure(s->write_error)) return -1;
    bool done = os_write(s->os, buf, n);
    drop_others_ahead(*s);
    return done ? 0 : -1;
  }
  return hold_all(h, *s, buf, n);
}

int16_t write_run(int16_t h, const char* buf, uint16_t n, uint16_t piece) {
  if (join(h, buf, n)) return 0;  // all the pieces in one copy
  // What is never held goes out as it comes: the pieces of one run come at
  // once, so they can go in one transfer.  So does a large run: held pieces
  // would only be joined again, and it goes straight out.
  Slot* s = slot(h);
  if (s) classify(*s);
  if (piece == 0 || (s && !holds(*s)) || n >= DIRECT_SIZE) piece = n;
  for (uint16_t done = 0; done < n;) {
    uint16_t k = n - done < piece ? static_cast<uint16_t>(n - done) : piece;
    if (write(h, buf + done, k) != 0) return -1;
    done = static_cast<uint16_t>(done + k);
  }
  return 0;
}

bool may_wait(int16_t h) {
  Slot* s = slot(h);
  if (!s || s->kind != Kind::file) return false;
  classify(*s);
  return s->cache != Cache::file;
}

int16_t commit(int16_t h) {
  Slot* s = slot(h);
  if (!s) return -1;
  if (holder == h) write_out();
  return take_failure(s->write_error) ? -1 : 0;
}

int16_t seek(int16_t h, int32_t offset, int16_t origin) {
  Slot* s = slot(h);
  if (!s) return -1;
  if (s->kind == Kind::nulldev) return 0;
  write_out();
  off_t off = offset;
  if (s->cache == Cache::file) {  // the runtime's position is behind the host's
    if (origin == FROM_CURRENT) off -= static_cast<off_t>(s->alen - s->apos);
    s->apos = s->alen = 0;
  }
  return ::lseek(s->os, off, origin == FROM_END ? SEEK_END : SEEK_CUR) < 0 ? -1 : 0;
}

}  // namespace clib::host
