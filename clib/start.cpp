// The program frame: start-up, the argument vector from the command tail,
// and the way out through exit with its report.
#include <new>

#include "clib/host/host.h"
#include "clib/internal/runtime.h"

namespace clib {

using namespace rt;

namespace {

Edition current = Edition::second;

constexpr int16_t TAIL_MAX = 127;
constexpr int16_t MAX_WORDS = 19;

char star[] = "*";
char* vector[MAX_WORDS + 2];
int16_t cut_word = 0;       // the entry that the tail's end cut short, or 0
int16_t host_words = 0;     // the arguments the host gave
int16_t lost_words = 0;     // words the vector lost: dropped by the tail's cut or past the 19th
char whole[TAIL_MAX + 1];   // the tail before splitting
const char* lower_name = "";  // the lower-case name the program runs under, "" when none
bool cut_inside = false;    // the tail's end fell inside a word

bool is_white(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// copy_tail: the host arguments joined by single blanks and cut to the
// length of a DOS command tail, copied into the heap.
char* copy_tail(int argc, char** argv) {
  // One character more than fits tells whether the cut fell inside a word.
  char tail[TAIL_MAX + 2];
  int16_t n = 0;
  for (int i = 1; i < argc && n <= TAIL_MAX; i++) {
    if (i > 1) tail[n++] = ' ';
    for (const char* p = argv[i]; *p && n <= TAIL_MAX; p++) tail[n++] = *p;
  }
  cut_inside = n > TAIL_MAX && !is_white(tail[TAIL_MAX]) && !is_white(tail[TAIL_MAX - 1]);
  if (n > TAIL_MAX) n = TAIL_MAX;
  tail[n] = 0;
  char* copy = carve(static_cast<uint16_t>(n + 1));
  for (int16_t i = 0; i <= n; i++) whole[i] = tail[i];
  if (copy)
    for (int16_t i = 0; i <= n; i++) copy[i] = tail[i];
  return copy;
}

// cut_entry: the entry that the tail's end cut short, given where the tail
// ends: the last one when it reaches there, unless the count of words ran
// out before the tail did.
int16_t cut_entry(const char* end, int16_t count) {
  int16_t last = static_cast<int16_t>(count - 1);
  return cut_inside && last > 0 && vector[last] + strlen(vector[last]) == end ? last : 0;
}

// words_given: the words of the host arguments joined by blanks, as the
// tail would split them with no cut and no limit on their number.
int16_t words_given(int argc, char** argv) {
  int16_t words = 0;
  for (int i = 1; i < argc && words < 0x7FFF; i++) {
    bool in_word = false;  // a blank stands before every argument
    for (const char* p = argv[i]; *p && words < 0x7FFF; p++) {
      if (is_white(*p)) {
        in_word = false;
      } else if (!in_word) {
        in_word = true;
        words++;
      }
    }
  }
  return words;
}

// host_name: the lower-case name of the kit's programs that path was
// started under, or nullptr.
const char* host_name(const char* path) {
  if (!path) return nullptr;
  const char* base = path;
  for (const char* p = path; *p; p++)
    if (*p == '/') base = p + 1;
  for (const char* lower : {"zemra", "scriva", "trova", "blanco", "vexa"})
    if (strcmp(base, lower) == 0) return lower;
  return nullptr;
}

}  // namespace

namespace rt {

// split_tail: cuts tail into words in place, at most 19 of them after
// entry 0; the count of entries.
int16_t split_tail(char* tail, char** vec) {
  int16_t count = 0;
  vec[count++] = star;
  char* p = tail;
  while (p && *p && count <= MAX_WORDS) {
    while (is_white(*p)) p++;
    if (!*p) break;
    vec[count++] = p;
    while (*p && !is_white(*p)) p++;
    if (*p) *p++ = 0;
  }
  vec[count] = nullptr;
  return count;
}

}  // namespace rt

Edition edition() { return current; }

namespace {

// refused: the host refused memory for a table that grows with the input
// (a long line's, a long pattern's): memory exhausted, as designed.
void refused() { exit(current == Edition::first ? EXIT_ZEMRA_MEMORY : EXIT_MEMORY); }

}  // namespace

void startup(Edition ed, int argc, char** argv, Main main_fn) {
  host::start();
  current = ed;
  // Started under a lower-case name, a program follows this host's ways:
  // its LF text to begin with.
  set_lines(host_name(argc > 0 ? argv[0] : nullptr) ? Lines::lf : Lines::cr_lf);
  std::set_new_handler(refused);
  if (!enough_memory()) {
    if (ed == Edition::first) exit(EXIT_ZEMRA_MEMORY);
    host::exit(EXIT_NO_ROOM);
  }
  host_words = static_cast<int16_t>(argc <= 1 ? 0 : argc - 1 > 0x7FFF ? 0x7FFF : argc - 1);
  char* tail = copy_tail(argc, argv);
  int16_t len = tail ? strlen(tail) : 0;
  int16_t count = split_tail(tail, vector);
  cut_word = cut_entry(tail + len, count);
  lost_words = static_cast<int16_t>(words_given(argc, argv) - (count - 1));
  char** args = vector;
  // Under a lower-case name the arguments are the shell's, as it passed
  // them: never split again at blanks, never cut, any number of them.
  if (lines() == Lines::lf && argc > 0) {
    lower_name = host_name(argv[0]);
    argv[0] = star;
    args = argv;
    count = host_words == 0x7FFF ? 0x7FFF : static_cast<int16_t>(host_words + 1);
    cut_word = lost_words = 0;
  }
  buffer_std();
  // Under a lower-case name the terminal keeps its own mode and keys:
  // only its interrupt is watched.
  own_keys = lines() == Lines::lf;
  host::watch_signals(!own_keys);
  if (own_keys) host::watch_break();
  else host::take_keyboard();
  keyboard = own_keys ? host::break_watched() : host::keyboard_taken();
  main_fn(count, args);
  exit(EXIT_DONE);
}

void stdopts(int16_t argc, char** argv, const char* usage) {
  if (lines() != Lines::lf || argc < 2) return;
  if (strcmp(argv[1], "--help") == 0) {
    fputs(usage, STDOUT);
    exit(EXIT_DONE);
  }
  if (strcmp(argv[1], "--version") == 0) {
    fputs(lower_name, STDOUT);
    fputs(" (vasmkit) " KIT_VERSION "\n", STDOUT);
    exit(EXIT_DONE);
  }
}

int16_t getarg(int16_t n, char* s, int16_t size, int16_t argc, char** argv) {
  if (n < 0 || n >= argc || !argv[n]) {
    s[0] = 0;
    return -1;
  }
  int16_t i = 0;
  for (const char* p = argv[n]; *p && i < size; p++) s[i++] = *p;
  s[i] = 0;
  return i;
}

int16_t cutarg() { return cut_word; }

int16_t lostargs() { return lost_words; }

int16_t hostargs() { return host_words; }

int16_t gettail(char* s, int16_t size) {
  int16_t i = 0;
  for (; whole[i] && i < size; i++) s[i] = whole[i];
  s[i] = 0;
  return i;
}

void exit(int code) {
  uint8_t low = static_cast<uint8_t>(code & 0xFF);
  if (low) {
    fputs(current == Edition::first ? "Exit Code: " : "\aExit Code: ", STDERR);
    char digits[8];
    itoa(low, digits);
    fputs(digits, STDERR);
    fputc('\n', STDERR);
  }
  exit_quiet(code);
}

void exit_quiet(int code) {
  host::drop_draft();  // before the closes, which would take the file as finished
  for (int16_t fd = 0; fd < NHANDLES; fd++) fclose(fd);
  host::exit(static_cast<uint8_t>(code & 0xFF));
}

void abort(int code) { exit(code); }

}  // namespace clib
