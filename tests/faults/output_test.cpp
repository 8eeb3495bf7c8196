// Output that cannot be written: every program, every stream it writes,
// to a full device and to a file whose writes start to fail at every size.
// Each case must end with the program's own message and a non-zero code.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "tests/faults/faults.h"
#include "tests/support/run.h"

namespace {

using faults::crlf;
using faults::lines;

struct Case {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  std::string input;
  std::string file;     // the contents of file P, when the case needs one
  const char* output;   // the file written; empty: standard output
  std::vector<std::string> messages;  // what the program may say on standard error
  int code;
  bool removed;  // a file it could not finish is gone afterwards
};

// said: the error output ends with one of the case's messages.
bool said(const Case& c, const std::string& err) {
  for (const std::string& m : c.messages)
    if (err.size() >= m.size() && err.compare(err.size() - m.size(), m.size(), m) == 0) return true;
  return false;
}

std::string binary(int n) {
  std::string s;
  for (int i = 0; i < n; i++) s += static_cast<char>(i * 7);
  return s;
}

const Case cases[] = {
    {"TROVA", "TROVA", {"o"}, lines(60, "one\ttwo "), "", "", {crlf("output error\n\aExit Code: 7\n")}, 7, false},
    {"BLANCO", "BLANCO", {"4", "+6"}, lines(50, "a\tbc\td "), "", "", {crlf("output error\n\aExit Code: 7\n")}, 7, false},
    {"VEXA", "VEXA", {"key"}, binary(700), "", "", {crlf("output error\n\aExit Code: 7\n")}, 7, false},
    // The listing: a failed write on the way, or the held rest at the close.
    // The editor's printed lines.
    {"SCRIVA printing", "SCRIVA", {"P"}, crlf("1,|p\nq\n"), lines(60, "text "), "",
     {crlf("output error\n\aExit Code: 7\n")}, 7, false},
    {"ZEMRA listing", "ZEMRA", {"-L", "S.MIT"}, "", "", "",
     {crlf("- Can't Write listing\nExit Code: 10\n"), crlf("Close Error\nExit Code: 10\n")}, 10, false},
    // The object file: a record that does not go out, or the rest held by
    // the host at the close; either way the file goes.
    {"ZEMRA object", "ZEMRA", {"-O", "S.MIT"}, "", "", "S.OBJ",
     {crlf("- Can't Write S.OBJ\nExit Code: 10\n"), crlf("Close Error\nExit Code: 10\n")}, 10, true},
};

// run_case: one run with the output limited to limit bytes (-1: none), or
// sent to a full device; in a fresh directory holding the table source.
kittest::RunResult run_case(const Case& c, long limit, bool full, std::string& written) {
  std::string dir = kittest::temp_dir();
  kittest::write_file(dir + "/S.MIT", kittest::read_file(kittest::fixtures() + "/fixtures/zemra/small.mit"));
  if (!c.file.empty()) kittest::write_file(dir + "/P", c.file);
  kittest::RunOptions o;
  o.cwd = dir;
  o.fsize_limit = limit;
  std::string out = std::string(c.output).empty() ? dir + "/stdout" : dir + "/" + c.output;
  if (std::string(c.output).empty()) o.stdout_file = full ? kittest::full_device() : out;
  kittest::RunResult r = kittest::run(kittest::program(c.program), c.args, c.input, o);
  struct stat st;
  written = full ? "" : ::stat(out.c_str(), &st) == 0 ? kittest::read_file(out) : "(gone)";
  return r;
}

// sweep_points: every size below n when it is small; for a large output,
// every size near the ends and near each multiple of 512 (the host's
// transfers), and every 37th size between.
std::set<long> sweep_points(long n) {
  std::set<long> points;
  for (long k = 0; k < n; k++) {
    long m = k % 512;
    if (n <= 2048 || k < 64 || n - k < 64 || m < 3 || m > 509 || k % 37 == 0) points.insert(k);
  }
  return points;
}

TEST(OutputFaults, EveryProgramReportsAFailedWriteAtEveryPoint) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    faults::Tally t(std::string("output ") + c.name);
    std::string whole;
    kittest::RunResult ok = run_case(c, -1, false, whole);
    ASSERT_EQ(ok.code, 0) << ok.err;
    ASSERT_GT(whole.size(), 512u) << "the output must span several transfers";

    if (std::string(c.output).empty() && !kittest::full_device().empty()) {
      std::string none;
      kittest::RunResult r = run_case(c, -1, true, none);
      if (r.code != c.code || !said(c, r.err)) t.fail("a full device: " + std::to_string(r.code) + " " + r.err);
      else t.pass();
    }
    for (long k : sweep_points(static_cast<long>(whole.size()))) {
      std::string got;
      kittest::RunResult r = run_case(c, k, false, got);
      std::string at = "limit " + std::to_string(k) + ": ";
      if (r.code != c.code) t.fail(at + "exit code " + std::to_string(r.code) + ", " + r.err);
      else if (!said(c, r.err)) t.fail(at + "message " + r.err);
      else if (c.removed && got != "(gone)") t.fail(at + "the unfinished file is left");
      else if (!c.removed && (got.size() > static_cast<size_t>(k) || whole.compare(0, got.size(), got) != 0))
        t.fail(at + "the output is not a prefix of the whole");
      else t.pass();
    }
    // At exactly the whole size nothing fails.
    std::string got;
    kittest::RunResult r = run_case(c, static_cast<long>(whole.size()), false, got);
    if (r.code != 0 || got != whole) t.fail("limit at the whole size: " + std::to_string(r.code) + " " + r.err);
    else t.pass();
    EXPECT_EQ(t.bad, 0) << t.report();
    if (t.bad == 0) t.report();
  }
}

}  // namespace
