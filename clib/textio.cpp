// Text on handles: characters and lines as the text rule (textrule.cpp)
// and the console give them, line reading with the console's Backspace and
// Ctrl-X.
#include <cstring>

#include "clib/internal/runtime.h"

namespace clib {

using namespace rt;

namespace {

int16_t text_char(int16_t fd);

// console_act: what the console does with a key before translation; the
// key as translation sees it.
int16_t console_act(int16_t c) {
  switch (c) {
    case CTRL_C:
      exit(edition() == Edition::first ? EXIT_ZEMRA_BREAK : EXIT_FAIL);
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

int16_t line_stored = 0;  // characters the last get_line line_stored

// keep_end: under a lower-case name, the end typed at a terminal (Ctrl-D)
// that ended a line without its line end ends the input too, as the next
// read's end, so that it need not be typed again.
void keep_end(int16_t fd) {
  Handle& h = handles[fd];
  if (lines() == Lines::lf && h.use == Use::unbuffered && iscons(fd) && !cut_pending()) h.given_back = KEPT_END;
}

// get_line: fgets and gets; keep_nl stores the newline.
char* get_line(char* s, int16_t size, int16_t fd, bool keep_nl) {
  line_stored = 0;
  if (!s || size < 1) return nullptr;
  int16_t i = 0;
  while (i < size - 1) {
    // Plain bytes straight from the buffer (a buffered handle is never the
    // console); the rest as fgetc gives them.
    if (Handle* h = buffered_input(fd)) {
      TextLine r = textline(h->buf + h->next, static_cast<uint16_t>(h->end - h->next), s + i,
                            static_cast<uint16_t>(size - 1 - i));
      i = static_cast<int16_t>(i + r.chars);
      h->next = static_cast<uint16_t>(h->next + r.bytes);
      if (r.stop == '\n') {
        if (!keep_nl) i--;
        break;
      }
      if (i >= size - 1) break;
    }
    int16_t c = text_char(fd);
    if (c == ENDFILE) {
      s[i] = 0;
      line_stored = i;
      if (i) keep_end(fd);
      return i ? s : nullptr;
    }
    if (c == '\n') {
      if (keep_nl) s[i++] = '\n';
      break;
    }
    if ((c == BS || c == CTRL_X) && keyed(fd)) {
      for (int16_t n = (c == BS ? 1 : i); n > 0 && i > 0; n--, i--) echo("\b \b", 3);
      continue;
    }
    s[i++] = static_cast<char>(c);
  }
  s[i] = 0;
  line_stored = i;
  return s;
}

}  // namespace

namespace rt {

// unfetch: gives back the byte fetch took last, which a line end did not
// take after all.
void unfetch(int16_t fd, int16_t c) {
  Handle& h = handles[fd];
  if (h.use == Use::input && h.next > 0) h.next--;
  else h.given_back = c;
}

}  // namespace rt

namespace {

// text_char: fgetc past the window.
int16_t text_char(int16_t fd) {
  for (;;) {
    int16_t c = fetch(fd);
    if (c < 0) return ENDFILE;
    // The console read as keys acts on them first; it is keyed only under
    // the CR LF rule, which then reads its keys as it reads files.
    if (handles[fd].cons == Cons::yes && keyed(fd)) c = console_act(c);
    char b[2] = {static_cast<char>(c), 0};
    uint16_t width;
    int16_t r = textdecode(b, 1, &width);
    if (width == 0) {
      // The next byte decides; the end of the input decides too.
      int16_t d = fetch(fd);
      if (d >= 0) {
        b[1] = static_cast<char>(d);
        r = textdecode(b, 2, &width);
        if (width < 2) unfetch(fd, d);
      }
    }
    if (r == ENDFILE) {
      handles[fd].state |= F_EOF;
      return ENDFILE;
    }
    if (r != DROPPED) return r;
  }
}

}  // namespace

namespace rt {

void open_window(int16_t fd) {
  Handle* h = settle(fd);
  Window& w = windows[fd];
  if (h->use == Use::input && h->next < h->end) {
    w.get = h->buf + h->next;
    w.get_end = w.get + textspan(w.get, static_cast<uint16_t>(h->end - h->next));
  } else if (h->use == Use::output && !(h->state & F_ERR) && h->next + 1 < h->size) {
    w.put = h->buf + h->next;
    w.put_end = h->buf + h->size - 1;
  }
}

int16_t fgetc_slow(int16_t fd) {
  int16_t c = text_char(fd);
  if (static_cast<uint16_t>(fd) < NHANDLES) open_window(fd);
  return c;
}

int16_t fputc_slow(int16_t c, int16_t fd) {
  char b = static_cast<char>(c);
  std::string_view nl = c == '\n' ? newline() : std::string_view(&b, 1);
  int16_t r = put_bytes(fd, nl.data(), static_cast<uint16_t>(nl.size()));
  if (static_cast<uint16_t>(fd) < NHANDLES) open_window(fd);
  return r == 0 ? c : -1;
}

}  // namespace rt

int16_t getc(int16_t fd) { return fgetc(fd); }

char* fgets(char* s, int16_t size, int16_t fd) { return get_line(s, size, fd, true); }

char* gets(char* s) { return get_line(s, 32767, STDIN, false); }

int16_t fgetslen() { return line_stored; }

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
