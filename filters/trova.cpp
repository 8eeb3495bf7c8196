// TROVA [~]pattern: copies the lines of standard input that match the
// pattern, or with a leading tilde those that do not.  As trova it reads
// the files named after the pattern and answers with grep's exit codes.
#include <cstring>
#include <vector>

#include "clib/clib.h"
#include "filters/chkout.h"
#include "filters/inputs.h"
#include "pattern/pattern.h"

namespace {

constexpr int16_t ARGMAX = 49;
constexpr int16_t LINEBUF = 193;  // 192 characters, newline included, and the 0
constexpr int32_t PIECE = LINEBUF - 1;  // characters one read of a line takes at most

char arg[ARGMAX + 1];
char line[LINEBUF];
pattern::patcell design_pat[pattern::PATBUF];
pattern::patcell* pat = design_pat;  // as trova, PATBUF_HOST cells
int16_t invert;

const char* const USAGE = "usage: TROVA [~]pattern\n";
const char* const USAGE_LF = "usage: trova [~]pattern [file]...\n";

int16_t in = clib::STDIN;   // the input being read
bool named;                 // each line goes out after its file's name and a colon
bool found;                 // a line went out
bool discarded;             // standard output is the null device

// The input buffer: the design's 4 KiB; as trova, 32 KiB, since each
// block costs a read of a line and the search's setting up.
constexpr uint16_t INBUF_LF = 32768;

// Input taken from the buffer at once: the start of a piece left over from
// the last block, then what the buffer held.
char block[INBUF_LF + PIECE];
char out[8192];  // the lines found, as they go out
int32_t outlen;
const char* nl;  // the bytes of a newline on standard output
uint16_t nllen;
bool after_end;  // a line end ended what was taken last

// flush: what out holds, to standard output.
void flush() {
  if (outlen && clib::write(clib::STDOUT, out, static_cast<uint16_t>(outlen)) != outlen) filters::outfail();
  outlen = 0;
}

// put_name: the name of the file read and a colon, before a line.  An
// opened name is shorter than half of out.
void put_name() {
  const char* name = filters::input_name();
  auto n = static_cast<int32_t>(std::strlen(name));
  if (outlen + n + 1 + PIECE + nllen > static_cast<int32_t>(sizeof out)) flush();
  std::memcpy(out + outlen, name, static_cast<size_t>(n));
  out[outlen + n] = ':';
  outlen += n + 1;
}

// a_line: a line is found.  Into the null device, as grep, trova ends at
// the first: the answer is known, and nothing would be kept.
void a_line() {
  found = true;
  if (discarded) clib::exit(clib::EXIT_DONE);
}

// put_long: n bytes of text straight to standard output, after what out
// holds.
void put_long(const char* text, int32_t n) {
  flush();
  for (int32_t k; n > 0; n -= k, text += k) {
    k = n < 0x4000 ? n : 0x4000;
    if (clib::write(clib::STDOUT, text, static_cast<uint16_t>(k)) != k) filters::outfail();
  }
}

// put: the piece text[0..n) as a line: up to a 0 in it, then the newline.
void put(const char* text, int32_t n) {
  a_line();
  if (named) put_name();
  if (const void* z = std::memchr(text, 0, static_cast<size_t>(n))) n = static_cast<const char*>(z) - text;
  if (outlen + n + nllen > static_cast<int32_t>(sizeof out)) flush();
  if (n + nllen > static_cast<int32_t>(sizeof out)) {
    put_long(text, n);
  } else {
    std::memcpy(out + outlen, text, static_cast<size_t>(n));
    outlen += n;
  }
  std::memcpy(out + outlen, nl, nllen);
  outlen += nllen;
}

// put_lines: whole lines, their line ends with them, as they stand.
void put_lines(const char* text, int32_t n) {
  a_line();
  if (outlen + n > static_cast<int32_t>(sizeof out)) flush();
  if (n > static_cast<int32_t>(sizeof out)) return put_long(text, n);
  std::memcpy(out + outlen, text, static_cast<size_t>(n));
  outlen += n;
}

// The blocks are taken untranslated.  Where the runtime finds that a block
// reads as its bytes stand but for its line ends, the bytes are searched
// as they are, its line ends marking the lines; other blocks are read a
// span at a time as text reading would.

// select_piece: writes the piece text[0..n) when it is to be copied.
void select_piece(const char* text, int32_t n) {
  if (pattern::matchtext(text, n, pat) != invert) put(text, n);
}

// take: a line the pattern module found in a block: written when wanted,
// read as a read of a line takes it when too long, PIECE characters at a
// time (a line of just that many leaves an empty piece).
void take(const char* text, int32_t n, pattern::Kind kind) {
  if (kind == pattern::Kind::wanted) return put(text, n);
  if (kind == pattern::Kind::lines) return put_lines(text, n);
  for (; n >= PIECE; n -= PIECE, text += PIECE) select_piece(text, PIECE);
  select_piece(text, n);
}

// select_block: the lines that the plain text block[s..n) completes;
// returns where the unfinished one starts.  Of that, the pieces of
// PIECE characters before its last byte are taken too (the last may be a
// CR that the next block makes part of a line end).
int32_t select_block(int32_t s, int32_t n) {
  bool lf = clib::lines() == clib::Lines::lf;
  pattern::Lines run{block, n, lf ? '\n' : '\r', lf, !lf, PIECE - 1, invert != 0};
  // Lines wanted one after another go out as they stand where they need
  // no name before them and the newline written is the line end read.
  run.runs = lf && !named && nllen == 1 && nl[0] == '\n';
  s = pattern::selectlines(run, s, pat, take);
  for (; n - s > PIECE; s += PIECE) select_piece(block + s, PIECE);
  return s;
}

// by_spans: the pieces of block[0..n) read as text reading reads them; returns
// the length of the unfinished piece, now at the start of block, or -1 when
// the end mark at the start of a piece ended the input.
int32_t by_spans(int32_t n) {
  int32_t len = 0;
  for (int32_t i = 0; i < n;) {
    auto left = static_cast<uint16_t>(n - i < 0xFFFF ? n - i : 0xFFFF);
    clib::TextLine r = clib::textline(block + i, left, line + len, static_cast<uint16_t>(PIECE - len));
    i += r.bytes;
    len += r.chars;
    if (r.stop == '\n' || r.stop == clib::ENDFILE) {
      if (r.stop == clib::ENDFILE) {
        if (len == 0) return -1;
        i++;  // the input reads on after the mark
      }
      select_piece(line, r.stop == '\n' ? len - 1 : len);
      len = 0;
    } else if (len == PIECE) {
      select_piece(line, len);
      len = 0;
    } else if (r.bytes == 0) {
      break;  // bytes that give no character end the block
    }
  }
  std::memcpy(block, line, static_cast<size_t>(len));
  return len;
}

// by_blocks: the input in blocks of what its buffer holds; a read of a
// line takes the rest when the buffer is empty.  Taken only when the input
// is no device and standard output no terminal.  From standard input no
// keyboard is watched then; a file named with the keyboard at standard
// input is polled once a block.
void by_blocks() {
  int32_t held = 0;  // bytes of an unfinished piece at the start of block
  for (;;) {
    clib::poll(1);
    auto got = static_cast<int32_t>(clib::textrun(in, block + held, static_cast<uint16_t>(sizeof block - held)));
    if (got > 0) {
      int32_t n = held + got;
      // An unfinished piece ends in no line end.
      bool plain = clib::textplain(block + held, static_cast<uint16_t>(got), held == 0 && after_end);
      uint16_t width;
      after_end = clib::lineend(block + n - 1, 1, &width) == 0 && width > 0;
      if (plain) {
        // The bytes of a line end that the last block began give no
        // character.
        width = 0;
        int32_t from = held == 0 && clib::textdecode(block, static_cast<uint16_t>(n), &width) < clib::ENDFILE ? width : 0;
        int32_t s = select_block(from, n);
        held = n - s;
        std::memmove(block, block + s, static_cast<size_t>(held));
      } else {
        held = by_spans(n);
        if (held < 0) break;
      }
      continue;
    }
    // The buffer is empty, so the read may wait for input that has not
    // come yet: what was found so far goes out first.
    flush();
    std::memcpy(line, block, static_cast<size_t>(held));
    line[held] = 0;
    char* got_line = clib::fgets(line + held, static_cast<int16_t>(LINEBUF - held), in);
    if (got_line == nullptr && held == 0) break;
    held = 0;
    int16_t len = clib::strlen(line);
    after_end = got_line != nullptr && len > 0 && line[len - 1] == '\n';
    pattern::chopnl(line);
    select_piece(line, clib::strlen(line));
  }
  flush();
}

// by_lines: the input a line at a time, the keyboard polled after each.
void by_lines() {
  while (clib::fgets(line, LINEBUF, in) != nullptr) {
    clib::poll(1);
    int16_t n = pattern::chopnl(line);
    if (pattern::matchtext(line, n, pat) != invert) {
      a_line();
      if (named) {
        filters::chkputs(filters::input_name(), clib::STDOUT);
        filters::chkputc(':', clib::STDOUT);
      }
      filters::chkputn(line, static_cast<size_t>(n), clib::STDOUT);
      filters::chkputc('\n', clib::STDOUT);
    }
  }
}

// As trova every line is taken whole, however long: the input gathers in
// a buffer that grows to hold the longest line.
std::vector<char> whole;

// select_whole: the lines that whole[0..n) completes; returns where the
// unfinished one starts.
int32_t select_whole(int32_t n) {
  pattern::Lines run{whole.data(), n, '\n', true, false, INT32_MAX, invert != 0};
  run.runs = !named && nllen == 1 && nl[0] == '\n';
  return pattern::selectlines(run, 0, pat, take);
}

// by_whole: as trova, the input in runs of what its buffer holds, its
// lines whole.  Where the buffer is empty the host's next bytes come
// straight in, which may wait for the input, after what was found so far
// went out; with a terminal at either end, what each run found goes out
// at once.
void by_whole() {
  bool held_out = clib::isatty(in) == 0 && clib::iscons(clib::STDOUT) == 0;
  int32_t held = 0;  // bytes of the unfinished line at the start of whole
  for (;;) {
    clib::poll(1);
    if (whole.size() - static_cast<size_t>(held) < INBUF_LF) whole.resize(whole.empty() ? 2 * INBUF_LF : whole.size() * 2);
    auto room = static_cast<uint16_t>(std::min<size_t>(whole.size() - static_cast<size_t>(held), 0xFFFF));
    uint16_t got = clib::readheld(in, whole.data() + held, room);
    if (got == 0) {
      flush();
      if ((got = clib::readsome(in, whole.data() + held, room)) == 0) break;
    }
    // Only a line end among the bytes just read finishes a line.
    bool ends = std::memchr(whole.data() + held, '\n', got) != nullptr;
    int32_t n = held + got;
    int32_t s = ends ? select_whole(n) : 0;
    held = n - s;
    if (s > 0) std::memmove(whole.data(), whole.data() + s, static_cast<size_t>(held));
    if (!held_out) flush();
  }
  // The last line, unfinished, ends at the end of the input.
  if (held > 0) select_piece(whole.data(), held);
  flush();
}

// search: all of the input open on fd.
void search(int16_t fd) {
  in = fd;
  after_end = false;
  // Lines go to a terminal as they are found; into anything else (a file,
  // a pipe, a device such as /dev/null) output is held, so blocks serve.
  if (clib::lines() == clib::Lines::lf) by_whole();
  else if (clib::isatty(fd) == 0 && clib::iscons(clib::STDOUT) == 0) by_blocks();
  else by_lines();
}

// fail: msg and an empty line, then the exit with trouble.
[[noreturn]] void fail(const char* msg) {
  clib::fputs(msg, clib::STDERR);
  clib::fputc('\n', clib::STDERR);
  clib::exit(filters::trouble);
}

// take_pattern: compiles the pattern; the index of its argument.  As
// trova the argument is taken whole, as the shell passed it.
int16_t take_pattern(int16_t argc, char** argv, bool lf) {
  // "--" ends the options, so that a pattern may begin with a dash.
  int16_t at = lf && argc > 1 && clib::strcmp(argv[1], "--") == 0 ? 2 : 1;
  const char* text = lf && at < argc ? argv[at] : arg;
  int16_t n = lf ? (at < argc ? 0 : -1) : clib::getarg(at, arg, ARGMAX, argc, argv);
  // A pattern that the end of the tail cut shorter than its own limit
  // would find other lines.
  if (n < 0 || (text[0] == '-' && at == 1) || (clib::cutarg() == 1 && n < ARGMAX)) fail(lf ? USAGE_LF : USAGE);
  invert = text[0] == '~';
  if (lf) {
    pattern::patmax = pattern::PATBUF_HOST;
    pat = new pattern::patcell[pattern::PATBUF_HOST];
  }
  if (pattern::patcomp(text, invert, 0, pat) == pattern::ST_ERR) fail("pattern too long\n");
  return at;
}

void prog_main(int16_t argc, char** argv) {
  clib::stdopts(argc, argv, USAGE_LF);
  bool lf = clib::lines() == clib::Lines::lf;
  // Without a buffer of its own, reading is only slower; as trova the
  // inputs are given theirs as they are read.
  if (lf) filters::inbuf = INBUF_LF;
  else filters::give_buffer(clib::STDIN);
  if (lf) filters::trouble = clib::EXIT_TROUBLE;
  int16_t at = take_pattern(argc, argv, lf);
  nllen = clib::lineout(clib::STDOUT, &nl);
  if (!lf) {
    search(clib::STDIN);
    // Output still in the buffer can fail here too; report it like any other.
    filters::chkinput(clib::STDIN);
    filters::chkclose(clib::STDOUT);
    return;
  }
  named = argc - at - 1 >= 2;
  discarded = clib::isnull(clib::STDOUT) == 1;
  bool read = filters::each_input("trova", static_cast<int16_t>(at + 1), argc, argv, search);
  filters::chkclose(clib::STDOUT);
  if (!read) clib::exit(filters::trouble);
  // No line found is an answer, not trouble: no report.
  if (!found) clib::exit_quiet(clib::EXIT_NO_LINE);
}

}  // namespace

int main(int argc, char** argv) { clib::startup(clib::Edition::second, argc, argv, prog_main); }
