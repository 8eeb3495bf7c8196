// The table object module: its records, its data image, the split rule of
// its LEDATA records, and the failures of its file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "asm/PUTOBJ.h"
#include "tests/omf/omf_reader.h"
#include "tests/omf/writer_support.h"
#include "tests/support/run.h"
#include "zemra/zemra.h"

namespace {

using namespace omftest;

// fill_tables: tables of index bytes in mitbuf, with empty slots among the
// entries and a map that is not all zero.
void fill_tables(uint16_t index) {
  for (int i = 0; i < zemra::MNCNT * 2; i++) zemra::mntbl[i] = i % 3 ? 0xFFFF : static_cast<uint16_t>(i * 7);
  for (int i = 0; i < zemra::OPCNT * 2; i++) zemra::optbl[i] = i % 2 ? 0xFFFF : static_cast<uint16_t>(0x100 + i);
  for (int i = 0; i < zemra::MICNT * 2; i++) zemra::mitbl[i] = static_cast<uint16_t>(0xA000 + i * 3);
  for (int i = 0; i < zemra::MITBUF; i++) zemra::mitbuf[i] = static_cast<uint8_t>(i * 13 + 5);
  for (int i = 0; i < zemra::OTCELLS; i++) {
    zemra::otmap[i] = static_cast<uint8_t>(0x80 + i);
    zemra::otnext[i] = static_cast<uint8_t>(i * 3);
  }
  zemra::index = index;
}

std::string words(const uint16_t* w, size_t n) {
  std::string r;
  for (size_t i = 0; i < n; i++) {
    r += static_cast<char>(w[i] & 0xFF);
    r += static_cast<char>(w[i] >> 8);
  }
  return r;
}

// expected_image: the DATA segment as the tables lie.
std::string expected_image() {
  std::string r = words(zemra::mntbl, zemra::MNCNT * 2) + words(zemra::optbl, zemra::OPCNT * 2) +
                  words(zemra::mitbl, zemra::MICNT * 2);
  r.append(reinterpret_cast<const char*>(zemra::mitbuf), zemra::index);
  r.append(reinterpret_cast<const char*>(zemra::otmap), zemra::OTCELLS);
  r.append(reinterpret_cast<const char*>(zemra::otnext), zemra::OTCELLS);
  return r + words(&zemra::mncnt, 1) + words(&zemra::opcnt, 1) + words(&zemra::micnt, 1);
}

// run_object: object() in a fresh directory under the name objfn; the bytes.
std::string run_object(const char* objfn) {
  std::string dir = kittest::temp_dir();
  ::mkdir((dir + "/SUB").c_str(), 0777);
  char here[4096];
  if (!::getcwd(here, sizeof here) || ::chdir(dir.c_str()) != 0) return "";
  std::strcpy(zemra::objfn, objfn);
  zemra::object();
  if (::chdir(here) != 0) return "";
  return kittest::read_file(dir + "/" + objfn);
}

TEST(Object, FirstRecordsForIndex1234) {
  fill_tables(1234);
  std::string obj = run_object("80X86.OBJ");
  std::string expect = bytes("80 0B 00 09 38 30 58 38 36 2E 4F 42 4A 35") +
                       bytes("96 07 00 00 04 44 41 54 41 45") + bytes("98 07 00 68 A0 18 02 01 01 3D") +
                       bytes("90 5F 00 00 01") +
                       bytes("06") + "_mntbl" + bytes("00 00 00") +
                       bytes("06") + "_optbl" + bytes("AC 05 00") +
                       bytes("06") + "_mitbl" + bytes("58 07 00") +
                       bytes("07") + "_mitbuf" + bytes("D4 11 00") +
                       bytes("06") + "_otmap" + bytes("A6 16 00") +
                       bytes("07") + "_otnext" + bytes("A0 17 00") +
                       bytes("06") + "_mncnt" + bytes("9A 18 00") +
                       bytes("06") + "_opcnt" + bytes("9C 18 00") +
                       bytes("06") + "_micnt" + bytes("9E 18 00") + bytes("FE") +
                       bytes("A0 00 04 01 00 00");
  ASSERT_GT(obj.size(), expect.size());
  EXPECT_EQ(hex(obj.substr(0, expect.size())), hex(expect));
  EXPECT_EQ(hex(obj.substr(expect.size() + 1021, 6)), "A0 00 04 01 FC 03");
  EXPECT_EQ(hex(obj.substr(obj.size() - 5)), "8A 02 00 01 73");

  omfread::File f = omfread::split(obj);
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(omfread::difference(omfread::image(f, 1), expected_image()), "");
  EXPECT_TRUE(omfread::fixups(f).empty());
  EXPECT_EQ(omfread::modend(f).modtype, 0u);

  // Same tables, same name: same bytes.
  EXPECT_EQ(run_object("80X86.OBJ"), obj);
}

TEST(Object, RecordsForAnyIndex) {
  std::vector<uint16_t> sweep;
  for (uint16_t i = 0; i <= 2100; i++) sweep.push_back(i);
  for (uint16_t i : {4000, 8168, 8199, 8200}) sweep.push_back(i);
  const char* const names[] = {"_mntbl", "_optbl", "_mitbl", "_mitbuf", "_otmap",
                               "_otnext", "_mncnt", "_opcnt", "_micnt"};
  for (uint16_t index : sweep) {
    fill_tables(index);
    omfread::File f = omfread::split(run_object("80X86.OBJ"));
    ASSERT_EQ(f.error, "") << index;
    std::vector<std::string> kinds = omfread::kinds(f);
    size_t ledata = (5070u + index + 1019u) / 1020u;
    std::vector<std::string> want = {"THEADR", "LNAMES", "SEGDEF", "PUBDEF"};
    want.insert(want.end(), ledata, "LEDATA");
    want.push_back("MODEND");
    ASSERT_EQ(kinds, want) << index;

    auto segs = omfread::segdefs(f);
    EXPECT_EQ(segs[0].length, 5070u + index) << index;
    EXPECT_EQ(omfread::lnames(f)[segs[0].name - 1], "DATA");
    auto pubs = omfread::publics(f);
    const uint32_t at[] = {0u, 1452u, 1880u, 4564u, 4564u + index, 4814u + index,
                           5064u + index, 5066u + index, 5068u + index};
    ASSERT_EQ(pubs.size(), 9u);
    for (size_t i = 0; i < 9; i++) {
      EXPECT_EQ(pubs[i].name, names[i]);
      EXPECT_EQ(pubs[i].offset, at[i]) << index << " " << names[i];
    }

    // Full records of 1020 bytes, except the one before a count that would
    // straddle a boundary.
    bool straddle = index % 1020 == 31 || index % 1020 == 33 || index % 1020 == 35;
    auto recs = omfread::data(f);
    size_t short_ones = 0;
    for (size_t i = 0; i + 1 < recs.size(); i++) {
      if (recs[i].bytes.size() == 1019) short_ones++;
      else EXPECT_EQ(recs[i].bytes.size(), 1020u) << index << " record " << i;
      EXPECT_EQ(recs[i + 1].offset, recs[i].offset + recs[i].bytes.size());
    }
    EXPECT_EQ(short_ones, straddle ? 1u : 0u) << index;
    EXPECT_EQ(omfread::difference(omfread::image(f, 1), expected_image()), "") << index;
  }
}

TEST(Object, CountThatWouldStraddleOpensTheNextRecord) {
  const struct {
    uint16_t index;
    const char* first;  // the count that opens the sixth record
  } cases[] = {{35, "6B 01"}, {33, "6B 00"}, {31, "9F 02"}};
  for (const auto& c : cases) {
    fill_tables(c.index);
    omfread::File f = omfread::split(run_object("80X86.OBJ"));
    ASSERT_EQ(f.error, "");
    std::vector<size_t> at;
    for (size_t i = 0; i < f.records.size(); i++)
      if (f.records[i].type == 0xA0) at.push_back(i);
    ASSERT_EQ(at.size(), 6u) << c.index;
    const omfread::Record& fifth = f.records[at[4]];
    EXPECT_EQ(fifth.body.size() + 1, 1023u) << c.index;  // the length field
    auto recs = omfread::data(f);
    EXPECT_EQ(recs[5].offset, 5099u) << c.index;
    EXPECT_EQ(hex(recs[5].bytes.substr(0, 2)), c.first) << c.index;
  }
}

TEST(Object, EmptyTableSource) {
  fill_tables(0);
  omfread::File f = omfread::split(run_object("80X86.OBJ"));
  ASSERT_EQ(f.error, "");
  auto pubs = omfread::publics(f);
  ASSERT_EQ(pubs.size(), 9u);
  EXPECT_EQ(pubs[3].offset, 4564u);
  EXPECT_EQ(pubs[4].offset, 4564u);
  EXPECT_EQ(omfread::segdefs(f)[0].length, 5070u);
}

TEST(Object, ModuleNameIsTheWholeFileName) {
  fill_tables(10);
  omfread::File f = omfread::split(run_object("SUB/T.OBJ"));
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(omfread::theadr(f), "SUB/T.OBJ");
}

TEST(ObjectDeathTest, FileThatCannotBeCreated) {
  fill_tables(10);
  std::string dir = kittest::temp_dir();
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  EXPECT_EXIT(as_zemra([] {
                std::strcpy(zemra::objfn, "NODIR/T.OBJ");
                zemra::object();
              }),
              testing::ExitedWithCode(10), "^- Can't Open NODIR/T\\.OBJ\r\nExit Code: 10\r\n$");
}

// ZEMRA itself, writing the module of a small table.
struct Zemra {
  std::string dir;
  kittest::RunResult r;
};

// zemra_o: ZEMRA -O on a copy of the table source at path, as SMALL.MIT.
Zemra zemra_o(long fsize_limit, const std::string& path = kittest::fixtures() + "/omf/SMALL.MIT") {
  Zemra z;
  z.dir = kittest::temp_dir();
  kittest::write_file(z.dir + "/SMALL.MIT", kittest::read_file(path));
  kittest::RunOptions o;
  o.cwd = z.dir;
  o.fsize_limit = fsize_limit;
  z.r = kittest::run(kittest::program("ZEMRA"), {"-O", "SMALL"}, "", o);
  return z;
}

TEST(ObjectProgram, ModulesOfTheFixtureAndTheShippedTable) {
  const std::string small = kittest::fixtures() + "/omf/SMALL.MIT";
  for (const std::string& path : {small, kittest::fixtures() + "/../tables/80X86.MIT"}) {
    Zemra z = zemra_o(-1, path);
    ASSERT_EQ(z.r.code, 0) << path << "\n" << z.r.err;
    std::string obj = kittest::read_file(z.dir + "/SMALL.OBJ");
    omfread::File f = omfread::split(obj);
    ASSERT_EQ(f.error, "") << path;
    size_t at = z.r.err.find("mitbuf[]: used ");
    ASSERT_NE(at, std::string::npos) << z.r.err;
    unsigned index = static_cast<unsigned>(std::stoul(z.r.err.substr(at + 15, 5)));
    std::vector<std::string> want = {"THEADR", "LNAMES", "SEGDEF", "PUBDEF"};
    want.insert(want.end(), (5070u + index + 1019u) / 1020u, "LEDATA");
    want.push_back("MODEND");
    EXPECT_EQ(omfread::kinds(f), want) << path;
    EXPECT_EQ(omfread::theadr(f), "SMALL.OBJ");
    EXPECT_EQ(omfread::segdefs(f)[0].length, 5070u + index) << path;
    auto pubs = omfread::publics(f);
    ASSERT_EQ(pubs.size(), 9u);
    EXPECT_EQ(pubs[8].name, "_micnt");
    EXPECT_EQ(pubs[8].offset, 5068u + index);
    std::string image = omfread::image(f, 1);
    ASSERT_EQ(image.size(), 5070u + index) << path;
    EXPECT_EQ(hex(image.substr(image.size() - 6)), "6B 01 6B 00 9F 02");
    if (path == small) {
      // mitbuf opens with the record of the first mnemonic: flags, name.
      EXPECT_EQ(hex(image.substr(4564, 6)), "00 80 4E 4F 50 00");
    }
    // Same source, same name: same bytes.
    Zemra again = zemra_o(-1, path);
    EXPECT_EQ(kittest::read_file(again.dir + "/SMALL.OBJ"), obj) << path;
  }
}

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// ends_failed: the run ended on a failed write of the object file.  Which
// write meets the limit depends on how much the handle buffers: a record
// write ("- Can't Write ") or the write-out at the close.
bool ends_failed(const kittest::RunResult& r) {
  for (std::string m : {"- Can't Write SMALL.OBJ", "Close Error"}) {
    std::string tail = m + "\r\nExit Code: 10\r\n";
    if (r.code == 10 && r.err.size() >= tail.size() && r.err.compare(r.err.size() - tail.size(), tail.size(), tail) == 0)
      return true;
  }
  return false;
}

// A module cut short is not left behind, where a later make would take it
// for a whole one: ZEMRA removes the file it made and could not finish.
TEST(ObjectProgram, FailedWriteEndsWithCode10AndLeavesNoObject) {
  Zemra whole = zemra_o(-1);
  ASSERT_EQ(whole.r.code, 0) << whole.r.err;
  long size = static_cast<long>(kittest::read_file(whole.dir + "/SMALL.OBJ").size());
  for (long limit : {0L, 2000L, 4096L, size - 2}) {
    Zemra z = zemra_o(limit);
    EXPECT_TRUE(ends_failed(z.r)) << limit << "\n" << z.r.err;
    EXPECT_FALSE(exists(z.dir + "/SMALL.OBJ")) << limit;
  }
}

TEST(ObjectProgram, WhatTheRunDidNotMakeIsLeft) {
  // A whole module from an earlier run is emptied by this one: the name is
  // this run's file, and it goes.
  Zemra z = zemra_o(-1);
  kittest::RunOptions o;
  o.cwd = z.dir;
  o.fsize_limit = 2000;
  kittest::RunResult r = kittest::run(kittest::program("ZEMRA"), {"-O", "SMALL"}, "", o);
  EXPECT_TRUE(ends_failed(r)) << r.err;
  EXPECT_FALSE(exists(z.dir + "/SMALL.OBJ"));

  // A link the user made under the name leads the writes elsewhere: the
  // link is the user's, and it stays.
  ASSERT_EQ(::mkdir((z.dir + "/out").c_str(), 0777), 0);
  ASSERT_EQ(::symlink("out/REAL.OBJ", (z.dir + "/SMALL.OBJ").c_str()), 0);
  r = kittest::run(kittest::program("ZEMRA"), {"-O", "SMALL"}, "", o);
  EXPECT_TRUE(ends_failed(r)) << r.err;
  struct stat st;
  ASSERT_EQ(::lstat((z.dir + "/SMALL.OBJ").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  // A name the run could not open at all is not touched.
  ASSERT_EQ(::unlink((z.dir + "/SMALL.OBJ").c_str()), 0);
  ASSERT_EQ(::mkdir((z.dir + "/SMALL.OBJ").c_str(), 0777), 0);
  r = kittest::run(kittest::program("ZEMRA"), {"-O", "SMALL"}, "", o);
  EXPECT_EQ(r.code, 10);
  EXPECT_TRUE(r.err.find("- Can't Open SMALL.OBJ\r\n") != std::string::npos) << r.err;
  EXPECT_TRUE(exists(z.dir + "/SMALL.OBJ/."));
}

}  // namespace
