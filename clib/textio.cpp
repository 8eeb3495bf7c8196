// Text on handles: CR LF line ends, Ctrl-Z as the end, line reading with
// the console's Backspace and Ctrl-X.
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "clib/runtime.h"

namespace clib {

using namespace rt;

#if !defined(__SSE2__)
namespace {

// first_byte: the memory index of the first non-zero byte of a non-zero word.
int first_byte(uint64_t w) {
  if constexpr (std::endian::native == std::endian::little) return std::countr_zero(w) / 8;
  else return std::countl_zero(w) / 8;
}

}  // namespace
#endif

// plain_run: the length of the run of b[0..n) before the first CR, LF or
// Ctrl-Z, sixteen bytes at a time.
uint16_t rt::plain_run(const char* b, uint16_t n) {
  uint16_t k = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), eof = _mm_set1_epi8(CTRL_Z);
  for (; k + 16 <= n; k = static_cast<uint16_t>(k + 16)) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
    __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf)),
                                _mm_cmpeq_epi8(x, eof));
    if (int m = _mm_movemask_epi8(stop)) return static_cast<uint16_t>(k + std::countr_zero(static_cast<unsigned>(m)));
  }
#else
  using bytes16 = unsigned char __attribute__((vector_size(16)));
  for (; k + 16 <= n; k = static_cast<uint16_t>(k + 16)) {
    bytes16 x;
    std::memcpy(&x, b + k, 16);
    bytes16 stop = (x == '\r') | (x == '\n') | (x == CTRL_Z);
    uint64_t half[2];
    std::memcpy(half, &stop, 16);
    if (half[0]) return static_cast<uint16_t>(k + first_byte(half[0]));
    if (half[1]) return static_cast<uint16_t>(k + 8 + first_byte(half[1]));
  }
#endif
  for (; k < n; k++)
    if (b[k] == '\r' || b[k] == '\n' || b[k] == CTRL_Z) break;
  return k;
}


namespace {

// console_act: what the console does with a key before translation; the
// key as translation sees it.
int16_t console_act(int16_t c) {
  switch (c) {
    case CTRL_C:
      exit(edition() == Edition::first ? 2 : 7);
    case '\r':
      echo("\r\n", 2);
      return c;
    case '\n':
      if (edition() == Edition::first) echo("\n", 1);
      else echo("\r\n", 2);
      return c;
    case DEL:
      return BS;
    case BS:
    case CTRL_X:
      return c;
    default: {
      char b = static_cast<char>(c);
      echo(&b, 1);
      return c;
    }
  }
}

int16_t stored = 0;  // characters the last get_line stored

// get_line: fgets and gets; keep_nl stores the newline.
char* get_line(char* s, int16_t size, int16_t fd, bool keep_nl) {
  stored = 0;
  if (!s || size < 1) return nullptr;
  int16_t i = 0;
  while (i < size - 1) {
    // Plain bytes straight from the buffer, and the line ends there too (a
    // buffered handle is never the console); the rest as fgetc gives them.
    if (Handle* h = buffered_input(fd)) {
      // The LF of the line end before is dropped here, without a search.
      if (h->buf[h->next] == '\n') {
        h->next++;
        continue;
      }
      uint16_t room = static_cast<uint16_t>(size - 1 - i);
      uint16_t have = static_cast<uint16_t>(h->end - h->next);
      uint16_t k = plain_run(h->buf + h->next, have < room ? have : room);
      std::memcpy(s + i, h->buf + h->next, k);
      i = static_cast<int16_t>(i + k);
      h->next = static_cast<uint16_t>(h->next + k);
      if (i >= size - 1) break;
      if (h->next == h->end) continue;
      char b = h->buf[h->next];
      if (b == '\r') {
        h->next++;
        if (keep_nl) s[i++] = '\n';
        break;
      }
      if (b == '\n') {
        h->next++;
        continue;
      }
    }
    int16_t c = fgetc(fd);
    if (c == ENDFILE) {
      s[i] = 0;
      stored = i;
      return i ? s : nullptr;
    }
    if (c == '\n') {
      if (keep_nl) s[i++] = '\n';
      break;
    }
    if ((c == BS || c == CTRL_X) && iscons(fd)) {
      for (int16_t n = (c == BS ? 1 : i); n > 0 && i > 0; n--, i--) echo("\b \b", 3);
      continue;
    }
    s[i++] = static_cast<char>(c);
  }
  s[i] = 0;
  stored = i;
  return s;
}

}  // namespace

namespace rt {

int16_t fgetc_slow(int16_t fd) {
  for (;;) {
    int16_t c = fetch(fd);
    if (c < 0) return ENDFILE;
    if (handles[fd].cons == Cons::yes) c = console_act(c);
    if (c == CTRL_Z) {
      handles[fd].state |= F_EOF;
      return ENDFILE;
    }
    if (c == '\r') return '\n';
    if (c != '\n') return c;
  }
}

int16_t fputc_slow(int16_t c, int16_t fd) {
  char b = static_cast<char>(c);
  int16_t r = c == '\n' ? put_bytes(fd, "\r\n", 2) : put_bytes(fd, &b, 1);
  return r == 0 ? c : -1;
}

}  // namespace rt

uint16_t textheld(int16_t fd, char* buf, uint16_t n) {
  uint16_t got = 0;
  Handle* h = buffered_input(fd);
  if (!h) return 0;
  // An LF is dropped only on the way to a character delivered after it,
  // as fgetc does; one at the end stays unread.
  uint16_t delivered = h->next;
  while (got < n && h->next < h->end) {
    uint16_t room = static_cast<uint16_t>(n - got), have = static_cast<uint16_t>(h->end - h->next);
    uint16_t k = plain_run(h->buf + h->next, have < room ? have : room);
    std::memcpy(buf + got, h->buf + h->next, k);
    got = static_cast<uint16_t>(got + k);
    h->next = static_cast<uint16_t>(h->next + k);
    if (k) delivered = h->next;
    if (got == n || h->next == h->end) break;
    char b = h->buf[h->next];
    if (b == CTRL_Z) break;
    h->next++;
    if (b == '\r') {
      buf[got++] = '\n';
      delivered = h->next;
    }
  }
  h->next = delivered;
  return got;
}

int16_t getc(int16_t fd) { return fgetc(fd); }

char* fgets(char* s, int16_t size, int16_t fd) { return get_line(s, size, fd, true); }

char* gets(char* s) { return get_line(s, 32767, STDIN, false); }

int16_t fgetslen() { return stored; }

int16_t putc(int16_t c, int16_t fd) { return fputc(c, fd); }

int16_t putchar(int16_t c) { return fputc(c, STDOUT); }

void fputs(const char* s, int16_t fd) {
  if (!s) return;
  while (*s) fputc(static_cast<unsigned char>(*s++), fd);
}

// puts: the line writer, offered by the second edition only.
void puts(const char* s) {
  fputs(s, STDOUT);
  fputc('\n', STDOUT);
}

}  // namespace clib
