// Formatted output on 16-bit values.
#include "clib/internal/runtime.h"

namespace clib {

namespace {

// Walks a format string, copying plain characters and turning each conversion into text, which
// goes byte by byte through fputc to one handle. Arguments are taken in order from a counted
// array, one per conversion. The result is the number of bytes handed to fputc, whatever it
// returned.
struct Out {
  int16_t fd;
  int16_t count;
  void put(char c) {
    fputc(static_cast<unsigned char>(c), fd);
    count = static_cast<int16_t>(count + 1);
  }
  void fill(char c, int32_t n) {
    for (; n > 0; n--) put(c);
  }
};

// digits: reads a decimal number at p (saturating); p ends after it.
int32_t digits(const char*& p) {
  int32_t n = 0;
  while (*p >= '0' && *p <= '9') {
    // Tested before multiplying, so n stays far inside int32_t: 999999 stops at 99999 and its last
    // digit is skipped.
    if (n < 32767) n = n * 10 + (*p - '0');
    p++;
  }
  return n;
}

// convert: the text of one conversion into buf; its length, or -1 for a
// letter that is not a conversion.
int16_t convert(char letter, const Arg& a, char* buf, const char*& text) {
  text = buf;
  switch (letter) {
    case 'c':
      buf[0] = static_cast<char>(a.v & 0xFF);
      buf[1] = 0;
      // A fixed length, as strlen would lose a zero byte.
      return 1;
    case 's':
      text = a.s ? a.s : "";
      return strlen(text);
    case 'd':
      itoa(static_cast<int16_t>(a.v), buf);
      break;
    case 'u':
      itoab(a.v, buf, 10);
      break;
    case 'x':
      itoab(a.v, buf, 16);
      break;
    case 'o':
      itoab(a.v, buf, 8);
      break;
    case 'b':
      itoab(a.v, buf, 2);
      break;
    default:
      return -1;
  }
  return strlen(buf);
}

}  // namespace

int16_t vfprintf(int16_t fd, const char* format, const Arg* args, int16_t nargs) {
  Out out{fd, 0};
  int16_t next_arg = 0;
  const Arg none;
  for (const char* p = format; p && *p; p++) {
    if (*p != '%') {
      out.put(*p);
      continue;
    }
    if (p[1] == '%') {
      out.put(*++p);
      continue;
    }
    p++;
    bool left = false;
    if (*p == '-') {
      left = true;
      p++;
    }
    // The 0 is not consumed; digits reads it as a leading zero of the width.
    char fill = *p == '0' ? '0' : ' ';
    int32_t width = digits(p);
    int32_t prec = 0;
    if (*p == '.') {
      p++;
      prec = digits(p);
    }
    const Arg& a = next_arg < nargs ? args[next_arg] : none;
    char buf[20];
    const char* text;
    int32_t len = convert(*p, a, buf, text);
    // This also catches a format ending in a lone %, before p++ could step past the terminator.
    if (len < 0) return out.count;
    next_arg++;
    // Precision cuts numbers too: 123 under %.2d gives 12. Zero means no limit.
    if (prec > 0 && len > prec) len = prec;
    if (!left) out.fill(fill, width - len);
    for (int32_t i = 0; i < len; i++) out.put(text[i]);
    if (left) out.fill(fill, width - len);
  }
  return out.count;
}

}  // namespace clib
