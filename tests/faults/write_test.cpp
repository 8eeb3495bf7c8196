// The editor's w when the file's writes start to fail at every size: the
// file's name holds the old text or the whole new text and nothing else,
// the failure is shown, the buffer and its changed state stay, and a
// second w once the cause is gone succeeds.  Files are replaced by a
// rename, or written in place when they have a second link.  The editor
// runs on a terminal, one command at a time, so that the test can lift the
// limit between two commands.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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
  bool linked;        // F has a second link, L: it is written in place
};

const Variant variants[] = {
    {"replacing a file", true, nullptr, false},
    {"a new file", false, nullptr, false},
    {"a backup name already taken", true, "someone else's\r\n", false},
    {"a file with a second link", true, nullptr, true},
};

// Reap: an editor still running when a case ends early is killed and
// reaped.
struct Reap {
  kittest::Pty& p;
  ~Reap() {
    if (p.master >= 0) {
      kittest::pty_signal(p, SIGKILL);
      kittest::pty_wait(p, 2000);
    }
  }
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
  if (v.linked) {
    EXPECT_EQ(::link((dir + "/F").c_str(), (dir + "/L").c_str()), 0);
  }
  kittest::Pty p = start_limited(dir, {v.file_there ? "F" : "G"}, limit);
  Reap reap{p};
  if (!kittest::pty_await_raw(p) || !kittest::pty_expect(p, "#", 0, 10000))
    return "the editor did not take the keyboard";
  if (!v.file_there && shows_error(step(p, "f F"))) return "f failed";
  std::string edit = step(p, "1,|s/old/newer/");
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
    // The old text is back under the file's own name; a new file is gone.
    if (on_disk != (v.file_there ? oldtext : "<none>")) return "the file holds " + on_disk.substr(0, 40);
    if (v.linked && content(dir + "/L") != oldtext) return "the other link lost the old text";
    // Only a file written in place keeps a backup after a failure, once
    // the old text could be copied there.
    bool copied = v.linked && static_cast<size_t>(limit) >= oldtext.size();
    if (v.stale ? backup != v.stale : backup != (copied ? oldtext : "<none>"))
      return "the backup holds " + backup.substr(0, 40);
    // The buffer still counts as changed: the first q only warns.
    if (step(p, "q").find("didn't write to disk!") == std::string::npos) return "q did not warn of the changes";
    // The cause goes: the limit, and the other file under the backup name.
    struct rlimit open = {RLIM_INFINITY, RLIM_INFINITY};
    ::prlimit(p.pid, RLIMIT_FSIZE, &open, nullptr);
    if (v.stale) std::rename((dir + "/F.$$$").c_str(), (dir + "/OTHER").c_str());
    if (shows_error(step(p, "w"))) return "the second w failed";
    // The second w writes the buffer, so the buffer is still the edit.
    if (content(dir + "/F") != newtext) return "the second w did not write the edited text";
    if (v.linked && content(dir + "/L") != newtext) return "the other link did not get the edited text";
  }
  kittest::pty_type(p, "q\r");
  int code = kittest::pty_wait(p);
  if (code != 0) return "the editor ended with " + std::to_string(code) + " after its last w";
  std::set<std::string> want{"F"};
  if (!v.file_there) want.insert("G");
  if (v.stale) want.insert("OTHER");
  if (v.linked) want.insert("L");
  if (names(dir) != want) return "files left behind";
  if (v.stale && content(dir + "/OTHER") != v.stale) return "the other backup was touched";
  return "";
}

TEST(WriteFaults, TheOldTextSurvivesEveryFailurePointAndASecondWriteSucceeds) {
  const std::string oldtext = numbered("old", 42), newtext = numbered("newer", 42);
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

// lowest_free: the descriptor number the process's next open would get.
int lowest_free(pid_t pid) {
  std::set<int> used;
  DIR* d = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  while (struct dirent* e = d ? readdir(d) : nullptr)
    if (e->d_name[0] != '.') used.insert(std::atoi(e->d_name));
  if (d) closedir(d);
  int n = 0;
  while (used.count(n)) n++;
  return n;
}

// When no descriptor is left for the new file or the backup copy, the old
// text stays under its name, on both paths; with one free again, w works.
TEST(WriteFaults, NoDescriptorLeftForTheNewFile) {
  for (bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "written in place" : "replaced by a rename");
    std::string dir = kittest::temp_dir();
    kittest::write_file(dir + "/F", numbered("old", 3));
    if (linked) {
      EXPECT_EQ(::link((dir + "/F").c_str(), (dir + "/L").c_str()), 0);
    }
    kittest::Pty p = start_limited(dir, {"F"}, -1);
    Reap reap{p};
    ASSERT_TRUE(kittest::pty_await_raw(p));
    ASSERT_TRUE(kittest::pty_expect(p, "#", 0, 10000));
    EXPECT_FALSE(shows_error(step(p, "1,|s/old/new/")));
    struct rlimit open, tight;
    ASSERT_EQ(::prlimit(p.pid, RLIMIT_NOFILE, nullptr, &open), 0);
    tight = {static_cast<rlim_t>(lowest_free(p.pid)), open.rlim_max};
    ASSERT_EQ(::prlimit(p.pid, RLIMIT_NOFILE, &tight, nullptr), 0);
    EXPECT_TRUE(shows_error(step(p, "w")));
    EXPECT_EQ(content(dir + "/F"), numbered("old", 3));
    std::set<std::string> want{"F"};
    if (linked) want.insert("L");
    EXPECT_EQ(names(dir), want);
    ASSERT_EQ(::prlimit(p.pid, RLIMIT_NOFILE, &open, nullptr), 0);
    EXPECT_FALSE(shows_error(step(p, "w")));
    EXPECT_EQ(content(dir + "/F"), numbered("new", 3));
    EXPECT_EQ(content(dir + (linked ? "/L" : "/F")), numbered("new", 3));
    kittest::pty_type(p, "q\r");
    EXPECT_EQ(kittest::pty_wait(p), 0);
    EXPECT_EQ(names(dir), want);
  }
}

}  // namespace
