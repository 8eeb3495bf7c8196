// The kit's own runtime: start-up, argument vector, handles and text
// streams, console input and polling, exit report, memory, formatted output
// and the text utilities.  Every program links it and calls it through the
// namespace clib; only the host layer (host.h) talks to the operating system.
#pragma once

#include <cstdint>
#include <type_traits>

#include "clib/exits.h"
#include "clib/shared.h"

namespace clib {

// Standard handles.  An open never yields 0, so 0 is also "no handle".
constexpr int16_t STDIN = 0;
constexpr int16_t STDOUT = 1;
constexpr int16_t STDERR = 2;
constexpr int16_t STDAUX = 3;
constexpr int16_t STDPRN = 4;

// Results.
constexpr int16_t ENDFILE = -1;  // end of file, or a read that failed
constexpr int16_t ERR = -2;      // the general error result

// Keys and control characters the programs test for.
constexpr int16_t CTRL_C = 3;
constexpr int16_t BS = 8;
constexpr int16_t CTRL_S = 19;
constexpr int16_t CTRL_X = 24;
constexpr int16_t CTRL_Z = 26;
constexpr int16_t ESC = 27;
constexpr int16_t DEL = 127;

// The two editions differ in the Ctrl-C exit code (2 / 7), the LF echo, the
// BEL before "Exit Code: ", the memory exit codes (1 / 77 / 255) and in
// offering rename, remove, read, puts and tolower (second edition only).
enum class Edition : uint8_t { first = 1, second = 2 };

using Main = void (*)(int16_t argc, char** argv);

// startup: the program frame.  Chooses the edition, checks memory, splits
// the command tail (the host arguments joined by single blanks, cut to 127
// characters; under a lower-case name the host's arguments as they are),
// sets up the handles, calls main_fn and then exit(0).
[[noreturn]] void startup(Edition edition, int argc, char** argv, Main main_fn);
Edition edition();

// stdopts: under a lower-case name, --help as the first argument writes
// usage on standard output and --version the program's name and version,
// and the program ends with 0; else nothing.  (Under a lower-case name the
// vector is the host's own: every argument as the shell passed it.)
void stdopts(int16_t argc, char** argv, const char* usage);

// Arguments.
int16_t getarg(int16_t n, char* s, int16_t size, int16_t argc, char** argv);
// cutarg: the argument that the 127-character tail cut short, or 0.
// lostargs: how many words of the host's arguments the vector does not
// hold: dropped whole by the tail's cut, or past the 19th; 0 when none.
int16_t cutarg();
int16_t lostargs();
// hostargs: how many arguments the host's command interpreter gave, its
// quoting honoured (the tail is split at every blank all the same).
// gettail: the command tail before it was split, at most size characters
// and a 0 (s holds size + 1 bytes); its length.
int16_t hostargs();
int16_t gettail(char* s, int16_t size);

// Files and streams.
int16_t fopen(const char* name, const char* mode);  // handle or 0
int16_t fclose(int16_t fd);                         // 0 or ERR
// unfinished: fd, just opened on name with "w", holds output not finished
// yet: if the program ends before fclose closes fd with success, the file
// is removed (the name only while it is still that very file and no link).
// One file at a time.
void unfinished(int16_t fd, const char* name);
int16_t rename(const char* from, const char* to);   // 0 or ERR (second edition)
int16_t remove(const char* name);                   // 0 or ERR (second edition)
inline int16_t fgetc(int16_t fd);                   // character or ENDFILE
int16_t getc(int16_t fd);
char* fgets(char* s, int16_t size, int16_t fd);     // s or nullptr
char* gets(char* s);                                // capacity 32767, no newline
// fgetslen: the characters the last fgets or gets stored, its newline
// included; more than the string's length when a NUL byte was among them.
int16_t fgetslen();
inline int16_t fputc(int16_t c, int16_t fd);        // c or -1
int16_t putc(int16_t c, int16_t fd);
int16_t putchar(int16_t c);
void fputs(const char* s, int16_t fd);
void puts(const char* s);                           // line writer (second edition)
inline int16_t write(int16_t fd, const char* buf, uint16_t n);  // n or -1, untranslated
uint16_t fwrite(const char* buf, uint16_t size, uint16_t count, int16_t fd);
inline uint16_t read(int16_t fd, char* buf, uint16_t n);  // raw read (second edition)
// readheld: up to n bytes of fd's input already in its buffer, taken as
// raw reads of one byte each would take them; 0 when the buffer holds none
// (then read as usual).  It never calls the host.
uint16_t readheld(int16_t fd, char* buf, uint16_t n);
// readsome: readheld, or where the buffer holds nothing, one fill of the
// host straight into buf (at least a buffer's worth of room: n), which may
// wait for input to come; 0 at the end of the input or after a failed
// read (ferror tells).  Raw bytes, as read takes them.
uint16_t readsome(int16_t fd, char* buf, uint16_t n);
// The text of files and pipes.  Under the upper-case names a CR ends a
// line, an LF is dropped and Ctrl-Z ends the input, and a newline is
// written CR LF; lines() tells which convention the program runs under.
// The filters take runs of raw bytes from the buffer and read them as text
// where they stand with these, so that the rule is written only here.
enum class Lines : uint8_t { cr_lf, lf };
Lines lines();

// textline: the text of the bytes b[0..n) into out, at most room
// characters, as fgetc would give them, through the first line end (stored
// as '\n').  chars: the characters stored; bytes: the bytes taken, through
// the last that gave a character (bytes after it that give none stay, as
// fgetc leaves them), or up to the end mark; stop: '\n' after a line end,
// ENDFILE before the end mark, else 0 (room or bytes ran out, or the next
// bytes decide).  The one decoding loop of the text rule: the runtime's
// line reading and the filters' blocks both read through it.
struct TextLine {
  uint16_t chars, bytes;
  int16_t stop;
};
TextLine textline(const char* b, uint16_t n, char* out, uint16_t room);

// textrun: readheld, but a run never ends inside a line end that the next
// fill decides (the byte stays in the buffer; 0 when it is all there is).
uint16_t textrun(int16_t fd, char* buf, uint16_t n);

// textspan: how many bytes from b[0] read as themselves before the first
// that is, or may be, a line end, part of one, dropped or the end mark.
uint16_t textspan(const char* b, uint16_t n);

// textdecode: what the bytes at b[0] (n >= 1) give: a character, the
// newline ('\n'), ENDFILE for the end mark (reading goes on after it) or a
// value below ENDFILE for bytes that give no character; *width the bytes
// taken, 0 when n is too short to tell (the result is then what the bytes
// give when none follows).
int16_t textdecode(const char* b, uint16_t n, uint16_t* width);

// textmask: bit k set when byte k of the 64 at b stops textspan.
uint64_t textmask(const char* b);

// textplain: b[0..n) reads as its bytes stand apart from its line ends
// (after_end: a line end ended the bytes before b[0]).
bool textplain(const char* b, uint16_t n, bool after_end);

// lineend: where the first line end in b[0..n) starts, n when none; its
// bytes in *width, 0 when b ends before that can be told (then the start
// of the undecided bytes, or n).
uint16_t lineend(const char* b, uint16_t n, uint16_t* width);

// linestart: where the line that holds position q of b[0..n) starts, after
// the last line end before q and all its bytes.
uint16_t linestart(const char* b, uint16_t q, uint16_t n);

// textwrite: the text b[0..n) on fd, each newline as this convention's
// line end; n, or -1 when the handle's error flag is set.
int16_t textwrite(int16_t fd, const char* b, uint16_t n);

// lineout: the bytes a newline goes out as on fd, in *bytes; their count.
// For output made in a program's own buffer and written with write.
uint16_t lineout(int16_t fd, const char** bytes);

int16_t auxbuf(int16_t fd, uint16_t size);          // 0 or ERR
// isatty: a character device; under a lower-case name a terminal only.
// iscons: 1 when the console (a terminal).
int16_t isatty(int16_t fd);
int16_t iscons(int16_t fd);
// isnull: 1 when what is written to fd goes nowhere (the null device).
int16_t isnull(int16_t fd);
// ferror: non-zero when a transfer on fd failed (its error flag), so that
// a failed read can be told from the end of the input.
int16_t ferror(int16_t fd);
// For a program that replaces files (second edition).  nameinfo: what
// stands under name (shared.h), or ERR.  realname: the name that name leads
// to through symbolic links, 0 or ERR.
int16_t nameinfo(const char* name);
int16_t realname(const char* name, char* out, int16_t size);
// Saving a file over an old one (second edition); 0 or ERR unless said.
// fupdate: the regular file that name leads to, opened for reading and
// writing at its start, nothing emptied, when path (where name leads, not
// through a link) is that very file; handle or 0.  fdevice: name opened
// for writing where it stands when it is no regular file or directory (a
// FIFO, a device); handle or 0.  fwhole: 1 when a file made anew at path
// would be fd's file to everyone (one link, its owner and group, no access
// list or extended attributes); else 0.  fisat: 1 when path, not through
// a link, is the very file fd is open on; else 0.
int16_t fupdate(const char* name, const char* path);
int16_t fdevice(const char* name);
int16_t fwhole(int16_t fd, const char* path);
int16_t fisat(int16_t fd, const char* path);
// ftemp: a new file opened as by "w" under a fresh hidden name beside the
// file beside, which goes into name (size bytes); never over an existing
// name, and from its first moment readable by no one whom the file of
// handle like does not admit (like 0: the usual bits); handle or 0.
int16_t ftemp(const char* beside, int16_t like, char* name, int16_t size);
// fsync: fd's output on the disk; fsyncdir: the directory that holds name,
// so that the names made or replaced there stay.
int16_t fsync(int16_t fd);
int16_t fsyncdir(const char* name);
// link: a second name to for the file from, never over an existing name;
// NOLINK when the file system has no second names.  replace: from renamed
// over to in one step.
constexpr int16_t NOLINK = -3;
int16_t link(const char* from, const char* to);
int16_t replace(const char* from, const char* to);
// frewind: fd at the start of its file again, its flags cleared and what
// its buffer held dropped.  ftruncate: fd's file ends where fd stands.
// fcopy: all of from's file, from its start, written on to.
int16_t frewind(int16_t fd);
int16_t ftruncate(int16_t fd);
int16_t fcopy(int16_t from, int16_t to);
// set_dos_names: when on, fopen looks up each component of a name that does
// not exist as written without regard to letter case, as the DOS file
// system would (for "w" the file itself keeps its name unless a case-blind
// match exists).
void set_dos_names(bool on);
// fileinfo: what an open handle stands on, as a kind of shared.h (a file, a
// device, FIFO or socket), or ERR.  samefile: 1 when name, found as fopen
// would find it and followed through links, is the very file fd is open
// on; else 0.
int16_t fileinfo(int16_t fd);
int16_t samefile(int16_t fd, const char* name);

// Keyboard and ending.
inline int16_t poll(int16_t pause);                 // key or 0
// polls: poll(pause) n times in a row, for a run of characters taken at
// once; the last key, or 0.
inline int16_t polls(int16_t pause, uint16_t n);
// Under a lower-case name the terminal keeps its own keys, and only its
// interrupt (Ctrl-C) reaches the program: it ends the run as Ctrl-C does,
// at the next poll or read.  trapbreak: it no longer ends the run: poll
// gives CTRL_C for it, and a read that it cuts short gives what came
// before it (at a line's start, the end of the input) with interrupted()
// 1.  interrupted: 1 once after such a read.  (Under the upper-case names
// the interrupt is the signal it always was.)
void trapbreak();
int16_t interrupted();
[[noreturn]] void exit(int code);
// exit_quiet: exit without the report, for a code that tells a result and
// no trouble (trova's 1, no line found, under its lower-case name).
[[noreturn]] void exit_quiet(int code);
[[noreturn]] void abort(int code);

// Memory: one data space shared by static data, heap and stack.
uint16_t avail(int16_t abort);
char* malloc(uint16_t n);                           // nullptr when too large
// For tests: shrink the data space above the static data (heap and stack)
// to `bytes` (before startup or before the allocations under test).  The
// static data takes 4 KiB of the 64 KiB, the stack in use 128 bytes; under
// 256 bytes start-up fails as with too little memory.
void set_data_space(uint16_t bytes);

// Formatted output.  Every value is taken as 16 bits, except for %s, which
// takes a string.
struct Arg {
  uint16_t v = 0;
  const char* s = nullptr;
  Arg() = default;
  Arg(const char* p) : s(p) {}
  Arg(char* p) : s(p) {}
  Arg(unsigned char* p) : s(reinterpret_cast<const char*>(p)) {}
  Arg(const unsigned char* p) : s(reinterpret_cast<const char*>(p)) {}
  template <class T>
    requires(std::is_integral_v<T> || std::is_enum_v<T>)
  Arg(T x) : v(static_cast<uint16_t>(x)) {}
};
int16_t vfprintf(int16_t fd, const char* format, const Arg* args, int16_t nargs);
template <class... T>
int16_t fprintf(int16_t fd, const char* format, const T&... a) {
  const Arg args[] = {Arg(a)..., Arg()};
  return vfprintf(fd, format, args, static_cast<int16_t>(sizeof...(T)));
}
template <class... T>
int16_t printf(const char* format, const T&... a) {
  return fprintf(STDOUT, format, a...);
}

// Number readers and writers.
int16_t atoi(const char* s);
int16_t xtoi(const char* s, uint16_t* result);      // length consumed or ERR
void itoa(int16_t value, char* s);
void itou(uint16_t value, char* s, int16_t size);
void itoab(uint16_t value, char* s, int16_t base);
void left(char* s);

// Collating order, letter case, character classes.  Characters 128 to 255
// weigh their own code: they sort after DEL (127), each apart.
int16_t lexorder(int16_t c1, int16_t c2);
int16_t lexcmp(const char* s1, const char* s2);
int16_t toupper(int16_t c);
int16_t tolower(int16_t c);  // second edition
int16_t isalnum(int16_t c);
int16_t isalpha(int16_t c);
int16_t iscntrl(int16_t c);
int16_t isdigit(int16_t c);
int16_t isgraph(int16_t c);
int16_t islower(int16_t c);
int16_t isprint(int16_t c);
int16_t ispunct(int16_t c);
int16_t isspace(int16_t c);
int16_t isupper(int16_t c);
int16_t isxdigit(int16_t c);

// Strings.
char* strcat(char* dst, const char* src);
char* strchr(const char* s, int16_t c);
int16_t strcmp(const char* s1, const char* s2);
char* strcpy(char* dst, const char* src);
int16_t strlen(const char* s);
int16_t strncmp(const char* s1, const char* s2, int16_t n);

}  // namespace clib

// The byte-at-a-time operations, inlined where the byte stands in the
// handle's window; everything else goes to the runtime.
#include "clib/internal/window.h"

namespace clib {

// A byte in the input window reads as itself; the newline and what lies
// past the windows go to the runtime.
inline int16_t fgetc(int16_t fd) {
  rt::Window* w = rt::window(fd);
  if (w && w->get < w->get_end) return static_cast<unsigned char>(*w->get++);
  return rt::fgetc_slow(fd);
}

inline int16_t fputc(int16_t c, int16_t fd) {
  rt::Window* w = rt::window(fd);
  if (w && c != '\n' && w->put < w->put_end) {
    *w->put++ = static_cast<char>(c);
    return c;
  }
  return rt::fputc_slow(c, fd);
}

inline uint16_t read(int16_t fd, char* buf, uint16_t n) {
  rt::Window* w = n == 1 ? rt::window(fd) : nullptr;
  if (w && w->get < w->get_end) {
    *buf = *w->get++;
    return 1;
  }
  return rt::read_slow(fd, buf, n);
}

inline int16_t write(int16_t fd, const char* buf, uint16_t n) {
  rt::Window* w = n == 1 ? rt::window(fd) : nullptr;
  if (w && w->put < w->put_end) {
    *w->put++ = *buf;
    return 1;
  }
  return rt::write_slow(fd, buf, n);
}

inline int16_t poll(int16_t pause) { return rt::keyboard ? rt::poll_slow(pause) : 0; }

inline int16_t polls(int16_t pause, uint16_t n) {
  int16_t key = 0;
  // Without the keyboard no key is ever waiting, and only a poll could
  // take it.
  while (rt::keyboard && n--) {
    key = rt::poll_slow(pause);
    if (rt::own_keys) break;
  }
  return key;
}

}  // namespace clib
