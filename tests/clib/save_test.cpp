// The calls a program saves a file with: a file opened once and checked
// through that handle (a link swapped in is refused), what a file made
// anew beside it would lose, files made exclusively, and a handle written
// again from its start and cut where it stands.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>

#include "clib/clib.h"
#include "tests/support/run.h"

namespace {

std::string text_of(const std::string& path) {
  try {
    return kittest::read_file(path);
  } catch (const std::exception&) {
    return "<none>";
  }
}

TEST(Save, TheFileIsCheckedThroughTheHandleItIsWrittenBy) {
  std::string d = kittest::temp_dir();
  kittest::write_file(d + "/f", "old text\n");
  kittest::write_file(d + "/g", "other\n");
  EXPECT_EQ(::symlink("f", (d + "/ln").c_str()), 0);
  ::mkfifo((d + "/fifo").c_str(), 0600);
  struct Row {
    std::string name, path;
    bool opens;
  };
  const Row rows[] = {
      {d + "/f", d + "/f", true},
      {d + "/ln", d + "/f", true},    // the kernel follows the link
      {d + "/ln", d + "/ln", false},  // a link where the file was checked
      {d + "/f", d + "/g", false},    // another file under the checked name
      {d + "/fifo", d + "/fifo", false},
      {d, d, false},
      {d + "/none", d + "/none", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name + " checked at " + r.path);
    int16_t fd = clib::fupdate(r.name.c_str(), r.path.c_str());
    EXPECT_EQ(fd > 0, r.opens);
    if (fd > 0) clib::fclose(fd);
  }
  // Opening changes nothing: the file is not emptied.
  EXPECT_EQ(text_of(d + "/f"), "old text\n");
  // A regular file is no device to write where it stands.
  EXPECT_EQ(clib::fdevice((d + "/f").c_str()), 0);
  EXPECT_EQ(clib::fdevice(d.c_str()), 0);
}

TEST(Save, AFileOpenForUpdateIsWrittenAgainAndCutWhereItStands) {
  std::string d = kittest::temp_dir();
  kittest::write_file(d + "/f", "a long old text\n");
  int16_t fd = clib::fupdate((d + "/f").c_str(), (d + "/f").c_str());
  ASSERT_GT(fd, 0);
  EXPECT_EQ(clib::fisat(fd, (d + "/f").c_str()), 1);
  // A copy of the whole file, from its start, whatever was read of it.
  EXPECT_EQ(clib::fgetc(fd), 'a');
  char tmp[300];
  int16_t copy = clib::ftemp((d + "/f").c_str(), fd, tmp, sizeof tmp);
  ASSERT_GT(copy, 0);
  EXPECT_EQ(std::string(tmp).rfind(d + "/.f.", 0), 0u) << tmp;
  EXPECT_EQ(clib::fcopy(fd, copy), 0);
  EXPECT_EQ(clib::fsync(copy), 0);
  EXPECT_EQ(clib::fclose(copy), 0);
  EXPECT_EQ(text_of(tmp), "a long old text\n");
  // Written anew from the start, then cut: nothing of the old tail stays.
  EXPECT_EQ(clib::frewind(fd), 0);
  clib::fputs("new\n", fd);
  EXPECT_EQ(clib::ftruncate(fd), 0);
  EXPECT_EQ(clib::fsync(fd), 0);
  EXPECT_EQ(clib::fclose(fd), 0);
  EXPECT_EQ(text_of(d + "/f"), clib::lines() == clib::Lines::lf ? "new\n" : "new\r\n");
}

TEST(Save, WhatAFileMadeAnewWouldNotKeep) {
  std::string d = kittest::temp_dir();
  kittest::write_file(d + "/one", "x");
  kittest::write_file(d + "/two", "x");
  EXPECT_EQ(::link((d + "/two").c_str(), (d + "/two2").c_str()), 0);
  auto whole = [&](const std::string& name) {
    int16_t fd = clib::fupdate((d + "/" + name).c_str(), (d + "/" + name).c_str());
    int16_t w = fd > 0 ? clib::fwhole(fd, (d + "/" + name).c_str()) : -1;
    if (fd > 0) clib::fclose(fd);
    return w;
  };
  EXPECT_EQ(whole("one"), 1);
  EXPECT_EQ(whole("two"), 0);
  if (::setxattr((d + "/one").c_str(), "user.note", "kept", 4, 0) == 0) {
    EXPECT_EQ(whole("one"), 0);
  }
  kittest::write_file(d + "/theirs", "x");
  if (::geteuid() == 0 && ::chown((d + "/theirs").c_str(), 4321, 4321) == 0) {
    EXPECT_EQ(whole("theirs"), 0);
  }
}

TEST(Save, SecondNamesAndReplacing) {
  std::string d = kittest::temp_dir();
  kittest::write_file(d + "/a", "a");
  kittest::write_file(d + "/b", "b");
  EXPECT_EQ(clib::link((d + "/a").c_str(), (d + "/a2").c_str()), 0);
  EXPECT_EQ(text_of(d + "/a2"), "a");
  EXPECT_EQ(clib::link((d + "/a").c_str(), (d + "/b").c_str()), clib::ERR);  // never over a name
  EXPECT_EQ(text_of(d + "/b"), "b");
  EXPECT_EQ(clib::replace((d + "/a").c_str(), (d + "/b").c_str()), 0);
  EXPECT_EQ(text_of(d + "/b"), "a");
  EXPECT_EQ(text_of(d + "/a"), "<none>");
  EXPECT_EQ(clib::fsyncdir((d + "/b").c_str()), 0);
  EXPECT_EQ(clib::fsyncdir((d + "/none/b").c_str()), clib::ERR);
}

}  // namespace
