// Start-up and the command loop: read a command line, parse its addresses,
// run a global or one command, report a failure and put the current line
// back.
#include <cstring>

#include "clib/clib.h"
#include "scriva/scriva.h"

namespace scriva {

namespace {

// The usage line under the lower-case name, for --help and a bad option.
constexpr char LOWER_USAGE[] = "usage: scriva [file] [-V]\n";

// option: a dash argument; -v or -V toggles verbose, and under the
// lower-case name "--" ends the options (1), so that a name may begin
// with a dash.  Any other is a usage error.
int16_t option(const char* a) {
  if ((a[1] == 'v' || a[1] == 'V') && a[2] == 0) {
    verbose = 1 - verbose;
    return 0;
  }
  int16_t lower = clib::lines() == clib::Lines::lf;
  if (lower && a[1] == '-' && a[2] == 0) return 1;
  clib::fputs(lower ? LOWER_USAGE : "usage: SCRIVA [file] [-V]\n", clib::STDERR);
  clib::exit(clib::EXIT_FAIL);
}

// args: the options toggle verbose, the last other argument is the file.
void args(int16_t argc, char** argv) {
  int16_t refused = 0;
  int16_t names = 0;  // 1 after "--": every argument is a name
  for (int16_t i = 1; i < argc; i++) {
    // Under the host's sizes an argument is taken whole, as the host gave it.
    const char* a = textbuf;
    int64_t n = hostsizes ? std::strlen(a = argv[i]) : clib::getarg(i, textbuf, FNBUF, argc, argv);
    if (a[0] == '-' && !names) {
      names = option(a);
      continue;
    }
    // A name that does not fit is not taken, nor one that the command
    // tail cut: cut short it would name another file.  An empty one (the
    // shell's "") names none.
    refused = (n >= FNBUF && !hostsizes) || n == 0 || i == clib::cutarg() || !fitstr(filename, filenamecap, a);
    if (refused) filename[0] = 0;
  }
  // A word the end of the tail dropped whole may have been the name.
  if (clib::lostargs()) {
    refused = 1;
    filename[0] = 0;
  }
  if (refused) clib::fputs("error\n", clib::STDERR);
}

// readcmd: the next command line into cmdline; 0 at the end of input, -1
// for a line longer than cmdline holds, which is read to its end and
// dropped, so that no piece of it runs as a command.
int16_t readcmd() {
  int16_t got = readline(cmdline, cmdcap, clib::STDIN, stdinfull);
  if (!got) {
    ckinput();
    return 0;
  }
  if (!stdinfull) return got;
  // The line filled cmdline: it fits when its newline comes next.
  char rest[LINEMAX];
  stdinfull = 0;
  int16_t pieces = 0;
  while (clib::fgets(rest, LINEMAX, clib::STDIN)) {
    int16_t n = clib::strlen(rest);
    if (rest[n - 1] == '\n') return pieces == 0 && n == 1 ? 1 : -1;
    pieces++;
  }
  return -1;
}

// getcmd: readcmd, where a line the interrupt cut short is dropped (-1).
int16_t getcmd() {
  int16_t got = readcmd();
  return clib::interrupted() ? cutshort() : got;
}

// keepgoing: the end of typed commands with changes unwritten only warns,
// as q does; the next end ends the editor.  A script just ends.
int16_t keepgoing() {
  if (!clib::iscons(clib::STDIN) || (changed != 1 && !partial)) return 0;
  clib::fputs("\n", clib::STDERR);  // Ctrl-Z ended no line
  return ckchanged() == ST_ERR;
}

}  // namespace

// cutshort: the interrupt cut the typing of a line short: it is dropped,
// and what follows starts on a line of its own; -1.
int16_t cutshort() {
  stdinfull = 0;
  clib::fputs("\n", clib::STDERR);
  return -1;
}

// stopkey: a look at the keyboard in a long operation; 1 when ESC, or
// the interrupt (under a lower-case name), stops it.
int16_t stopkey() {
  int16_t k = clib::poll(1);
  return k == clib::ESC || k == clib::CTRL_C;
}

// ckinput: a failed read of the commands is not their end; the editor
// stops, as the filters do.
void ckinput() {
  if (!clib::ferror(clib::STDIN)) return;
  clib::fputs("input error\n", clib::STDERR);
  clib::exit(clib::EXIT_FAIL);
}

// ckchanged: warns once about unwritten changes, or about a buffer that
// holds only part of its file; ST_ERR when it warned.
int16_t ckchanged() {
  if (changed == 1) {
    clib::fputs("didn't write to disk!\n", clib::STDERR);
  } else if (partial) {
    warnpartial();
  } else {
    return ST_OK;
  }
  changed = 0;
  partial = 0;
  return ST_ERR;
}

// warnpartial: the buffer is not all of its file; the warning is given once.
void warnpartial() {
  clib::fputs("not the whole file!\n", clib::STDERR);
  partial = 0;
}

// markpart: the buffer is not all of file name; a mark that stands for
// another file stays, the one the buffer came from first.
void markpart(const char* name) {
  if (partial) return;
  partial = fitstr(partname, partcap, name);
}

// keepcur: brings the current line back into 0 .. lastline.
void keepcur() {
  if (curline < 1) curline = lnext(0);
  if (curline > lastline) curline = lastline;
}

void prog_main(int16_t argc, char** argv) {
  clib::stdopts(argc, argv, LOWER_USAGE);
  clib::trapbreak();  // the interrupt stops a command, never the editor
  verbose = clib::isatty(clib::STDIN) ? 1 : 0;
  setup();
  storeclear();
  changed = 0;
  window = 7;
  args(argc, argv);
  if (filename[0] && editfile(filename) == ST_ERR) clib::fputs("error\n", clib::STDERR);
  for (;;) {
    baknotice();
    if (clib::isatty(clib::STDIN)) clib::fputs("#", clib::STDERR);
    int16_t got = getcmd();
    if (got == 0 && keepgoing()) continue;
    if (got == 0) break;
    if (clib::poll(1) == clib::CTRL_C) got = -1;  // interrupted as it came
    pattern::chopnl(cmdline);
    cmdpos = 0;
    savedcur = curline;
    if (got < 0) {
      status = ST_ERR;
    } else if (getaddrs() == ST_OK) {
      int16_t g = markglobal();
      if (g == ST_OK)
        status = runglobal();
      else if (g == ST_END)
        status = execcmd(0);
    }
    // A read that the interrupt cut short (a file from a pipe) fails too.
    if (clib::interrupted() && status != ST_END) status = ST_ERR;
    if (status == ST_ERR) {
      clib::fputs("\a" "error\n", clib::STDERR);
      failed = 1;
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
    clib::exit(clib::EXIT_FAIL);
  }
  // A caller must learn that the text it asked to save was not saved, and
  // a script that any of its commands failed.
  if (unsaved || (failed && !clib::iscons(clib::STDIN))) clib::exit(clib::EXIT_FAIL);
}

}  // namespace scriva
