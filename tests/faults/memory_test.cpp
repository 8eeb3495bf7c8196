// Memory running out: the editor's line store filling up at start-up,
// during a read, during typed input and during a substitution (each keeps
// what was stored before and says "memory overflow "), and the table
// compiler's heap too small for the record writer's buffers (exit code 1).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/faults/faults.h"
#include "tests/support/run.h"

namespace {

using faults::crlf;
using faults::has;

// With this data space the editor's store has 2048 bytes: 78 lines of
// the kind below, or 40 short lines and some 36 substituted ones.
const char* const SPACE = "4000";

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t nl; (nl = text.find("\r\n", at)) != std::string::npos; at = nl + 2)
    lines.push_back(text.substr(at, nl - at));
  return lines;
}

// shown: the lines of a range as the editor shows them on a cleared
// screen, without the mark column.
std::vector<std::string> shown(std::string out) {
  const std::string cls = "\x1b[2J";
  if (out.compare(0, cls.size(), cls) == 0) out.erase(0, cls.size());
  std::vector<std::string> lines = split(out);
  for (std::string& l : lines)
    if (!l.empty()) l.erase(0, 1);
  return lines;
}

std::string numbered(const char* lead, int n) {
  std::string s;
  for (int i = 0; i < n; i++) s += lead + std::to_string(1000 + i) + " xxxxxxxxxx\r\n";
  return s;
}

// kept_prefix: the buffer shown is some whole lines from the start of the
// text, at least one and not all of them.
bool kept_prefix(const std::vector<std::string>& shown, const std::vector<std::string>& text) {
  if (shown.empty() || shown.size() >= text.size()) return false;
  for (size_t i = 0; i < shown.size(); i++)
    if (shown[i] != text[i]) return false;
  return true;
}

struct Case {
  const char* name;
  std::vector<std::string> args;  // after the data space
  std::string file;               // F's contents, when there is one
  std::string script;
  std::string message;            // on standard error
  std::string text;               // what the buffer held before the store was full
  int code;                       // 7 when a command line failed
};

TEST(MemoryFaults, TheEditorKeepsWhatWasStoredWhenTheStoreFills) {
  const std::string big = numbered("line ", 200);
  const std::string typed = numbered("@typed ", 200);
  const Case cases[] = {
      {"start-up", {"F"}, big, crlf("1,|p\nq\n"), crlf("memory overflow error\n"), big, 0},
      {"read", {}, big, crlf("r F\n1,|p\nq\nq\n"), crlf("memory overflow \aerror\n"), big, 7},
      // Past the overflow the typed lines are taken as commands: each
      // fails and changes nothing.
      {"typed input", {}, "", crlf("a\n") + typed + crlf("1,|p\nq\nq\n"), crlf("memory overflow \aerror\n"),
       typed, 7},
  };
  faults::Tally t("SCRIVA store full at start-up, read and typed input");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = kittest::temp_dir();
    if (!c.file.empty()) kittest::write_file(dir + "/F", c.file);
    std::vector<std::string> args{SPACE};
    args.insert(args.end(), c.args.begin(), c.args.end());
    kittest::RunOptions o;
    o.cwd = dir;
    kittest::RunResult r = kittest::run(kittest::test_program("faults_scriva"), args, c.script, o);
    if (r.code != c.code) t.fail(std::string(c.name) + ": exit code " + std::to_string(r.code));
    else if (!has(r.err, c.message)) t.fail(std::string(c.name) + ": said " + r.err.substr(0, 80));
    else if (!kept_prefix(shown(r.out), split(c.text))) t.fail(std::string(c.name) + ": lost lines");
    else t.pass();
  }
  EXPECT_EQ(t.bad, 0) << t.report();
  if (t.bad == 0) t.report();
}

TEST(MemoryFaults, ASubstitutionThatFillsTheStoreKeepsEveryLine) {
  std::string file;
  for (int i = 0; i < 40; i++) file += "ax\r\n";
  const std::string longer(42, 'X');
  std::string dir = kittest::temp_dir();
  kittest::write_file(dir + "/F", file);
  kittest::RunOptions o;
  o.cwd = dir;
  kittest::RunResult r = kittest::run(kittest::test_program("faults_scriva"), {SPACE, "F"},
                                      crlf("1,|s/x/" + longer + "/\n1,|p\nq\nq\n"), o);
  EXPECT_EQ(r.code, 7);  // the script learns that its substitution failed
  EXPECT_TRUE(has(r.err, crlf("memory overflow \aerror\n"))) << r.err;
  // The lines before the one that did not fit are substituted, the rest
  // are as they were; none is lost or doubled.
  std::vector<std::string> lines = shown(r.out);
  ASSERT_EQ(lines.size(), 40u) << r.out;
  size_t done = 0;
  while (done < lines.size() && lines[done] == "a" + longer) done++;
  EXPECT_GT(done, 0u);
  EXPECT_LT(done, 40u);
  for (size_t i = done; i < lines.size(); i++) EXPECT_EQ(lines[i], "ax") << "line " << i + 1;
  std::printf("fault matrix: SCRIVA store full during a substitution: 1 case, %d lost or misreported\n",
              ::testing::Test::HasFailure() ? 1 : 0);
}

// Every data space from too small to start up to enough for the whole run:
// the compiler ends with exit code 1 and its report, or finishes; and
// somewhere the record writer is what runs out, after the table usage
// report, with the object file created: the file is then removed, not
// left empty.
TEST(MemoryFaults, TheTableCompilerEndsWithCode1WhenItsHeapIsTooSmall) {
  faults::Tally t("ZEMRA heap too small");
  int writer_ran_out = 0;
  bool finished = false;
  for (int space = 0; space <= 16384 && !finished; space += 16) {
    std::string dir = kittest::temp_dir();
    kittest::write_file(dir + "/S.MIT", kittest::read_file(kittest::fixtures() + "/fixtures/zemra/small.mit"));
    kittest::RunOptions o;
    o.cwd = dir;
    kittest::RunResult r =
        kittest::run(kittest::test_program("faults_zemra"), {std::to_string(space), "-O", "S.MIT"}, "", o);
    std::string at = "space " + std::to_string(space) + ": ";
    if (r.code == 0) {
      finished = true;
      t.pass();
    } else if (r.code != 1) {
      t.fail(at + "exit code " + std::to_string(r.code) + " " + r.err);
    } else if (!has(r.err, crlf("Exit Code: 1\n"))) {
      t.fail(at + "no report of the code");
    } else if (struct stat st; ::stat((dir + "/S.OBJ").c_str(), &st) == 0) {
      t.fail(at + "an unfinished object file left behind");
    } else {
      t.pass();
      writer_ran_out += has(r.err, "mitbuf[]: used ");
    }
  }
  EXPECT_TRUE(finished) << "no data space was enough";
  EXPECT_GT(writer_ran_out, 0) << "the record writer's buffers never ran out";
  EXPECT_EQ(t.bad, 0) << t.report();
  if (t.bad == 0) t.report();
}

}  // namespace
