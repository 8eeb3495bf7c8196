// Files and handles: opening refused, handles out of range, rename that
// never replaces, delete, permission copy and case-blind names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "clib/clib.h"
#include "tests/clib/child.h"

namespace {

TEST(Files, OpenRefused) {
  std::string dir = kittest::temp_dir();
  std::string f = clibtest::temp_file("x");
  EXPECT_EQ(clib::fopen((dir + "/missing").c_str(), "r"), 0);
  EXPECT_EQ(clib::fopen((dir + "/missing").c_str(), "r+"), 0);
  EXPECT_EQ(clib::fopen((dir + "/no/such/dir").c_str(), "w"), 0);
  EXPECT_EQ(clib::fopen(dir.c_str(), "r"), 0);  // a directory is no file
  for (const char* mode : {"x", "", "R", "+r"}) EXPECT_EQ(clib::fopen(f.c_str(), mode), 0) << mode;
  EXPECT_EQ(clib::fopen(nullptr, "r"), 0);
}

TEST(Files, HandlesOutOfRangeAreRefused) {
  for (int16_t fd : {-1, 20, 21, 255, 32767, -32768}) {
    char buf[8] = "keep";
    EXPECT_EQ(clib::fgetc(fd), -1) << fd;
    EXPECT_EQ(clib::fputc('a', fd), -1) << fd;
    EXPECT_EQ(clib::write(fd, "a", 1), -1) << fd;
    EXPECT_EQ(clib::fwrite("a", 1, 1, fd), 0) << fd;
    EXPECT_EQ(clib::read(fd, buf, 4), 0) << fd;
    EXPECT_EQ(clib::fgets(buf, 8, fd), nullptr) << fd;
    EXPECT_EQ(clib::fclose(fd), clib::ERR) << fd;
    EXPECT_EQ(clib::auxbuf(fd, 64), clib::ERR) << fd;
    EXPECT_EQ(clib::isatty(fd), 0) << fd;
    EXPECT_EQ(clib::iscons(fd), 0) << fd;
    EXPECT_EQ(clib::fcopymode("/", fd), clib::ERR) << fd;
    clib::fputs("ignored", fd);
  }
}

TEST(Files, ClosedHandleIsRefused) {
  std::string f = clibtest::temp_file("abc");
  int16_t fd = clib::fopen(f.c_str(), "r+");
  ASSERT_GT(fd, 4);
  ASSERT_LT(fd, 20);
  EXPECT_EQ(clib::fclose(fd), 0);
  EXPECT_EQ(clib::fclose(fd), clib::ERR);
  EXPECT_EQ(clib::fgetc(fd), -1);
  EXPECT_EQ(clib::fputc('a', fd), -1);
  EXPECT_EQ(kittest::read_file(f), "abc");
}

TEST(Files, HandlesRunOutAndComeBack) {
  std::string f = clibtest::temp_file("abc");
  std::vector<int16_t> open;
  for (int i = 0; i < 25; i++) {
    int16_t fd = clib::fopen(f.c_str(), "r");
    if (!fd) break;
    EXPECT_GT(fd, 0);
    EXPECT_LT(fd, 20);
    open.push_back(fd);
  }
  EXPECT_LE(open.size(), 15u);  // 0..4 are taken from the start
  EXPECT_EQ(clib::fopen(f.c_str(), "r"), 0);
  // Refused for want of a handle, "w" and "a" leave the file as it was.
  EXPECT_EQ(clib::fopen(f.c_str(), "w"), 0);
  EXPECT_EQ(clib::fopen(f.c_str(), "a"), 0);
  EXPECT_EQ(kittest::read_file(f), "abc");
  for (int16_t fd : open) EXPECT_EQ(clib::fclose(fd), 0);
  int16_t again = clib::fopen(f.c_str(), "r");
  EXPECT_GT(again, 0);
  clib::fclose(again);
}

TEST(Files, DevicesAndDisk) {
  std::string f = clibtest::temp_file("abc");
  int16_t disk = clib::fopen(f.c_str(), "r");
  int16_t null = clib::fopen("/dev/null", "r+");
  ASSERT_GT(disk, 0);
  ASSERT_GT(null, 0);
  EXPECT_EQ(clib::isatty(disk), 0);
  EXPECT_NE(clib::isatty(null), 0);
  EXPECT_EQ(clib::iscons(null), 0);
  EXPECT_EQ(clib::fgetc(null), -1);
  EXPECT_EQ(clib::fputc('a', null), 'a');
  // The auxiliary device and the printer: open, devices, lead nowhere.
  for (int16_t fd : {clib::STDAUX, clib::STDPRN}) {
    EXPECT_NE(clib::isatty(fd), 0);
    EXPECT_EQ(clib::iscons(fd), 0);
    EXPECT_EQ(clib::fgetc(fd), -1);
    EXPECT_EQ(clib::fputc('a', fd), 'a');
    EXPECT_EQ(clib::write(fd, "abc", 3), 3);
  }
  clib::fclose(disk);
  clib::fclose(null);
}

TEST(Files, RenameNeverReplaces) {
  std::string dir = kittest::temp_dir();
  std::string a = dir + "/a", b = dir + "/b", c = dir + "/c";
  kittest::write_file(a, "A");
  kittest::write_file(b, "B");
  EXPECT_EQ(clib::rename(a.c_str(), b.c_str()), clib::ERR);
  EXPECT_EQ(kittest::read_file(a), "A");
  EXPECT_EQ(kittest::read_file(b), "B");
  EXPECT_EQ(clib::rename(a.c_str(), c.c_str()), 0);
  EXPECT_EQ(kittest::read_file(c), "A");
  EXPECT_EQ(clib::fopen(a.c_str(), "r"), 0);
  EXPECT_EQ(clib::rename(a.c_str(), (dir + "/d").c_str()), clib::ERR);
  std::string sub = dir + "/sub";
  ::mkdir(sub.c_str(), 0777);
  EXPECT_EQ(clib::rename(sub.c_str(), (dir + "/e").c_str()), clib::ERR);
  EXPECT_TRUE(std::filesystem::is_directory(sub));
}

TEST(Files, Remove) {
  std::string f = clibtest::temp_file("x");
  EXPECT_EQ(clib::remove(f.c_str()), 0);
  EXPECT_EQ(clib::fopen(f.c_str(), "r"), 0);
  EXPECT_EQ(clib::remove(f.c_str()), clib::ERR);
}

TEST(Files, CopyModeGivesThePermissionBits) {
  std::string dir = kittest::temp_dir();
  std::string old = dir + "/old", made = dir + "/new";
  kittest::write_file(old, "x");
  ::chmod(old.c_str(), 0751);
  int16_t fd = clib::fopen(made.c_str(), "w");
  ASSERT_GT(fd, 0);
  EXPECT_EQ(clib::fcopymode(old.c_str(), fd), 0);
  EXPECT_EQ(clib::fcopymode((dir + "/missing").c_str(), fd), clib::ERR);
  clib::fclose(fd);
  struct stat st;
  ASSERT_EQ(::stat(made.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);
}

TEST(Files, DosNamesFindAnyLetterCase) {
  std::string dir = kittest::temp_dir();
  ::mkdir((dir + "/Tables").c_str(), 0777);
  kittest::write_file(dir + "/Tables/80x86.Mit", "table");
  std::string upper = dir + "/TABLES/80X86.MIT";
  clib::set_dos_names(false);
  EXPECT_EQ(clib::fopen(upper.c_str(), "r"), 0);
  clib::set_dos_names(true);
  int16_t fd = clib::fopen(upper.c_str(), "r");
  ASSERT_GT(fd, 0);
  EXPECT_EQ(clib::fgetc(fd), 't');
  clib::fclose(fd);

  // Writing: directories are found, the file itself keeps its name unless a
  // case-blind match exists, which is then emptied and used.
  fd = clib::fopen((dir + "/TABLES/80X86.OBJ").c_str(), "w");
  ASSERT_GT(fd, 0);
  clib::fputs("obj", fd);
  clib::fclose(fd);
  EXPECT_EQ(kittest::read_file(dir + "/Tables/80X86.OBJ"), "obj");
  fd = clib::fopen((dir + "/tables/80X86.mit").c_str(), "w");
  ASSERT_GT(fd, 0);
  clib::fputs("new", fd);
  clib::fclose(fd);
  EXPECT_EQ(kittest::read_file(dir + "/Tables/80x86.Mit"), "new");
  struct stat st;
  EXPECT_NE(::stat((dir + "/Tables/80X86.mit").c_str(), &st), 0);
  EXPECT_EQ(clib::fopen((dir + "/NONE/80X86.OBJ").c_str(), "w"), 0);
  clib::set_dos_names(false);
}

}  // namespace
