// The substitute command and the global prefixes g and x.
#include <cstring>

#include "clib/clib.h"
#include "scriva/scriva.h"

namespace scriva {

// subcmd: [range] s/pattern/replacement/ [g] [p].
int16_t subcmd() {
  int16_t subglobal = 0;
  cmdpos++;
  if (getpat() != ST_OK || getrepl(subglobal) != ST_OK || ckprint(cmdpos + 1) != ST_OK ||
      defaults(curline, curline) != ST_OK)
    return ST_ERR;
  return substitute(repl, subglobal);
}

// getrepl: compiles the replacement that follows the pattern's closing
// delimiter and reads an optional g behind it.
int16_t getrepl(int16_t& subglobal) {
  char d = cmdline[cmdpos];
  if (d == 0 || cmdline[cmdpos + 1] == 0) return status = ST_ERR;
  // The replacement is never longer than its text.
  if (hostsizes && !fits(repl, replcap, static_cast<sofs>(std::strlen(cmdline + cmdpos)))) return status = ST_ERR;
  int32_t r = replcomp(cmdline, cmdpos + 1, d, repl, replcap);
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
// matched text, into out (max bytes); returns the index of the closing
// delimiter or ST_ERR.
int32_t replcomp(const char* text, int32_t from, int16_t delim, char* out, sofs max) {
  int32_t j = 0;
  int32_t i = from;
  auto room = static_cast<int32_t>(max);
  for (; text[i] != delim && text[i]; i++) {
    if (text[i] == '^')
      pattern::bufadd(SUB_MATCHED, out, j, room);
    else
      pattern::bufadd(pattern::escchar(text, i), out, j, room);
  }
  if (text[i] != delim || !pattern::bufadd(0, out, j, room)) return ST_ERR;
  return i;
}

namespace {

// put: c at subline[k++], while it has room (under the host's sizes it
// grows for it); 0 when full.
int16_t put(int16_t c, sofs& k) {
  if (!fits(subline, subcap, k + 1)) return 0;
  subline[k++] = static_cast<char>(c);
  return 1;
}

}  // namespace

// replcat: appends the replacement to subline, the matched text
// text[s1 .. s2-1] wherever it has a caret; 0 when subline is full.
int16_t replcat(const char* text, int32_t s1, int32_t s2, const char* r, sofs& k) {
  int16_t ok = 1;
  for (; *r; r++) {
    if (static_cast<uint8_t>(*r) == SUB_MATCHED) {
      for (int32_t m = s1; m < s2; m++) ok &= put(text[m], k);
    } else {
      ok &= put(*r, k);
    }
  }
  return ok;
}

namespace {

// replaceline: line becomes subline, which becomes the current line.
int16_t replaceline(lnum line) {
  curline = line;
  if (retext(line, subline)) return ST_OK;
  curline = lprev(line);
  if (storetext(subline) != ST_OK) {
    curline = line;
    return ST_ERR;
  }
  dellines(curline + 1, curline + 1);
  return ST_OK;
}

}  // namespace

// substitute: replaces the first match (every match with subglobal) of the
// remembered pattern in each line of addr1 .. addr2.
int16_t substitute(const char* r, int16_t subglobal) {
  if (addr1 <= 0) return ST_ERR;
  lnum from = addr1, to = addr2;
  for (lnum line = from; line <= to; line++) {
    if (stopkey()) return ST_ERR;
    linetext(line);
    int32_t j = 0, lastm = -1;
    sofs k = 0;
    int16_t subbed = 0;
    for (;;) {
      int32_t m = subglobal || !subbed ? pattern::matchfrom(textbuf, j, pat) : -1;
      if (m >= 0 && m != lastm) {
        subbed = 1;
        replcat(textbuf, j, m, r, k);
        lastm = m;
      }
      if (!textbuf[j]) break;
      if (m == -1 || m == j) {
        put(textbuf[j], k);
        j++;
      } else {
        j = m;
      }
    }
    if (!subbed) continue;
    if (!put(0, k) || replaceline(line) != ST_OK) return ST_ERR;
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
  for (lnum n = addr1; n <= addr2; n++) {
    if (stopkey()) return status = ST_ERR;
    sofs k = linetext(n);
    setmark(k, pattern::matchline(textbuf, pat) == select);
  }
  for (lnum n = lnext(addr2); n != addr1; n = lnext(n)) {
    if (stopkey()) return status = ST_ERR;
    setmark(lineofs(n), 0);
  }
  return status = ST_OK;
}

// runglobal: runs the command after the prefix on every marked line, until
// a full circuit finds none left or a command fails.
int16_t runglobal() {
  status = ST_OK;
  lnum count = 0;
  lnum n = addr1;
  int32_t start = cmdpos;
  do {
    if (stopkey()) return status = ST_ERR;
    // A command that deleted lines at the end leaves n past them.
    if (n > lastline) n = 0;
    sofs k = lineofs(n);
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
