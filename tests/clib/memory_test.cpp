// Memory: avail, malloc and auxbuf in a shrunken data space, the start-up
// check and the heap grown into the stack.  The probe runs each case in a
// fresh process, as the heap only grows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run.h"

namespace {

kittest::RunResult mem(int edition, const std::string& space, std::vector<std::string> ops) {
  ops.insert(ops.begin(), {"mem", space});
  return kittest::run(kittest::test_program(edition == 1 ? "clibprobe1" : "clibprobe2"), ops);
}

TEST(Memory, AvailMallocAuxbufInASmallSpace) {
  // The command tail "mem 1000 ..." is the first thing on the heap.
  struct Case {
    std::string space;
    std::vector<std::string> ops;
    std::string out;
  } const cases[] = {
      // 1000 less the stack in use (128) less the tail "mem 1000 a" (11).
      {"1000", {"a"}, "861 861\r\n"},
      {"1000", {"m100", "a"}, "1 756 756\r\n"},       // tail "mem 1000 m100 a"
      {"1000", {"m=0", "m=-1", "a"}, "0 1 1 1\r\n"},   // malloc needs n below avail
      {"1000", {"m0", "a"}, "1 858 858\r\n"},
      {"600", {"b=1", "b=0", "a"}, "-2 0 0 0\r\n"},    // auxbuf may take all of avail
      {"600", {"b0"}, "-2 461\r\n"},
      // The space above the static data is at most 61440 bytes.
      {"65535", {"m1200", "m4096", "a"}, "1 1 55992 55992\r\n"},
  };
  for (const auto& c : cases) {
    auto r = mem(2, c.space, c.ops);
    EXPECT_EQ(r.out, c.out) << c.ops[0];
    EXPECT_EQ(r.code, 0);
  }
}

TEST(Memory, AmpleSpaceLeavesTheEditorAFullStore) {
  // The editor takes its buffers and then avail - 600 as its store.
  auto r = mem(2, "65535", {"m1200", "m4096"});
  EXPECT_GT(std::stoi(r.out.substr(4)) - 600, 32767);
}

TEST(Memory, TooLittleAtStart) {
  auto first = mem(1, "255", {});
  EXPECT_EQ(first.code, 1);
  EXPECT_EQ(first.err, "Exit Code: 1\r\n");
  EXPECT_EQ(first.out, "");
  auto second = mem(2, "255", {});
  EXPECT_EQ(second.code, 255);
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(second.out, "");
  auto enough = mem(2, "256", {});
  EXPECT_EQ(enough.code, 0);
  EXPECT_EQ(enough.out, "120\r\n");  // 256 - 128 - the tail "mem 256"
}

TEST(Memory, HeapGrownIntoTheStack) {
  for (int ed : {1, 2}) {
    auto r = mem(ed, "2000", {"m1500", "s1000", "a", "m1"});
    EXPECT_EQ(r.out, "1 0 ");
    EXPECT_EQ(r.code, ed == 1 ? 1 : 77);
    EXPECT_EQ(r.err, ed == 1 ? "Exit Code: 1\r\n" : "\aExit Code: 77\r\n");
  }
}

}  // namespace
