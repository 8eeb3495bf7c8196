// The pattern compiler and matcher with the editor's substitution, run in
// this process.  Input: one flag byte (bit 0: substitute every match), then
// "pattern\nreplacement\nline\nline...".  On short lines every answer of the
// matcher is checked against a plain backtracking walk of the compiled
// pattern; on every line the finder's automaton must answer as the walk.
#include <cstring>
#include <string>
#include <vector>

#include "clib/clib.h"
#include "fuzz/driver.h"
#include "pattern/pattern.h"
#include "scriva/scriva.h"
#include "refwalk.h"  // the tests' reference walk, as a library

namespace {

using pattern::patcell;

constexpr size_t REF_LINE = 16;       // longest line the plain walk checks
// Steps of the plain walk for one whole input; past them the rest of the
// input is only run, not checked, so that the check cannot be the slow part.
constexpr long REF_BUDGET = 200000;
long ref_left = 0;
constexpr size_t LONG_LINE = 4000;

// check_automaton: the automaton answers got for line, and for line
// followed by a 0 and anything (it reads up to the 0).
void check_automaton(const std::string& line, patcell* pat, int16_t got) {
  std::string tail = line + '\0' + line;
  for (size_t n : {line.size(), tail.size()}) {
    int16_t fast = pattern::matchtext(tail.data(), static_cast<int16_t>(n), pat);
    if (fast != got) {
      std::fprintf(stderr, "matchtext \"%s\" (%zu): %d, the walk says %d\n", line.c_str(), n, fast, got);
      std::abort();
    }
  }
}

void check_line(const std::string& line, patcell* pat) {
  int16_t got = pattern::matchline(line.c_str(), pat);
  check_automaton(line, pat, got);
  if (line.size() > REF_LINE) return;
  long want = kittest::ref_line(line, pat, &ref_left);
  if (want != kittest::REF_GAVE_UP && want != got) {
    std::fprintf(stderr, "matchline \"%s\": %d, the plain walk says %ld\n", line.c_str(), got, want);
    std::abort();
  }
  for (size_t from = 0; from <= line.size(); from++) {
    int16_t end = pattern::matchfrom(line.c_str(), static_cast<int16_t>(from), pat);
    long expect = kittest::ref_from(line, from, pat, &ref_left);
    if (expect != kittest::REF_GAVE_UP && expect != end) {
      std::fprintf(stderr, "matchfrom \"%s\" from %zu: %d, the plain walk says %ld\n", line.c_str(), from,
                   end, expect);
      std::abort();
    }
  }
}

// check_store: the chain of lines walks the same both ways and every line
// fits the editor's line buffer.
void check_store() {
  using namespace scriva;
  std::vector<int16_t> ofs(static_cast<size_t>(lastline) + 1);
  for (int16_t n = 0; n <= lastline; n++) ofs[static_cast<size_t>(n)] = lineofs(n);
  for (int16_t n = lastline; n >= 0; n--) {
    if (lineofs(n) != ofs[static_cast<size_t>(n)]) {
      std::fprintf(stderr, "line %d is found at another record walking back\n", n);
      std::abort();
    }
    if (std::strlen(textof(ofs[static_cast<size_t>(n)])) >= static_cast<size_t>(LINEMAX)) {
      std::fprintf(stderr, "line %d is longer than a line can be\n", n);
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kitfuzz::exit_is_finding = true;
  scriva::setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  int16_t global = data[0] & 1;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  text = text.substr(0, text.find('\0'));
  ref_left = REF_BUDGET;
  patcell* pat = scriva::pat;
  int32_t end = pattern::patcomp(text.c_str(), 0, '\n', pat);
  if (end == pattern::ST_ERR) return 0;
  int32_t rend = scriva::replcomp(text.c_str(), end + 1, '\n', scriva::repl, scriva::replcap);
  if (rend == pattern::ST_ERR) return 0;

  std::vector<std::string> lines;
  std::string rest = text.substr(static_cast<size_t>(rend) + 1);
  for (size_t at = 0; at <= rest.size() && lines.size() < 64;) {
    size_t nl = rest.find('\n', at);
    if (nl == std::string::npos) nl = rest.size();
    lines.push_back(rest.substr(at, std::min<size_t>(nl - at, scriva::LINEMAX - 1)));
    at = nl + 1;
  }
  for (const std::string& l : lines) check_line(l, pat);
  // One long line, past the matcher's fixed table.
  std::string wide = rest.substr(0, LONG_LINE);
  for (char& c : wide)
    if (c == '\n') c = ' ';
  check_automaton(wide, pat, pattern::matchline(wide.c_str(), pat));

  scriva::storeclear();
  for (const std::string& l : lines)
    if (scriva::storetext(l.c_str()) != pattern::ST_OK) return 0;
  scriva::addr1 = 1;
  scriva::addr2 = scriva::lastline;
  int16_t r = scriva::substitute(scriva::repl, global);
  if (r != pattern::ST_OK && r != pattern::ST_ERR) std::abort();
  check_store();
  return 0;
}
