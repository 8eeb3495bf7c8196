// Diagnostics and the files that report their own failures.
#include <gtest/gtest.h>

#include <string>

#include "asm/FILE.h"
#include "asm/MESS.h"
#include "tests/zemra/in_runtime.h"

namespace {

using zemratest::in_child;

// The three differ in line ends: eput adds none, eputn adds one, and puts2 joins its two texts and
// adds one. The newline inside the second text also goes out as CR LF, so the output closes with
// two.
static void writers() {
  vasm::eput("a");
  vasm::eputn("b");
  vasm::puts2("c", "d\n");
}
static void writers_listing() {
  // Set in the forked child, so the flag does not carry over to other runs.
  vasm::echo = 1;
  writers();
}

TEST(Mess, EchoIntoARedirectedListing) {
  auto quiet = in_child(writers);
  EXPECT_EQ(quiet.code, 0);
  EXPECT_EQ(quiet.err, "ab\r\ncd\r\n\r\n");
  EXPECT_EQ(quiet.out, "");
  auto listed = in_child(writers_listing);
  EXPECT_EQ(listed.err, "ab\r\ncd\r\n\r\n");
  EXPECT_EQ(listed.out, "ab\r\ncd\r\n\r\n");
}

static void fatal_error() {
  vasm::echo = 1;
  vasm::error("one");
}
static void fatal_error2() { vasm::error2("one ", "two"); }
static void fatal_cant() { vasm::cant("NAME.MIT"); }
// in_child gives a fresh directory here, so no such file exists.
static void open_missing() { vasm::open("NOWHERE.MIT", "r"); }
static void open_bad_mode() { vasm::open("X.MIT", "q"); }
static void close_bad() { vasm::close(15); }
// The "w" open has to come first: it creates the file that the "r" open needs, and a failed open
// would end the run with code 10.
static void open_and_close() {
  int16_t fd = vasm::open("NEW.OBJ", "w");
  vasm::close(fd);
  vasm::close(vasm::open("NEW.OBJ", "r"));
}

TEST(Mess, FatalMessages) {
  struct { void (*fn)(); int code; std::string err, out; } cases[] = {
      {fatal_error, 10, "one\r\nExit Code: 10\r\n", "one\r\n"},  // the exit report is not echoed
      {fatal_error2, 10, "one two\r\nExit Code: 10\r\n", ""},
      {fatal_cant, 10, "- Can't Open NAME.MIT\r\nExit Code: 10\r\n", ""},
      {open_missing, 10, "- Can't Open NOWHERE.MIT\r\nExit Code: 10\r\n", ""},
      {open_bad_mode, 10, "- Can't Open X.MIT\r\nExit Code: 10\r\n", ""},
      {close_bad, 10, "Close Error\r\nExit Code: 10\r\n", ""},
      {open_and_close, 0, "", ""},
  };
  for (auto& c : cases) {
    auto r = in_child(c.fn);
    EXPECT_EQ(r.code, c.code) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, c.out) << c.err;
  }
}

}  // namespace
