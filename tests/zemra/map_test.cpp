// The operand-type map: the candidate types of each operand class.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/MESS.h"
#include "tests/zemra/in_runtime.h"
#include "zemra/zemra.h"

namespace {

using zemratest::in_child;

// walk: the candidate types of class c, in order.
std::vector<int> walk(int c) {
  std::vector<int> types;
  // The type is pushed before the link is tested, so a class without a row still yields one 0.
  // Link 0 ends the chain, and the count n stops a chain that loops.
  for (int cell = c, n = 0; n < zemra::OTCELLS; ++n) {
    types.push_back(zemra::otmap[cell]);
    cell = zemra::otnext[cell];
    if (cell == 0) break;
  }
  return types;
}

class Map : public ::testing::Test {
 protected:
  // The tests below read the global otmap and otnext, which setmap fills.
  void SetUp() override { zemra::setmap(); }
};

TEST_F(Map, ChainsOfClasses) {
  struct { int cls; std::vector<int> types; } cases[] = {
      {0x35, {0x35, 0x31, 0x38, 0x32, 0x34, 0x3E}},  // 1, i8, i1632, i16, i32, i6
      {0x45, {0x40, 0xB1}},                          // r8, /8
      {0x4B, {0x49}},                                // CRx
      {0x31, {0x31, 0x38, 0x32, 0x34}},
      {0x41, {0x41, 0x40, 0xB1}},
      {0x51, {0x69, 0x51, 0x6A, 0x50, 0xB5, 0xB2}},
      {0x61, {0x69, 0x51, 0x6A, 0x60, 0xB5, 0xB4}},
      {0x74, {0x74, 0x70}},
      {0x78, {0x78, 0x77}},
      {0x7C, {0x77}},
      {0x84, {0x8B, 0x84, 0x8C, 0x8D, 0xC5, 0xC4, 0xB5, 0xB4, 0x80}},
      {0xBA, {0x8A, 0x80}},
      {0xA1, {0xA1, 0xA5}},
      {0xA5, {0xA5, 0xA1}},
      {0xB4, {0xB5, 0xB4, 0x8B, 0x8C, 0x84, 0x8D, 0x80}},
      {0x6D, {0x6B}},
      {0x50, {0}},  // a class without a row
  };
  for (auto& c : cases) EXPECT_EQ(walk(c.cls), c.types) << std::hex << c.cls;
}

TEST_F(Map, CellsInUse) {
  int used = 0, high = 0;
  for (int cell = 0; cell < zemra::OTCELLS; ++cell) {
    if (zemra::otmap[cell]) ++used;
    // From 0xC6 up the last filled cell is kept; it ends at 0xF8, and 0xF8 - 0xC6 = 50 is the
    // value expected in ot_high.
    if (zemra::otmap[cell] && cell >= 0xC6) high = cell;
    if (!zemra::otmap[cell]) {
      EXPECT_EQ(zemra::otnext[cell], 0) << std::hex << cell;
    }
    // A link must lead to a filled cell, or walk would report a type 0 inside a chain.
    if (zemra::otnext[cell]) {
      EXPECT_NE(zemra::otmap[zemra::otnext[cell]], 0) << std::hex << cell;
    }
  }
  EXPECT_EQ(used, 122);
  EXPECT_EQ(high, 0xF8);
  EXPECT_EQ(zemra::ot_high, 50);
  EXPECT_EQ(zemra::otmap[0xC5], 0);
  EXPECT_EQ(zemra::otmap[0xF9], 0);
  EXPECT_EQ(zemra::otnext[0xF9], 0);
}

static void map_fits() {
  zemra::setmap();
  zemra::verify();
}
static void map_too_large() {
  zemra::setmap();
  // verify must already refuse ot_high equal to OTPLUS; the tables themselves stay as setmap made
  // them.
  zemra::ot_high = zemra::OTPLUS;
  vasm::echo = 1;  // the message is never echoed
  zemra::verify();
}

TEST(Verify, Capacity) {
  // verify ends the process with code 11 when the map does not fit, so it runs in a child; the
  // changed ot_high and echo also stay there.
  auto ok = in_child(map_fits);
  EXPECT_EQ(ok.code, 0);
  EXPECT_EQ(ok.err, "");
  auto big = in_child(map_too_large);
  EXPECT_EQ(big.code, 11);
  EXPECT_EQ(big.err, "\r\n+ adjust OTPLUS and recompile\r\nExit Code: 11\r\n");
  EXPECT_EQ(big.out, "");
}

}  // namespace
