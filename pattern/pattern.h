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
// A cell holds what is one byte of the classic format, widened so that
// counts, closure links and line positions fit: a line under the host's
// sizes may be as long as memory allows.  PATBUF is the design's capacity;
// under the host's sizes a pattern may take PATBUF_HOST cells, enough for
// any argument the host passes (a character compiles to at most nine).
constexpr int32_t PATBUF = 257;
constexpr int32_t PATBUF_HOST = 1 << 21;
using patcell = int32_t;
// patmax: the capacity of the pattern buffers in use, PATBUF unless the
// program runs under the host's sizes.
extern int32_t patmax;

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
int32_t patcomp(const char* text, int32_t from, int16_t delim, patcell* pat);

// matchline: 1 if pat matches anywhere in line (a 0-terminated string).
int16_t matchline(const char* line, patcell* pat);
// matchfrom: end of the match that starts exactly at from, or -1.
int32_t matchfrom(const char* line, int32_t from, patcell* pat);
// matchtext: matchline's answer for the line text[0..len) (read up to a 0
// in it, as matchline would), by the quickest way the pattern allows.
int16_t matchtext(const char* text, int32_t len, patcell* pat);
// seek: the first position in text[0..len) at which the pattern's needle
// stands, the literal that every match holds; 0 when the pattern has no
// needle, -1 when the needle is not there (then no line in text matches).
int32_t seek(const char* text, int32_t len, patcell* pat);

// A run of input read as lines: each line ends at the byte `end`, which
// may come with a CR just before it or an LF just after it.
struct Lines {
  const char* text;
  int32_t len;
  char end;
  bool crbefore;    // a CR just before the end belongs to the line end
  bool lfafter;     // an LF just after the end belongs to the line end
  int32_t longest;  // longer lines are found as they stand, unjudged
  bool invert;      // the lines wanted are those that do not match
  bool runs = false;  // wanted lines may come a run at a time (Kind::lines)
  // Kept by selectlines from one call to the next on this run: the position
  // the needle was last sought from (-1: not yet), and where it stands.
  int32_t sought = -1;
  int32_t needle_at = -1;
};
// A line of a run: text[start..end), its line end up to next; a line
// wanted (matchtext's answer on it differs from run.invert), one too long
// to judge, or the unfinished one at the run's end.  A line too long is
// left out when it lacks the needle and is not inverted: no part of it
// could match.  Where the run allows it, lines wanted one after another
// may come at once as text[start..next), their line ends with them: each
// its end alone (no CR before it), none too long, none holding a 0.
enum class Kind : int8_t { wanted, toolong, unfinished, lines };
struct Found {
  Kind kind;
  int32_t start, end, next;
};
// selectlines: each line of the run from the line start `from` on that
// is wanted or too long goes to take, in order; returns where the
// unfinished line begins.
using Take = void (*)(const char* line, int32_t n, Kind kind);
int32_t selectlines(Lines& run, int32_t from, patcell* pat, Take take);

// The automaton's table: at most AUTOMEM bytes, taken once.
constexpr int32_t AUTOMEM = 256 * 1024;
// automaton_states: states in the table now; automaton_resets: how often
// it filled up and began anew; automaton_given_up: it filled too fast to
// pay and the walk answers for this pattern.  For tests and benchmarks.
int32_t automaton_states();
int32_t automaton_resets();
bool automaton_given_up();

// bufadd: stores c at buf[j++] while j < max; 1, or 0 when full.
int16_t bufadd(int16_t c, char* buf, int32_t& j, int32_t max);
int16_t bufadd(patcell c, patcell* buf, int32_t& j, int32_t max);
// escchar: the character at text[i], with a colon escape resolved; i ends
// on the last character consumed.
int16_t escchar(const char* text, int32_t& i);
// charpos: index of c in str, or -1 (also for c == 0).
int16_t charpos(const char* str, int16_t c);
// chopnl: drops one trailing newline; returns the new length.
int32_t chopnl(char* s);
// fatal: msg and a newline on standard error, then the end of a fatal
// error (clib::EXIT_FAIL).
[[noreturn]] void fatal(const char* msg);

}  // namespace pattern
