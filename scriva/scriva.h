// SCRIVA, the line editor: its state and the routines its modules share.
// The text lives in one byte array, the line store; everything else is a
// handful of fixed buffers and counters, all declared here.
#pragma once

#include <cstdint>

#include "pattern/pattern.h"

namespace scriva {

using pattern::patcell;
using pattern::PATBUF;
using pattern::ST_END;
using pattern::ST_ERR;
using pattern::ST_OK;

constexpr int16_t LINEMAX = 192;   // one line's text with its terminator
constexpr int16_t RECHDR = 5;      // PREV, NEXT, MARK
constexpr int16_t STOREMAX = 32767;
constexpr int16_t STORESPARE = 600;
constexpr int16_t REPLBUF = 257;
constexpr int16_t FNBUF = 30;      // file names hold at most 29 characters
constexpr int16_t PATHBUF = 256;   // a name after its links are followed
constexpr int16_t BAKBUF = PATHBUF + 4;  // such a name plus ".$$$"
constexpr int16_t SUB_MATCHED = 0xFD;

// Working storage, taken from the runtime heap at start-up.
extern char* textbuf;     // one line's text (LINEMAX); also each argument
extern char* cmdline;     // the command line being run, newline removed
extern patcell* pat;      // the remembered pattern (PATBUF cells)
extern char* repl;        // the compiled replacement (REPLBUF)
extern char* fnarg;       // a file name from the current command (FNBUF)
extern char* filename;    // the remembered file name, "" when none
extern char* store;       // the line store, storecap bytes
extern int16_t storecap;  // the store's size, at most STOREMAX
extern int16_t storetop;  // the first free byte of the store

// Editor state.
extern int16_t curline;    // the current line, 0 .. lastline (0: before line 1)
extern int16_t lastline;   // the number of lines, 0 when empty
extern int16_t addr1, addr2;  // the addressed range, 0 .. lastline
extern int16_t naddr;      // how many addresses were given: 0, 1 or 2
extern int16_t cmdpos;     // the read position in cmdline
extern int16_t status;     // ST_OK, ST_ERR or ST_END of the command being run
extern int16_t savedcur;   // curline when the command line began, put back on ST_ERR
extern int16_t verbose;    // 1: show the current line after a changing command
extern int16_t window;     // context lines around a single shown line, 0 .. 9 (7 at start)
extern int16_t changed;    // 1: unwritten changes; 0 after a write or a warning
extern int16_t partial;    // 1: the buffer holds only part of file partname
extern char partname[FNBUF];
extern int16_t unsaved;    // 1: the last w failed (or only warned)
extern int16_t pflag;      // 1: the command asked to show the current line after it
extern int16_t cacheline, cacheofs;  // a line number and its record's offset, for lineofs
extern int16_t stdinfull;  // 1: the last line read from standard input filled its buffer
extern int16_t nulcut;     // 1: a line read since the last notice was cut at a NUL byte
extern int16_t longcut;    // 1: the last read split a line longer than 191 characters
extern int16_t failed;     // 1: a command line failed
extern char numtext[6];    // a number right-adjusted in five columns

// Start-up and command loop.
void prog_main(int16_t argc, char** argv);
void setup();
int16_t ckchanged();
void warnpartial();
void markpart(const char* name);
void keepcur();
void ckinput();
int16_t cutshort();
int16_t stopkey();

// Line store.
void storeclear();
int16_t lineofs(int16_t n);
int16_t linetext(int16_t n);
char* textof(int16_t ofs);
int16_t markof(int16_t ofs);
void setmark(int16_t ofs, int16_t m);
void splice(int16_t a, int16_t x, int16_t y, int16_t b);
void linkafter(int16_t k);
int16_t storetext(const char* text);
int16_t readlines(int16_t fd);
int16_t dellines(int16_t from, int16_t to);
int16_t movelines(int16_t dest);
int16_t joinlines(int16_t from, int16_t to);
int16_t lnext(int16_t n);
int16_t lprev(int16_t n);
int16_t getline(char* s, int16_t fd, int16_t& full);
int16_t textline(char* s, int16_t fd, int16_t& full);
void cutnotice();

// Addresses and parsing.
int16_t getaddrs();
int16_t getaddr(int16_t& value);
int16_t getterm(int16_t& value);
int16_t getpat();
int16_t searchpat(int16_t forward, int16_t& value);
int16_t defaults(int16_t d1, int16_t d2);
int16_t ckprint(int16_t pos);
void skipblanks(int16_t& pos);
int16_t getdec(int16_t& pos);

// Commands.
int16_t execcmd(int16_t glob);
int16_t inputlines(int16_t after, int16_t glob);
int16_t showlines(int16_t from, int16_t to, int16_t glob);

// Substitution and globals.
int16_t subcmd();
int16_t getrepl(int16_t& subglobal);
int16_t replcomp(const char* text, int16_t from, int16_t delim, char* out);
void replcat(const char* text, int16_t s1, int16_t s2, const char* r, char* out, int16_t& k,
             int16_t max);
int16_t substitute(const char* r, int16_t subglobal);
int16_t markglobal();
int16_t runglobal();

// File commands.
int16_t getfname(char* name);
int16_t readfile(int16_t after, const char* name);
int16_t editfile(const char* name);
int16_t writefile(int16_t from, int16_t to, const char* name);
void backupname(const char* name, char* bak);
void baknotice();
int16_t ecmd();
int16_t fcmd();
int16_t rcmd();
int16_t wcmd();

}  // namespace scriva
