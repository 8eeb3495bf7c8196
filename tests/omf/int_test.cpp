// The 32-bit counter and the word access of the object writer.
#include <gtest/gtest.h>

#include "asm/INC32.h"
#include "asm/INT.h"

namespace {

// The fifth row traces a carry at the top of the range: 0xFFFE + 0xFFFF is 0x1FFFD, so the low
// word keeps 0xFFFD and the high word goes from 7 to 8.
TEST(Inc32, AddsWithCarryIntoTheHighWord) {
  const struct {
    uint16_t low, high, amount, want_low, want_high;
  } cases[] = {
      {0xFFFF, 0x0000, 1, 0x0000, 0x0001},
      {0xFFFF, 0xFFFF, 1, 0x0000, 0x0000},  // the whole counter wraps
      {0x8000, 0x0002, 0x8000, 0x0000, 0x0003},
      {0x1234, 0x0005, 0, 0x1234, 0x0005},
      {0xFFFE, 0x0007, 0xFFFF, 0xFFFD, 0x0008},
      {0x0001, 0x0000, 0x0FFF, 0x1000, 0x0000},
  };
  for (const auto& c : cases) {
    uint16_t counter[2] = {c.low, c.high};
    vasm::inc32(counter, c.amount);
    EXPECT_EQ(counter[0], c.want_low) << c.low << "+" << c.amount;
    EXPECT_EQ(counter[1], c.want_high) << c.low << "+" << c.amount;
  }
}

TEST(Int, WordsLowByteFirstAtAnyAlignment) {
  // The 0xAA bytes around the word show whether putint writes more than two bytes. Of buf + 1 and
  // buf + 2 one is odd, so both alignments are read.
  uint8_t buf[5] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  vasm::putint(buf + 1, 0x1234);
  EXPECT_EQ(buf[0], 0xAA);
  EXPECT_EQ(buf[1], 0x34);
  EXPECT_EQ(buf[2], 0x12);
  EXPECT_EQ(buf[3], 0xAA);
  EXPECT_EQ(vasm::getint(buf + 1), 0x1234);
  // 0x12 is the low byte here and the untouched guard 0xAA the high one.
  EXPECT_EQ(vasm::getint(buf + 2), 0xAA12);
  vasm::putint(buf + 3, 0xFFFF);
  EXPECT_EQ(vasm::getint(buf + 3), 0xFFFF);
  EXPECT_EQ(buf[4], 0xFF);
}

}  // namespace
