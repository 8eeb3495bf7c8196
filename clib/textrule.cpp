// The text rule of files and pipes, in one place: how their bytes read as
// text and how a newline is written.  The console keeps its own keys and
// line ends whatever the rule.
#include <cstring>
#include <string_view>

#include "clib/bytescan.h"
#include "clib/internal/runtime.h"

namespace clib {

using namespace rt;

namespace {

Lines rule = Lines::cr_lf;

}  // namespace

namespace rt {

void set_lines(Lines l) { rule = l; }

std::string_view newline() {
  // The console in key mode (under the upper-case names, whose rule is
  // CR LF) keeps CR LF; a terminal left in its own mode makes LF a new line
  // itself.
  return rule == Lines::cr_lf ? "\r\n" : "\n";
}

}  // namespace rt

Lines lines() { return rule; }

uint16_t textspan(const char* b, uint16_t n) {
  if (rule == Lines::lf)
    return scan::first(
        b, n, [](scan::bytes16 x) { return (x == '\r') | (x == '\n'); },
        [](unsigned char c) { return c == '\r' || c == '\n'; });
  return scan::first(
      b, n, [](scan::bytes16 x) { return (x == '\r') | (x == '\n') | (x == CTRL_Z); },
      [](unsigned char c) { return c == '\r' || c == '\n' || c == CTRL_Z; });
}

int16_t textdecode(const char* b, uint16_t n, uint16_t* width) {
  auto c = static_cast<unsigned char>(b[0]);
  *width = 1;
  if (rule == Lines::lf) {
    if (c != '\r') return c;
    if (n < 2) {
      *width = 0;
      return c;
    }
    if (b[1] != '\n') return c;
    *width = 2;
    return '\n';
  }
  if (c == '\r') return '\n';
  if (c == '\n') return DROPPED;
  if (c == CTRL_Z) return ENDFILE;
  return c;
}

uint64_t textmask(const char* b) {
  if (rule == Lines::lf) return scan::mask64(b, [](scan::bytes16 x) { return (x == '\r') | (x == '\n'); });
  return scan::mask64(b, [](scan::bytes16 x) { return (x == '\r') | (x == '\n') | (x == CTRL_Z); });
}

bool textplain(const char* b, uint16_t n, bool after_end) {
  // Under this host's rule every byte reads as itself but for line ends.
  if (rule == Lines::lf || n == 0) return true;
  if (b[0] == CTRL_Z || (b[0] == '\n' && !after_end)) return false;
  uint16_t i = 1;
  for (; i + 16 <= n; i = static_cast<uint16_t>(i + 16)) {
    scan::bytes16 x = scan::load(b + i), before = scan::load(b + i - 1);
    if (scan::bits16((x == CTRL_Z) | ((x == '\n') & (before != '\r')))) return false;
  }
  for (; i < n; ++i)
    if (b[i] == CTRL_Z || (b[i] == '\n' && b[i - 1] != '\r')) return false;
  return true;
}

uint16_t lineend(const char* b, uint16_t n, uint16_t* width) {
  if (rule == Lines::lf) {
    const void* lf = std::memchr(b, '\n', n);
    if (!lf) {
      *width = 0;
      return n && b[n - 1] == '\r' ? static_cast<uint16_t>(n - 1) : n;
    }
    auto e = static_cast<uint16_t>(static_cast<const char*>(lf) - b);
    if (e > 0 && b[e - 1] == '\r') {
      *width = 2;
      return static_cast<uint16_t>(e - 1);
    }
    *width = 1;
    return e;
  }
  const void* cr = std::memchr(b, '\r', n);
  if (!cr) {
    *width = 0;
    return n;
  }
  auto e = static_cast<uint16_t>(static_cast<const char*>(cr) - b);
  *width = e + 1 < n && b[e + 1] == '\n' ? 2 : 1;
  return e;
}

uint16_t linestart(const char* b, uint16_t q, uint16_t n) {
  std::string_view before(b, q);
  if (rule == Lines::lf) {
    size_t lf = before.rfind('\n');
    return lf == std::string_view::npos ? 0 : static_cast<uint16_t>(lf + 1);
  }
  size_t cr = before.rfind('\r');
  if (cr == std::string_view::npos) return 0;
  auto base = static_cast<uint16_t>(cr + 1);
  if (base < n && b[base] == '\n') ++base;
  return base;
}

TextLine textline(const char* b, uint16_t n, char* out, uint16_t room) {
  TextLine r{0, 0, 0};
  for (uint16_t at = 0; r.chars < room && at < n;) {
    uint16_t left = static_cast<uint16_t>(n - at), space = static_cast<uint16_t>(room - r.chars);
    uint16_t k = textspan(b + at, left < space ? left : space);
    std::memcpy(out + r.chars, b + at, k);
    r.chars = static_cast<uint16_t>(r.chars + k);
    at = static_cast<uint16_t>(at + k);
    if (k) r.bytes = at;
    if (r.chars == room || at == n) break;
    uint16_t width;
    int16_t c = textdecode(b + at, static_cast<uint16_t>(n - at), &width);
    if (c == ENDFILE) {
      r.bytes = at;  // up to the mark, which reading passes next
      r.stop = ENDFILE;
      break;
    }
    if (width == 0) break;
    at = static_cast<uint16_t>(at + width);
    if (c == DROPPED) continue;
    out[r.chars++] = static_cast<char>(c);
    r.bytes = at;
    if (c == '\n') {
      r.stop = '\n';
      break;
    }
  }
  return r;
}

uint16_t textrun(int16_t fd, char* buf, uint16_t n) {
  Handle* h = buffered_input(fd);
  if (!h) return 0;
  uint16_t k = readheld(fd, buf, n);
  uint16_t width = 1;
  // A line end that the next fill decides stays in the buffer.
  if (k && h->next == h->end) textdecode(buf + k - 1, 1, &width);
  if (width == 0) {
    h->next--;
    k--;
  }
  return k;
}

uint16_t lineout(int16_t, const char** bytes) {
  std::string_view nl = newline();
  *bytes = nl.data();
  return static_cast<uint16_t>(nl.size());
}

int16_t textwrite(int16_t fd, const char* b, uint16_t n) {
  Handle* h = open_handle(fd);
  if (!h) return -1;
  std::string_view nl = newline();
  int16_t r = 0;
  if (nl == "\n") {
    r = put_bytes(fd, b, n);
  } else {
    // Sixteen bytes at a time into the stage, copied whole; the copy counts
    // up to the first newline among them, which becomes the line end.
    char stage[1024];
    uint16_t m = 0, i = 0;
    while (i < n && r == 0) {
      if (m + 16 + nl.size() > sizeof stage) {
        r = put_bytes(fd, stage, m);
        m = 0;
      }
      auto left = static_cast<uint16_t>(n - i);
      uint16_t k = left < 16 ? left : 16;
      std::memcpy(stage + m, b + i, k);
      if (k == 16) {
        if (uint32_t nls = scan::bits16(scan::load(b + i) == '\n')) k = static_cast<uint16_t>(std::countr_zero(nls));
      } else if (const void* p = std::memchr(b + i, '\n', k)) {
        k = static_cast<uint16_t>(static_cast<const char*>(p) - (b + i));
      }
      m = static_cast<uint16_t>(m + k);
      i = static_cast<uint16_t>(i + k);
      if (i < n && b[i] == '\n') {
        std::memcpy(stage + m, nl.data(), nl.size());
        m = static_cast<uint16_t>(m + nl.size());
        i++;
      }
    }
    if (m && r == 0) r = put_bytes(fd, stage, m);
  }
  return r == 0 && !(h->state & F_ERR) ? static_cast<int16_t>(n) : -1;
}

}  // namespace clib
