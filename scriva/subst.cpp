// The substitute command and the global prefixes g and x.
#include "clib/clib.h"
#include "scriva/scriva.h"

namespace scriva {

namespace {

char subline[LINEMAX];  // the substituted line being built

}  // namespace

// subcmd: [range] s/pattern/replacement/ [g] [p].
int16_t subcmd() {
  int16_t subglobal = 0;
  cmdpos++;
  if (getpat() != ST_OK || getrepl(subglobal) != ST_OK ||
      ckprint(static_cast<int16_t>(cmdpos + 1)) != ST_OK || defaults(curline, curline) != ST_OK)
    return ST_ERR;
  return substitute(repl, subglobal);
}

// getrepl: compiles the replacement that follows the pattern's closing
// delimiter and reads an optional g behind it.
int16_t getrepl(int16_t& subglobal) {
  char d = cmdline[cmdpos];
  if (d == 0 || cmdline[cmdpos + 1] == 0) return status = ST_ERR;
  int16_t r = replcomp(cmdline, static_cast<int16_t>(cmdpos + 1), d, repl);
  if (r == ST_ERR) return status = ST_ERR;
  cmdpos = r;
  subglobal = 0;
  if (cmdline[cmdpos + 1] == 'g' || cmdline[cmdpos + 1] == 'G') {
    cmdpos++;
    subglobal = 1;
  }
  return status = ST_OK;
}

// replcomp: the replacement text up to delim, a caret standing for the
// matched text; returns the index of the closing delimiter or ST_ERR.
int16_t replcomp(const char* text, int16_t from, int16_t delim, char* out) {
  int16_t j = 0;
  int16_t i = from;
  for (; text[i] != delim && text[i]; i++) {
    if (text[i] == '^')
      pattern::bufadd(SUB_MATCHED, out, j, REPLBUF);
    else
      pattern::bufadd(pattern::escchar(text, i), out, j, REPLBUF);
  }
  if (text[i] != delim || !pattern::bufadd(0, out, j, REPLBUF)) return ST_ERR;
  return i;
}

// replcat: appends the replacement to out, the matched text
// text[s1 .. s2-1] wherever it has a caret.
void replcat(const char* text, int16_t s1, int16_t s2, const char* r, char* out, int16_t& k,
             int16_t max) {
  for (; *r; r++) {
    if (static_cast<uint8_t>(*r) == SUB_MATCHED) {
      for (int16_t m = s1; m < s2; m++) pattern::bufadd(text[m], out, k, max);
    } else {
      pattern::bufadd(*r, out, k, max);
    }
  }
}

// substitute: replaces the first match (every match with subglobal) of the
// remembered pattern in each line of addr1 .. addr2.
int16_t substitute(const char* r, int16_t subglobal) {
  if (addr1 <= 0) return ST_ERR;
  int16_t from = addr1, to = addr2;
  for (int16_t line = from; line <= to; line++) {
    if (stopkey()) return ST_ERR;
    linetext(line);
    int16_t k = 0, subbed = 0, lastm = -1, j = 0;
    for (;;) {
      int16_t m = subglobal || !subbed ? pattern::matchfrom(textbuf, j, pat) : -1;
      if (m >= 0 && m != lastm) {
        subbed = 1;
        replcat(textbuf, j, m, r, subline, k, LINEMAX);
        lastm = m;
      }
      if (!textbuf[j]) break;
      if (m == -1 || m == j) {
        pattern::bufadd(textbuf[j], subline, k, LINEMAX);
        j++;
      } else {
        j = m;
      }
    }
    if (!subbed) continue;
    if (!pattern::bufadd(0, subline, k, LINEMAX)) return ST_ERR;
    curline = lprev(line);
    if (storetext(subline) != ST_OK) {
      curline = line;
      return ST_ERR;
    }
    dellines(static_cast<int16_t>(curline + 1), static_cast<int16_t>(curline + 1));
  }
  return ST_OK;
}

// markglobal: for a g or x prefix, marks the lines of the range that match
// (g) or do not match (x) and clears every other mark; ST_END when the
// command line has no prefix.
int16_t markglobal() {
  char c = static_cast<char>(clib::tolower(static_cast<uint8_t>(cmdline[cmdpos])));
  if (c != 'g' && c != 'x') return status = ST_END;
  int16_t select = c == 'g';
  cmdpos++;
  int16_t r1 = getpat();
  int16_t r2 = defaults(1, lastline);
  if (r1 != ST_OK || r2 != ST_OK) return status = ST_ERR;
  cmdpos++;
  for (int16_t n = addr1; n <= addr2; n++) {
    if (stopkey()) return status = ST_ERR;
    int16_t k = linetext(n);
    setmark(k, pattern::matchline(textbuf, pat) == select);
  }
  for (int16_t n = lnext(addr2); n != addr1; n = lnext(n)) {
    if (stopkey()) return status = ST_ERR;
    setmark(lineofs(n), 0);
  }
  return status = ST_OK;
}

// runglobal: runs the command after the prefix on every marked line, until
// a full circuit finds none left or a command fails.
int16_t runglobal() {
  status = ST_OK;
  int16_t count = 0;
  int16_t n = addr1;
  int16_t start = cmdpos;
  do {
    if (stopkey()) return status = ST_ERR;
    // A command that deleted lines at the end leaves n past them.
    if (n > lastline) n = 0;
    int16_t k = lineofs(n);
    if (markof(k)) {
      setmark(k, 0);
      curline = n;
      savedcur = n;
      cmdpos = start;
      if (getaddrs() == ST_OK && execcmd(1) == ST_OK) count = 0;
    } else {
      n = lnext(n);
      count++;
    }
  } while (count <= lastline && status == ST_OK);
  return status;
}

}  // namespace scriva
