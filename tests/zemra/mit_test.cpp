// Hashing and the hashed tables: home slots, probing, chains and the cost
// of a search.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "asm/MIT.h"
#include "zemra/zemra.h"

namespace {

using zemra::EMPTY;

struct HashCase {
  std::string name;
  uint16_t cap;
  uint16_t slot;
};

TEST(Hash, HomeSlots) {
  const HashCase cases[] = {
      {"MOV", 363, 189},
      {"mov", 363, 189},            // letters enter upper-cased
      {"MOV AX", 363, 189},         // a blank ends the name
      {"MOV\tX", 363, 189},
      {"\x41\x31", 107, 72},        // operand key AL,i8
      {"\x61\x31", 107, 72},        // 0x61 hashes like 0x41
      {"", 363, 0},
      {"\x80", 107, 128 % 107},     // bytes above 0x7F count, unsigned
      {"\x21", 363, 0x21},
  };
  for (const HashCase& c : cases) EXPECT_EQ(vasm::hash(c.name.c_str(), c.cap), c.slot) << c.name;
}

TEST(Hash, KeepsTheValueBeforeReduction) {
  vasm::hash("MOV", 363);
  EXPECT_EQ(vasm::hashval, 552);
  // The value wraps at 16 bits.
  vasm::hash("ZZZZZZZZZZZZZZZZZ", 363);
  EXPECT_EQ(vasm::hashval, static_cast<uint16_t>(90u * 0x1FFFFu));
}

TEST(Hash, InstructionKey) {
  uint16_t key[2] = {189, 72};
  EXPECT_EQ(vasm::hashi(key, zemra::micnt), 670);
  uint16_t wide[2] = {0xFFFF, 0x1000};  // operand slot * 16 wraps at 16 bits
  EXPECT_EQ(vasm::hashi(wide, zemra::micnt), 0xFFFF % 671);
}

// A small table of 5 slots over records placed in mitbuf.
class Chains : public ::testing::Test {
 protected:
  static constexpr uint16_t CAP = 5;
  uint16_t tbl[CAP * 2];

  void SetUp() override {
    for (uint16_t& w : tbl) w = EMPTY;
    zemra::index = 0;
    vasm::looks = 0;
  }
  // file: puts name into mitbuf and files it with home slot h.
  int16_t file(const char* name, uint16_t h) {
    uint16_t at = zemra::index;
    int16_t ok = zemra::table(tbl, h, CAP);
    std::memcpy(zemra::mitbuf + at, name, std::strlen(name) + 1);
    zemra::index = static_cast<uint16_t>(at + std::strlen(name) + 1);
    return ok;
  }
  uint16_t off(uint16_t slot) const { return tbl[2 * slot]; }
  uint16_t link(uint16_t slot) const { return tbl[2 * slot + 1]; }
};

// Names with a known home slot in a 5-slot table: hash(c) = code % 5.
// "A" 65 -> 0, "F" 70 -> 0, "K" 75 -> 0, "D" 68 -> 3, "E" 69 -> 4.

TEST_F(Chains, EmptyHomeTakesTheEntry) {
  EXPECT_EQ(file("D", 3), 1);
  EXPECT_EQ(off(3), 0);
  EXPECT_EQ(link(3), EMPTY);
  EXPECT_EQ(vasm::find("D", tbl, CAP, zemra::mitbuf), 3);
  EXPECT_EQ(vasm::looks, 1);
}

TEST_F(Chains, CollisionLinksRightAfterHome) {
  file("A", 0);
  file("F", 0);
  file("K", 0);
  EXPECT_EQ(off(1), 2);  // F at the next free slot
  EXPECT_EQ(off(2), 4);  // K after it
  // The newest entry comes right after the home entry: 0 -> 2 -> 1.
  EXPECT_EQ(link(0), 2);
  EXPECT_EQ(link(2), 1);
  EXPECT_EQ(link(1), EMPTY);

  struct { const char* name; uint16_t slot, looks; } cases[] = {
      {"A", 0, 1}, {"K", 2, 2}, {"F", 1, 3},
      {"P", EMPTY, 3},  // home 0 taken, chain walked to its end
  };
  for (auto& c : cases) {
    vasm::looks = 0;
    EXPECT_EQ(vasm::find(c.name, tbl, CAP, zemra::mitbuf), c.slot) << c.name;
    EXPECT_EQ(vasm::looks, c.looks) << c.name;
  }
}

TEST_F(Chains, SecondOfAPairCostsTwoLooks) {
  file("A", 0);
  file("F", 0);
  vasm::looks = 0;
  EXPECT_EQ(vasm::find("F", tbl, CAP, zemra::mitbuf), 1);
  EXPECT_EQ(vasm::looks, 2);
}

TEST_F(Chains, ProbeWrapsToSlotZero) {
  file("E", 4);
  file("J", 4);  // "J" 74 -> 4
  EXPECT_EQ(off(0), 2);
  EXPECT_EQ(link(4), 0);
  EXPECT_EQ(vasm::find("J", tbl, CAP, zemra::mitbuf), 0);
}

TEST_F(Chains, MissingNameWithEmptyHomeCostsOneLook) {
  file("D", 3);
  EXPECT_EQ(vasm::find("E", tbl, CAP, zemra::mitbuf), EMPTY);
  EXPECT_EQ(vasm::looks, 1);
}

TEST_F(Chains, ComparisonCountsCase) {
  uint16_t home = vasm::hash("mov", CAP);
  file("mov", home);
  EXPECT_EQ(vasm::hash("MOV", CAP), home);
  EXPECT_EQ(vasm::find("MOV", tbl, CAP, zemra::mitbuf), EMPTY);
  EXPECT_EQ(vasm::find("mov", tbl, CAP, zemra::mitbuf), home);
}

TEST_F(Chains, FullTableRefusesAndKeepsItsEntries) {
  const char* names[] = {"A", "B", "C", "D", "E"};
  for (const char* n : names) ASSERT_EQ(file(n, 0), 1);
  uint16_t before[CAP * 2];
  std::memcpy(before, tbl, sizeof tbl);
  EXPECT_EQ(zemra::table(tbl, 2, CAP), 0);
  EXPECT_EQ(std::memcmp(before, tbl, sizeof tbl), 0);
}

TEST_F(Chains, ChainsOfDifferentHomesMix) {
  file("A", 0);
  file("F", 0);  // slot 1, on the chain of 0
  file("B", 1);  // home 1 is taken by F: goes to 2, linked after F
  EXPECT_EQ(off(2), 4);
  EXPECT_EQ(link(1), 2);
  EXPECT_EQ(vasm::find("B", tbl, CAP, zemra::mitbuf), 2);
  EXPECT_EQ(vasm::find("F", tbl, CAP, zemra::mitbuf), 1);
}

// Instruction keys with the home slot 670, the last of mitbl.
TEST(FindInstruction, ComparesBothKeyWords) {
  for (uint16_t& w : zemra::mitbl) w = EMPTY;
  zemra::index = 0;
  const uint8_t records[] = {189, 0, 72, 0, 0x33, 0,    // (189, 72)
                             0x5C, 3, 72, 0, 0x33, 0};  // (860, 72)
  std::memcpy(zemra::mitbuf, records, sizeof records);
  uint16_t second[2] = {860, 72};
  ASSERT_EQ(vasm::hashi(second, zemra::micnt), 670);
  ASSERT_EQ(zemra::table(zemra::mitbl, 670, zemra::MICNT), 1);
  zemra::index = 6;
  ASSERT_EQ(zemra::table(zemra::mitbl, 670, zemra::MICNT), 1);
  EXPECT_EQ(zemra::mitbl[0], 6);  // the probe wrapped to slot 0

  struct { uint16_t key[2]; uint16_t slot, looks; } cases[] = {
      {{189, 72}, 670, 1},
      {{860, 72}, 0, 2},
      {{1531, 72}, EMPTY, 2},  // same home, no such record
      {{72, 189}, EMPTY, 1},   // words swapped: another, empty home
  };
  for (auto& c : cases) {
    vasm::looks = 0;
    EXPECT_EQ(vasm::findi(c.key, zemra::mitbl, zemra::micnt, zemra::mitbuf), c.slot) << c.key[0] << "," << c.key[1];
    EXPECT_EQ(vasm::looks, c.looks) << c.key[0] << "," << c.key[1];
  }
}

// findi reads only what it is given: a table of 5 slots over records of
// its own, the hash reduced by that table's size.
TEST(FindInstruction, SearchesTheTableItIsGiven) {
  const uint8_t records[] = {7, 0, 1, 0, 0, 0,   // (7, 1): home (16 + 7) % 5 = 3
                             2, 0, 0, 0, 0, 0};  // (2, 0): home 2
  uint16_t tbl[5 * 2];
  for (uint16_t& w : tbl) w = EMPTY;
  tbl[2 * 3] = 0;
  tbl[2 * 2] = 6;
  uint16_t first[2] = {7, 1}, second[2] = {2, 0}, absent[2] = {8, 0};
  EXPECT_EQ(vasm::hashi(first, 5), 3);
  EXPECT_EQ(vasm::findi(first, tbl, 5, records), 3);
  EXPECT_EQ(vasm::findi(second, tbl, 5, records), 2);
  EXPECT_EQ(vasm::findi(absent, tbl, 5, records), EMPTY);
}

}  // namespace
