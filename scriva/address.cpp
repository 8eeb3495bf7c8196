// Line addresses and the small parsing routines the commands share.  All
// of them read cmdline at cmdpos and leave their result in status too.
#include "clib/clib.h"
#include "scriva/scriva.h"

namespace scriva {

namespace {

int16_t issign(char c) { return c == '+' || c == '-'; }

}  // namespace

// getaddrs: the address list; leaves cmdpos at the command letter.
int16_t getaddrs() {
  addr2 = 0;
  naddr = 0;
  lnum v;
  while (getaddr(v) == ST_OK) {
    addr1 = addr2;
    addr2 = v;
    naddr++;
    char c = cmdline[cmdpos];
    if (c != ',' && c != ';') break;
    if (c == ';') curline = v;
    cmdpos++;
  }
  if (naddr > 2) naddr = 2;
  if (naddr == 0) addr2 = curline;
  if (naddr <= 1) addr1 = addr2;
  if (status != ST_ERR) status = ST_OK;
  return status;
}

// getaddr: one address; ST_END when there is none.
int16_t getaddr(lnum& value) {
  skipblanks(cmdpos);
  int32_t start = cmdpos;
  value = issign(cmdline[cmdpos]) ? curline : 0;
  int16_t r = getterm(value);
  if (r == ST_OK) {
    for (;;) {
      skipblanks(cmdpos);
      char c = cmdline[cmdpos];
      if (!issign(c)) break;
      int16_t sign = c == '+' ? 1 : -1;
      cmdpos++;
      skipblanks(cmdpos);
      lnum t = 1;
      r = getterm(t);
      value = linenum(int64_t{value} + sign * int64_t{t});
      if (r != ST_OK) break;
    }
  }
  if (r == ST_ERR || value < 0 || value > lastline) return status = ST_ERR;
  if (cmdpos == start) return status = ST_END;
  return status = ST_OK;
}

// getterm: a number, ., |, or a search; a sign is left to getaddr.
int16_t getterm(lnum& value) {
  char c = cmdline[cmdpos];
  if (c >= '0' && c <= '9') {
    value = getdec(cmdpos);
    return ST_OK;
  }
  switch (c) {
    case '.':
      value = curline;
      cmdpos++;
      return ST_OK;
    case '|':
      value = lastline;
      cmdpos++;
      return ST_OK;
    case '/':
    case '\\': {
      if (getpat() != ST_OK) return ST_ERR;
      int16_t r = searchpat(c == '/', value);
      if (r == ST_OK) cmdpos++;
      return r;
    }
    case '+':
    case '-':
      return ST_OK;
    default:
      return ST_END;
  }
}

// getpat: compiles the pattern between the delimiter at cmdpos and its
// next unescaped occurrence, or keeps the remembered one when it is empty.
int16_t getpat() {
  char c = cmdline[cmdpos];
  int16_t ok = c != 0 && cmdline[cmdpos + 1] != 0;
  if (ok && cmdline[cmdpos + 1] == c) {
    cmdpos++;
  } else if (ok) {
    int32_t r = pattern::patcomp(cmdline, cmdpos + 1, c, pat);
    if (r == ST_ERR)
      ok = 0;
    else
      cmdpos = r;
  }
  if (ok && pat[0] != pattern::ENDPAT) return ST_OK;
  pat[0] = pattern::ENDPAT;
  return status = ST_ERR;
}

// searchpat: the next line after the current one (or the one before, going
// back) that matches the remembered pattern, wrapping around.
int16_t searchpat(int16_t forward, lnum& value) {
  value = curline;
  for (;;) {
    if (stopkey()) return status = ST_ERR;
    value = forward ? lnext(value) : lprev(value);
    linetext(value);
    if (pattern::matchline(textbuf, pat) == 1) return status = ST_OK;
    if (value == curline) return status = ST_ERR;
  }
}

// defaults: d1 .. d2 when no address was given; ST_ERR unless the range
// lies within lines 1 .. lastline.
int16_t defaults(lnum d1, lnum d2) {
  if (naddr == 0) {
    addr1 = d1;
    addr2 = d2;
  }
  if (addr1 > addr2 || addr1 <= 0 || addr2 > lastline) return status = ST_ERR;
  return status = ST_OK;
}

// ckprint: an optional p at pos sets pflag (verbose sets it anyway); the
// line must end there.
int16_t ckprint(int32_t pos) {
  pflag = 0;
  if (cmdline[pos] == 'p' || cmdline[pos] == 'P') {
    pflag = 1;
    pos++;
  }
  if (verbose) pflag = 1;
  return status = cmdline[pos] == 0 ? ST_OK : ST_ERR;
}

void skipblanks(int32_t& pos) {
  while (cmdline[pos] == ' ' || cmdline[pos] == '\t') pos++;
}

// getdec: a decimal number in the arithmetic of line numbers: 16 bits
// that wrap in the design's sizes; under the host's a number past 31 bits
// stays past them.
lnum getdec(int32_t& pos) {
  skipblanks(pos);
  lnum v = 0;
  for (int16_t d; (d = pattern::charpos("0123456789", cmdline[pos])) >= 0; pos++)
    v = linenum(int64_t{v} * 10 + d);
  return v;
}

}  // namespace scriva
