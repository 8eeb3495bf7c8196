// Ending: the exit report of both editions, the low 8 bits of the code,
// buffered output written out on the way.
#include <gtest/gtest.h>

#include <string>

#include "clib/clib.h"
#include "tests/clib/fixtures.h"
#include "tests/support/child.h"

namespace {

// Report and status both use the low 8 bits: 300 gives 44, while 256 gives 0 and so no report. The
// second edition puts a bell before the report, the first does not.
TEST(Exit, ReportAndCode) {
  struct Case {
    int edition, code;
    std::string err;
    int status;
  } const cases[] = {
      {2, 7, "\aExit Code: 7\r\n", 7},
      {2, 256, "", 0},
      {2, 300, "\aExit Code: 44\r\n", 44},
      {2, 0, "", 0},
      {2, 255, "\aExit Code: 255\r\n", 255},
      {1, 7, "Exit Code: 7\r\n", 7},
      {1, 256, "", 0},
      {1, 300, "Exit Code: 44\r\n", 44},
      {1, 10, "Exit Code: 10\r\n", 10},
  };
  for (const auto& c : cases) {
    std::string probe = kittest::test_program(c.edition == 1 ? "clibprobe1" : "clibprobe2");
    auto r = kittest::run(probe, {"exit", std::to_string(c.code)});
    EXPECT_EQ(r.err, c.err) << c.edition << " " << c.code;
    EXPECT_EQ(r.code, c.status) << c.edition << " " << c.code;
    EXPECT_EQ(r.out, "out\r\n") << "buffered output is written out";
  }
}

TEST(Exit, CodeIsInt) {
  // The code is taken whole before its low 8 bits are kept.
  auto r = kittest::run(kittest::test_program("clibprobe2"), {"exit", "32767", "32767"});
  // The sum is 65534, past a signed 16-bit value, and its low 8 bits are 254.
  EXPECT_EQ(r.code, (32767 + 32767) & 0xFF);
}

TEST(Exit, ReturningFromMainIsCodeZero) {
  auto r = kittest::in_child([] {
    static char name[] = "x";
    char* argv[] = {name, nullptr};
    // The text is still buffered when the function returns. Were it not written out by startup,
    // the _exit in in_child would drop it, so the output tells more here than the code 0.
    clib::startup(clib::Edition::second, 1, argv, [](int16_t, char**) { clib::fputs("done\n", clib::STDOUT); });
  });
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "done\r\n");
  EXPECT_EQ(r.err, "");
}

TEST(Exit, AbortIsExit) {
  auto r = kittest::in_child([] {
    static char name[] = "x";
    char* argv[] = {name, nullptr};
    // In the first edition abort gives the same report as exit, without a bell, and the code
    // itself instead of death by a signal.
    clib::startup(clib::Edition::first, 1, argv, [](int16_t, char**) { clib::abort(3); });
  });
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.err, "Exit Code: 3\r\n");
}

}  // namespace
