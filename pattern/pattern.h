// Patterns shared by the editor and the finder: the compiler, the matcher
// and the small text routines both programs use.
#pragma once

#include <cstdint>

namespace pattern {

// Results of the pattern routines: done, failed, nothing found.
constexpr int16_t ST_OK = 1;
constexpr int16_t ST_ERR = -2;
constexpr int16_t ST_END = -1;

// Capacity of a compiled pattern, counted in cells of the compiled form.
// A cell holds what is one byte of the classic format, widened to 16 bits
// so that counts, closure links and line positions above 127 fit.
constexpr int16_t PATBUF = 257;
using patcell = int16_t;

// Element codes of the compiled form.
constexpr patcell LITCHAR = 'c';
constexpr patcell ANY = '?';
constexpr patcell BOL = '"';
constexpr patcell EOL = '\'';
constexpr patcell CCL = '[';
constexpr patcell NCCL = '~';
constexpr patcell CLOSURE = '*';
constexpr patcell ENDPAT = 0;

// A closure header: the code, then these cells, then the repeated element.
// COUNT (characters the closure covers now) and START (line position where
// it began) are written by the walk; PREVCL links to the closure before it
// (-1 for none), the walk's backtracking stack.
constexpr int16_t COUNT = 1;
constexpr int16_t PREVCL = 2;
constexpr int16_t START = 3;
constexpr int16_t CLOSIZE = 4;  // cells of the header

// patcomp: compiles text[from..] up to an unescaped delim (or the end) into
// pat; returns the index of the character that ended it, or ST_ERR.
int16_t patcomp(const char* text, int16_t from, int16_t delim, patcell* pat);

// matchline: 1 if pat matches anywhere in line (a 0-terminated string).
int16_t matchline(const char* line, patcell* pat);
// matchfrom: end of the match that starts exactly at from, or -1.
int16_t matchfrom(const char* line, int16_t from, patcell* pat);
// matchtext: matchline's answer for the line text[0..len) (read up to a 0
// in it, as matchline would), given by a finite automaton made from the
// pattern; the walk answers when the automaton's table is full.
int16_t matchtext(const char* text, int16_t len, patcell* pat);
// seek: the first position in text[0..len) at which the pattern's needle
// stands, the literal that every match holds; 0 when the pattern has no
// needle, -1 when the needle is not there (then no line in text matches).
int32_t seek(const char* text, int32_t len, patcell* pat);

// The automaton's table: at most AUTOMEM bytes, taken once.
constexpr int32_t AUTOMEM = 256 * 1024;
// automaton_states: states in the table now; automaton_resets: how often
// it filled up and began anew.  For tests and benchmarks.
int32_t automaton_states();
int32_t automaton_resets();

// bufadd: stores c at buf[j++] while j < max; 1, or 0 when full.
int16_t bufadd(int16_t c, char* buf, int16_t& j, int16_t max);
int16_t bufadd(int16_t c, patcell* buf, int16_t& j, int16_t max);
// escchar: the character at text[i], with a colon escape resolved; i ends
// on the last character consumed.
int16_t escchar(const char* text, int16_t& i);
// charpos: index of c in str, or -1 (also for c == 0).
int16_t charpos(const char* str, int16_t c);
// chopnl: drops one trailing newline; returns the new length.
int16_t chopnl(char* s);
// fatal: msg and a newline on standard error, then the end of a fatal
// error (clib::EXIT_FAIL).
[[noreturn]] void fatal(const char* msg);

}  // namespace pattern
