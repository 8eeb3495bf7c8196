// The file commands e, f, r and w, and the routines that read and write
// the buffer.  A write keeps the old text under a backup name until the new
// text is complete, and puts it back under the file's name when the write
// fails.
#include "clib/clib.h"
#include "scriva/scriva.h"

namespace scriva {

namespace {

// The file whose backup a failed write left behind: that backup is the
// editor's own, not another file under the backup name.
char leftname[PATHBUF];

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

// writelines: lines from .. to into fd, which it closes; ST_ERR with
// "write " when a line or the close fails.
int16_t writelines(int16_t from, int16_t to, int16_t fd) {
  int16_t ok = 1;
  for (int16_t n = from; ok && n <= to; n++) {
    clib::fputs(textof(lineofs(n)), fd);
    ok = clib::fputc('\n', fd) != -1;
  }
  if (closeout(fd) == 0 && ok) return ST_OK;
  clib::fputs("write ", clib::STDERR);
  return ST_ERR;
}

// copyinto: the bytes of file from into fd, which it closes; ST_ERR when
// any of them could not be read or written.
int16_t copyinto(const char* from, int16_t fd) {
  int16_t in = fd ? clib::fopen(from, "r") : 0;
  if (!in) {
    if (fd) closeout(fd);
    return ST_ERR;
  }
  char piece[512];
  int16_t ok = 1;
  for (uint16_t n; ok && (n = clib::read(in, piece, sizeof piece)) > 0;)
    ok = clib::write(fd, piece, n) == static_cast<int16_t>(n);
  if (clib::ferror(in)) ok = 0;  // a read that failed is not the end of the text
  clib::fclose(in);
  return closeout(fd) == 0 && ok ? ST_OK : ST_ERR;
}

// keepleft: the old text stays under the backup name, and the editor says
// where.
void keepleft(const char* path, const char* bak) {
  clib::strcpy(leftname, path);
  clib::fputs("old text in ", clib::STDERR);
  clib::fputs(bak, clib::STDERR);
  clib::fputs(" ", clib::STDERR);
}

// writeplace: a FIFO, a socket or a device is written where it is; it has
// no contents to keep.
int16_t writeplace(int16_t from, int16_t to, const char* path) {
  int16_t fd = clib::fopen(path, "w");
  return fd ? writelines(from, to, fd) : ST_ERR;
}

// writenew: a file that is not there yet; a failed write leaves none.
int16_t writenew(int16_t from, int16_t to, const char* path, int16_t info) {
  if (!(info & clib::NAME_DIRWRITABLE)) {
    clib::fputs("directory ", clib::STDERR);
    return ST_ERR;
  }
  int16_t fd = clib::fcreate(path, nullptr);
  if (!fd) return ST_ERR;
  if (writelines(from, to, fd) != ST_OK) {
    clib::remove(path);
    return ST_ERR;
  }
  // The old text that an earlier write could not put back is now saved.
  if (clib::strcmp(leftname, path) == 0) {
    char bak[BAKBUF];
    backupname(path, bak);
    clib::remove(bak);
    leftname[0] = 0;
  }
  return ST_OK;
}

// renamed: the file is moved to its backup name and made anew, with its
// permission bits from the first moment.
int16_t renamed(int16_t from, int16_t to, const char* path, const char* bak) {
  if (clib::rename(path, bak) != 0) return ST_ERR;
  int16_t fd = clib::fcreate(path, bak);
  if (fd && writelines(from, to, fd) == ST_OK) {
    clib::remove(bak);
    return ST_OK;
  }
  if (fd) clib::remove(path);
  if (clib::rename(bak, path) != 0) keepleft(path, bak);
  return ST_ERR;
}

// inplace: a file that keeps its identity (its other links, owner, group
// and mode) is copied to the backup name and written where it is.  After a
// failure the old text is copied back, and the backup stays.
int16_t inplace(int16_t from, int16_t to, const char* path, const char* bak) {
  if (copyinto(path, clib::fcreate(bak, path)) != ST_OK) {
    clib::remove(bak);
    return ST_ERR;
  }
  int16_t fd = clib::fopen(path, "w");
  if (!fd || writelines(from, to, fd) == ST_OK) {
    clib::remove(bak);
    return fd ? ST_OK : ST_ERR;
  }
  clib::strcpy(leftname, path);
  if (copyinto(bak, clib::fopen(path, "w")) != ST_OK) keepleft(path, bak);
  return ST_ERR;
}

// replace: an existing file the user may write, beside a backup name that
// is free or the editor's own.
int16_t replace(int16_t from, int16_t to, const char* path, int16_t info) {
  if (!(info & clib::NAME_WRITABLE)) {
    clib::fputs("readonly ", clib::STDERR);
    return ST_ERR;
  }
  if (!(info & clib::NAME_DIRWRITABLE)) {
    clib::fputs("directory ", clib::STDERR);
    return ST_ERR;
  }
  char bak[BAKBUF];
  backupname(path, bak);
  if ((clib::nameinfo(bak) & clib::NAME_KIND) != clib::NAME_NONE) {
    // Another file under the backup name may be the only copy of something.
    if (clib::strcmp(leftname, path) != 0 || clib::remove(bak) != 0) {
      clib::fputs("backup ", clib::STDERR);
      return ST_ERR;
    }
  }
  int16_t r = (info & clib::NAME_WHOLE) ? renamed(from, to, path, bak) : inplace(from, to, path, bak);
  if (r == ST_OK && clib::strcmp(leftname, path) == 0) leftname[0] = 0;
  return r;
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
  // Written back over the file, its long lines would stay split.
  if (longcut) markpart(name);
  return status = r;
}

// editfile: reads the file into the cleared buffer as a fresh start, when
// no warning stands.  A file that is there but was not read whole is not
// written over without a warning.
int16_t editfile(const char* name) {
  int16_t r = readfile(0, name);
  if (verbose) showlines(1, 1, 0);
  curline = lnext(0);
  changed = 0;
  int16_t info = r == ST_OK ? clib::ERR : clib::nameinfo(name);
  if (info != clib::ERR && (info & clib::NAME_KIND) != clib::NAME_NONE) markpart(name);
  return status = r;
}

// backupname: the file name itself up to its first period, then ".$$$",
// in the file's own directory.
void backupname(const char* name, char* bak) {
  int16_t base = 0, i = 0;
  for (int16_t k = 0; name[k]; k++)
    if (name[k] == '/') base = static_cast<int16_t>(k + 1);
  for (; i < base || (name[i] && name[i] != '.'); i++) bak[i] = name[i];
  clib::strcpy(bak + i, ".$$$");
}

// writefile: writes lines from .. to into the file that name leads to.  A
// failure leaves the old text under the file's own name and the buffer
// unwritten.
int16_t writefile(int16_t from, int16_t to, const char* name) {
  char path[PATHBUF];
  int16_t info = clib::realname(name, path, PATHBUF) == 0 ? clib::nameinfo(path) : clib::ERR;
  int16_t r = ST_ERR;
  if (info == clib::ERR) r = ST_ERR;
  else if ((info & clib::NAME_KIND) == clib::NAME_DEVICE) r = writeplace(from, to, path);
  else if ((info & clib::NAME_KIND) == clib::NAME_NONE) r = writenew(from, to, path, info);
  else if ((info & clib::NAME_KIND) == clib::NAME_FILE) r = replace(from, to, path, info);
  unsaved = r != ST_OK;
  if (r == ST_OK) changed = 0;
  return status = r;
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
// A buffer that is only part of its file warns once before it is written
// over that file.
int16_t wcmd() {
  if (getfname(fnarg) != ST_OK || defaults(1, lastline) != ST_OK) return status = ST_ERR;
  if (partial && clib::strcmp(fnarg, partname) == 0) {
    warnpartial();
    unsaved = 1;
    return status = ST_OK;
  }
  return writefile(addr1, addr2, fnarg);
}

}  // namespace scriva
