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
bool aftercr;    // the last byte taken was a CR, whose LF may come next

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

// The runs are taken untranslated.  Where no Ctrl-Z stands among their
// bytes and every LF follows a CR, text reading only drops the LFs and
// makes each CR the newline, so the bytes are searched as they are, a CR
// and the LF after it ending a line; other runs are read byte by byte as
// text reading would.

// piece_end: the end of the piece that starts at s in run[0..n), the start
// of the next one in next; -1 when the piece goes on past n.  A read of a
// line stops after its newline or after PIECE characters.
int32_t piece_end(int32_t s, int32_t n, int32_t& next) {
  int32_t lim = s + PIECE < n ? s + PIECE : n;
  next = n;
  if (const void* cr = std::memchr(run + s, '\r', static_cast<size_t>(lim - s))) {
    int32_t e = static_cast<const char*>(cr) - run;
    next = e + 1;
    if (next < n && run[next] == '\n') ++next;
    return e;
  }
  if (lim < s + PIECE) return -1;
  next = lim;
  return lim;
}

// piece_at: the start of the piece that holds position q (or, for the LF
// of a line end, of the piece after it) in run[0..n), where s, before q,
// starts one.
int32_t piece_at(int32_t s, int32_t q, int32_t n) {
  size_t cr = std::string_view(run + s, static_cast<size_t>(q - s)).rfind('\r');
  int32_t base = cr == std::string_view::npos ? s : s + static_cast<int32_t>(cr) + 1;
  if (base > s && base < n && run[base] == '\n') ++base;
  if (q < base) q = base;
  return base + (q - base) / PIECE * PIECE;
}

// skip: the pieces of run[s..e), none of which matches.
void skip(int32_t s, int32_t e) {
  if (!invert) return;
  for (int32_t next = e; s < e; s = next) put(run + s, piece_end(s, e, next) - s);
}

// sift: the pieces that the plain text run[s..n) completes; returns where
// the unfinished one starts.  Only the pieces around the needle can match.
int32_t sift(int32_t s, int32_t n) {
  while (s < n) {
    int32_t q = pattern::seek(run + s, n - s, pat);
    int32_t p = piece_at(s, q < 0 ? n : s + q, n);
    skip(s, p);
    int32_t next = n, e = p < n ? piece_end(p, n, next) : -1;
    if (e < 0) return p;
    if (pattern::matchtext(run + p, static_cast<int16_t>(e - p), pat) != invert) put(run + p, e - p);
    s = next;
  }
  return s;
}

// plain_text: run[from..n) holds no Ctrl-Z and no LF but after a CR.
bool plain_text(int32_t from, int32_t n) {
  using bytes16 = unsigned char __attribute__((vector_size(16)));
  bool cr = from > 0 ? run[from - 1] == '\r' : aftercr;
  int32_t i = from;
  if (i < n) {
    if (run[i] == clib::CTRL_Z || (run[i] == '\n' && !cr)) return false;
    ++i;
  }
  for (; i + 16 <= n; i += 16) {
    bytes16 x, before;
    std::memcpy(&x, run + i, 16);
    std::memcpy(&before, run + i - 1, 16);
    bytes16 bad = (x == clib::CTRL_Z) | ((x == '\n') & (before != '\r'));
    uint64_t half[2];
    std::memcpy(half, &bad, 16);
    if (half[0] | half[1]) return false;
  }
  for (; i < n; ++i)
    if (run[i] == clib::CTRL_Z || (run[i] == '\n' && run[i - 1] != '\r')) return false;
  return true;
}

// answer: writes the piece text[0..n) when it is to be copied.
void answer(const char* text, int32_t n) {
  if (pattern::matchtext(text, static_cast<int16_t>(n), pat) != invert) put(text, n);
}

// by_bytes: the pieces of run[0..n) read as text reading reads them, a
// byte at a time; returns the length of the unfinished piece, now at the
// start of run, or -1 when a Ctrl-Z at the start of a piece ended the
// input.
int32_t by_bytes(int32_t n) {
  int32_t len = 0;
  for (int32_t i = 0; i < n; ++i) {
    char b = run[i];
    if (b == '\n') continue;
    if (b == clib::CTRL_Z && len == 0) return -1;
    if (b == clib::CTRL_Z || b == '\r') {
      answer(line, len);
      len = 0;
      continue;
    }
    line[len++] = b;
    if (len == PIECE) {
      answer(line, len);
      len = 0;
    }
  }
  std::memcpy(run, line, static_cast<size_t>(len));
  return len;
}

// by_runs: the input in runs of what its buffer holds; a read of a line
// takes the rest when the buffer is empty.  Taken only when neither
// standard stream is a device, and then no keyboard is watched, so that
// no poll is due.
void by_runs() {
  int32_t held = 0;  // bytes of an unfinished piece at the start of run
  for (;;) {
    auto got = static_cast<int32_t>(clib::readheld(clib::STDIN, run + held, static_cast<uint16_t>(sizeof run - held)));
    if (got > 0) {
      int32_t n = held + got;
      bool cr = run[n - 1] == '\r';
      if (plain_text(held, n)) {
        int32_t s = sift(held == 0 && aftercr && run[0] == '\n' ? 1 : 0, n);
        held = n - s;
        std::memmove(run, run + s, static_cast<size_t>(held));
      } else {
        held = by_bytes(n);
        if (held < 0) break;
      }
      aftercr = cr;
      continue;
    }
    // The buffer is empty, so the read may wait for input that has not
    // come yet: what was found so far goes out first.
    flush();
    std::memcpy(line, run, static_cast<size_t>(held));
    line[held] = 0;
    char* got_line = clib::fgets(line + held, static_cast<int16_t>(LINEBUF - held), clib::STDIN);
    if (got_line == nullptr && held == 0) break;
    held = 0;
    int16_t len = clib::strlen(line);
    aftercr = got_line != nullptr && len > 0 && line[len - 1] == '\n';
    pattern::chopnl(line);
    answer(line, clib::strlen(line));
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
      int16_t n = pattern::chopnl(line);
      if (pattern::matchtext(line, n, pat) != invert) {
        filters::chkputn(line, static_cast<size_t>(n), clib::STDOUT);
        filters::chkputc('\n', clib::STDOUT);
      }
    }
  }
  // Output still in the buffer can fail here too; report it like any other.
  filters::chkinput(clib::STDIN);
  filters::chkclose(clib::STDOUT);
}

}  // namespace

int main(int argc, char** argv) { clib::startup(clib::Edition::second, argc, argv, prog_main); }
