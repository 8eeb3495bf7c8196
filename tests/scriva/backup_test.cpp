// Backups the editor leaves or meets: one beside a file read is told, one
// that a write could not delete is said so and taken as the editor's own
// at the next w, and a file with extended attributes keeps them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "tests/scriva/edit.h"
#include "tests/support/failcall.h"

using namespace scrivatest;
using kittest::read_file;
using kittest::write_file;

namespace {

TEST(ScrivaBackups, ABackupBesideAFileReadIsToldOnce) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    const char* commands;
    const char* err;
  };
  const Row rows[] = {
      {"at start-up", {"t.txt"}, "q\n", "backup t.$$$ found\n"},
      {"at start-up, after the file failed to open", {"none.txt"}, "q\n", "open error\nbackup none.$$$ found\n"},
      {"at e, after its own error", {}, "e none.txt\nq\n",
       "open \aerror\nbackup none.$$$ found\n\aExit Code: 7\n"},
      {"once for each read", {"t.txt"}, "e\ne\nq\n", "backup t.$$$ found\nbackup t.$$$ found\nbackup t.$$$ found\n"},
      {"not at r", {}, "r t.txt\nq\nq\n", "didn't write to disk!\n"},
      {"through a link, beside the file it names", {"ln"}, "q\n", "backup t.$$$ found\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string d = kittest::temp_dir();
    write_file(d + "/t.txt", "text\r\n");
    write_file(d + "/t.$$$", "earlier\r\n");
    write_file(d + "/none.$$$", "earlier\r\n");
    EXPECT_EQ(::symlink("t.txt", (d + "/ln").c_str()), 0);
    auto res = runin(d, r.args, r.commands);
    EXPECT_EQ(res.err, crlf(r.err));
    EXPECT_EQ(read_file(d + "/t.$$$"), "earlier\r\n");  // told, never touched
  }
}

// A backup that a good w could not delete is said so; the next w takes
// it as the editor's own and deletes it once its own new text is saved.
TEST(ScrivaBackups, ABackupThatCouldNotGoIsTheEditorsOwn) {
  for (bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "written in place" : "replaced by a rename");
    std::string d = kittest::temp_dir(), mark = kittest::temp_dir() + "/mark";
    write_file(d + "/t.txt", "old\r\n");
    if (linked) {
      EXPECT_EQ(::link((d + "/t.txt").c_str(), (d + "/u.txt").c_str()), 0);
    }
    kittest::RunOptions o;
    o.env = kittest::failcall_env("unlink:1:EIO", mark);
    auto r = runin(d, {"t.txt"}, "s/old/new/\nw\ns/new/newer/\nw\nq\n", o);
    EXPECT_EQ(r.err, crlf("backup t.$$$ not deleted\n"));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(read_file(d + "/t.txt"), "newer\r\n");
    std::set<std::string> want{"t.txt"};
    if (linked) want.insert("u.txt");
    EXPECT_EQ(names(d), want);
  }
}

TEST(ScrivaBackups, AFileWithExtendedAttributesKeepsThem) {
  std::string d = kittest::temp_dir();
  write_file(d + "/t.txt", "old\r\n");
  if (::setxattr((d + "/t.txt").c_str(), "user.note", "kept", 4, 0) != 0)
    GTEST_SKIP() << "no extended attributes on this file system";
  struct stat before, after;
  ::stat((d + "/t.txt").c_str(), &before);
  auto r = runin(d, {"t.txt"}, "s/old/new/\nw\nq\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(d + "/t.txt"), "new\r\n");
  char v[8] = {};
  EXPECT_EQ(::getxattr((d + "/t.txt").c_str(), "user.note", v, sizeof v), 4);
  EXPECT_STREQ(v, "kept");
  ::stat((d + "/t.txt").c_str(), &after);
  EXPECT_EQ(after.st_ino, before.st_ino);  // written where it is
  EXPECT_EQ(names(d), (std::set<std::string>{"t.txt"}));
}

}  // namespace
