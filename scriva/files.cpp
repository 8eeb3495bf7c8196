// The file commands e, f, r and w, and the routines that read and write
// the buffer.  A write first moves the old file to its backup name and
// deletes that only when the new file is complete.
#include "clib/clib.h"
#include "scriva/scriva.h"

namespace scriva {

namespace {

// The file whose old contents a failed write left under the backup name.
char leftname[FNBUF];

// present: name opens for reading (asked only once the rename has failed,
// so never of a named pipe that the rename would simply have moved).
int16_t present(const char* name) {
  int16_t fd = clib::fopen(name, "r");
  if (!fd) return 0;
  clib::fclose(fd);
  return 1;
}

// closeout: closes a file being written; ERR when its last output could
// not be written.  The runtime then keeps the handle open with that output
// dropped, so a second close gives the handle back: otherwise every failed
// write would use up one of the 20 handles, and the buffer could no longer
// be saved at all.
int16_t closeout(int16_t fd) {
  if (clib::fclose(fd) == 0) return 0;
  clib::fclose(fd);
  return clib::ERR;
}

}  // namespace

// getfname: the name after the command letter (after a blank), or the
// remembered one when the letter ends the line; the first name given
// becomes the remembered one.
int16_t getfname(char* name) {
  int16_t p = static_cast<int16_t>(cmdpos + 1);
  if (cmdline[p] == ' ') {
    skipblanks(p);
    int16_t len = clib::strlen(cmdline + p);
    if (len < 1 || len >= FNBUF) return status = ST_ERR;
    clib::strcpy(name, cmdline + p);
  } else if (cmdline[p] == 0 && filename[0]) {
    clib::strcpy(name, filename);
  } else {
    return status = ST_ERR;
  }
  if (!filename[0]) clib::strcpy(filename, name);
  return status = ST_OK;
}

// readfile: reads the file name after line after; the last line read
// becomes current.
int16_t readfile(int16_t after, const char* name) {
  int16_t fd = clib::fopen(name, "r");
  if (!fd) {
    clib::fputs("open ", clib::STDERR);
    return status = ST_ERR;
  }
  curline = after;
  int16_t r = readlines(fd);
  clib::fclose(fd);
  return status = r;
}

// editfile: reads the file into the cleared buffer as a fresh start.
int16_t editfile(const char* name) {
  int16_t r = readfile(0, name);
  if (verbose) showlines(1, 1, 0);
  curline = lnext(0);
  changed = 0;
  return status = r;
}

// backupname: name up to its first period, then ".$$$".
void backupname(const char* name, char* bak) {
  int16_t i = 0;
  for (; name[i] && name[i] != '.'; i++) bak[i] = name[i];
  clib::strcpy(bak + i, ".$$$");
}

// writefile: writes lines from .. to; on any failure the old contents stay
// under the backup name and the buffer stays unwritten.
int16_t writefile(int16_t from, int16_t to, const char* name) {
  char bak[BAKBUF];
  backupname(name, bak);
  // A backup that is there already and not ours may be the only copy of
  // another file: it is kept.
  int16_t ours = clib::rename(name, bak) == 0 || clib::strcmp(leftname, name) == 0;
  // The old text then has nowhere to go, and written over in place it
  // would be lost if the write failed: it stays untouched and w fails.
  if (!ours && present(name)) return status = ST_ERR;
  int16_t fd = clib::fopen(name, "w");
  if (!fd) {
    if (ours) clib::strcpy(leftname, name);
    return status = ST_ERR;
  }
  if (ours) clib::fcopymode(bak, fd);
  for (int16_t n = from; n <= to; n++) {
    clib::fputs(textof(lineofs(n)), fd);
    if (clib::fputc('\n', fd) == -1) {
      clib::fputs("write ", clib::STDERR);
      closeout(fd);
      if (ours) clib::strcpy(leftname, name);
      return status = ST_ERR;
    }
  }
  if (closeout(fd) == clib::ERR) {
    clib::fputs("write ", clib::STDERR);
    if (ours) clib::strcpy(leftname, name);
    return status = ST_ERR;
  }
  if (ours) clib::remove(bak);
  if (clib::strcmp(leftname, name) == 0) leftname[0] = 0;
  changed = 0;
  return status = ST_OK;
}

// ecmd: e [file]; with unwritten changes the first e only warns.
int16_t ecmd() {
  if (ckchanged() == ST_ERR) return status = ST_OK;
  if (naddr != 0 || getfname(fnarg) != ST_OK) return status = ST_ERR;
  clib::strcpy(filename, fnarg);
  storeclear();
  return editfile(fnarg);
}

// fcmd: f [file]; sets or shows the remembered name, then the free space.
int16_t fcmd() {
  if (naddr != 0) return status = ST_ERR;
  if (getfname(fnarg) == ST_OK) {
    clib::strcpy(filename, fnarg);
    clib::puts(filename);
  }
  clib::itou(static_cast<uint16_t>(storecap - storetop), numtext, 6);
  clib::puts(numtext);
  return status = ST_OK;
}

// rcmd: [line] r [file], after the current line without an address.
int16_t rcmd() {
  int16_t r = ST_ERR;
  if (getfname(fnarg) == ST_OK) r = readfile(addr2, fnarg);
  pflag = verbose;
  return status = r;
}

// wcmd: [range] w [file], the whole buffer without an address.
int16_t wcmd() {
  if (getfname(fnarg) != ST_OK || defaults(1, lastline) != ST_OK) return status = ST_ERR;
  return writefile(addr1, addr2, fnarg);
}

}  // namespace scriva
