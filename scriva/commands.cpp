// The command dispatcher, the editing and display commands, typed text
// input and the window display.
#include "clib/clib.h"
#include "scriva/scriva.h"

namespace scriva {

namespace {

// appendcmd: a and i, typed lines after line after.
int16_t appendcmd(lnum after, int16_t glob) {
  if (ckprint(cmdpos + 1) != ST_OK) return ST_ERR;
  return inputlines(after, glob);
}

// changecmd: typed lines after the range, then the range goes; the first
// typed line (or the line after the range) becomes current.
int16_t changecmd(int16_t glob) {
  if (ckprint(cmdpos + 1) != ST_OK || defaults(curline, curline) != ST_OK) return ST_ERR;
  int16_t r = inputlines(addr2, glob);
  if (r == ST_ERR) return ST_ERR;
  dellines(addr1, addr2);
  curline++;
  // End of input still ends the editor, after the old lines are gone.
  return r == ST_END ? ST_END : status;
}

// deletecmd: the line after the range becomes current, or the new last line.
int16_t deletecmd() {
  if (ckprint(cmdpos + 1) != ST_OK || defaults(curline, curline) != ST_OK) return ST_ERR;
  dellines(addr1, addr2);
  if (curline < lastline) curline = lnext(curline);
  return status;
}

// joincmd: the joined line replaces the range and becomes current.
int16_t joincmd() {
  if (ckprint(cmdpos + 1) != ST_OK || defaults(curline, linenum(int64_t{curline} + 1)) != ST_OK) return ST_ERR;
  if (joinlines(addr1, addr2) != ST_OK) return ST_ERR;
  curline = addr2;
  int16_t r = storetext(textbuf);
  if (r == ST_OK) r = dellines(addr1, addr2);
  curline++;
  return r;
}

// movecmd: [range] m line; the last moved line becomes current.
int16_t movecmd() {
  cmdpos++;
  lnum dest;
  if (getaddr(dest) != ST_OK) return ST_ERR;
  if (ckprint(cmdpos) != ST_OK || defaults(curline, curline) != ST_OK) return ST_ERR;
  return movelines(dest);
}

// printcmd: p, or p followed by one digit that sets the window.
int16_t printcmd(int16_t glob) {
  if (defaults(curline, curline) != ST_OK) return ST_ERR;
  char c = cmdline[++cmdpos];
  if (c >= '0' && c <= '9' && cmdline[cmdpos + 1] == 0)
    window = c - '0';
  else if (c != 0)
    return ST_ERR;
  return showlines(addr1, addr2, glob);
}

// gocmd: a command line of addresses only.
int16_t gocmd(int16_t glob) {
  if (naddr == 0 && !glob) addr2 = lnext(curline);
  if (verbose) return showlines(addr2, addr2, glob);
  curline = addr2;
  return ST_OK;
}

// linenocmd: the current line's number in five columns.
int16_t linenocmd() {
  if (cmdline[cmdpos + 1]) return ST_ERR;
  putnum(curline);
  return ST_OK;
}

// quitcmd: ST_END, or ST_OK after warning about unwritten changes.
int16_t quitcmd(int16_t glob) {
  if (cmdline[cmdpos + 1] || naddr != 0 || glob) return ST_ERR;
  return ckchanged() == ST_ERR ? ST_OK : ST_END;
}

}  // namespace

// execcmd: runs the command at cmdpos; the current line always ends up
// naming a line, and is shown when the command asked for it.
int16_t execcmd(int16_t glob) {
  pflag = 0;
  status = ST_ERR;
  int16_t r = ST_ERR;
  switch (clib::tolower(static_cast<uint8_t>(cmdline[cmdpos]))) {
    case 'a': r = appendcmd(addr2, glob); break;
    case 'i': r = appendcmd(lprev(addr2), glob); break;
    case 'c': r = changecmd(glob); break;
    case 'd': r = deletecmd(); break;
    case 'j': r = joincmd(); break;
    case 'm': r = movecmd(); break;
    case 'p': r = printcmd(glob); break;
    case 'z':
      if (defaults(curline, lastline) == ST_OK) r = showlines(addr1, addr2, glob);
      break;
    case 0: r = gocmd(glob); break;
    case 'l': r = linenocmd(); break;
    case 'q': r = quitcmd(glob); break;
    case 'v':
      verbose = 1 - verbose;
      r = ST_OK;
      break;
    case 's': r = subcmd(); break;
    case 'e': r = ecmd(); break;
    case 'f': r = fcmd(); break;
    case 'r': r = rcmd(); break;
    case 'w': r = wcmd(); break;
    default: break;
  }
  status = r;
  keepcur();
  if (status == ST_OK && pflag) status = showlines(curline, curline, glob);
  return status;
}

// typedend: the end of the input ends the editor, as designed; under a
// lower-case name the end typed at the terminal (Ctrl-D) ends the text as
// a line of one period does, so that no key ends the editor.
static int16_t typedend() {
  bool typed = clib::iscons(clib::STDIN) && clib::lines() == clib::Lines::lf;
  if (typed) clib::fputs("\n", clib::STDERR);  // Ctrl-D ended no line
  return typed ? ST_OK : ST_END;
}

// storefull: a typed line that memory refused fails as a full store does.
static int16_t storefull() {
  clib::fputs("memory overflow ", clib::STDERR);
  return ST_ERR;
}

// typein: typed lines after the current line, up to a line of one period.
static int16_t typein() {
  for (;;) {
    clib::fputs(" ", clib::STDERR);
    int16_t got = readline(cmdline, cmdcap, clib::STDIN, stdinfull);
    if (clib::interrupted()) {
      cutshort();
      return ST_ERR;
    }
    if (!got) {
      ckinput();
      return typedend();
    }
    if (got < 0) return storefull();
    pattern::chopnl(cmdline);
    if (cmdline[0] == '.' && cmdline[1] == 0) return ST_OK;
    if (storetext(cmdline) != ST_OK) return ST_ERR;
  }
}

// inputlines: typed lines after line after; a line cut at a NUL byte or
// split is told once at the end.
int16_t inputlines(lnum after, int16_t glob) {
  if (glob) return ST_ERR;
  curline = after;
  nulcut = longcut = 0;
  int16_t r = typein();
  cutnotice();
  return r;
}

// toscreen: the window and the mark column are for a screen; the
// lower-case name writes them only to a terminal.
static int16_t toscreen() {
  return clib::lines() != clib::Lines::lf || clib::iscons(clib::STDOUT);
}

// showlines: a single line in the middle of its window on a cleared
// screen, or a range as it is; under a global only the lines themselves.
int16_t showlines(lnum from, lnum to, int16_t glob) {
  if (from <= 0) return ST_OK;
  // Off the screen the lines go as under a global, and without the mark
  // column: each one's text alone.
  int16_t screen = toscreen();
  if (!screen) glob = 1;
  lnum first = from, last = to;
  if (from == to && !glob) {
    first = linenum(int64_t{from} - window);
    last = linenum(int64_t{to} + window);
  }
  if (first < 1) first = 1;
  if (last > lastline) last = lastline;
  if (!glob) clib::fputs("\x1b[2J", clib::STDOUT);
  for (lnum n = first; n <= last; n++) {
    if (int16_t k = clib::poll(1)) {
      if (k == clib::CTRL_C) return ST_ERR;  // the interrupt fails the command
      // A key stops the listing; the window then starts near where it was.
      curline = n - window;
      keepcur();
      return ST_OK;
    }
    linetext(n);
    if (screen) clib::putchar(n == to && !glob ? '*' : ' ');
    clib::fputs(textbuf, clib::STDOUT);
    clib::putchar('\n');
  }
  curline = to;
  return ST_OK;
}

}  // namespace scriva
