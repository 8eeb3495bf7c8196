// Inside the host layer: what it keeps for each handle, and the disk cache
// that meets the runtime's small transfers with large host ones.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>

namespace clib::host {

// Names are looked up and built in fixed buffers: nothing here allocates,
// so no shortage of memory can stop an answer halfway.
constexpr size_t PATH_BUF = 4096;

// dir_of: the directory part of path into out (PATH_BUF bytes); false when
// it does not fit.
bool dir_of(const char* path, char* out);
// new_group: the group a file made in dir gets.
gid_t new_group(const struct stat& dir);

enum class Kind : uint8_t { free, file, nulldev };

// What may be cached, by what a handle is: a regular file both ways (and
// other handles on the same file are kept true); a pipe or socket both
// ways, its input handed over as it arrives; a character device that is
// not a terminal only when written; a terminal never, its output watched
// for the erase sequence.
enum class Cache : uint8_t { unknown, none, term, device, flow, file };

// Cached bytes move to and from the host in stretches of this size; a
// regular file's end on its multiples, since the host's page cache keeps
// aligned runs in large pieces: smaller or unaligned transfers cost it
// more per byte.
constexpr uint32_t CACHE_SIZE = 131072;
// The room a pipe is given (its own is 64 KiB): a stretch, and another
// that its reader has not taken yet.
constexpr uint32_t PIPE_SIZE = 2 * CACHE_SIZE;
// A transfer of at least this many bytes skips a copy where it can: a
// read takes its part of the stretch straight into the caller's bytes, a
// write to a device goes straight out, a run is one write (write_run).
constexpr uint32_t DIRECT_SIZE = 16384;

struct Slot {
  Kind kind;
  int os;             // host descriptor of a file
  Cache cache;
  bool read_error;    // a read failed after some bytes were delivered
  bool write_error;   // held bytes could not be written out
  dev_t dev;          // the file, to keep other handles' read-ahead true
  ino_t ino;
  char* ahead;        // read-ahead: bytes apos..alen not yet delivered
  uint32_t apos, alen;
  char* held;         // write-behind: hlen bytes not yet written out
  uint32_t hlen;
  uint32_t hroom;     // held bytes go out when they reach this many
  uint8_t erase;      // terminal: bytes of the erase sequence just written
  bool must_wait;     // the host cannot read it without waiting (a FIFO)
};

extern Slot slots[NHANDLES];

Slot* slot(int16_t h);

// os_open: the host's open, again when a signal interrupts its wait (an
// open of a FIFO waits for the other end).  os_close: the host's close;
// false when it failed.
int os_open(const char* path, int flags, mode_t mode);
bool os_close(int os);

// free_slot: the lowest free handle above 0, or -1.
int16_t free_slot();
// take_slot: handle h as a file on host descriptor os.
int16_t take_slot(int16_t h, int os);

// write_out: writes out the held bytes, if any handle holds some; a failure
// waits on that handle for its next write or close.
void write_out();
// write_out_at_signal: writes out the held bytes from a signal handler that
// is about to end the process (nothing when write_out was interrupted).
void write_out_at_signal();
// restart_readers: s was just created over a file that may be open on
// other handles: s is classified afresh and the others read it anew.
void restart_readers(Slot& s);
// keys_watched: the keyboard is taken and still there, so a read that
// may wait watches it too.
bool keys_watched();
// key_before_input: waits until os has input (or its end, or a failure)
// or, while the program is in the foreground, a key is waiting on the
// keyboard; true for the key.  A stop, a move to or from the foreground
// and any other signal are met as they come, and the wait goes on.
bool key_before_input(int os);
// break_pending: the interrupt has marked a break not yet taken.
bool break_pending();

// cache_forget: gives back what the handle's cache holds before it closes,
// putting the host position back over bytes read ahead of the runtime.
void cache_forget(Slot& s);

}  // namespace clib::host
