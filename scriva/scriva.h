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
extern char* textbuf;
extern char* cmdline;
extern patcell* pat;     // the remembered pattern
extern char* repl;       // the compiled replacement
extern char* fnarg;
extern char* filename;
extern char* store;
extern int16_t storecap;
extern int16_t storetop;

// Editor state.
extern int16_t curline, lastline;
extern int16_t addr1, addr2, naddr;
extern int16_t cmdpos;
extern int16_t status;
extern int16_t savedcur;
extern int16_t verbose;
extern int16_t window;
extern int16_t changed;
extern int16_t partial;    // 1: the buffer holds only part of file partname
extern char partname[FNBUF];
extern int16_t unsaved;    // 1: the last w failed (or only warned)
extern int16_t pflag;
extern int16_t cacheline, cacheofs;
extern int16_t stdinfull;  // the last line read from standard input filled its buffer
extern int16_t nulcut;     // 1: a line read since the last notice was cut at a NUL byte
extern char numtext[6];

// Start-up and command loop.
void prog_main(int16_t argc, char** argv);
void setup();
int16_t ckchanged();
void warnpartial();
void keepcur();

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
void nulnotice();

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
int16_t ecmd();
int16_t fcmd();
int16_t rcmd();
int16_t wcmd();

}  // namespace scriva
