// Start-up and the command loop: read a command line, parse its addresses,
// run a global or one command, report a failure and put the current line
// back.
#include "clib/clib.h"
#include "scriva/scriva.h"

namespace scriva {

namespace {

// args: the options toggle verbose, the last other argument is the file.
void args(int16_t argc, char** argv) {
  int16_t toolong = 0;
  for (int16_t i = 1; i < argc; i++) {
    int16_t n = clib::getarg(i, textbuf, FNBUF, argc, argv);
    if (textbuf[0] == '-') {
      if ((textbuf[1] == 'v' || textbuf[1] == 'V') && textbuf[2] == 0) {
        verbose = 1 - verbose;
        continue;
      }
      clib::fputs("usage: SCRIVA [file] [-V]\n", clib::STDERR);
      clib::exit(7);
    }
    // A name that does not fit is not taken: cut short it would name
    // another file.
    toolong = n >= FNBUF;
    if (toolong)
      filename[0] = 0;
    else
      clib::strcpy(filename, textbuf);
  }
  if (toolong) clib::fputs("error\n", clib::STDERR);
}

}  // namespace

// ckchanged: warns once about unwritten changes; ST_ERR when it warned.
int16_t ckchanged() {
  if (changed != 1) return ST_OK;
  clib::fputs("didn't write to disk!\n", clib::STDERR);
  changed = 0;
  return ST_ERR;
}

// keepcur: brings the current line back into 0 .. lastline.
void keepcur() {
  if (curline < 1) curline = lnext(0);
  if (curline > lastline) curline = lastline;
}

void prog_main(int16_t argc, char** argv) {
  verbose = clib::isatty(clib::STDIN) ? 1 : 0;
  setup();
  storeclear();
  changed = 0;
  window = 7;
  args(argc, argv);
  if (filename[0] && editfile(filename) == ST_ERR) clib::fputs("error\n", clib::STDERR);
  for (;;) {
    if (clib::isatty(clib::STDIN)) clib::fputs("#", clib::STDERR);
    if (!getline(cmdline, clib::STDIN, stdinfull)) break;
    clib::poll(1);
    pattern::chopnl(cmdline);
    cmdpos = 0;
    savedcur = curline;
    if (getaddrs() == ST_OK) {
      int16_t g = markglobal();
      if (g == ST_OK)
        status = runglobal();
      else if (g == ST_END)
        status = execcmd(0);
    }
    if (status == ST_ERR) {
      clib::fputs("\a" "error\n", clib::STDERR);
      curline = savedcur;
      keepcur();
    } else if (status == ST_END) {
      break;
    }
  }
  // Printed lines that could not be written must not end as a success: a
  // failed write leaves the error flag set, and the close writes out what
  // is still held.
  if (clib::write(clib::STDOUT, "", 0) == -1 || clib::fclose(clib::STDOUT) == clib::ERR) {
    clib::fputs("output error\n", clib::STDERR);
    clib::exit(7);
  }
}

}  // namespace scriva
