// The collating order, letter case, character classes and strings.
#include "clib/internal/runtime.h"

namespace clib {

namespace {

// weight: the collating weight of c.  Characters 128 to 255 weigh their own
// code, so they sort after DEL and apart from one another.
int16_t weight(int16_t c) {
  // Callers may pass a sign-extended char, so -1 becomes 255 here and the ranges below see only 0
  // to 255.
  c = static_cast<int16_t>(c & 0xFF);
  if (c < 48 || c >= 127) return c;
  // Digits take 65 to 74, above the punctuation that the other branches pack into 48 to 64 and
  // below the letters.
  if (c <= '9') return static_cast<int16_t>(c - '0' + 65);
  if (c <= '@') return static_cast<int16_t>(c - ':' + 48);
  if (c <= 'Z') return static_cast<int16_t>(c - 'A' + 75);
  if (c <= '`') return static_cast<int16_t>(c - '[' + 55);
  // Same base as the capitals, so 'a' and 'A' both weigh 75 and lexcmp finds "Abc" and "aBC"
  // equal.
  if (c <= 'z') return static_cast<int16_t>(c - 'a' + 75);
  return static_cast<int16_t>(c - '{' + 61);
}

bool in(int16_t c, int16_t lo, int16_t hi) { return c >= lo && c <= hi; }

}  // namespace

int16_t lexorder(int16_t c1, int16_t c2) { return static_cast<int16_t>(weight(c1) - weight(c2)); }

int16_t lexcmp(const char* s1, const char* s2) {
  for (;; s1++, s2++) {
    int16_t d = lexorder(static_cast<unsigned char>(*s1), static_cast<unsigned char>(*s2));
    // Only NUL weighs 0, so a zero d with *s1 at its end means s2 ended too.
    if (d || !*s1) return d;
  }
}

int16_t toupper(int16_t c) { return islower(c) ? static_cast<int16_t>(c - 32) : c; }

// tolower: offered by the second edition only.
int16_t tolower(int16_t c) { return isupper(c) ? static_cast<int16_t>(c + 32) : c; }

int16_t isupper(int16_t c) { return in(c, 'A', 'Z'); }
int16_t islower(int16_t c) { return in(c, 'a', 'z'); }
int16_t isalpha(int16_t c) { return isupper(c) || islower(c); }
int16_t isdigit(int16_t c) { return in(c, '0', '9'); }
int16_t isalnum(int16_t c) { return isalpha(c) || isdigit(c); }
int16_t isxdigit(int16_t c) { return isdigit(c) || in(c, 'A', 'F') || in(c, 'a', 'f'); }
int16_t iscntrl(int16_t c) { return in(c, 0, 31) || c == 127; }
int16_t isprint(int16_t c) { return in(c, 32, 126); }
int16_t isgraph(int16_t c) { return in(c, 33, 126); }
int16_t ispunct(int16_t c) { return isgraph(c) && !isalnum(c); }
int16_t isspace(int16_t c) { return c == ' ' || in(c, 9, 13); }

char* strcat(char* dst, const char* src) {
  // dst needs room for both strings and must not overlap src, whose NUL would be overwritten
  // before the copy reached it.
  strcpy(dst + strlen(dst), src);
  return dst;
}

char* strchr(const char* s, int16_t c) {
  char ch = static_cast<char>(c);
  for (;; s++) {
    // Tested before the end check, so searching for 0 gives the terminator.
    if (*s == ch) return const_cast<char*>(s);
    if (!*s) return nullptr;
  }
}

int16_t strcmp(const char* s1, const char* s2) {
  for (; *s1 && *s1 == *s2; s1++, s2++) {
  }
  // Compared unsigned, so bytes from 128 up sort after ASCII.
  return static_cast<int16_t>(static_cast<unsigned char>(*s1) - static_cast<unsigned char>(*s2));
}

char* strcpy(char* dst, const char* src) {
  char* d = dst;
  // The loop tests the byte just stored, so the NUL is copied too.
  while ((*d++ = *src++)) {
  }
  return dst;
}

int16_t strlen(const char* s) {
  const char* p = s;
  while (*p) p++;
  return static_cast<int16_t>(p - s);
}

int16_t strncmp(const char* s1, const char* s2, int16_t n) {
  for (; n > 0; n--, s1++, s2++) {
    if (*s1 != *s2 || !*s1)
      return static_cast<int16_t>(static_cast<unsigned char>(*s1) - static_cast<unsigned char>(*s2));
  }
  // Reached when n characters matched, or at once when n is zero or negative.
  return 0;
}

}  // namespace clib
