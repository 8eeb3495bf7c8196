// ZEMRA on table and object names that are not plain files: a FIFO as the
// table source, the object through a link onto the source, directories.
// What must never happen: a listing that waits for ever on a second open,
// or an object module written over its own source.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run.h"

namespace {

std::string fixture(const std::string& name) {
  return kittest::read_file(kittest::fixtures() + "/fixtures/zemra/" + name);
}

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// feed: writes text into the FIFO at path once a reader has opened it;
// gives up after a while when none comes.
void feed(const std::string& path, const std::string& text) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int fd;
  while ((fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
    if (errno != ENXIO || std::chrono::steady_clock::now() > until) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::fcntl(fd, F_SETFL, 0);
  for (size_t done = 0; done < text.size();) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;  // the reader went away
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

enum class Make { file, fifo, symlink, hardlink, dir };

struct Name {
  std::string name;
  Make make;
  std::string target;  // links: what they lead to
};

struct Case {
  const char* what;
  std::vector<Name> names;  // made in this order; S.MIT always holds the table
  std::vector<std::string> args;
  int code;
  std::string refused;      // the name after "- Can't Open ", when refused
  std::string object;       // the file that must then hold the object module
  bool early;               // refused before anything but the banner
};

TEST(ZemraNames, OddTableAndObjectNames) {
  const std::string table = fixture("small.mit");
  const Case cases[] = {
      {"a FIFO with a listing is refused, not read twice", {{"F.MIT", Make::fifo, ""}}, {"-O", "-L", "F"}, 10,
       "F.MIT", "", true},
      {"a FIFO without a listing is read once", {{"F.MIT", Make::fifo, ""}}, {"-O", "F"}, 0, "", "F.OBJ", false},
      {"the object as a link onto the source", {{"S.OBJ", Make::symlink, "S.MIT"}}, {"-O", "S"}, 10, "S.OBJ", "", true},
      {"the object as a link through a link", {{"L.MIT", Make::symlink, "S.MIT"}, {"S.OBJ", Make::symlink, "L.MIT"}},
       {"-O", "S"}, 10, "S.OBJ", "", true},
      {"the object as a hard link of the source", {{"S.OBJ", Make::hardlink, "S.MIT"}}, {"-O", "S"}, 10, "S.OBJ",
       "", true},
      {"a source through a link makes its object beside the link", {{"L.MIT", Make::symlink, "S.MIT"}},
       {"-O", "-L", "L"}, 0, "", "L.OBJ", false},
      {"a link onto the source without an object is only read", {{"S.OBJ", Make::symlink, "S.MIT"}}, {"-L", "S"}, 0,
       "", "", false},
      {"a directory as the source", {{"D.MIT", Make::dir, ""}}, {"-O", "D"}, 10, "D.MIT", "", true},
      // Found out where the object is opened, after the table usage report.
      {"a directory as the object", {{"S.OBJ", Make::dir, ""}}, {"-O", "S"}, 10, "S.OBJ", "", false},
  };
  // The object module a plain file of that base name gives, to compare
  // with (the module carries the name of its source).
  auto module = [&](const std::string& object) {
    std::string base = object.substr(0, object.find('.'));
    std::string plain = kittest::temp_dir();
    kittest::write_file(plain + "/" + base + ".MIT", table);
    kittest::RunOptions po;
    po.cwd = plain;
    kittest::run(kittest::program("ZEMRA"), {"-O", base}, "", po);
    return kittest::read_file(plain + "/" + object);
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = kittest::temp_dir();
    kittest::write_file(dir + "/S.MIT", table);
    std::vector<std::jthread> feeders;  // joined however the case ends
    for (const Name& n : c.names) {
      std::string p = dir + "/" + n.name;
      if (n.make == Make::fifo) {
        ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
        feeders.emplace_back(feed, p, table);
      } else if (n.make == Make::symlink) {
        ASSERT_EQ(::symlink(n.target.c_str(), p.c_str()), 0);
      } else if (n.make == Make::hardlink) {
        ASSERT_EQ(::link((dir + "/" + n.target).c_str(), p.c_str()), 0);
      } else if (n.make == Make::dir) {
        ASSERT_EQ(::mkdir(p.c_str(), 0755), 0);
      }
    }
    kittest::RunOptions o;
    o.cwd = dir;
    o.timeout_seconds = 20;
    kittest::RunResult r = kittest::run(kittest::program("ZEMRA"), c.args, "", o);
    feeders.clear();
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_EQ(kittest::read_file(dir + "/S.MIT"), table) << "the source was changed";
    if (!c.refused.empty()) {
      EXPECT_NE(r.err.find("\r\n- Can't Open " + c.refused + "\r\nExit Code: 10\r\n"), std::string::npos) << r.err;
      if (c.early) {
        EXPECT_EQ(r.err.find("mntbl[]"), std::string::npos) << r.err;
      }
    }
    if (!c.object.empty()) {
      EXPECT_EQ(kittest::read_file(dir + "/" + c.object), module(c.object));
    }
    if (c.code != 0 && c.names[0].make == Make::fifo) {
      EXPECT_FALSE(exists(dir + "/F.OBJ"));
    }
  }
}

}  // namespace
