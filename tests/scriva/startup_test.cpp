// The command line: options, the file named on it, and the store sized
// from the memory that is left.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/scriva/edit.h"

using namespace scrivatest;

namespace {

const char* const USAGE = "usage: SCRIVA [file] [-V]\n\aExit Code: 7\n";

TEST(ScrivaStartup, Options) {
  struct {
    const char* name;
    std::vector<std::string> args;
    const char* out;
    const char* err;
    int code;
  } cases[] = {
      {"no prompt and verbose 0 from a script", {"t.txt"}, "", "", 0},
      {"-V shows the start and after changes", {"t.txt", "-V"}, CLS "*1\n 2\n" CLS "*2\n", "", 0},
      {"-v too", {"-v", "t.txt"}, CLS "*1\n 2\n" CLS "*2\n", "", 0},
      {"-V twice is off again", {"-V", "t.txt", "-V"}, "", "", 0},
      {"-x is a usage error", {"t.txt", "-x"}, "", USAGE, 7},
      {"-Vx is a usage error", {"-Vx", "t.txt"}, "", USAGE, 7},
      {"a dash alone is a usage error", {"-"}, "", USAGE, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Edit e = edit("1\n2\n", "1d\n", c.args);
    EXPECT_EQ(e.out, crlf(c.out));
    EXPECT_EQ(e.err, crlf(c.err));
    EXPECT_EQ(e.code, c.code);
  }
}

TEST(ScrivaStartup, FileNames) {
  // With two names the last one counts.
  std::string d = kittest::temp_dir();
  kittest::write_file(d + "/a", "from a\r\n");
  kittest::write_file(d + "/b", "from b\r\n");
  kittest::RunOptions o;
  o.cwd = d;
  auto r = kittest::run(kittest::program("SCRIVA"), {"a", "b"}, crlf("f\n.p0\n"), o);
  EXPECT_EQ(r.out, crlf("b\n32749\n" CLS "*from b\n"));
  EXPECT_EQ(r.err, "");

  // A file that does not exist: an empty buffer and the name, so that w
  // creates it.
  Edit e = edit("-", "f\na\nnew\n.\nw\n", {"t.txt"});
  EXPECT_EQ(e.out, crlf("t.txt\n32761\n"));
  EXPECT_EQ(e.err, crlf("open error\n  "));
  EXPECT_EQ(e.file, crlf("new\n"));

  // A name of 30 characters does not fit; cut short it would name another
  // file, so none is taken.
  std::string n30 = repeat('n', 30);
  e = edit("x\n", "f\nw\n", {n30});
  EXPECT_EQ(e.out, crlf("32761\n"));
  EXPECT_EQ(e.err, crlf("error\n\aerror\n" FAILED));
  EXPECT_FALSE(std::filesystem::exists(e.dir + "/" + n30.substr(0, 29)));
  e = edit("x\n", "f\n", {repeat('n', 29)});
  EXPECT_EQ(e.out, crlf(repeat('n', 29) + "\n32761\n"));
  EXPECT_EQ(e.err, crlf("open error\n"));

  // Nor is a name that the 127-character command tail cut short: six names
  // of 23 characters leave the last one as "chapter-6-final-d".
  std::vector<std::string> chapters;
  for (int i = 1; i <= 6; i++) chapters.push_back("chapter-" + std::to_string(i) + "-final-draft.txt");
  e = edit("x\n", "f\nw\n", chapters);
  EXPECT_EQ(e.out, crlf("32761\n"));
  EXPECT_EQ(e.err, crlf("error\n\aerror\n" FAILED));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(e.dir), {}), 1);  // t.txt alone
}

TEST(ScrivaStartup, StoreFromWhatIsLeft) {
  // With a small data space the store is what is left less 600 bytes: it
  // follows the space byte for byte, below what the editor's own buffers
  // (1217 bytes) and the reserve leave.
  std::string d = kittest::temp_dir();
  kittest::RunOptions o;
  o.cwd = d;
  auto free_with = [&](const char* space) {
    auto r = kittest::run(kittest::test_program("scriva_small"), {space}, crlf("f\n"), o);
    EXPECT_EQ(r.code, 0) << r.err;
    return std::stoi(r.out);
  };
  int free3000 = free_with("3000");
  EXPECT_EQ(free3000 - free_with("2500"), 500);
  EXPECT_LE(free3000, 3000 - 1217 - 600 - 6);
  EXPECT_GT(free3000, 0);

  // Too little for the store: the editor cannot start.
  auto r = kittest::run(kittest::test_program("scriva_small"), {"1500"}, crlf("f\n"), o);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "\aExit Code: 77\r\n");
  EXPECT_EQ(r.code, 77);
}

}  // namespace
