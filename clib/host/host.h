// The host layer: the only code of the kit that calls the operating system.
// It stands in for the DOS file services and the BIOS keyboard: handles
// 0..19 mapped onto host descriptors, file calls that move every byte or
// report the failure, and the keyboard read from the controlling terminal.
#pragma once

#include <cstdint>

#include "clib/shared.h"

namespace clib::host {

// Device information bits, as DOS reports them.
constexpr int16_t DEV_CONIN = 0x01;
constexpr int16_t DEV_CONOUT = 0x02;
constexpr int16_t DEV_DEVICE = 0x80;

// Access codes of open.
constexpr int16_t ACC_READ = 0;
constexpr int16_t ACC_WRITE = 1;
constexpr int16_t ACC_BOTH = 2;

// Origins of seek.
constexpr int16_t FROM_CURRENT = 1;
constexpr int16_t FROM_END = 2;

// start: the process as the runtime expects it, before anything opens.
// A standard descriptor found closed gets a stand-in, so that no file
// opened later takes its number; its handle stays closed all the same (its
// reads and writes fail as on a closed descriptor).  A file-size limit
// gives a failed write instead of ending the process (SIGXFSZ ignored).
void start();

// Files.  Handles are 0..19; 3 and 4 are devices that give end of file and
// swallow what is written.  -1 is the failure of every call.
int16_t create(const char* name, int16_t access);  // empties an existing file
int16_t open(const char* name, int16_t access);
int16_t close(int16_t h);
// read: from a regular file, fewer than n bytes only at the end of the
// data, or when a failure came after some bytes (the next read reports
// it); from a pipe, a socket or a device, what has arrived, waiting only
// while nothing has, and 0 only at the end.  While it waits it watches the
// taken keyboard too: KEY_WAITING when a key came before any input, which
// the caller deals with before it reads again.
constexpr int32_t KEY_WAITING = -2;
int32_t read(int16_t h, char* buf, uint16_t n);
// may_wait: h is a pipe, a socket or a device, whose short read is no end.
bool may_wait(int16_t h);
int16_t write(int16_t h, const char* buf, uint16_t n);  // 0: all written
// write_run: n bytes as writes of piece bytes each (the last one maybe
// shorter) would go: where writes are held (everything but a terminal)
// they are held like those writes; to a terminal they go in one transfer.
// Stops at the first failure.  The runtime hands over whole buffers at
// once but still speaks in its 512-byte host pieces: what reaches a file
// before a failure (a full disk, a file-size limit) is then exactly what
// those pieces would have brought.
int16_t write_run(int16_t h, const char* buf, uint16_t n, uint16_t piece);
int16_t seek(int16_t h, int32_t offset, int16_t origin);
// commit: writes out what the host layer holds for h (DOS's commit file);
// 0, or -1 when held bytes could not be written.
int16_t commit(int16_t h);
int16_t devinfo(int16_t h);
// discards: 1 when h is open on the host's null device, which takes every
// write and keeps nothing; else 0.
int16_t discards(int16_t h);
// fileinfo: what h is open on, as a kind of shared.h; -1 when not open.
int16_t fileinfo(int16_t h);
// same_file: 1 when name, found as open finds it and followed through
// links, is the very file h is open on; else 0.
int16_t same_file(int16_t h, const char* name);
int16_t rename(const char* from, const char* to);  // never replaces a file
int16_t unlink(const char* name);
// draft: h was just created over name in this run and is not finished:
// until h is closed with success, drop_draft removes it, the name only
// while it is still that very file and no link.  One at a time.
void draft(int16_t h, const char* name);
void drop_draft();

// Names, for a program that replaces a file.  nameinfo gives a kind and
// facts (shared.h), or -1 when the name cannot be looked at.
int16_t nameinfo(const char* name);
// realname: the name that name leads to through symbolic links (a link
// that leads nowhere leads to the name it holds); -1 when the links loop
// or the result does not fit in size bytes.
int16_t realname(const char* name, char* out, uint16_t size);

// Saving a file over an old one (replace.cpp).  Every call is -1 on
// failure.  open_update: the regular file name leads to (the kernel
// follows its links, with their protections), for reading and writing (or
// writing alone, when the user may not read it) at its start, nothing emptied, when path, looked at without following a
// link, is that very file.  open_device: name for writing when it is not
// a regular file or a directory (a FIFO, a socket, a device).
int16_t open_update(const char* name, const char* path);
int16_t open_device(const char* name);
// whole_in: 1 when a file made anew at path would be h's file to everyone:
// one link, the owner and group a new file there gets, no access list or
// other extended attributes; else 0.
int16_t whole_in(int16_t h, const char* path);
// is_at: 1 when path, not through a link, is the very file h is open on.
int16_t is_at(int16_t h, const char* path);
// create_new: a new file for writing, never over an existing name.  From
// its first moment it admits no one that the file of handle like does
// not: like's permission bits when it gets like's owner and group, else
// only like's owner bits; the default bits when like is -1.
int16_t create_new(const char* name, int16_t like);
// create_temp: create_new under a fresh hidden name in the directory of
// beside, written into out (size bytes).
int16_t create_temp(const char* beside, int16_t like, char* out, uint16_t size);
// sync: h's bytes written out and on the disk.  sync_dir: the directory
// that holds name, so that a name made or replaced there stays.
int16_t sync(int16_t h);
int16_t sync_dir(const char* name);
// link: a second name for a file, never over an existing one; -2 when
// the file system has no such names.
int16_t link(const char* from, const char* to);
// replace: renames from over to, in one step.
int16_t replace(const char* from, const char* to);
// rewind: h back at the start of its file; truncate_here: h's file ends
// at h's position; copy_all: all of from's file, from its start, written
// on to.
int16_t rewind(int16_t h);
int16_t truncate_here(int16_t h);
int16_t copy_all(int16_t from, int16_t to);
// set_dos_names: look names up without regard to letter case, as the DOS
// file system would, when they do not exist as written.
void set_dos_names(bool on);

// watch_signals: a signal from outside that ends the process first writes
// out what the host layer holds and gives the terminal back.  keys: the
// keyboard may be taken, and a stop gives it back first; without, the
// interrupt signal is left to watch_break and the stop signals as they are.
void watch_signals(bool keys);

// The terminal's own keys (the lower-case names): watch_break makes the
// interrupt signal (Ctrl-C at the terminal) a mark that the run was
// interrupted, unless the signal is ignored.  A read that finds the mark,
// or whose wait it ends, gives KEY_WAITING; take_break tells once that
// the mark was there.
void watch_break();
bool break_watched();
bool take_break();

// Keyboard.  take_keyboard puts the controlling terminal into key mode when
// standard input or output is a terminal; without it no key is ever waiting.
void take_keyboard();
bool keyboard_taken();
bool key_waiting();
// read_key: a key code 0..255, or -1 when the keyboard is gone.  A key
// with a character gives its code; one without (cursor and function keys)
// gives 113 plus its BIOS scan code, modulo 256, as the original console
// reported them.
int16_t read_key();
void give_back_keyboard();

// End of the process with the code (held output written, terminal given back).
[[noreturn]] void exit(uint8_t code);

}  // namespace clib::host
