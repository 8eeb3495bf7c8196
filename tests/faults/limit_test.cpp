// The host's memory running out: every program under an address-space
// limit from ample down to the point where it cannot start at all.  Each
// run must either do its whole work as with ample memory, or end on one of
// the kit's own memory paths (77 with its report, 255 silently, 1 for the
// table compiler); below the host's floor the loader refuses the program,
// which is the host's answer, not ours.
#include <gtest/gtest.h>

#include "tests/faults/faults.h"
#include "tests/support/run.h"

#if defined(__SANITIZE_ADDRESS__)
#define KIT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIT_ASAN 1
#endif
#endif

namespace {

using faults::crlf;
using faults::lines;

struct Case {
  const char* program;
  std::vector<std::string> args;
  std::string input;                          // standard input
  std::vector<std::pair<std::string, std::string>> files;  // made before the run
  std::vector<std::string> results;           // files compared after it
  std::vector<std::pair<int, std::string>> ends;  // documented memory ends: code, report
};

struct Outcome {
  kittest::RunResult r;
  std::vector<std::string> results;
};

Outcome run_under(const Case& c, long limit) {
  std::string dir = kittest::temp_dir();
  for (const auto& f : c.files) kittest::write_file(dir + "/" + f.first, f.second);
  kittest::write_file(dir + "/in", c.input);
  kittest::RunOptions o;
  o.cwd = dir;
  o.stdin_file = dir + "/in";
  o.as_limit = limit;
  Outcome out{kittest::run(kittest::program(c.program), c.args, "", o), {}};
  for (const std::string& f : c.results) {
    try {
      out.results.push_back(kittest::read_file(dir + "/" + f));
    } catch (const std::exception&) {
      out.results.push_back("(missing)");
    }
  }
  return out;
}

// cannot_start: the run ended before the program's own code.  The loader
// that cannot map the program or set up its thread ends it with 127, a code
// no program of the kit uses (its message varies with what it missed); so
// does the harness when the exec itself is refused.
bool cannot_start(const kittest::RunResult& r) {
  return r.out.empty() && r.code == 127;
}

// judged: empty when the run under the limit is one the kit accepts, else
// what went wrong.
std::string judged(const Case& c, const Outcome& ample, const Outcome& got) {
  if (got.r.code == 0) {
    if (got.r.out != ample.r.out || got.r.err != ample.r.err) return "output differs from the ample run";
    if (got.results != ample.results) return "a file differs from the ample run";
    return "";
  }
  for (const auto& e : c.ends)
    if (got.r.code == e.first && got.r.err.size() >= e.second.size() &&
        got.r.err.compare(got.r.err.size() - e.second.size(), e.second.size(), e.second) == 0)
      return "";
  return "exit code " + std::to_string(got.r.code) + ": " + got.r.err.substr(0, 120);
}

std::string binary(int n) {
  std::string s;
  for (int i = 0; i < n; i++) s += static_cast<char>((i * 7 + i / 256) & 0xFF);
  return s;
}

const std::vector<std::pair<int, std::string>> SECOND = {{77, crlf("\aExit Code: 77\n")}, {255, ""}};
const std::vector<std::pair<int, std::string>> FIRST = {{1, crlf("Exit Code: 1\n")}};

constexpr long KIB = 1024;
constexpr long AMPLE = 256 * 1024 * KIB;
constexpr long COARSE = 64 * KIB;
constexpr long FINE = 4 * KIB;

TEST(LimitFaults, EveryProgramWorksOrEndsOnItsMemoryPathAtEveryLimit) {
#ifdef KIT_ASAN
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
#endif
  const std::string table = kittest::read_file(kittest::fixtures() + "/../tables/80X86.MIT");
  // Inputs and files larger than the host layer's 64 KiB buffers, so that
  // they are filled and written out more than once.
  const Case cases[] = {
      {"TROVA", {"1"}, lines(20000, "line "), {}, {}, SECOND},
      {"BLANCO", {"4", "+6"}, lines(20000, "a\tb\tline "), {}, {}, SECOND},
      {"VEXA", {"key"}, binary(200000), {}, {}, SECOND},
      // The substitution fits the store: a failed command would end the script with 7.
      {"SCRIVA", {"F"}, crlf("1,|s/e/E/\nw G\nq\n"), {{"F", lines(700, "line ")}}, {"G"}, SECOND},
      {"ZEMRA", {"-O", "-L"}, "", {{"80X86.MIT", table}}, {"80X86.OBJ"}, FIRST},
  };
  faults::Tally t("every program under an address-space limit down to the host's floor");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    Outcome ample = run_under(c, AMPLE);
    ASSERT_EQ(ample.r.code, 0) << ample.r.err;
    auto check = [&](long limit) {
      Outcome got = run_under(c, limit);
      if (cannot_start(got.r)) return false;
      std::string why = judged(c, ample, got);
      if (why.empty()) t.pass();
      else t.fail(std::string(c.program) + " at " + std::to_string(limit / KIB) + " KiB: " + why);
      return true;
    };
    // Down in large steps to the floor, then over the last stretch above
    // it again in page-sized ones, where the host layer's buffers and the
    // loader's needs are decided.
    long floor = 0;
    for (long limit = 16 * 1024 * KIB; limit > 0; limit -= COARSE) {
      if (!check(limit)) {
        floor = limit;
        break;
      }
    }
    ASSERT_GT(floor, 0) << "the program started under every limit";
    long lowest = floor + COARSE;
    for (long limit = floor + 4 * COARSE; limit > floor; limit -= FINE)
      if (check(limit)) lowest = limit;
    std::printf("host floor: %s starts with %ld KiB of address space, not with %ld\n", c.program,
                lowest / KIB, (lowest - FINE) / KIB);
  }
  EXPECT_EQ(t.bad, 0) << t.report();
  if (t.bad == 0) t.report();
}

}  // namespace
