// SCRIVA, the line editor: its state and the routines its modules share.
// The text lives in one byte array, the line store; everything else is a
// handful of buffers and counters, all declared here.
#pragma once

#include <cstdint>

#include "pattern/pattern.h"

namespace scriva {

using pattern::patcell;
using pattern::PATBUF;
using pattern::ST_END;
using pattern::ST_ERR;
using pattern::ST_OK;

// Sizes.  Under the upper-case name the design's: a line of 191
// characters, a store of at most 32767 bytes, line numbers in 16 bits.
// Under the lower-case name this host's (hostsizes): lines, command lines,
// names and the store as long as memory allows, line numbers up to
// 2^31 - 1.  The types hold both; the design's wraps are made where it
// wraps (linenum).
using lnum = int32_t;  // a line number or a count of lines
using sofs = int64_t;  // a place in the line store or in a buffer

constexpr int16_t LINEMAX = 192;   // one line's text with its terminator
constexpr int16_t STOREMAX = 32767;
constexpr int16_t STORESPARE = 600;
constexpr int16_t REPLBUF = 257;
constexpr int16_t FNBUF = 30;      // file names hold at most 29 characters
constexpr int16_t PATHBUF = 256;   // a name after its links are followed
constexpr int16_t PATHBUF_HOST = 4096;  // the host's longest path
constexpr int16_t PATHMAX = PATHBUF_HOST + 1;  // room for either, and its 0
constexpr int16_t BAKBUF = PATHMAX + 4;  // such a name plus ".$$$"
constexpr int16_t SUB_MATCHED = 0xFD;

extern bool hostsizes;  // the host's sizes (the lower-case name)
extern int16_t rechdr;  // a record's PREV, NEXT and MARK: 5 bytes, or 17

// Working storage, taken from the runtime heap at start-up, or from the
// host's memory under its sizes, where each buffer grows as it must
// (fits).  The capacities are in the ...cap variables.
extern char* textbuf;     // one line's text (LINEMAX); also each argument
extern char* cmdline;     // the command line being run, newline removed
extern patcell* pat;      // the remembered pattern (PATBUF cells)
extern char* repl;        // the compiled replacement (REPLBUF)
extern char* subline;     // a substituted line being built (LINEMAX)
extern char* fnarg;       // a file name from the current command (FNBUF)
extern char* filename;    // the remembered file name, "" when none
extern char* partname;    // the file the buffer holds only part of
extern char* store;       // the line store, storecap bytes
extern sofs textcap, cmdcap, replcap, subcap, fnargcap, filenamecap, partcap;
extern sofs storecap;     // the store's size, at most STOREMAX in the design's sizes
extern sofs storetop;     // the first free byte of the store

// Editor state.
extern lnum curline;    // the current line, 0 .. lastline (0: before line 1)
extern lnum lastline;   // the number of lines, 0 when empty
extern lnum addr1, addr2;  // the addressed range, 0 .. lastline
extern int16_t naddr;      // how many addresses were given: 0, 1 or 2
extern int32_t cmdpos;     // the read position in cmdline
extern int16_t status;     // ST_OK, ST_ERR or ST_END of the command being run
extern lnum savedcur;   // curline when the command line began, put back on ST_ERR
extern int16_t verbose;    // 1: show the current line after a changing command
extern int16_t window;     // context lines around a single shown line, 0 .. 9 (7 at start)
extern int16_t changed;    // 1: unwritten changes; 0 after a write or a warning
extern int16_t partial;    // 1: the buffer holds only part of file partname
extern int16_t unsaved;    // 1: the last w failed (or only warned)
extern int16_t pflag;      // 1: the command asked to show the current line after it
extern lnum cacheline;     // a line number and its record's offset, for lineofs
extern sofs cacheofs;
extern int16_t stdinfull;  // 1: the last line read from standard input filled its buffer
extern int16_t nulcut;     // 1: a line read since the last notice was cut at a NUL byte
extern int16_t longcut;    // 1: the last read split a line longer than 191 characters
extern int16_t failed;     // 1: a command line failed

// Start-up and command loop.
void prog_main(int16_t argc, char** argv);
void setup();
bool fits(char*& buf, sofs& cap, sofs n);
bool fitstr(char*& buf, sofs& cap, const char* s);
lnum linenum(int64_t v);
void putnum(int64_t v);
int16_t ckchanged();
void warnpartial();
void markpart(const char* name);
void keepcur();
void ckinput();
int16_t cutshort();
int16_t stopkey();

// Line store.
void storeclear();
sofs lineofs(lnum n);
sofs linetext(lnum n);
char* textof(sofs ofs);
int16_t markof(sofs ofs);
void setmark(sofs ofs, int16_t m);
void splice(sofs a, sofs x, sofs y, sofs b);
void linkafter(sofs k);
int16_t storetext(const char* text);
bool retext(lnum n, const char* text);
int16_t readlines(int16_t fd);
int16_t dellines(lnum from, lnum to);
int16_t movelines(lnum dest);
int16_t joinlines(lnum from, lnum to);
lnum lnext(lnum n);
lnum lprev(lnum n);
int16_t getline(char* s, int16_t fd, int16_t& full);
int64_t takeline(int16_t fd, char*& buf, sofs& cap);
int16_t readline(char*& buf, sofs& cap, int16_t fd, int16_t& full);
void cutnotice();

// Addresses and parsing.
int16_t getaddrs();
int16_t getaddr(lnum& value);
int16_t getterm(lnum& value);
int16_t getpat();
int16_t searchpat(int16_t forward, lnum& value);
int16_t defaults(lnum d1, lnum d2);
int16_t ckprint(int32_t pos);
void skipblanks(int32_t& pos);
lnum getdec(int32_t& pos);

// Commands.
int16_t execcmd(int16_t glob);
int16_t inputlines(lnum after, int16_t glob);
int16_t showlines(lnum from, lnum to, int16_t glob);

// Substitution and globals.
int16_t subcmd();
int16_t getrepl(int16_t& subglobal);
int32_t replcomp(const char* text, int32_t from, int16_t delim, char* out, sofs max);
int16_t replcat(const char* text, int32_t s1, int32_t s2, const char* r, sofs& k);
int16_t substitute(const char* r, int16_t subglobal);
int16_t markglobal();
int16_t runglobal();

// File commands.
int16_t getfname(char*& name, sofs& cap);
int16_t readfile(lnum after, const char* name);
int16_t editfile(const char* name);
int16_t writefile(lnum from, lnum to, const char* name);
void backupname(const char* name, char* bak);
void baknotice();
int16_t ecmd();
int16_t fcmd();
int16_t rcmd();
int16_t wcmd();

}  // namespace scriva
