// Keys at the console: cursor and function keys come as 113 plus the PC
// scan code, a lone ESC as 27, and the terminal is left as it was found.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/pty.h"
#include "tests/support/run.h"

namespace {

// codes: the key codes the probe reads raw from the console for typed keys.
std::string codes(const std::string& typed, int keys) {
  auto p = kittest::pty_start(kittest::test_program("clibprobe2"), {"keys", std::to_string(keys)});
  EXPECT_TRUE(kittest::pty_await_raw(p));
  kittest::pty_type(p, typed);
  int code = kittest::pty_wait(p);
  EXPECT_EQ(code, 0);
  return p.seen;
}

TEST(Keys, EscapeSequencesBecomeKeyCodes) {
  struct Case {
    const char* name;
    std::string typed;
    std::string codes;
  } const cases[] = {
      {"up", "\x1b[A", "185"},        {"down", "\x1b[B", "193"},     {"right", "\x1b[C", "190"},
      {"left", "\x1b[D", "188"},      {"home", "\x1b[H", "184"},     {"end", "\x1b[F", "192"},
      {"app up", "\x1bOA", "185"},    {"home ~", "\x1b[1~", "184"},  {"insert", "\x1b[2~", "195"},
      {"delete", "\x1b[3~", "196"},   {"page up", "\x1b[5~", "186"}, {"page down", "\x1b[6~", "194"},
      {"F1", "\x1bOP", "172"},        {"F4", "\x1bOS", "175"},       {"F5", "\x1b[15~", "176"},
      {"F10", "\x1b[21~", "181"},     {"F11", "\x1b[23~", "246"},    {"F12", "\x1b[24~", "247"},
      {"ctrl-right", "\x1b[1;5C", "190"}, {"console F1", "\x1b[[A", "172"},
  };
  for (const auto& c : cases) EXPECT_EQ(codes(c.typed + "z", 2), c.codes + "\r\n122\r\n") << c.name;
}

TEST(Keys, OrdinaryBytesAndControlKeys) {
  // Raw reading: Ctrl-C, Ctrl-S, Ctrl-Z, CR and DEL arrive as themselves.
  EXPECT_EQ(codes("\x03\x13\x1a\r\x7f\x01", 6), "3\r\n19\r\n26\r\n13\r\n127\r\n1\r\n");
}

TEST(Keys, LoneEscape) {
  auto p = kittest::pty_start(kittest::test_program("clibprobe2"), {"keys", "2"});
  ASSERT_TRUE(kittest::pty_await_raw(p));
  kittest::pty_type(p, "\x1b");
  kittest::pty_settle(p, 300);
  kittest::pty_type(p, "[");
  EXPECT_EQ(kittest::pty_wait(p), 0);
  EXPECT_EQ(p.seen, "27\r\n91\r\n");
  EXPECT_EQ(codes("\x1bx", 2), "27\r\n120\r\n");
}

TEST(Keys, TerminalModeIsGivenBack) {
  auto p = kittest::pty_start(kittest::test_program("clibprobe2"), {"keys", "1"});
  ASSERT_TRUE(kittest::pty_await_raw(p));
  EXPECT_FALSE(kittest::pty_is_cooked(p));
  kittest::pty_type(p, "k");
  EXPECT_EQ(kittest::pty_wait(p), 0);
  EXPECT_TRUE(kittest::pty_is_cooked(p));
}

}  // namespace
