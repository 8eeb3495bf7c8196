// The editor's w under a failure of each system call it makes, a kill at
// each of them, and a link swapped in at each of them: the old text is
// under the file's name or its backup at every moment, a backup holds the
// whole old text, every failure is reported, and no file but the one
// checked is ever written.  The calls are made to fail by a library
// preloaded into the editor (tests/support/failcall.h).
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "tests/faults/faults.h"
#include "tests/support/failcall.h"
#include "tests/support/run.h"

namespace {

using faults::crlf;
using faults::has;

const std::string oldtext = faults::lines(300, "old line ");
const std::string newtext = faults::lines(300, "new line ");

std::string content(const std::string& path) {
  try {
    return kittest::read_file(path);
  } catch (const std::exception&) {
    return "<none>";
  }
}

std::set<std::string> names(const std::string& dir) {
  std::set<std::string> n;
  DIR* d = opendir(dir.c_str());
  while (struct dirent* e = d ? readdir(d) : nullptr)
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") n.insert(e->d_name);
  if (d) closedir(d);
  return n;
}

// The three ways w goes: over a file of one link (a new file renamed over
// it), over a file with a second link (written in place), and to a name
// that is not there yet.
struct Path {
  const char* name;
  bool linked, fresh;
};
const Path paths[] = {{"replaced by a rename", false, false},
                      {"written in place", true, false},
                      {"a new file", false, true}};

struct Outcome {
  kittest::RunResult r;
  bool fired;  // the rule met a call
  std::string dir;
};

// run_w: the editor writes the new text over F under rules; what came of it.
Outcome run_w(const Path& p, const std::string& rules, const std::string& script = "w\n") {
  std::string dir = kittest::temp_dir(), mark = kittest::temp_dir() + "/mark";
  kittest::RunOptions o;
  o.cwd = dir;
  o.env = kittest::failcall_env(rules, mark);
  // A fresh buffer is typed in; the lines typed already end CR LF.
  std::string commands = crlf("1,|s/old/new/\n" + script + "q\nq\n");
  std::vector<std::string> args{"F"};
  if (p.fresh) {
    commands = crlf("a\n") + newtext + crlf(".\nf F\n" + script + "q\nq\n");
    args.clear();
  } else {
    kittest::write_file(dir + "/F", oldtext);
    if (p.linked) {
      EXPECT_EQ(::link((dir + "/F").c_str(), (dir + "/L").c_str()), 0);
    }
  }
  auto r = kittest::run(kittest::program("SCRIVA"), args, commands, o);
  return {r, content(mark) != "<none>", dir};
}

// lost: what of the invariants the outcome broke, "" when none.  A kill
// leaves no report; anything else that did not write the new text must
// say so and end with an error code.
std::string lost(const Path& p, const Outcome& o, bool killed, bool leftovers_allowed) {
  std::string f = content(o.dir + "/F"), b = content(o.dir + "/F.$$$");
  bool was = !p.fresh;
  if (b != "<none>" && b != oldtext) return "the backup holds " + b.substr(0, 30);
  if (p.linked && content(o.dir + "/L") != f) return "the second link holds other text";
  bool whole = f == newtext || (was ? f == oldtext : f == "<none>");
  // Only a file written in place may be caught halfway, and then its
  // backup holds the old text.
  if (!whole && !(p.linked && b == oldtext)) return "the file holds " + f.substr(0, 30);
  if (!killed && f != newtext && (o.r.code == 0 || !has(o.r.err, "error")))
    return "a failed w was not reported: " + o.r.err;
  if (!killed && o.r.code == 0 && b != "<none>" && !has(o.r.err, "not deleted"))
    return "a backup stayed unannounced";
  std::set<std::string> allowed{"F", "L", "F.$$$"};
  for (const std::string& n : names(o.dir))
    if (!allowed.count(n) && !(leftovers_allowed && n[0] == '.')) return "a file left behind: " + n;
  return "";
}

TEST(SaveFaults, AKillAtAnyCallLeavesTheOldOrTheNewTextWhole) {
  for (const Path& p : paths) {
    SCOPED_TRACE(p.name);
    faults::Tally t(std::string("SCRIVA w killed, ") + p.name);
    for (int n = 1; n < 400; n++) {
      Outcome o = run_w(p, "*:" + std::to_string(n) + ":KILL");
      if (!o.fired) {
        // Past the last call: the whole w ran.
        EXPECT_EQ(o.r.code, 0) << o.r.err;
        EXPECT_EQ(content(o.dir + "/F"), newtext);
        break;
      }
      std::string why = o.r.code == 128 + 9 ? lost(p, o, true, true) : "not killed: " + std::to_string(o.r.code);
      if (why.empty()) t.pass();
      else t.fail("call " + std::to_string(n) + ": " + why);
    }
    EXPECT_EQ(t.bad, 0) << t.report();
    EXPECT_GT(t.cases, 5);
    if (t.bad == 0) t.report();
  }
}

// Every failure of every call the editor makes, on every path.  A failed
// second name falls back to a copy (EXDEV, EPERM), a short write is
// carried on, and a call interrupted by a signal is made again.
TEST(SaveFaults, EveryFailureOfEveryCallKeepsTheOldTextAndIsReported) {
  struct Fault {
    const char* call;
    const char* action;
    bool succeeds;  // the w still writes the new text
  };
  const Fault faults_[] = {
      {"open", "EIO", false},     {"open", "EACCES", false},  {"open", "EINTR", true},
      {"write", "ENOSPC", false},
      {"write", "EIO", false},    {"write", "HALF", true},    {"write", "EINTR", true},
      {"pread", "EIO", false},    {"pread", "EINTR", true},   {"fsync", "EIO", false},
      {"fsync", "EINTR", true},   {"ftruncate", "EIO", false}, {"link", "EIO", false},
      {"link", "EXDEV", true},    {"link", "EPERM", true},    {"rename", "EIO", false},
      {"unlink", "EIO", true},    {"fstat", "EIO", false},
  };
  for (const Path& p : paths) {
    for (const Fault& f : faults_) {
      std::string what = std::string(p.name) + ", " + f.call + " " + f.action;
      SCOPED_TRACE(what);
      faults::Tally t("SCRIVA w, " + what);
      for (int n = 1; n < 100; n++) {
        Outcome o = run_w(p, std::string(f.call) + ":" + std::to_string(n) + ":" + f.action);
        if (!o.fired) break;
        std::string why = lost(p, o, false, std::string(f.call) == "unlink");
        if (why.empty() && f.succeeds && content(o.dir + "/F") != newtext &&
            (std::string(f.call) != "unlink"))
          why = "the w did not go through: " + o.r.err;
        if (why.empty()) t.pass();
        else t.fail("call " + std::to_string(n) + ": " + why);
      }
      EXPECT_EQ(t.bad, 0) << t.report();
    }
  }
}

// Two failed writes in a row: the second never gives up the old text that
// the first left only in the backup.
TEST(SaveFaults, ASecondFailedWriteKeepsTheOnlyOldText) {
  struct Row {
    const char* name;
    Path path;
    const char* rules;
    const char* err;  // what the two w say
  };
  const Row rows[] = {
      {"written in place, cut short, the undoing fails twice", paths[1],
       "write:2:HALF:1,write:3:ENOSPC:100000",
       "write old text in F.$$$ \aerror\nwrite old text in F.$$$ \aerror\n"},
      {"written in place, the undoing fails once, then a whole write", paths[1], "write:2:HALF:1,write:3:ENOSPC:4",
       "write old text in F.$$$ \aerror\n"},
      {"replaced, both syncs fail", paths[0], "fsync:1:EIO:2", "write \aerror\nwrite \aerror\n"},
      {"a new file, both syncs fail", paths[2], "fsync:1:EIO:2", "write \aerror\nwrite \aerror\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Outcome o = run_w(r.path, r.rules, "w\nw\n");
    ASSERT_TRUE(o.fired);
    // (Lines typed into the buffer are prompted with a blank each.)
    size_t typed = o.r.err.find_first_not_of(' ');
    EXPECT_EQ(o.r.err.substr(typed, crlf(r.err).size()), crlf(r.err));
    EXPECT_EQ(lost(r.path, o, false, false), "");
    bool two = has(std::string(r.err).substr(10), "error");
    std::string f = content(o.dir + "/F"), b = content(o.dir + "/F.$$$");
    if (two) {
      EXPECT_NE(o.r.code, 0);
      if (r.path.linked) {
        EXPECT_EQ(b, oldtext);
      }
    } else {
      EXPECT_EQ(f, newtext);
    }
  }
}

// A link swapped in for the file at any call of w: the file it leads to is
// never written.  (Whoever swaps it could make the editor write a file of
// theirs choosing otherwise.)
TEST(SaveFaults, ALinkSwappedInIsNeverWrittenThrough) {
  // The editor opens nothing before w, so the opens count from the w's
  // first, which comes after its look at the name.
  const char* calls[] = {"open:1", "open:2", "open:3", "open:4", "link:1", "pread:1", "write:1", "fsync:1", "ftruncate:1", "rename:1"};
  for (bool linked : {false, true}) {
    for (const char* at : calls) {
      SCOPED_TRACE(std::string(linked ? "written in place, " : "replaced, ") + at);
      std::string dir = kittest::temp_dir(), mark = kittest::temp_dir() + "/mark";
      kittest::write_file(dir + "/n.txt", crlf("old\n"));
      if (linked) {
        EXPECT_EQ(::link((dir + "/n.txt").c_str(), (dir + "/m.txt").c_str()), 0);
      }
      kittest::write_file(dir + "/victim", "precious\r\n");
      EXPECT_EQ(::symlink("victim", (dir + "/evil").c_str()), 0);
      kittest::RunOptions o;
      o.cwd = dir;
      o.env = kittest::failcall_env(std::string(at) + ":SWAP=" + dir + "/evil=" + dir + "/n.txt", mark);
      auto r = kittest::run(kittest::program("SCRIVA"), {}, crlf("a\nnew\n.\nw n.txt\nq\n"), o);
      EXPECT_EQ(content(dir + "/victim"), "precious\r\n") << r.err;
      struct stat st;
      // Refused, or done before the swap; never through it.
      if (r.code == 0) {
        EXPECT_EQ(::lstat((dir + "/n.txt").c_str(), &st), 0) << r.err;
      }
    }
  }
}

}  // namespace
