// zemra's names: under the lower-case name a table is one of this host's
// paths, written as it stands, and the object lands in the current
// directory under the table's base name; ZEMRA keeps the DOS names.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/conventions/conventions.h"
#include "tests/support/run.h"

namespace {

using conventions::Row;
using Args = std::vector<std::string>;

const std::string BANNER =
    "Varnel Assembler M.I.T. Compiler, Version 1.2, Revision Level 13\n"
    "Instruction table compiler of the kit; free to use and share.\n\n";
const std::string SMALL_REPORT =
    "\n"
    " mntbl[]: used    11 of   363 dwords\n"
    " optbl[]: used     8 of   107 dwords\n"
    " mitbl[]: used    14 of   671 dwords\n"
    "mitbuf[]: used   219 of  8200 bytes \n";
const std::string USAGE_UPPER = "Usage: ZEMRA [-#] [-O] [-L] [table]\n";
const std::string USAGE_LOWER = "Usage: zemra [-#] [-O] [-L] [table]\n";
const std::string X10 = "Exit Code: 10\n";

std::string lf(const std::string& s) {
  std::string r;
  for (char c : s)
    if (c != '\r') r += c;
  return r;
}

std::string small_table() { return lf(kittest::read_file(kittest::fixtures() + "/fixtures/zemra/small.mit")); }

// Design: what ZEMRA gives for args in a scratch directory that holds
// table (made CR LF) at where; its output made LF, and the file obj.
struct Design {
  std::string out, err, obj;
};

Design design(const std::string& table, const std::string& where, const Args& args, const std::string& obj) {
  std::string dir = kittest::temp_dir();
  size_t slash = where.rfind('/');
  if (slash != std::string::npos) ::mkdir((dir + "/" + where.substr(0, slash)).c_str(), 0755);
  kittest::write_file(dir + "/" + where, kittest::crlf(table));
  kittest::RunOptions o;
  o.cwd = dir;
  kittest::RunResult r = kittest::run(kittest::program("ZEMRA"), args, "", o);
  EXPECT_EQ(r.code, 0) << r.err;
  return {lf(r.out), lf(r.err), kittest::read_file(dir + "/" + obj)};
}

// named: module with the name its header record holds (the object file's
// name) replaced; the rest of the module is byte for byte the same.
std::string named(const std::string& module, const std::string& name) {
  size_t first = 3 + static_cast<uint8_t>(module[1]) + (static_cast<uint8_t>(module[2]) << 8);
  std::string head = {'\x80', static_cast<char>(name.size() + 2), '\0', static_cast<char>(name.size())};
  head += name;
  uint8_t sum = 0;
  for (char c : head) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
  head += static_cast<char>(-sum);
  return head + module.substr(first);
}

// shipped: the kit's own table by its absolute path.  ZEMRA takes a
// leading "/" for a switch and reads the character after it; "/." keeps
// the path and keeps that character from being one of ZEMRA's switches.
std::string shipped() {
  char* real = ::realpath((kittest::fixtures() + "/../tables/80X86.MIT").c_str(), nullptr);
  std::string path = real ? real : "";
  std::free(real);
  if (path.size() > 1 && std::string("0123OoLl").find(path[1]) != std::string::npos) path = "/." + path;
  return path;
}

TEST(Conventions, ZemraNames) {
  const std::string small = small_table();
  const std::string obj = design(small, "SMALL.MIT", {"-O", "SMALL"}, "SMALL.OBJ").obj;
  const std::string table80 = lf(kittest::read_file(kittest::fixtures() + "/../tables/80X86.MIT"));
  const Design d80 = design(table80, "80X86.MIT", {"-O", "-L"}, "80X86.OBJ");
  const Design dsmall = design(small, "80X86.MIT", {"-O", "-L"}, "80X86.OBJ");
  const Design dtables = design(small, "tables/small.MIT", {"-O", "tables/small"}, "tables/SMALL.OBJ");
  const Design dcase = design(small, "Tables/Small.MIT", {"-O", "tables/small.mit"}, "Tables/SMALL.OBJ");
  const std::string abs = shipped();
  ASSERT_NE(abs, "");

  conventions::run_rows({
      {"an absolute path: the installed table compiled anywhere", "ZEMRA", {"-O", abs, "-L"}, {}, "",
       {"", BANNER + USAGE_UPPER + X10, 10},
       {d80.out, d80.err, 0, {{"80X86.OBJ", d80.obj}}}},
      {"..: the object goes into the current directory", "ZEMRA", {"-O", "../tables/SMALL"},
       {{"tables/SMALL.MIT", small}}, "",
       {"", BANNER + "- Invalid Extension: ../TABLES/SMALL\n" + X10, 10, {}, {"work/SMALL.OBJ", "tables/SMALL.OBJ"}},
       {"", BANNER + SMALL_REPORT, 0, {{"work/SMALL.OBJ", obj}}, {"tables/SMALL.OBJ"}}, false, "work"},
      {"a directory with a period", "ZEMRA", {"-O", "my.tables/SMALL.MIT"}, {{"my.tables/SMALL.MIT", small}}, "",
       {"", BANNER + "- Invalid Extension: MY.TABLES/SMALL.MIT\n" + X10, 10},
       {"", BANNER + SMALL_REPORT, 0, {{"SMALL.OBJ", obj}}, {"my.tables/SMALL.OBJ"}}},
      {"several periods: the last one begins the extension", "ZEMRA", {"-O", "x86.v2.mit"},
       {{"x86.v2.mit", small}}, "", {"", BANNER + "- Invalid Extension: X86.V2.MIT\n" + X10, 10},
       {"", BANNER + SMALL_REPORT, 0, {{"x86.v2.obj", named(obj, "x86.v2.obj")}}}},
      {"a lower-case extension gives a lower-case object", "ZEMRA", {"-O", "small.mit"}, {{"small.mit", small}}, "",
       {"", BANNER + SMALL_REPORT, 0, {{"SMALL.OBJ", obj}}},
       {"", BANNER + SMALL_REPORT, 0, {{"small.obj", named(obj, "small.obj")}}, {"SMALL.OBJ"}}},
      {"no extension: .MIT is added, the letters stay", "ZEMRA", {"-O", "tables/small"},
       {{"tables/small.MIT", small}}, "", {"", dtables.err, 0, {{"tables/SMALL.OBJ", dtables.obj}}},
       {"", BANNER + SMALL_REPORT, 0, {{"small.OBJ", named(obj, "small.OBJ")}}, {"tables/small.OBJ"}}},
      {"names as written: no case-blind lookup", "ZEMRA", {"-O", "tables/small.mit"},
       {{"Tables/Small.MIT", small}}, "", {"", dcase.err, 0, {{"Tables/SMALL.OBJ", dcase.obj}}},
       {"", BANNER + "- Can't Open tables/small.mit\n" + X10, 10, {}, {"small.obj"}}},
      {"another extension is refused, named as written", "ZEMRA", {"-O", "my.tables/Small.asm"},
       {{"my.tables/Small.asm", small}}, "", {"", BANNER + "- Invalid Extension: MY.TABLES/SMALL.ASM\n" + X10, 10},
       {"", BANNER + "- Invalid Extension: my.tables/Small.asm\n" + X10, 10, {}, {"Small.OBJ"}}},
      {"a directory is no table", "ZEMRA", {"-O", "tables/"}, {{"tables/SMALL.MIT", small}}, "",
       {"", BANNER + "- Can't Open TABLES/.MIT\n" + X10, 10},
       {"", BANNER + "- Can't Open tables/\n" + X10, 10, {}, {".OBJ"}}},
      {"a table in a read-only directory", "ZEMRA", {"-O", "-L", "../share/vasmkit/80X86.MIT"},
       {{"share/vasmkit/80X86.MIT", small}}, "",
       {"- Invalid Extension: ../SHARE/VASMKIT/80X86.MIT\n",
        BANNER + "- Invalid Extension: ../SHARE/VASMKIT/80X86.MIT\n" + X10, 10},
       {dsmall.out, dsmall.err, 0, {{"work/80X86.OBJ", dsmall.obj}}, {"share/vasmkit/80X86.OBJ"}}, false, "work",
       {"share/vasmkit/80X86.MIT", "share/vasmkit", "share"}},
      {"the usage line", "ZEMRA", {"-x"}, {}, "", {"", BANNER + USAGE_UPPER + X10, 10},
       {"", BANNER + USAGE_LOWER + X10, 10}},
      {"the switch character alone", "ZEMRA", {"-"}, {}, "", {"", BANNER + USAGE_UPPER + X10, 10},
       {"", BANNER + USAGE_LOWER + X10, 10}},
      {"--help", "ZEMRA", {"--help"}, {}, "", {"", BANNER + USAGE_UPPER + X10, 10}, {USAGE_LOWER, "", 0}},
  });
}

// deep: a table at the end of a path from top exactly n bytes long,
// directories of at most 200 bytes on the way; the path.
std::string deep(const std::string& top, size_t n, const std::string& leaf, const std::string& table) {
  std::string path;
  int fd = ::open(top.c_str(), O_DIRECTORY | O_CLOEXEC);
  while (path.size() + leaf.size() < n) {
    size_t room = n - leaf.size() - path.size();  // for more "dir/" steps
    size_t len = room <= 201 ? room - 1 : room == 202 ? 199 : 200;
    std::string dir(len, 'd');
    ::mkdirat(fd, dir.c_str(), 0755);
    int next = ::openat(fd, dir.c_str(), O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = next;
    path += dir + "/";
  }
  int t = ::openat(fd, (leaf + ".MIT").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  EXPECT_EQ(::write(t, table.data(), table.size()), static_cast<ssize_t>(table.size()));
  ::close(t);
  ::close(fd);
  return path + leaf;
}

TEST(Conventions, ZemraTakesPathsAsLongAsTheHostDoes) {
  const std::string small = small_table();
  const Design d = design(small, "80X86.MIT", {"-O", "-L"}, "80X86.OBJ");
  std::string top = kittest::temp_dir();
  kittest::RunOptions o;
  o.cwd = top;
  // 4095 bytes, the most a path may have here: read twice (the listing
  // reads it again), the object in the current directory.
  std::string path = deep(top, 4095 - 4, "small", small) + ".MIT";
  ASSERT_EQ(path.size(), 4095u);
  kittest::RunResult r = kittest::run(kittest::program("zemra"), {"-O", "-L", path}, "", o);
  EXPECT_EQ(r.code, 0) << r.err.substr(r.err.size() > 300 ? r.err.size() - 300 : 0);
  EXPECT_EQ(r.out, d.out);
  EXPECT_EQ(r.err, d.err);
  EXPECT_EQ(kittest::read_file(top + "/small.OBJ"), named(d.obj, "small.OBJ"));
  // Without its extension, one that ".MIT" would take past the limit.
  std::string bare = path.substr(0, path.size() - 4);
  bare = bare.substr(0, bare.rfind('/')) + "/x" + bare.substr(bare.rfind('/') + 1);
  ASSERT_EQ(bare.size(), 4092u);
  r = kittest::run(kittest::program("zemra"), {"-O", bare}, "", o);
  EXPECT_EQ(r.code, 10);
  EXPECT_EQ(r.err, BANNER + "- Filename Too Long: " + bare + "\n" + X10);
}

// The checks the object name always had hold where the lower-case name
// puts it: a link onto the table source is refused, and the source stays.
TEST(Conventions, ZemraWritesNoObjectOverItsTable) {
  const std::string small = small_table();
  std::string top = kittest::temp_dir();
  ::mkdir((top + "/tables").c_str(), 0755);
  ::mkdir((top + "/work").c_str(), 0755);
  kittest::write_file(top + "/tables/S.mit", small);
  ASSERT_EQ(::symlink("../tables/S.mit", (top + "/work/S.obj").c_str()), 0);
  kittest::RunOptions o;
  o.cwd = top + "/work";
  kittest::RunResult r = kittest::run(kittest::program("zemra"), {"-O", "../tables/S.mit"}, "", o);
  EXPECT_EQ(r.code, 10);
  EXPECT_EQ(r.err, BANNER + "- Can't Open S.obj\n" + X10);
  EXPECT_EQ(kittest::read_file(top + "/tables/S.mit"), small);
}

}  // namespace
