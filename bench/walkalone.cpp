// walkalone [~]pattern: the lines of standard input (LF ends) that the
// walk finds, with its prefilter and without the automaton: the reference
// the finder's blocks are timed against (bench/trova_matrix.sh).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pattern/pattern.h"

namespace {

constexpr size_t BLOCK = 1 << 20;

char in[BLOCK + 1];  // one byte more for the 0 after a last line with no end
char out[BLOCK + 1];  // room for the longest line, its LF included
size_t outlen;
pattern::patcell pat[pattern::PATBUF];
int16_t invert;

void flush() {
  if (outlen && std::fwrite(out, 1, outlen, stdout) != outlen) {
    std::perror("walkalone: output");
    std::exit(2);
  }
  outlen = 0;
}

// put: the 0-terminated line of n characters, with its LF.
void put(const char* line, size_t n) {
  if (outlen + n + 1 > sizeof out) flush();
  std::memcpy(out + outlen, line, n);
  out[outlen + n] = '\n';
  outlen += n + 1;
}

// judge: line[0..n), its end turned into a 0 already, goes out when wanted.
void judge(char* line, size_t n) {
  if (pattern::matchline(line, pat) != invert) put(line, n);
}

// lines: the whole lines of in[0..n); returns where the unfinished one
// starts.
size_t lines(size_t n) {
  size_t s = 0;
  while (char* e = static_cast<char*>(std::memchr(in + s, '\n', n - s))) {
    *e = 0;
    judge(in + s, static_cast<size_t>(e - (in + s)));
    s = static_cast<size_t>(e - in) + 1;
  }
  return s;
}

void search() {
  size_t held = 0;
  for (;;) {
    size_t got = std::fread(in + held, 1, BLOCK - held, stdin);
    size_t n = held + got;
    if (got == 0) {
      in[n] = 0;
      if (n) judge(in, n);  // the last line, with no end
      return;
    }
    size_t s = lines(n);
    if (s == 0 && n == BLOCK) {
      in[n] = 0;  // a line longer than the block: its start is judged
      judge(in, n);
      s = n;
    }
    held = n - s;
    std::memmove(in, in + s, held);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: walkalone [~]pattern\n", stderr);
    return 2;
  }
  invert = argv[1][0] == '~';
  if (pattern::patcomp(argv[1], invert, 0, pat) == pattern::ST_ERR) {
    std::fputs("pattern too long\n", stderr);
    return 2;
  }
  search();
  flush();
  return std::ferror(stdin) ? 2 : 0;
}
