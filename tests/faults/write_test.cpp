// The editor's w when the file's writes start to fail at every size: the
// old contents survive, the failure is shown, the buffer and its changed
// state stay, and a second w once the cause is gone succeeds.  The editor
// runs on a terminal, one command at a time, so that the test can lift the
// limit between two commands.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <set>

#include "tests/faults/faults.h"
#include "tests/support/pty.h"
#include "tests/support/run.h"

namespace {

using faults::crlf;

std::string numbered(const char* word, int n) {
  std::string s;
  for (int i = 1; i <= n; i++) s += std::string(word) + " line " + std::to_string(i) + "\n";
  return crlf(s);
}

std::set<std::string> names(const std::string& dir) {
  std::set<std::string> n;
  DIR* d = opendir(dir.c_str());
  while (struct dirent* e = d ? readdir(d) : nullptr)
    if (e->d_name[0] != '.') n.insert(e->d_name);
  if (d) closedir(d);
  return n;
}

// content: the file's bytes, or "<none>" when it is not there.
std::string content(const std::string& path) {
  try {
    return kittest::read_file(path);
  } catch (const std::exception&) {
    return "<none>";
  }
}

struct Variant {
  const char* name;
  bool file_there;    // F holds the old text before the run
  const char* stale;  // a backup F.$$$ that is not the editor's, or nullptr
};

const Variant variants[] = {
    {"replacing a file", true, nullptr},
    {"a new file", false, nullptr},
    {"a backup name already taken", true, "someone else's\r\n"},
};

// start_limited: SCRIVA on a terminal in dir, its file-size limit set
// (SIGXFSZ ignored); the limit passes to the child through the fork.
kittest::Pty start_limited(const std::string& dir, const std::vector<std::string>& args, long limit) {
  ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit was, rl = {static_cast<rlim_t>(limit), RLIM_INFINITY};
  ::getrlimit(RLIMIT_FSIZE, &was);
  ::setrlimit(RLIMIT_FSIZE, &rl);
  kittest::PtyOptions o;
  o.cwd = dir;
  kittest::Pty p = kittest::pty_start(kittest::program("SCRIVA"), args, o);
  ::setrlimit(RLIMIT_FSIZE, &was);
  return p;
}

// step: types one command line and waits for the next prompt; what the
// command showed, or "<no answer>".  (Keys typed ahead would be taken by
// the editor's keyboard polls, so every line waits for the prompt.)
std::string step(kittest::Pty& p, const std::string& line) {
  size_t mark = p.seen.size();
  kittest::pty_type(p, line + "\r");
  if (!kittest::pty_expect(p, "#", mark, 10000)) return "<no answer>";
  return p.seen.substr(mark, p.seen.find("#", mark) - mark);
}

bool shows_error(const std::string& s) { return s.find("error") != std::string::npos; }

// one_case: the whole story at one limit; empty when nothing was lost or
// misreported, else what went wrong.
std::string one_case(const Variant& v, long limit, const std::string& oldtext, const std::string& newtext) {
  std::string dir = kittest::temp_dir();
  // Without a file F, the editor starts on G and is then told to write F.
  kittest::write_file(dir + (v.file_there ? "/F" : "/G"), oldtext);
  if (v.stale) kittest::write_file(dir + "/F.$$$", v.stale);
  kittest::Pty p = start_limited(dir, {v.file_there ? "F" : "G"}, limit);
  struct Reap {
    kittest::Pty& p;
    ~Reap() {
      if (p.master >= 0) {
        kittest::pty_signal(p, SIGKILL);
        kittest::pty_wait(p, 2000);
      }
    }
  } reap{p};
  if (!kittest::pty_await_raw(p) || !kittest::pty_expect(p, "#", 0, 10000))
    return "the editor did not take the keyboard";
  if (!v.file_there && shows_error(step(p, "f F"))) return "f failed";
  std::string edit = step(p, "1,|s/old/new/");
  if (shows_error(edit)) return "the edit failed: " + edit;
  std::string first = step(p, "w");
  // With the backup name taken, the old file has nowhere to go: w fails
  // at any limit and leaves it in place.
  bool fails = static_cast<size_t>(limit) < newtext.size() || v.stale;
  std::string on_disk = content(dir + "/F");
  std::string backup = content(dir + "/F.$$$");
  if (first == "<no answer>") return "no answer to the first w";
  if (!fails) {
    if (shows_error(first)) return "a whole write reported " + first;
    if (on_disk != newtext) return "a whole write left other text";
  } else {
    if (!shows_error(first)) return "the failed write was not shown";
    // The old contents survive: under the backup name, or in place.
    if (v.file_there && backup != oldtext && on_disk != oldtext) return "the old text is gone";
    if (v.stale && (backup != v.stale || on_disk != oldtext)) return "a file was touched";
    // The buffer still counts as changed: the first q only warns.
    if (step(p, "q").find("didn't write to disk!") == std::string::npos) return "q did not warn of the changes";
    // The cause goes: the limit, and the other file under the backup name.
    struct rlimit open = {RLIM_INFINITY, RLIM_INFINITY};
    ::prlimit(p.pid, RLIMIT_FSIZE, &open, nullptr);
    if (v.stale) std::rename((dir + "/F.$$$").c_str(), (dir + "/OTHER").c_str());
    if (shows_error(step(p, "w"))) return "the second w failed";
    // The second w writes the buffer, so the buffer is still the edit.
    if (content(dir + "/F") != newtext) return "the second w did not write the edited text";
  }
  kittest::pty_type(p, "q\r");
  int code = kittest::pty_wait(p);
  if (code != 0) return "the editor ended with " + std::to_string(code) + " after its last w";
  std::set<std::string> want{"F"};
  if (!v.file_there) want.insert("G");
  if (v.stale) want.insert("OTHER");
  if (names(dir) != want) return "files left behind";
  if (v.stale && content(dir + "/OTHER") != v.stale) return "the other backup was touched";
  return "";
}

TEST(WriteFaults, TheOldTextSurvivesEveryFailurePointAndASecondWriteSucceeds) {
  const std::string oldtext = numbered("old", 42), newtext = numbered("new", 42);
  ASSERT_GT(newtext.size(), 512u);
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    faults::Tally t(std::string("SCRIVA w, ") + v.name);
    for (long k = 0; k <= static_cast<long>(newtext.size()); k++) {
      std::string why = one_case(v, k, oldtext, newtext);
      if (why.empty()) t.pass();
      else t.fail("limit " + std::to_string(k) + ": " + why);
    }
    EXPECT_EQ(t.bad, 0) << t.report();
    if (t.bad == 0) t.report();
  }
}

}  // namespace
