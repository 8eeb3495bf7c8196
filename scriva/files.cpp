// The file commands e, f, r and w, and the routines that read and write
// the buffer.  A write keeps the old text under a backup name until the new
// text is complete, and puts it back under the file's name when the write
// fails.
#include <cstring>

#include "clib/clib.h"
#include "scriva/scriva.h"

namespace scriva {

namespace {

// A backup that a w left behind is the editor's own, not another file
// under the backup name: the file it belongs to, and whether it is the
// only whole copy of the old text (the file itself cut short by a write
// whose undoing failed) or a copy beside a file that is whole.
char leftname[PATHMAX];  // "" when no backup was left
int16_t leftonly;         // 1: the backup is the only whole old text
char notice[BAKBUF];      // a backup found beside a file read, "" when none

// pathbuf: room for a name after its links are followed.
int16_t pathbuf() { return hostsizes ? PATHMAX : PATHBUF; }

constexpr int16_t TMPBUF = PATHMAX + 12;  // "." name ".xxxxxx~" beside it

int16_t ownleft(const char* path) { return leftname[0] && clib::strcmp(leftname, path) == 0; }

void setleft(const char* path, int16_t only) {
  clib::strcpy(leftname, path);
  leftonly = only;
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

// puthost: under the host's sizes, putlines gathering the lines and
// their newlines into blocks.
int16_t puthost(lnum from, lnum to, int16_t fd) {
  static char block[1 << 15];
  uint16_t m = 0;
  auto put = [&](const char* b, size_t n) {
    while (n > 0) {
      if (m == sizeof block) {
        if (clib::textwrite(fd, block, m) == -1) return false;
        m = 0;
      }
      size_t k = n < sizeof block - m ? n : sizeof block - m;
      std::memcpy(block + m, b, k);
      m = static_cast<uint16_t>(m + k);
      b += k;
      n -= k;
    }
    return true;
  };
  for (lnum n = from; n <= to; n++) {
    const char* t = textof(lineofs(n));
    if (!put(t, std::strlen(t)) || !put("\n", 1)) return 0;
  }
  return clib::textwrite(fd, block, m) != -1;
}

// putlines: lines from .. to on fd; 0 when one could not be written.
int16_t putlines(lnum from, lnum to, int16_t fd) {
  if (hostsizes) return puthost(from, to, fd);
  int16_t ok = 1;
  for (lnum n = from; ok && n <= to; n++) {
    clib::fputs(textof(lineofs(n)), fd);
    ok = clib::fputc('\n', fd) != -1;
  }
  return ok;
}

// finish: the text written on fd goes to the disk and fd is closed;
// ST_ERR with "write " when anything failed on the way.
int16_t finish(int16_t ok, int16_t fd) {
  ok = ok && clib::fsync(fd) == 0;
  if (closeout(fd) != 0) ok = 0;
  if (ok) return ST_OK;
  clib::fputs("write ", clib::STDERR);
  return ST_ERR;
}

// done: the new text is on the disk, so the backup goes; one that cannot
// go is said so, and stays the editor's own.
void done(const char* path, const char* bak) {
  if (clib::remove(bak) == 0) {
    if (ownleft(path)) leftname[0] = 0;
    return;
  }
  setleft(path, 0);
  clib::fputs("backup ", clib::STDERR);
  clib::fputs(bak, clib::STDERR);
  clib::fputs(" not deleted\n", clib::STDERR);
}

// undo: a failed write left the file's old text whole under its name, so
// the backup made for it goes; one that cannot go stays the editor's own.
void undo(const char* path, const char* bak) {
  if (clib::remove(bak) != 0) setleft(path, 0);
}

// backup: the old text of fd's file under the backup name before the file
// changes.  A second name for the file when link is 1 and the file system
// has them; else a copy, whole on the disk before it takes the name.
int16_t backup(int16_t fd, const char* path, const char* bak, int16_t link) {
  int16_t r = link ? clib::link(path, bak) : clib::NOLINK;
  if (r == 0 && clib::fisat(fd, bak)) return ST_OK;
  if (r == 0) clib::remove(bak);  // a file swapped in at path since the check
  if (r != clib::NOLINK) {
    clib::fputs("backup ", clib::STDERR);
    return ST_ERR;
  }
  char tmp[TMPBUF];
  int16_t out = clib::ftemp(path, fd, tmp, TMPBUF);
  if (!out) return ST_ERR;
  if (finish(clib::fcopy(fd, out) == 0, out) != ST_OK) {
    clib::remove(tmp);
    return ST_ERR;
  }
  if (clib::rename(tmp, bak) == 0) return ST_OK;  // never over a name taken meanwhile
  clib::remove(tmp);
  clib::fputs("backup ", clib::STDERR);
  return ST_ERR;
}

// restore: the backup's text back into fd's file, on the disk; 1 when done.
int16_t restore(int16_t fd, const char* bak) {
  int16_t in = clib::fopen(bak, "r");
  int16_t ok = in && clib::frewind(fd) == 0 && clib::fcopy(in, fd) == 0 && clib::ftruncate(fd) == 0 &&
               clib::fsync(fd) == 0;
  if (in) clib::fclose(in);
  return ok;
}

// keepleft: the old text stays only under the backup name, and the editor
// says where.
void keepleft(const char* path, const char* bak) {
  setleft(path, 1);
  clib::fputs("old text in ", clib::STDERR);
  clib::fputs(bak, clib::STDERR);
  clib::fputs(" ", clib::STDERR);
}

// write_in_place: a FIFO, a socket or a device is written where it is; it has
// no contents to keep.
int16_t write_in_place(lnum from, lnum to, const char* name) {
  int16_t fd = clib::fdevice(name);
  return fd ? finish(putlines(from, to, fd), fd) : ST_ERR;
}

// write_new: a file that is not there yet takes its name only once it is
// whole on the disk.
int16_t write_new(lnum from, lnum to, const char* path, int16_t info) {
  if (!(info & clib::NAME_DIRWRITABLE)) {
    clib::fputs("directory ", clib::STDERR);
    return ST_ERR;
  }
  char tmp[TMPBUF];
  int16_t fd = clib::ftemp(path, 0, tmp, TMPBUF);
  if (!fd) return ST_ERR;
  // The name is never taken from a file that came there meanwhile.
  if (finish(putlines(from, to, fd), fd) != ST_OK || clib::rename(tmp, path) != 0) {
    clib::remove(tmp);
    return ST_ERR;
  }
  if (clib::fsyncdir(path) != 0) {
    clib::fputs("write ", clib::STDERR);
    return ST_ERR;
  }
  // The old text that an earlier write could not put back is now saved.
  if (ownleft(path)) {
    char bak[BAKBUF];
    backupname(path, bak);
    done(path, bak);
  }
  return ST_OK;
}

// replace_by_rename: the new text, whole on the disk under a name of the editor's
// own, replaces the file in one step; the file's name never holds less
// than a whole text.  The backup is a second name for the old file.
int16_t replace_by_rename(lnum from, lnum to, int16_t fd, const char* path, const char* bak, int16_t kept) {
  if (!kept && backup(fd, path, bak, 1) != ST_OK) return ST_ERR;
  char tmp[TMPBUF];
  int16_t out = clib::ftemp(path, fd, tmp, TMPBUF);
  int16_t r = out ? finish(putlines(from, to, out), out) : ST_ERR;
  // The name is replaced only while it still names the file checked.
  if (r == ST_OK && (!clib::fisat(fd, path) || clib::replace(tmp, path) != 0)) r = ST_ERR;
  if (r != ST_OK) {
    if (out) clib::remove(tmp);
    if (!kept) undo(path, bak);
    return ST_ERR;
  }
  if (clib::fsyncdir(path) != 0) {
    clib::fputs("write ", clib::STDERR);
    setleft(path, 0);
    return ST_ERR;
  }
  done(path, bak);
  return ST_OK;
}

// replace_in_place: a file that keeps its identity (its other links, owner, group,
// mode, access list) is copied to the backup name and written through the
// handle that was checked.  After a failure the old text is copied back,
// and the backup stays.
int16_t replace_in_place(lnum from, lnum to, int16_t fd, const char* path, const char* bak, int16_t kept) {
  if (!kept && backup(fd, path, bak, 0) != ST_OK) return ST_ERR;
  if (clib::frewind(fd) == 0 && putlines(from, to, fd) && clib::ftruncate(fd) == 0 && clib::fsync(fd) == 0) {
    done(path, bak);
    return ST_OK;
  }
  clib::fputs("write ", clib::STDERR);
  if (restore(fd, bak))
    setleft(path, 0);
  else
    keepleft(path, bak);
  return ST_ERR;
}

// replace: an existing file the user may write, beside a backup name that
// is free or the editor's own.  Everything is checked and written through
// one handle on the file, so a link swapped in meanwhile is refused.
int16_t replace(lnum from, lnum to, const char* name, const char* path, int16_t info) {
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
  int16_t kept = 0;
  if ((clib::nameinfo(bak) & clib::NAME_KIND) != clib::NAME_NONE) {
    // Another file under the backup name may be the only copy of
    // something; the editor's own that is the only old text is kept as the
    // backup, and one beside a whole file gives way to a new one.
    if (!ownleft(path) || (!leftonly && clib::remove(bak) != 0)) {
      clib::fputs("backup ", clib::STDERR);
      return ST_ERR;
    }
    kept = leftonly;
    if (!kept) leftname[0] = 0;
  }
  int16_t fd = clib::fupdate(name, path);
  if (!fd) return ST_ERR;
  int16_t r = clib::fwhole(fd, path) ? replace_by_rename(from, to, fd, path, bak, kept)
                                      : replace_in_place(from, to, fd, path, bak, kept);
  clib::fclose(fd);
  return r;
}

}  // namespace

// getfname: the name after the command letter (after a blank), or the
// remembered one when the letter ends the line; the first name given
// becomes the remembered one.
int16_t getfname(char*& name, sofs& cap) {
  int32_t p = cmdpos + 1;
  if (cmdline[p] == ' ') {
    skipblanks(p);
    if (cmdline[p] == 0 || !fitstr(name, cap, cmdline + p)) return status = ST_ERR;
  } else if (cmdline[p] != 0 || !filename[0] || !fitstr(name, cap, filename)) {
    return status = ST_ERR;
  }
  if (!filename[0] && !fitstr(filename, filenamecap, name)) return status = ST_ERR;
  return status = ST_OK;
}

// readfile: reads the file name after line after; the last line read
// becomes current.
int16_t readfile(lnum after, const char* name) {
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
  // A backup beside the file may hold a text that a write did not finish.
  char path[PATHMAX];
  notice[0] = 0;
  if (clib::realname(name, path, pathbuf()) == 0) {
    backupname(path, notice);
    if ((clib::nameinfo(notice) & clib::NAME_KIND) == clib::NAME_NONE) notice[0] = 0;
  }
  return status = r;
}

// baknotice: says once that a backup stood beside the file last read.
void baknotice() {
  if (!notice[0]) return;
  clib::fputs("backup ", clib::STDERR);
  clib::fputs(notice, clib::STDERR);
  clib::fputs(" found\n", clib::STDERR);
  notice[0] = 0;
}

// backupname: the file name itself up to its first period, then ".$$$",
// in the file's own directory.
void backupname(const char* name, char* bak) {
  int32_t base = 0, i = 0;
  for (int32_t k = 0; name[k]; k++)
    if (name[k] == '/') base = k + 1;
  for (; i < base || (name[i] && name[i] != '.'); i++) bak[i] = name[i];
  clib::strcpy(bak + i, ".$$$");
}

// writefile: writes lines from .. to into the file that name leads to.  A
// failure leaves the old text under the file's own name and the buffer
// unwritten.
int16_t writefile(lnum from, lnum to, const char* name) {
  char path[PATHMAX];
  int16_t info = clib::realname(name, path, pathbuf()) == 0 ? clib::nameinfo(path) : clib::ERR;
  // A name that cannot be looked at, or a directory, is not written.
  int16_t kind = info == clib::ERR ? clib::ERR : static_cast<int16_t>(info & clib::NAME_KIND);
  int16_t r = ST_ERR;
  if (kind == clib::NAME_DEVICE) r = write_in_place(from, to, name);
  else if (kind == clib::NAME_NONE) r = write_new(from, to, path, info);
  else if (kind == clib::NAME_FILE) r = replace(from, to, name, path, info);
  unsaved = r != ST_OK;
  if (r == ST_OK) changed = 0;
  return status = r;
}

// ecmd: e [file]; with unwritten changes the first e only warns.
int16_t ecmd() {
  if (ckchanged() == ST_ERR) return status = ST_OK;
  if (naddr != 0 || getfname(fnarg, fnargcap) != ST_OK || !fitstr(filename, filenamecap, fnarg))
    return status = ST_ERR;
  storeclear();
  return editfile(fnarg);
}

// fcmd: f [file]; sets or shows the remembered name, then the free space.
int16_t fcmd() {
  if (naddr != 0) return status = ST_ERR;
  if (getfname(fnarg, fnargcap) == ST_OK && fitstr(filename, filenamecap, fnarg)) clib::puts(filename);
  putnum(storecap - storetop);
  return status = ST_OK;
}

// rcmd: [line] r [file], after the current line without an address.
int16_t rcmd() {
  int16_t r = ST_ERR;
  if (getfname(fnarg, fnargcap) == ST_OK) r = readfile(addr2, fnarg);
  pflag = verbose;
  return status = r;
}

// wcmd: [range] w [file], the whole buffer without an address.
// A buffer that is only part of its file warns once before it is written
// over that file.
int16_t wcmd() {
  if (getfname(fnarg, fnargcap) != ST_OK || defaults(1, lastline) != ST_OK) return status = ST_ERR;
  if (partial && clib::strcmp(fnarg, partname) == 0) {
    warnpartial();
    unsaved = 1;
    return status = ST_OK;
  }
  return writefile(addr1, addr2, fnarg);
}

}  // namespace scriva
