// The pattern module's front: every question a program asks of a pattern
// comes here, and the front chooses who answers it: the prefilter where
// the pattern holds a literal, the automaton where it holds none, and the
// walk where only the walk can tell.
#include <cstring>
#include <vector>

#include "pattern/automaton.h"
#include "pattern/lines.h"
#include "pattern/prefilter.h"
#include "pattern/walker.h"

namespace pattern {

namespace {

// The pattern learnt last, as compiled.  The cells the walk writes (each
// closure's COUNT and START) are not part of what it is: it is the stretches
// of cells between them.
struct Learnt {
  int32_t len = -1;  // cells before its end; -1: none yet
  std::vector<patcell> cells;
  std::vector<int32_t> from, upto;
  uint32_t checked;  // the walker's count of checks when it checked this one
};
Learnt learnt;

bool is_learnt(const patcell* pat) {
  if (learnt.len < 0) return false;
  for (size_t k = 0; k < learnt.from.size(); ++k) {
    auto n = static_cast<size_t>(learnt.upto[k] - learnt.from[k]) * sizeof(patcell);
    if (std::memcmp(pat + learnt.from[k], learnt.cells.data() + learnt.from[k], n) != 0) return false;
  }
  return true;
}

void remember(const patcell* pat) {
  learnt.len = walker::patlen();
  learnt.cells.assign(pat, pat + learnt.len + 1);
  learnt.from.clear();
  learnt.upto.clear();
  int32_t from = 0;
  auto stretch = [&](int32_t upto) {
    learnt.from.push_back(from);
    learnt.upto.push_back(upto);
  };
  for (int32_t j = 0; j < learnt.len; j += walker::patsiz(pat, j)) {
    if (pat[j] != CLOSURE) continue;
    stretch(j + COUNT);
    from = j + PREVCL;
    stretch(j + START);
    from = j + START + 1;
  }
  stretch(learnt.len + 1);  // the end of pattern too
}

// learn: makes ready what answers for pat.  The walker may have checked
// another pattern since (the editor's anchored matches); then it checks
// this one again.
void learn(const patcell* pat) {
  if (!is_learnt(pat)) {
    walker::check(pat);
    remember(pat);
    prefilter::make(pat);
    automaton::forget();
  } else if (walker::checks() != learnt.checked) {
    walker::check(pat);
  }
  learnt.checked = walker::checks();
}

// On a long line a pattern without closures is walked from the places its
// first literal run stands, while those are few beside the line's bytes:
// each walk takes a few steps, the automaton one for every byte.
constexpr int32_t LONG_LINE = 4096;

// judge: matchline's answer for text[0..len), which holds no 0.
int32_t judge(const char* text, int32_t len, patcell* pat) {
  walker::begin(text, len);
  int32_t r = prefilter::screen();
  if (r >= 0) return r;
  if (len >= LONG_LINE && (r = prefilter::walks_from_first(pat, len / (8 * (walker::patlen() + 1)))) >= 0) return r;
  r = automaton::line(pat, text, prefilter::earliest(), len);
  return r >= 0 ? r : prefilter::walks(pat);
}

// upto_zero: the length of text[0..len) read up to a 0 in it.
int32_t upto_zero(const char* text, int32_t len) {
  const void* z = std::memchr(text, 0, static_cast<size_t>(len));
  return z ? static_cast<int32_t>(static_cast<const char*>(z) - text) : len;
}

// wanted: the line f of the run is wanted, by its answer.
bool wanted(const Lines& run, const Found& f, patcell* pat) {
  const char* text = run.text + f.start;
  return (judge(text, upto_zero(text, f.end - f.start), pat) == 1) != run.invert;
}

// line_at: the line that starts at `start`, found as it stands.
Found line_at(const Lines& run, int32_t start) {
  int32_t e = lines::line_end(run, start, start);
  if (e < 0) return {Kind::unfinished, start, run.len, run.len};
  return {e - start > run.longest ? Kind::toolong : Kind::wanted, start, e, lines::after_end(run, e)};
}

// line_start: the start of the line that holds q, from the line start
// `from` on.
int32_t line_start(const Lines& run, int32_t from, int32_t q) {
  const void* at = memrchr(run.text + from, run.end, static_cast<size_t>(q - from));
  return at ? lines::after_end(run, static_cast<int32_t>(static_cast<const char*>(at) - run.text)) : from;
}

// last_start: where the run's unfinished line begins, from `from` on.
int32_t last_start(const Lines& run, int32_t from) { return line_start(run, from, run.len); }

// needle_from: where the needle first stands from `from` on, or -1.
int32_t needle_from(Lines& run, int32_t from) {
  if (run.sought < 0 || from < run.sought || (run.needle_at >= 0 && from > run.needle_at)) {
    int32_t q = prefilter::needle(run.text + from, run.len - from);
    run.sought = from;
    run.needle_at = q < 0 ? -1 : from + q;
  }
  return run.needle_at;
}

// holds_no_match: a line too long to judge that lacks the needle, and is
// not wanted for that.
bool holds_no_match(const Lines& run, const Found& f) {
  return f.kind == Kind::toolong && !run.invert && prefilter::has_needle() &&
         prefilter::needle(run.text + f.start, f.end - f.start) < 0;
}

// by_automaton: the next line wanted or too long, by the automaton.
Found by_automaton(Lines& run, int32_t from, patcell* pat) {
  for (;;) {
    automaton::Next n = automaton::next(pat, run, from);
    if (n.unsure ? wanted(run, n.found, pat) : !holds_no_match(run, n.found)) return n.found;
    from = n.found.next;
  }
}

// Where the lines that hold the needle make half of the input, seeking it
// and judging them costs more than the automaton's pass over every byte:
// then the automaton takes the next runs, and the needle is tried again
// after them.  Under a tilde the lines without it need no judging, so
// there it takes three quarters (at a half a tilde over long lines lost
// 2.5 times).  Where the literals alone decide a line, judging is a seek
// for each, cheaper than the automaton's pass until most lines match: so
// without a tilde the lines that match must make half of the input.  And
// they must be many: a seek passes a long line far faster than the
// automaton, so a few long lines, however much of the input they make,
// are left to the needle (a run of lines of 1 MiB holds one or two).
constexpr int32_t DENSE_RUNS = 16;  // runs then left to the automaton
struct Choice {
  int32_t dense_runs;  // runs left to the automaton
  int32_t judged;      // bytes of the lines with the needle judged in this run
  int32_t matched;     // bytes of those that matched
  int32_t lines;       // how many lines those are
};
constexpr int32_t DENSE_LINES = 4;  // fewer judged lines are never dense
Choice choice;

// unjudged: under a tilde, the lines from `from` up to the line start
// `to` lack the needle, so each is wanted unless too long: the next of them,
// or as many as may come at once.
Found unjudged(const Lines& run, int32_t from, int32_t to) {
  if (run.runs) {
    if (to == run.len) to = last_start(run, from);  // the unfinished line waits
    if (int32_t upto = lines::plain_upto(run, from, to); upto > from) return {Kind::lines, from, upto, upto};
  }
  return line_at(run, from);
}

// by_needle: the next line wanted or too long, where the pattern has a
// needle: only the lines that hold it can match.
Found by_needle(Lines& run, int32_t from, patcell* pat) {
  for (;;) {
    int32_t q = needle_from(run, from);
    if (q < 0 && !run.invert) return {Kind::unfinished, last_start(run, from), run.len, run.len};
    int32_t start = q < 0 ? run.len : line_start(run, from, q);
    if (run.invert && start > from) return unjudged(run, from, start);
    Found f = line_at(run, start);
    choice.judged += f.next - f.start;
    ++choice.lines;
    if (f.kind != Kind::wanted) return f;
    bool want = wanted(run, f, pat);
    if (want != run.invert) choice.matched += f.next - f.start;
    if (want) return f;
    from = f.next;
  }
}

}  // namespace

int16_t matchtext(const char* text, int32_t len, patcell* pat) {
  learn(pat);
  return judge(text, upto_zero(text, len < 0 ? 0 : len), pat);
}

int16_t matchline(const char* line, patcell* pat) {
  learn(pat);
  walker::begin(line, static_cast<int32_t>(strnlen(line, walker::MAXLEN)));
  return prefilter::scan(pat);
}

int32_t matchfrom(const char* line, int32_t from, patcell* pat) {
  learn(pat);
  walker::begin(line, static_cast<int32_t>(strnlen(line, walker::MAXLEN)));
  if (from < 0 || from > walker::linelen()) return -1;
  return walker::walk(from, pat);
}

int32_t seek(const char* text, int32_t len, patcell* pat) {
  learn(pat);
  return prefilter::needle(text, len);
}

int32_t selectlines(Lines& run, int32_t from, patcell* pat, Take take) {
  learn(pat);
  bool needle = prefilter::has_needle() && choice.dense_runs == 0;
  if (choice.dense_runs > 0) --choice.dense_runs;
  choice.judged = choice.matched = choice.lines = 0;
  for (int32_t first = from;;) {
    Found f = needle ? by_needle(run, from, pat) : by_automaton(run, from, pat);
    if (f.kind == Kind::unfinished) {
      int32_t quarter = (f.start - first) / 4;
      bool dense = run.invert              ? choice.judged > 3 * quarter
                   : prefilter::decides() ? choice.matched > 2 * quarter
                                          : choice.judged > 2 * quarter;
      if (needle && dense && choice.lines >= DENSE_LINES) choice.dense_runs = DENSE_RUNS;
      return f.start;
    }
    take(run.text + f.start, f.end - f.start, f.kind);
    from = f.next;
  }
}

int32_t automaton_states() { return automaton::states(); }
int32_t automaton_resets() { return automaton::resets(); }
bool automaton_given_up() { return automaton::given_up(); }

}  // namespace pattern
