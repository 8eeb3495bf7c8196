// w on every kind of name this host has: each row a starting tree, the
// editor's commands, and what must hold afterwards for every name in the
// tree (what it is, what it holds, its mode and owner) and which names
// exist, backups included.  Rows about permissions run as another user
// when the tests run as root, since root may write anything.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <atomic>
#include <future>
#include <thread>
#include <set>

#include "tests/scriva/edit.h"

using namespace scrivatest;

namespace {

namespace fs = std::filesystem;

constexpr int NOBODY = 65534;
constexpr int OTHER = 4321;  // a user who is nobody on this machine

// What stands in the tree before the run.
struct Entry {
  std::string path;
  char kind;         // f file (text), l symlink (text: target), h hard link (text: existing name), p FIFO, d directory,
                     // c a character device of the test's own that takes what is written (root only)
  std::string text = "";  // file contents with plain newlines
  int mode = -1;          // -1: as created
  int owner = -1;    // uid and gid to give it (only when we are root)
};

// What must hold for a name afterwards.
struct Want {
  std::string path;
  char kind;              // f, l (text: target), p, c (a character device), - (no such name)
  std::string text = "";  // file contents with plain newlines
  int mode = -1;          // -1: not checked
  int owner = -1;         // -1: not checked
};

struct Row {
  std::string name;
  std::vector<Entry> tree;
  std::string cwd;  // relative to the tree's top
  std::vector<std::string> args;
  std::string commands;
  std::string err;  // with plain newlines
  int code;
  std::vector<Want> want;
  std::set<std::string> names;  // every name in the tree afterwards
  bool as_nobody = false;      // about permissions: not as root
  bool needs_root = false;     // about other users' files
  std::string reader = "";     // a FIFO that the test reads while the editor runs
  std::string heard = "";      // what the reader must get, plain newlines
};

std::string top_dir() {
  // Under /tmp, so that another user can reach the tree and the program.
  char tmpl[] = "/tmp/scriva-kinds.XXXXXX";
  std::string d = ::mkdtemp(tmpl);
  ::chmod(d.c_str(), 0755);
  return d;
}

void make(const std::string& top, const Entry& e, int user) {
  std::string p = top + "/" + e.path;
  fs::create_directories(fs::path(p).parent_path());
  switch (e.kind) {
    case 'f': kittest::write_file(p, crlf(e.text)); break;
    case 'l': EXPECT_EQ(::symlink(e.text.c_str(), p.c_str()), 0); break;
    case 'h': EXPECT_EQ(::link((top + "/" + e.text).c_str(), p.c_str()), 0); break;
    case 'p': ::mkfifo(p.c_str(), 0666); break;
    case 'd': ::mkdir(p.c_str(), 0777); break;
    case 'c': ::mknod(p.c_str(), S_IFCHR | 0666, ::makedev(1, 3)); break;
  }
  int owner = e.owner >= 0 ? e.owner : user;
  if (::geteuid() == 0 && owner >= 0 && e.kind != 'l') {
    EXPECT_EQ(::chown(p.c_str(), owner, owner), 0);
  }
  if (e.mode >= 0) ::chmod(p.c_str(), static_cast<mode_t>(e.mode));
}

std::set<std::string> all_names(const std::string& top) {
  std::set<std::string> n;
  for (const auto& e : fs::recursive_directory_iterator(top))
    if (e.path().filename() != "SCRIVA") n.insert(e.path().lexically_relative(top).string());
  return n;
}

void expect(const std::string& top, const Want& w) {
  SCOPED_TRACE(w.path);
  std::string p = top + "/" + w.path;
  struct stat st;
  if (w.kind == '-') {
    EXPECT_NE(::lstat(p.c_str(), &st), 0);
    return;
  }
  ASSERT_EQ(::lstat(p.c_str(), &st), 0);
  if (w.mode >= 0) {
    EXPECT_EQ(static_cast<int>(st.st_mode & 07777), w.mode);
  }
  switch (w.kind) {
    case 'f':
      ASSERT_TRUE(S_ISREG(st.st_mode));
      // A file its owner may not read is read all the same.
      if (::access(p.c_str(), R_OK) != 0) ::chmod(p.c_str(), st.st_mode | 0400);
      EXPECT_EQ(kittest::read_file(p), crlf(w.text));
      break;
    case 'l':
      ASSERT_TRUE(S_ISLNK(st.st_mode));
      EXPECT_EQ(fs::read_symlink(p).string(), w.text);
      break;
    case 'p': EXPECT_TRUE(S_ISFIFO(st.st_mode)); break;
    case 'c': EXPECT_TRUE(S_ISCHR(st.st_mode)); break;
  }
  if (w.owner >= 0 && ::geteuid() == 0) {
    EXPECT_EQ(static_cast<int>(st.st_uid), w.owner);
    EXPECT_EQ(static_cast<int>(st.st_gid), w.owner);
  }
}

// reading: what a reader of the FIFO already open on fd gets while the
// editor runs.
std::future<std::string> reading(int fd) {
  return std::async(std::launch::async, [fd] {
    std::string got;
    char b[512];
    for (ssize_t n; (n = ::read(fd, b, sizeof b)) > 0;) got.append(b, static_cast<size_t>(n));
    ::close(fd);
    return got;
  });
}

void run_row(const Row& r) {
  SCOPED_TRACE(r.name);
  bool root = ::geteuid() == 0;
  if (r.needs_root && !root) return;
  int user = r.as_nobody && root ? NOBODY : -1;
  std::string top = top_dir();
  if (user >= 0) {
    EXPECT_EQ(::chown(top.c_str(), user, user), 0);
  }
  for (const Entry& e : r.tree) make(top, e, user);
  std::string bin = top + "/SCRIVA";
  fs::copy_file(kittest::program("SCRIVA"), bin);
  kittest::RunOptions o;
  o.cwd = top + "/" + r.cwd;
  o.uid = user;
  std::future<std::string> heard;
  // The test holds the FIFO open both ways while the editor runs, so that
  // the reader never waits for a writer that does not come.
  int keep = -1;
  if (!r.reader.empty()) {
    keep = ::open((top + "/" + r.reader).c_str(), O_RDWR);
    heard = reading(::open((top + "/" + r.reader).c_str(), O_RDONLY));
  }
  kittest::RunResult res = kittest::run(bin, r.args, crlf(r.commands), o);
  if (keep >= 0) {
    ::close(keep);
    EXPECT_EQ(heard.get(), crlf(r.heard));
  }
  EXPECT_EQ(res.err, crlf(r.err));
  EXPECT_EQ(res.code, r.code);
  for (const Want& w : r.want) expect(top, w);
  EXPECT_EQ(all_names(top), r.names);
  for (const auto& e : fs::recursive_directory_iterator(top))
    if (e.is_directory()) ::chmod(e.path().c_str(), 0755);
  fs::remove_all(top);
}

TEST(ScrivaKinds, WriteMeetsEveryKindOfName) {
  const std::string X7 = "\aExit Code: 7\n";
  const Row rows[] = {
      {"a plain file is replaced, with no backup left",
       {{"t.txt", 'f', "old\n", 0640}}, ".", {"t.txt"}, "s/old/new/\nw\n", "", 0,
       {{"t.txt", 'f', "new\n", 0640}}, {"t.txt"}},
      {"a period in the directory's name: the backup goes beside the file",
       {{"my.proj/notes", 'f', "old\n"}, {"my.proj/notes.$$$", 'f', "other\n"}},
       ".", {"my.proj/notes"}, "s/old/new/\nw\n", "backup my.proj/notes.$$$ found\nbackup \aerror\n" + X7, 7,
       {{"my.proj/notes", 'f', "old\n"}, {"my.proj/notes.$$$", 'f', "other\n"}},
       {"my.proj", "my.proj/notes", "my.proj/notes.$$$"}},
      {"a file beside a taken name of the old rule is written",
       {{"my.proj/notes", 'f', "old\n"}, {"my.$$$", 'f', "other\n"}},
       ".", {"my.proj/notes"}, "s/old/new/\nw\n", "", 0,
       {{"my.proj/notes", 'f', "new\n"}, {"my.$$$", 'f', "other\n"}},
       {"my.proj", "my.proj/notes", "my.$$$"}},
      {"a ../ name: the backup goes in that directory",
       {{"notes.txt", 'f', "old\n"}, {"notes.$$$", 'f', "other\n"}, {"sub", 'd'}},
       "sub", {"../notes.txt"}, "s/old/new/\nw\n", "backup ../notes.$$$ found\nbackup \aerror\n" + X7, 7,
       {{"notes.txt", 'f', "old\n"}}, {"notes.txt", "notes.$$$", "sub"}},
      {"a ../ name is written",
       {{"notes.txt", 'f', "old\n"}, {"sub", 'd'}}, "sub", {"../notes.txt"}, "s/old/new/\nw\n", "",
       0, {{"notes.txt", 'f', "new\n"}}, {"notes.txt", "sub"}},
      {"a symbolic link: the file it names is written, the link stays",
       {{"todo.txt", 'f', "old\n", 0600}, {"sym.txt", 'l', "todo.txt"}}, ".", {"sym.txt"},
       "s/old/new/\nw\n", "", 0,
       {{"todo.txt", 'f', "new\n", 0600}, {"sym.txt", 'l', "todo.txt"}}, {"todo.txt", "sym.txt"}},
      {"a link into another directory: the backup goes beside the file",
       {{"other/f.txt", 'f', "old\n"}, {"other/f.$$$", 'f', "keep\n"}, {"ln", 'l', "other/f.txt"}},
       ".", {"ln"}, "s/old/new/\nw\n", "backup other/f.$$$ found\nbackup \aerror\n" + X7, 7,
       {{"other/f.txt", 'f', "old\n"}, {"ln", 'l', "other/f.txt"}},
       {"other", "other/f.txt", "other/f.$$$", "ln"}},
      {"a link into another directory is written",
       {{"other/f.txt", 'f', "old\n"}, {"ln", 'l', "other/f.txt"}}, ".", {"ln"}, "s/old/new/\nw\n",
       "", 0, {{"other/f.txt", 'f', "new\n"}, {"ln", 'l', "other/f.txt"}}, {"other", "other/f.txt", "ln"}},
      {"a dangling link: the file it names is made",
       {{"ln", 'l', "made.txt"}}, ".", {"ln"}, "a\nnew\n.\nw\n", "open error\n  ", 0,
       {{"made.txt", 'f', "new\n"}, {"ln", 'l', "made.txt"}}, {"made.txt", "ln"}},
      {"a second hard link sees the new text",
       {{"a.txt", 'f', "old\n", 0604}, {"b.txt", 'h', "a.txt"}}, ".", {"a.txt"}, "s/old/new/\nw\n",
       "", 0, {{"a.txt", 'f', "new\n", 0604}, {"b.txt", 'f', "new\n", 0604}}, {"a.txt", "b.txt"}},
      {"a FIFO is written in place and stays a FIFO",
       {{"t.txt", 'f', "one\ntwo\n"}, {"ff", 'p'}}, ".", {"t.txt"}, "w ff\n", "", 0,
       {{"ff", 'p'}, {"t.txt", 'f', "one\ntwo\n"}}, {"t.txt", "ff"}, false, false, "ff", "one\ntwo\n"},
      {"a device through a link stays a device",
       {{"t.txt", 'f', "x\n"}, {"dev", 'c'}, {"null", 'l', "dev"}}, ".", {"t.txt"}, "w null\n", "", 0,
       {{"null", 'l', "dev"}, {"dev", 'c'}}, {"t.txt", "null", "dev"}, false, true},
      {"another user's file keeps its owner, mode and inode", 
       {{"t.txt", 'f', "old\n", 04750, OTHER}}, ".", {"t.txt"}, "s/old/new/\nw\n", "", 0,
       {{"t.txt", 'f', "new\n", 04750, OTHER}}, {"t.txt"}, false, true},
      {"an unreadable file is not replaced by the empty buffer",
       {{"p.txt", 'f', "secret\n", 0200}}, ".", {"p.txt"}, "a\nx\n.\nw\nw\nq\n",
       "open error\n  not the whole file!\n", 0, {{"p.txt", 'f', "x\n", 0200}}, {"p.txt"}, true},
      {"an unreadable file warns once before it is written over",
       {{"p.txt", 'f', "secret\n", 0}}, ".", {"p.txt"}, "a\nx\n.\nw\nw\nq\n",
       "open error\n  not the whole file!\nreadonly \aerror\ndidn't write to disk!\n" + X7, 7,
       {{"p.txt", 'f', "secret\n", 0}}, {"p.txt"}, true},
      {"a read-only file is not replaced",
       {{"r.txt", 'f', "old\n", 0444}}, ".", {"r.txt"}, "s/old/new/\nw\n", "readonly \aerror\n" + X7, 7,
       {{"r.txt", 'f', "old\n", 0444}}, {"r.txt"}, true},
      {"a read-only directory is left as it is",
       {{"ro", 'd'}, {"ro/t.txt", 'f', "old\n"}, {"ro", 'd', "", 0555}}, ".", {"ro/t.txt"},
       "s/old/new/\nw\n", "directory \aerror\n" + X7, 7, {{"ro/t.txt", 'f', "old\n"}},
       {"ro", "ro/t.txt"}, true},
      {"a new file in a read-only directory",
       {{"ro", 'd', "", 0555}}, ".", {}, "a\nx\n.\nw ro/n.txt\n", "  directory \aerror\n" + X7, 7,
       {{"ro/n.txt", '-'}}, {"ro"}, true},
  };
  for (const Row& r : rows) run_row(r);
}

// A secret file's new text is never readable by others, not even for a
// moment: every file that appears in the directory is looked at the
// moment it appears.
TEST(ScrivaKinds, ASecretsNewTextIsNeverOpenToOthers) {
  std::string d = kittest::temp_dir();
  kittest::write_file(d + "/s.txt", "secret\r\n");
  ::chmod((d + "/s.txt").c_str(), 0600);
  int in = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(in, 0);
  ASSERT_GE(::inotify_add_watch(in, d.c_str(), IN_CREATE), 0);
  std::string commands;
  for (int i = 0; i < 50; i++) commands += "s/t/t/\nw\n";
  std::atomic<bool> done{false};
  std::atomic<int> seen{0}, open_to_others{0};
  std::thread watch([&] {
    char buf[4096];
    while (!done) {
      ssize_t n = ::read(in, buf, sizeof buf);
      for (ssize_t i = 0; i < n;) {
        auto* ev = reinterpret_cast<inotify_event*>(buf + i);
        struct stat st;
        if (ev->len && ::stat((d + "/" + ev->name).c_str(), &st) == 0) {
          seen++;
          if (st.st_mode & 077) open_to_others++;
        }
        i += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      }
    }
  });
  kittest::RunOptions o;
  o.cwd = d;
  auto r = kittest::run(kittest::program("SCRIVA"), {"s.txt"}, crlf(commands), o);
  done = true;
  watch.join();
  ::close(in);
  EXPECT_EQ(r.err, "");
  EXPECT_GT(seen.load(), 0);
  EXPECT_EQ(open_to_others.load(), 0);
  struct stat st;
  ASSERT_EQ(::stat((d + "/s.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A command line longer than the editor holds is refused whole; typed text
// lines still split.
TEST(ScrivaKinds, AnOverlongCommandLineIsRefusedWhole) {
  const std::string blanks = repeat(' ', 189);
  const Case cases[] = {
      {"192 characters", "a\nb\n", "1" + blanks + "p1,|d\n|\nl\n", "    2\n", "\aerror\n" FAILED},
      {"400 characters", "a\nb\n", "1" + blanks + repeat(' ', 200) + "p1,|d\n|\nl\n", "    2\n",
       "\aerror\n" FAILED},
      {"191 characters still run", "a\nb\n", "1" + repeat(' ', 189) + "p\n", CLS "*a\n b\n", ""},
  };
  for (const auto& c : cases) check(c);
}

}  // namespace
