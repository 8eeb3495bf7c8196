/*
 * Runs each row twice, first under the upper-case name and then under the lower-case one, each
 * time in a directory asked for anew. A run writes the row's files, takes write permission from
 * the readonly paths, starts the program and gives the permission back. Then the files, both
 * output streams and the exit code are compared with the row's Want for that name.
 */
#include "tests/conventions/conventions.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/support/run.h"

namespace conventions {

namespace {

std::string lower_of(const std::string& upper) {
  std::string s;
  for (char c : upper) s.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  return s;
}

// make_dirs: every directory on the way to path, below top.
void make_dirs(const std::string& top, const std::string& path) {
  // Stops at the last slash: a/b/c.txt makes a, then a/b, and leaves c.txt alone. A path that is
  // itself a directory needs a slash at its end, as run_one gives cwd.
  for (size_t at = path.find('/'); at != std::string::npos; at = path.find('/', at + 1))
    ::mkdir((top + "/" + path.substr(0, at)).c_str(), 0755);
}

// set_writable: path with or without write permission for everyone.
void set_writable(const std::string& path, bool on) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return;
  // Directories keep their search bits, so a read-only one becomes 0555 and the paths inside it
  // can still be reached by the later call that restores them.
  mode_t x = S_ISDIR(st.st_mode) ? 0111 : 0;
  ::chmod(path.c_str(), (on ? 0644 : 0444) | x);
}

void check_files(const std::string& dir, const Want& w) {
  struct stat st;
  for (const auto& [name, bytes] : w.made) {
    if (::lstat((dir + "/" + name).c_str(), &st) != 0) {
      ADD_FAILURE() << name << " was not made";
      continue;
    }
    EXPECT_EQ(kittest::read_file(dir + "/" + name), bytes) << name;
  }
  for (const std::string& name : w.absent) EXPECT_NE(::lstat((dir + "/" + name).c_str(), &st), 0) << name;
}

void run_one(const Row& r, bool upper) {
  std::string prog = upper ? r.program : lower_of(r.program);
  SCOPED_TRACE(r.name + " (" + prog + ")");
  auto text = [&](const std::string& s) { return upper && !r.raw ? kittest::crlf(s) : s; };
  std::string dir = kittest::temp_dir();
  for (const auto& [name, bytes] : r.files) {
    make_dirs(dir, name);
    kittest::write_file(dir + "/" + name, text(bytes));
  }
  if (!r.cwd.empty()) make_dirs(dir, r.cwd + "/");
  for (const std::string& p : r.readonly) set_writable(dir + "/" + p, false);
  kittest::RunOptions o;
  o.cwd = r.cwd.empty() ? dir : dir + "/" + r.cwd;
  kittest::RunResult got = kittest::run(kittest::program(prog), r.args, text(r.input), o);
  for (const std::string& p : r.readonly) set_writable(dir + "/" + p, true);
  const Want& w = upper ? r.upper : r.lower;
  check_files(dir, w);
  EXPECT_EQ(got.out, text(w.out));
  // raw spares out but not err: VEXA's messages are expected with CR LF under the upper-case name.
  EXPECT_EQ(got.err, upper ? kittest::crlf(w.err) : w.err);
  EXPECT_EQ(got.code, w.code);
}

}  // namespace

void run_rows(const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    run_one(r, true);
    run_one(r, false);
  }
}

}  // namespace conventions
