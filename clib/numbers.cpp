// The number readers and writers behind printf, exit and the programs.
#include "clib/internal/runtime.h"

namespace clib {

namespace {

// Converts between text and 16-bit numbers in the caller's buffers. The readers stop at the first
// character that is no digit; atoi wraps modulo 65536, while xtoi refuses too many digits. itoa
// leaves the digits to itoab, which finds them lowest first and then reverses them.
int16_t hex_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<int16_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int16_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<int16_t>(c - 'a' + 10);
  return -1;
}

}  // namespace

int16_t atoi(const char* s) {
  while (isspace(static_cast<unsigned char>(*s))) s++;
  bool neg = *s == '-';
  if (*s == '-' || *s == '+') s++;
  uint16_t v = 0;
  while (*s >= '0' && *s <= '9') v = static_cast<uint16_t>(v * 10 + (*s++ - '0'));
  return static_cast<int16_t>(neg ? static_cast<uint16_t>(0u - v) : v);
}

int16_t xtoi(const char* s, uint16_t* result) {
  int16_t n = 0;
  while (s[n] == '0') n++;
  uint16_t v = 0;
  int16_t read = 0;
  for (int16_t d; (d = hex_value(s[n])) >= 0; n++) {
    // Leading zeros are not counted: "00012AB" returns 7 with 0x12AB, while "12345" returns ERR
    // and leaves *result alone.
    if (read == 4) return ERR;
    v = static_cast<uint16_t>(v * 16 + d);
    read++;
  }
  *result = v;
  return n;
}

void itoa(int16_t value, char* s) {
  if (value < 0) {
    *s++ = '-';
    // Negated in 32 bits, so -32768 gives 32768, which fits the unsigned argument.
    itoab(static_cast<uint16_t>(-static_cast<int32_t>(value)), s, 10);
  } else {
    itoab(static_cast<uint16_t>(value), s, 10);
  }
}

void itou(uint16_t value, char* s, int16_t size) {
  // A positive size counts the terminator, a negative one fills exactly -size characters without
  // one, and zero keeps the width of the text already in s.
  int16_t field = size > 0 ? static_cast<int16_t>(size - 1) : size < 0 ? static_cast<int16_t>(-size) : strlen(s);
  if (size > 0) s[field] = 0;
  for (int16_t i = static_cast<int16_t>(field - 1); i >= 0; i--) {
    bool digit = i == field - 1 || value != 0;
    s[i] = digit ? static_cast<char>('0' + value % 10) : ' ';
    value = static_cast<uint16_t>(value / 10);
  }
}

void itoab(uint16_t value, char* s, int16_t base) {
  if (base < 2 || base > 36) {
    *s = 0;
    return;
  }
  char rev[17];
  int16_t n = 0;
  do {
    int16_t d = static_cast<int16_t>(value % base);
    rev[n++] = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
    value = static_cast<uint16_t>(value / base);
  } while (value);
  while (n) *s++ = rev[--n];
  *s = 0;
}

void left(char* s) {
  char* p = s;
  while (*p == ' ') p++;
  if (p == s) return;
  while ((*s++ = *p++)) {
  }
}

}  // namespace clib
