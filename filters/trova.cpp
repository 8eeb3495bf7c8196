// TROVA [~]pattern: copies the lines of standard input that match the
// pattern, or with a leading tilde those that do not.
#include <cstring>
#include <string_view>

#include "clib/clib.h"
#include "filters/chkout.h"
#include "pattern/pattern.h"

namespace {

constexpr int16_t ARGMAX = 49;
constexpr int16_t LINEBUF = 193;  // 192 characters, newline included, and the 0
constexpr int32_t PIECE = LINEBUF - 1;  // characters one read of a line takes at most

char arg[ARGMAX + 1];
char line[LINEBUF];
pattern::patcell pat[pattern::PATBUF];
int16_t invert;

// Input taken from the buffer at once: the start of a piece left over from
// the last run, then what the buffer held.
char run[4096 + PIECE];
char out[8192];  // lines written, as the text output writes them
int32_t outlen;

// flush: what out holds, to standard output.
void flush() {
  if (outlen && clib::write(clib::STDOUT, out, static_cast<uint16_t>(outlen)) != outlen) filters::outfail();
  outlen = 0;
}

// put: the piece text[0..n) as a line: up to a 0 in it, then CR LF.
void put(const char* text, int32_t n) {
  if (const void* z = std::memchr(text, 0, static_cast<size_t>(n))) n = static_cast<const char*>(z) - text;
  if (outlen + n + 2 > static_cast<int32_t>(sizeof out)) flush();
  std::memcpy(out + outlen, text, static_cast<size_t>(n));
  out[outlen + n] = '\r';
  out[outlen + n + 1] = '\n';
  outlen += n + 2;
}

// piece_end: the end of the piece that starts at s in run[0..n), the start
// of the next one in next; -1 when the piece goes on past n.  A read of a
// line stops after its newline or after PIECE characters.
int32_t piece_end(int32_t s, int32_t n, int32_t& next) {
  int32_t lim = s + PIECE < n ? s + PIECE : n;
  next = n;
  if (const void* nl = std::memchr(run + s, '\n', static_cast<size_t>(lim - s))) {
    int32_t e = static_cast<const char*>(nl) - run;
    next = e + 1;
    return e;
  }
  if (lim < s + PIECE) return -1;
  next = lim;
  return lim;
}

// piece_at: the start of the piece that holds position q, where s, before
// q, starts one.
int32_t piece_at(int32_t s, int32_t q) {
  size_t nl = std::string_view(run + s, static_cast<size_t>(q - s)).rfind('\n');
  int32_t base = nl == std::string_view::npos ? s : s + static_cast<int32_t>(nl) + 1;
  return base + (q - base) / PIECE * PIECE;
}

// skip: the pieces of run[s..e), none of which matches.
void skip(int32_t s, int32_t e) {
  if (!invert) return;
  for (int32_t next = e; s < e; s = next) put(run + s, piece_end(s, e, next) - s);
}

// sift: the pieces that run[0..n) completes; returns where the unfinished
// one starts.  Only the pieces around the needle can match.
int32_t sift(int32_t n) {
  int32_t s = 0;
  while (s < n) {
    int32_t q = pattern::seek(run + s, n - s, pat);
    int32_t p = q < 0 ? piece_at(s, n) : piece_at(s, s + q);
    skip(s, p);
    int32_t next = n, e = p < n ? piece_end(p, n, next) : -1;
    if (e < 0) return p;
    if (pattern::matchtext(run + p, static_cast<int16_t>(e - p), pat) != invert) put(run + p, e - p);
    s = next;
  }
  return s;
}

// by_runs: the input in runs of what its buffer holds; a read of a line
// takes the rest when the buffer is empty or stops at a Ctrl-Z.  Taken
// only when neither standard stream is a device, and then no keyboard is
// watched, so that no poll is due.
void by_runs() {
  int32_t held = 0;  // characters of an unfinished piece at the start of run
  for (;;) {
    auto n = static_cast<int32_t>(clib::textheld(clib::STDIN, run + held, static_cast<uint16_t>(sizeof run - held)));
    if (n > 0) {
      n += held;
      int32_t s = sift(n);
      held = n - s;
      std::memmove(run, run + s, static_cast<size_t>(held));
      continue;
    }
    std::memcpy(line, run, static_cast<size_t>(held));
    line[held] = 0;
    if (clib::fgets(line + held, static_cast<int16_t>(LINEBUF - held), clib::STDIN) == nullptr && held == 0) break;
    held = 0;
    pattern::chopnl(line);
    if (pattern::matchtext(line, clib::strlen(line), pat) != invert) put(line, clib::strlen(line));
  }
  flush();
}

void prog_main(int16_t argc, char** argv) {
  clib::auxbuf(clib::STDIN, 4096);  // without it, reading is only slower
  if (clib::getarg(1, arg, ARGMAX, argc, argv) < 0 || arg[0] == '-')
    pattern::fatal("usage: TROVA [~]pattern\n");
  invert = arg[0] == '~';
  if (pattern::patcomp(arg, invert, 0, pat) == pattern::ST_ERR)
    pattern::fatal("pattern too long\n");
  if (clib::isatty(clib::STDIN) == 0 && clib::isatty(clib::STDOUT) == 0) {
    by_runs();
  } else {
    while (clib::fgets(line, LINEBUF, clib::STDIN) != nullptr) {
      clib::poll(1);
      pattern::chopnl(line);
      if (pattern::matchtext(line, clib::strlen(line), pat) != invert) filters::chkline(line, clib::STDOUT);
    }
  }
  // Output still in the buffer can fail here too; report it like any other.
  filters::chkclose(clib::STDOUT);
}

}  // namespace

int main(int argc, char** argv) { clib::startup(clib::Edition::second, argc, argv, prog_main); }
