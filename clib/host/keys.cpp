// The host layer's keyboard: the controlling terminal in key mode, its
// escape sequences turned into the PC's key codes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "clib/host/host.h"
#include "clib/host/slot.h"

namespace clib::host {

namespace {

int kbd = -1;  // descriptor of the keyboard, -1 while not taken
struct termios saved;
volatile std::sig_atomic_t in_key_mode = 0;  // the terminal is in key mode
// The program is in the terminal's foreground: it may set the mode and
// look at the keys.  In the background either would stop it.
volatile std::sig_atomic_t front = 0;

// The terminal hung up while a read watched it: reads wait for their
// input alone from then on.
bool lost = false;

// The interrupt signal marks a break (watch_break); breaks: it does.
volatile std::sig_atomic_t broke = 0;
bool breaks = false;

// Keys decoded but not yet handed out (an ESC and what followed it).
int16_t queue[16];
int qhead = 0, qlen = 0;

constexpr int ESC_WAIT_MS = 40;  // a lone ESC: nothing follows within this

// Signals from outside that end the process: the held bytes go to their
// file and the terminal is given back first, then the signal does what it
// would have done.  SIGXFSZ is ignored (start): a write past the file-size
// limit fails instead, and the program reports it.
const int fatal_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGTERM,
                             SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};

// foreground: the program's process group owns the terminal.
bool foreground() {
  pid_t g = ::tcgetpgrp(kbd);
  return g >= 0 && g == ::getpgrp();
}

// set_mode: the terminal's mode, set only from the foreground.  SIGTTOU is
// held off meanwhile, so that a move to the background just then cannot
// stop the program.
bool set_mode(const struct termios& t) {
  sigset_t tou, old;
  sigemptyset(&tou);
  sigaddset(&tou, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &tou, &old);
  bool done = foreground() && ::tcsetattr(kbd, TCSANOW, &t) == 0;
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  return done;
}

void restore_mode() {
  if (in_key_mode) {
    set_mode(saved);
    in_key_mode = 0;
  }
}

// key_mode: every key reaches the program as a byte: no echo, no line
// editing, no signal keys, no flow control, CR stays CR; output goes out
// as written.  The mode to give back is the one found first.
void key_mode() {
  if (kbd < 0) return;
  front = foreground();
  if (!front) return;
  struct termios t;
  if (!in_key_mode && ::tcgetattr(kbd, &saved) != 0) return;
  t = saved;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_iflag &= ~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  t.c_oflag &= ~OPOST;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (set_mode(t)) in_key_mode = 1;
}

// A stop gives the terminal back first; going on takes the key mode again
// when the program is in the foreground.  In the background the shell has
// the terminal, and its mode is left alone.
void on_stop(int sig) {
  int e = errno;
  restore_mode();
  front = 0;
  struct sigaction dfl = {}, mine;
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, &mine);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  // Going on; or not stopped at all, as in a process group no shell looks
  // after: the keys are taken again either way.
  ::sigaction(sig, &mine, nullptr);
  if (kbd >= 0) key_mode();
  errno = e;
}

void on_continue(int) {
  int e = errno;
  if (kbd >= 0) {
    if (foreground()) {
      key_mode();
    } else {
      in_key_mode = 0;  // stopped in key mode, now in the background
      front = 0;
    }
  }
  errno = e;
}

// on_break: only the mark; the reads and polls that find it end the run
// through the runtime's exit, with its report and the output written out.
void on_break(int) { broke = 1; }

void catch_job_signals() {
  struct sigaction old;
  if (::sigaction(SIGTSTP, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) {
    struct sigaction sa = {};
    sa.sa_handler = on_stop;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTSTP, &sa, nullptr);
  }
  struct sigaction sa = {};
  sa.sa_handler = on_continue;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGCONT, &sa, nullptr);
}

void on_fatal_signal(int sig) {
  int e = errno;
  write_out_at_signal();
  restore_mode();
  ::signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  errno = e;
}

// catch_fatal_signals: keys false leaves the interrupt to watch_break.
void catch_fatal_signals(bool keys) {
  for (int sig : fatal_signals) {
    if (sig == SIGINT && !keys) continue;
    struct sigaction old;
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction sa = {};
    sa.sa_handler = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
  }
}

void push(int16_t k) {
  if (qlen < 16) queue[(qhead + qlen++) % 16] = k;
}

int16_t pop() {
  int16_t k = queue[qhead];
  qhead = (qhead + 1) % 16;
  qlen--;
  return k;
}

// get_byte: one byte from the terminal within ms (-1: wait for ever);
// -1 when none came, -2 when the terminal is gone.
int get_byte(int ms) {
  for (;;) {
    if (ms >= 0) {
      struct pollfd p = {kbd, POLLIN, 0};
      int r = ::poll(&p, 1, ms);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return r == 0 ? -1 : -2;
      if (!(p.revents & POLLIN)) return -2;
    }
    unsigned char b;
    ssize_t r = ::read(kbd, &b, 1);
    if (r == 1) return b;
    if (r < 0 && errno == EINTR) continue;
    return -2;
  }
}

int16_t scan_key(int scan) { return static_cast<int16_t>((113 + scan) % 256); }

// final_scan: scan code of a cursor or function key named by the last
// letter of its sequence; 0 when unknown.
int final_scan(int c) {
  switch (c) {
    case 'A': return 0x48;  // up
    case 'B': return 0x50;  // down
    case 'C': return 0x4D;  // right
    case 'D': return 0x4B;  // left
    case 'E': return 0x4C;  // keypad 5
    case 'H': return 0x47;  // home
    case 'F': return 0x4F;  // end
    case 'P': return 0x3B;  // F1..F4
    case 'Q': return 0x3C;
    case 'R': return 0x3D;
    case 'S': return 0x3E;
    case 'Z': return 0x0F;  // shift-tab
    default: return 0;
  }
}

// tilde_scan: scan code of ESC [ n ~; 0 when unknown.
int tilde_scan(int n) {
  switch (n) {
    case 1: case 7: return 0x47;   // home
    case 2: return 0x52;           // insert
    case 3: return 0x53;           // delete
    case 4: case 8: return 0x4F;   // end
    case 5: return 0x49;           // page up
    case 6: return 0x51;           // page down
    case 11: case 12: case 13: case 14: case 15: return 0x3B + (n - 11);  // F1..F5
    case 17: case 18: case 19: case 20: case 21: return 0x40 + (n - 17);  // F6..F10
    case 23: return 0x85;          // F11
    case 24: return 0x86;          // F12
    default: return 0;
  }
}

// decode_escape: the key that an ESC begins.  A sequence that stops short
// gives the ESC and its bytes as keys; a complete but unknown one gives none.
void decode_escape() {
  int c = get_byte(ESC_WAIT_MS);
  if (c < 0) {
    push(27);
    return;
  }
  if (c == 'O') {
    int f = get_byte(ESC_WAIT_MS);
    if (f < 0) {
      push(27);
      push('O');
    } else if (int s = final_scan(f)) {
      push(scan_key(s));
    }
    return;
  }
  if (c != '[') {
    push(27);  // ESC and then an ordinary key (Alt held)
    push(static_cast<int16_t>(c));
    return;
  }
  int first = get_byte(ESC_WAIT_MS);
  if (first == '[') {  // Linux console F1..F5: ESC [ [ A..E
    int f = get_byte(ESC_WAIT_MS);
    if (f >= 'A' && f <= 'E') push(scan_key(0x3B + (f - 'A')));
    return;
  }
  int n = 0, params = 0;
  bool in_first = true;
  for (int c2 = first; params < 24; c2 = get_byte(ESC_WAIT_MS), params++) {
    if (c2 < 0) {
      push(27);
      push('[');
      return;
    }
    if (c2 >= '0' && c2 <= '9') {
      if (in_first && n < 1000) n = n * 10 + (c2 - '0');
      continue;
    }
    if (c2 == ';') {
      in_first = false;
      continue;
    }
    if (c2 >= 0x20 && c2 <= 0x3F) continue;
    int s = c2 == '~' ? tilde_scan(n) : final_scan(c2);
    if (s) push(scan_key(s));
    return;
  }
}

// decode: reads bytes while none is decoded; with wait false, only bytes
// that are there already.  false when the terminal is gone.
bool decode(bool wait) {
  while (qlen == 0) {
    int b = get_byte(wait ? -1 : 0);
    if (b == -2) return false;
    if (b == -1) return true;
    if (b == 27) decode_escape();
    else push(static_cast<int16_t>(b));
  }
  return true;
}

// wait_both: one wait for input on os and, from the foreground, a key; its
// poll result.  The stop and continue signals are held off until the wait
// begins, so one that changes whether the keys may be watched ends it; so
// is the interrupt, so that one that came just before is not slept through.
int wait_both(int os, struct pollfd (&p)[2]) {
  sigset_t job, old;
  sigemptyset(&job);
  sigaddset(&job, SIGTSTP);
  sigaddset(&job, SIGCONT);
  if (breaks) sigaddset(&job, SIGINT);
  ::sigprocmask(SIG_BLOCK, &job, &old);
  if (broke) {
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
    errno = EINTR;
    return -1;
  }
  p[0] = {os, POLLIN, 0};
  p[1] = {kbd, POLLIN, 0};
  int r = ::ppoll(p, kbd >= 0 && front && !lost ? 2 : 1, nullptr, &old);
  int e = errno;
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  errno = e;
  return r;
}

}  // namespace

bool keys_watched() { return (kbd >= 0 && !lost) || breaks; }

bool key_before_input(int os) {
  for (;;) {
    if (qlen > 0 && front) return true;  // decoded before, not yet handed out
    if (broke) return true;
    struct pollfd p[2];
    int r = wait_both(os, p);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || p[0].revents) return false;  // the read tells what came
    // The keyboard woke the wait: a key, bytes that make none, or a
    // terminal that hung up.
    if (!(p[1].revents & POLLIN) || !decode(false)) lost = true;
  }
}

void watch_signals(bool keys) {
  catch_fatal_signals(keys);
  if (keys) catch_job_signals();
}

void watch_break() {
  struct sigaction old;
  if (::sigaction(SIGINT, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) return;
  struct sigaction sa = {};
  sa.sa_handler = on_break;
  sigemptyset(&sa.sa_mask);
  // No restart: a read or a wait that the interrupt cuts short returns.
  sa.sa_flags = 0;
  breaks = ::sigaction(SIGINT, &sa, nullptr) == 0;
}

bool break_watched() { return breaks; }

bool break_pending() { return broke; }

bool take_break() {
  if (!broke) return false;
  broke = 0;
  return true;
}

void take_keyboard() {
  if (kbd >= 0 || !(::isatty(0) || ::isatty(1))) return;
  kbd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (kbd < 0 && ::isatty(0)) kbd = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
  if (kbd < 0) return;
  std::atexit(restore_mode);
  // A program started in the background leaves the terminal as it is and
  // looks at no keys; it takes them when it is brought to the foreground.
  key_mode();
}

bool keyboard_taken() { return kbd >= 0; }

bool key_waiting() {
  if (kbd < 0 || !front) return false;
  decode(false);
  return qlen > 0;
}

int16_t read_key() {
  // Waiting for someone at the keyboard: what the files were given so far
  // is in them by then.
  if (qlen == 0) write_out();
  if (kbd < 0 || !decode(true)) return -1;
  return pop();
}

void give_back_keyboard() { restore_mode(); }

}  // namespace clib::host
