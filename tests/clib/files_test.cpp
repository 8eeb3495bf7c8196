// Files and handles: opening refused, handles out of range, rename that
// never replaces, delete, names told and followed, new files that take
// the bits of an old one, and case-blind names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "clib/clib.h"
#include "tests/clib/fixtures.h"

namespace {

TEST(Files, OpenRefused) {
  std::string dir = kittest::temp_dir();
  std::string f = clibtest::temp_file("x");
  EXPECT_EQ(clib::fopen((dir + "/missing").c_str(), "r"), 0);
  EXPECT_EQ(clib::fopen((dir + "/missing").c_str(), "r+"), 0);
  // Mode "w" may make a file but not the directories above it, so a path through a missing
  // directory is refused.
  EXPECT_EQ(clib::fopen((dir + "/no/such/dir").c_str(), "w"), 0);
  EXPECT_EQ(clib::fopen(dir.c_str(), "r"), 0);  // a directory is no file
  // The file f exists, so only the mode can cause the refusal. The letter is case-sensitive and
  // must come before the plus sign.
  for (const char* mode : {"x", "", "R", "+r"}) EXPECT_EQ(clib::fopen(f.c_str(), mode), 0) << mode;
  EXPECT_EQ(clib::fopen(nullptr, "r"), 0);
}

TEST(Files, HandlesOutOfRangeAreRefused) {
  // Valid handles lie below 20, so -1 and 20 sit just outside the range, and 32767 and -32768 are
  // the ends of int16_t.
  for (int16_t fd : {-1, 20, 21, 255, 32767, -32768}) {
    char buf[8] = "keep";
    EXPECT_EQ(clib::fgetc(fd), -1) << fd;
    EXPECT_EQ(clib::fputc('a', fd), -1) << fd;
    EXPECT_EQ(clib::write(fd, "a", 1), -1) << fd;
    // The refusal differs by call: write and the character calls give -1, while fwrite and read
    // give a count of 0, which for read looks the same as the end of the data.
    EXPECT_EQ(clib::fwrite("a", 1, 1, fd), 0) << fd;
    EXPECT_EQ(clib::read(fd, buf, 4), 0) << fd;
    EXPECT_EQ(clib::fgets(buf, 8, fd), nullptr) << fd;
    EXPECT_EQ(clib::fclose(fd), clib::ERR) << fd;
    EXPECT_EQ(clib::auxbuf(fd, 64), clib::ERR) << fd;
    EXPECT_EQ(clib::isatty(fd), 0) << fd;
    EXPECT_EQ(clib::iscons(fd), 0) << fd;
    // No result is checked here; it is enough that the call comes back.
    clib::fputs("ignored", fd);
  }
}

TEST(Files, ClosedHandleIsRefused) {
  std::string f = clibtest::temp_file("abc");
  int16_t fd = clib::fopen(f.c_str(), "r+");
  // Handles 0 to 4 are in use from the start, so the first one fopen can give is 5.
  ASSERT_GT(fd, 4);
  ASSERT_LT(fd, 20);
  EXPECT_EQ(clib::fclose(fd), 0);
  EXPECT_EQ(clib::fclose(fd), clib::ERR);
  EXPECT_EQ(clib::fgetc(fd), -1);
  EXPECT_EQ(clib::fputc('a', fd), -1);
  // Unchanged contents show that the refused fputc did not reach the file through the old handle.
  EXPECT_EQ(kittest::read_file(f), "abc");
}

TEST(Files, HandlesRunOutAndComeBack) {
  std::string f = clibtest::temp_file("abc");
  std::vector<int16_t> open;
  // With 5 to 19 free there are at most 15 handles to give, so 25 tries are more than enough and
  // the loop ends at the break on 0.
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
  // Opening with "w" would normally empty the file, so the handle must be found before the host
  // file is touched.
  EXPECT_EQ(kittest::read_file(f), "abc");
  for (int16_t fd : open) EXPECT_EQ(clib::fclose(fd), 0);
  // Closing gives the handles back, so an open that was refused a moment ago now works.
  int16_t again = clib::fopen(f.c_str(), "r");
  EXPECT_GT(again, 0);
  clib::fclose(again);
}

TEST(Files, DevicesAndDisk) {
  std::string f = clibtest::temp_file("abc");
  // A null device of the test's own, never the machine's.
  std::string dev = kittest::temp_dir() + "/null";
  // Making a device node usually takes root, so a host that refuses mknod skips the test instead
  // of failing it.
  if (::mknod(dev.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) GTEST_SKIP() << "no device nodes here";
  int16_t disk = clib::fopen(f.c_str(), "r");
  int16_t null = clib::fopen(dev.c_str(), "r+");
  ASSERT_GT(disk, 0);
  ASSERT_GT(null, 0);
  EXPECT_EQ(clib::isatty(disk), 0);
  // isatty answers for a character device of whatever kind; iscons is narrower and says no to the
  // null device.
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
  // The host's own rename would silently replace b. Here a taken target is an error, and both
  // files must keep their contents.
  EXPECT_EQ(clib::rename(a.c_str(), b.c_str()), clib::ERR);
  EXPECT_EQ(kittest::read_file(a), "A");
  EXPECT_EQ(kittest::read_file(b), "B");
  EXPECT_EQ(clib::rename(a.c_str(), c.c_str()), 0);
  EXPECT_EQ(kittest::read_file(c), "A");
  EXPECT_EQ(clib::fopen(a.c_str(), "r"), 0);
  // The name a went away with the rename to c, so this one fails for want of a source.
  EXPECT_EQ(clib::rename(a.c_str(), (dir + "/d").c_str()), clib::ERR);
  std::string sub = dir + "/sub";
  ::mkdir(sub.c_str(), 0777);
  // The target name is free, so the refusal comes from the source being a directory.
  EXPECT_EQ(clib::rename(sub.c_str(), (dir + "/e").c_str()), clib::ERR);
  EXPECT_TRUE(std::filesystem::is_directory(sub));
}

TEST(Files, Remove) {
  std::string f = clibtest::temp_file("x");
  EXPECT_EQ(clib::remove(f.c_str()), 0);
  EXPECT_EQ(clib::fopen(f.c_str(), "r"), 0);
  EXPECT_EQ(clib::remove(f.c_str()), clib::ERR);
}

TEST(Files, ANewFileTakesTheBitsOfTheFileItIsLike) {
  std::string dir = kittest::temp_dir();
  std::string old = dir + "/old";
  kittest::write_file(old, "x");
  struct Row {
    mode_t like;
    bool other_owner;  // like belongs to someone else (only when run as root)
    mode_t made;
  };
  const Row rows[] = {
      {0600, false, 0600}, {0751, false, 0751}, {04755, false, 04755}, {0644, true, 0600},
      {04755, true, 0700}, {0640, true, 0600},
  };
  for (const Row& r : rows) {
    // Only root can give a file to another owner, so those rows are left out for other users.
    if (r.other_owner && ::geteuid() != 0) continue;
    // The trace shows the mode in decimal: 0751 appears as 489.
    SCOPED_TRACE(r.like);
    // The owner is set before the mode because chown can clear the set-user-ID bit, which would
    // spoil the 04755 rows.
    EXPECT_EQ(::chown(old.c_str(), r.other_owner ? 4321 : ::geteuid(), r.other_owner ? 4321 : ::getegid()), 0);
    ::chmod(old.c_str(), r.like);
    int16_t like = clib::fopen(old.c_str(), "r");
    ASSERT_GT(like, 0);
    char name[300];
    // ftemp opens a new file and puts its name in name. The bits come from the open handle like,
    // and old supplies the path the name is built from.
    int16_t fd = clib::ftemp(old.c_str(), like, name, sizeof name);
    ASSERT_GT(fd, 0);
    std::string made = name;
    EXPECT_EQ(clib::fputc('y', fd), 'y');
    EXPECT_EQ(clib::fclose(fd), 0);
    struct stat st;
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    // The mask drops the file type but keeps the set-user-ID bit. When the model belongs to
    // someone else, only the owner's bits carry over: 04755 gives 0700 and 0640 gives 0600.
    EXPECT_EQ(st.st_mode & 07777, r.made);
    EXPECT_EQ(kittest::read_file(made), "y");
    // Never over a name that is there: the next one is made anew.
    int16_t again = clib::ftemp(old.c_str(), like, name, sizeof name);
    ASSERT_GT(again, 0);
    EXPECT_NE(std::string(name), made);
    EXPECT_EQ(clib::fclose(again), 0);
    EXPECT_EQ(kittest::read_file(made), "y");
    clib::fclose(like);
    ::unlink(made.c_str());
    ::unlink(name);
  }
  char name[300];
  EXPECT_EQ(clib::ftemp(old.c_str(), 7, name, sizeof name), 0);  // no such handle
  // Handle 0, which fopen gives on failure, is accepted here as no model at all, unlike the
  // unopened 7.
  int16_t fd = clib::ftemp(old.c_str(), 0, name, sizeof name);
  EXPECT_GT(fd, 0);
  EXPECT_EQ(clib::fclose(fd), 0);
  EXPECT_EQ(clib::ftemp(old.c_str(), 0, name, 8), 0);  // no room for the name
}

TEST(Files, NamesAreToldAndFollowed) {
  std::string d = kittest::temp_dir();
  ::mkdir((d + "/sub").c_str(), 0777);
  kittest::write_file(d + "/sub/f", "x");
  kittest::write_file(d + "/two", "x");
  EXPECT_EQ(::link((d + "/two").c_str(), (d + "/two2").c_str()), 0);
  EXPECT_EQ(::symlink("sub/f", (d + "/rel").c_str()), 0);
  // A relative link is resolved from the directory that holds it, and the text is joined without
  // being tidied, so sub/up comes out as sub/../two.
  EXPECT_EQ(::symlink("../two", (d + "/sub/up").c_str()), 0);
  EXPECT_EQ(::symlink("rel", (d + "/chain").c_str()), 0);
  // The target g does not exist, yet realname still succeeds and names the file that would be made
  // there.
  EXPECT_EQ(::symlink("g", (d + "/sub/dangling").c_str()), 0);
  EXPECT_EQ(::symlink("loop", (d + "/loop").c_str()), 0);
  ::mkfifo((d + "/fifo").c_str(), 0666);
  struct Row {
    std::string name, real;
    int16_t kind;
  };
  const Row rows[] = {
      {d + "/sub/f", d + "/sub/f", clib::NAME_FILE},
      {d + "/rel", d + "/sub/f", clib::NAME_FILE},
      {d + "/chain", d + "/sub/f", clib::NAME_FILE},
      {d + "/sub/up", d + "/sub/../two", clib::NAME_FILE},
      {d + "/sub/dangling", d + "/sub/g", clib::NAME_NONE},
      {d + "/none", d + "/none", clib::NAME_NONE},
      {d + "/fifo", d + "/fifo", clib::NAME_DEVICE},
      {"/dev/null", "/dev/null", clib::NAME_DEVICE},
      {d + "/sub", d + "/sub", clib::NAME_DIR},
  };
  char real[256];
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_EQ(clib::realname(r.name.c_str(), real, sizeof real), 0);
    EXPECT_EQ(real, r.real);
    // nameinfo gets the resolved name, so the kind is that of the target and not of the link.
    int16_t info = clib::nameinfo(real);
    ASSERT_NE(info, clib::ERR);
    // The result also carries flags such as NAME_WRITABLE, so the kind has to be masked out before
    // it is compared.
    EXPECT_EQ(info & clib::NAME_KIND, r.kind);
  }
  // A link to itself has no end, so realname must give up with an error.
  EXPECT_EQ(clib::realname((d + "/loop").c_str(), real, sizeof real), clib::ERR);
  EXPECT_EQ(clib::realname((d + "/rel").c_str(), real, 4), clib::ERR);
  // A missing directory cannot be looked at.
  EXPECT_EQ(clib::nameinfo((d + "/sub/nowhere/g").c_str()), clib::ERR);

  int16_t info = clib::nameinfo((d + "/sub/f").c_str());
  EXPECT_NE(info & clib::NAME_WRITABLE, 0);
  EXPECT_NE(info & clib::NAME_DIRWRITABLE, 0);
  // Root may write whatever the permission bits say, so the negative case only holds for other
  // users.
  if (::geteuid() != 0) {
    ::chmod((d + "/sub/f").c_str(), 0444);
    ::chmod((d + "/sub").c_str(), 0555);
    info = clib::nameinfo((d + "/sub/f").c_str());
    EXPECT_EQ(info & (clib::NAME_WRITABLE | clib::NAME_DIRWRITABLE), 0);
    ::chmod((d + "/sub").c_str(), 0777);
  }
}

TEST(Files, DosNamesFindAnyLetterCase) {
  std::string dir = kittest::temp_dir();
  ::mkdir((dir + "/Tables").c_str(), 0777);
  kittest::write_file(dir + "/Tables/80x86.Mit", "table");
  std::string upper = dir + "/TABLES/80X86.MIT";
  clib::set_dos_names(false);
  // Without DOS names the letter case must match, so the upper-case path finds nothing on a
  // case-sensitive host.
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
  // The write went into the existing 80x86.Mit, so no second file with the typed spelling may
  // appear.
  EXPECT_NE(::stat((dir + "/Tables/80X86.mit").c_str(), &st), 0);
  // No directory matches NONE in any letter case, and opening for writing does not make one.
  EXPECT_EQ(clib::fopen((dir + "/NONE/80X86.OBJ").c_str(), "w"), 0);
  // The setting outlasts the test, so it is turned off for whatever runs next in the same process.
  clib::set_dos_names(false);
}

}  // namespace
