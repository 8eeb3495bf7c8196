// Reading the fields of a table line: hardware code, mnemonic, operand key.
#include <gtest/gtest.h>

#include <string>

#include "tests/table/mit.h"
#include "tests/zemra/in_runtime.h"
#include "zemra/zemra.h"

namespace {

using zemratest::bytes;
using zemratest::in_child;

// get_mn returns a pointer into the source line, so the rest keeps its lower case and loses only
// the "+", while the copy in buf is upper-cased. "0 F3 +rep" gives REP in buf, prefix 1 and "rep"
// as the rest.
TEST(GetMn, MnemonicAndPrefix) {
  struct { const char* line; const char* mn; int16_t prefix; const char* rest; } cases[] = {
      {"0 B0 mov AL,i8\n", "MOV", 0, "mov AL,i8\n"},
      {"0 F3 +rep\n", "REP", 1, "rep\n"},
      {"0 F3 +\n", "", 1, "\n"},
      {"0 90\n", "", 0, ""},
      {"0 90 \n", "", 0, ""},
      {"0 90 ABCDEFGHIJ\n", "ABCDEFGHIJ", 0, "ABCDEFGHIJ\n"},  // ten characters fit
      {"0 90 A;B r8\n", "A;B", 0, "A;B r8\n"},                 // no comment in field 3
      {"0 90 MOV\x7f\n", "MOV\x7f", 0, "MOV\x7f\n"},
  };
  for (auto& c : cases) {
    // The buffer starts full of x and prefix starts at 7, a value no case expects, so a call that
    // left either untouched would show even for an empty mnemonic.
    char buf[zemra::FIELDMAX] = "xxxxxxxxxx";
    zemra::prefix = 7;
    const char* p = zemra::get_mn(c.line, buf, zemra::FIELDMAX);
    EXPECT_STREQ(buf, c.mn) << c.line;
    EXPECT_EQ(zemra::prefix, c.prefix) << c.line;
    EXPECT_STREQ(p, c.rest) << c.line;
  }
}

// Runs only in a child, because the overflow ends the process.
static void mn_eleven() {
  char buf[zemra::FIELDMAX];
  zemra::get_mn("0 90 ABCDEFGHIJK\n", buf, zemra::FIELDMAX);
}

TEST(GetMn, ElevenCharactersOverflowTheField) {
  auto r = in_child(mn_eleven);
  EXPECT_EQ(r.code, 10);
  EXPECT_EQ(r.err, "\r\n- Field Buffer Overflow in get_mn()\r\n\r\nExit Code: 10\r\n");
}

// The key holds one byte per operand word. Commas and blanks separate words in any number, and ";"
// or the line end stops the list. After ten codes the rest is not looked at, so even "bad" in
// eleventh place passes.
TEST(GetOp, OperandKeys) {
  struct { const char* line; std::string key; const char* rest; } cases[] = {
      {"0 B0 MOV AL,i8\n", bytes({0x41, 0x31}), "AL,i8\n"},
      {"0 B0 MOV AL i8\n", bytes({0x41, 0x31}), "AL i8\n"},
      {"0 B0 MOV  AL , \t i8  ; load\n", bytes({0x41, 0x31}), "AL , \t i8  ; load\n"},
      {"0 B0 MOV AL,,i8,\n", bytes({0x41, 0x31}), "AL,,i8,\n"},
      {"0 90 NOP\n", "", ""},
      {"0 90 NOP ; nothing\n", "", "; nothing\n"},
      {"0 90 NOP ;AL\n", "", ";AL\n"},
      {"0 90 X EAX,eAX\n", bytes({0x61, 0x69}), "EAX,eAX\n"},
      {"0 90 X i8,i8,i8,i8,i8,i8,i8,i8,i8,i8,AL\n",
       bytes({0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31}), "i8,i8,i8,i8,i8,i8,i8,i8,i8,i8,AL\n"},
      {"0 90 X i8,i8,i8,i8,i8,i8,i8,i8,i8,i8,bad\n",
       bytes({0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31}), "i8,i8,i8,i8,i8,i8,i8,i8,i8,i8,bad\n"},
  };
  for (auto& c : cases) {
    char buf[zemra::FIELDMAX];
    const char* p = zemra::get_op(c.line, buf, zemra::FIELDMAX);
    EXPECT_EQ(std::string(buf), c.key) << c.line;
    EXPECT_STREQ(p, c.rest) << c.line;
  }
}

// Every operand word and its code, each alone as an operand field.
TEST(GetOp, EveryWord) {
  for (const auto& [word, code] : mittest::WORDS) {
    std::string line = "0 90 X " + word + "\n";
    char buf[zemra::FIELDMAX];
    zemra::get_op(line.c_str(), buf, zemra::FIELDMAX);
    EXPECT_EQ(std::string(buf), bytes({code})) << word;
  }
}

// One unknown word ends the run even after a good one, as in AL,i9. Case counts, "_" does not
// separate operands, and m8m8 is not read as m8 twice.
TEST(GetOp, UnknownWordsEndTheRun) {
  const char* lines[] = {"0 B0 MOV al\n", "0 B0 MOV r8_i8\n", "0 B0 MOV AL,i9\n", "0 B0 MOV eax\n",
                         "0 B0 MOV m8m8\n"};
  for (const char* line : lines) {
    auto r = in_child([line] {
      char buf[zemra::FIELDMAX];
      zemra::get_op(line, buf, zemra::FIELDMAX);
    });
    EXPECT_EQ(r.code, 10) << line;
    // The message shows the whole source line, with its newline written as CR LF.
    std::string shown = line;
    shown.replace(shown.size() - 1, 1, "\r\n");
    EXPECT_EQ(r.err, "\r\n- Bad Operand Field in:\r\n" + shown + "\r\nExit Code: 10\r\n") << line;
  }
}

TEST(HardwareCode, ValuesAndLevels) {
  struct { const char* field; uint16_t code; } cases[] = {
      {"0 ", 0}, {"00", 0}, {"33", 0x33}, {"0F", 0x0F}, {"ff", 0xFF}, {"1x", 1}, {"x", 0}, {"; x", 0},
  };
  for (auto& c : cases) EXPECT_EQ(zemra::get_hw(c.field, c.field), c.code) << c.field;

  // Both hex digits must be no higher than hdw: at level 2 code 0x21 passes, at level 1 code 0x12
  // fails on its low digit. 0x88 passes at level 3 although its digits are higher.
  struct { uint16_t hdw, code; bool ok; } levels[] = {
      {0, 0x00, true}, {0, 0x10, false}, {0, 0x01, false}, {3, 0x33, true}, {3, 0x03, true},
      {3, 0x04, false}, {3, 0x40, false}, {3, 0x0F, false}, {3, 0x88, true}, {1, 0x11, true},
      {1, 0x12, false}, {2, 0x21, true},
  };
  for (auto& l : levels) {
    zemra::hdw = l.hdw;
    EXPECT_EQ(zemra::hw_ok(l.code), l.ok) << l.hdw << " " << l.code;
  }
  // hdw is a global that later tests in this process read, so the level goes back to 3.
  zemra::hdw = 3;
}

// The digits are counted, not the value: "000" fails although it is zero. The second argument
// serves only as the text shown in the message.
TEST(HardwareCode, MoreThanTwoDigitsEndTheRun) {
  const char* fields[] = {"012", "000", "123", "12345", "0000001"};
  for (const char* f : fields) {
    auto r = in_child([f] { zemra::get_hw(f, "the line\n"); });
    EXPECT_EQ(r.code, 10) << f;
    EXPECT_EQ(r.err, "\r\n- Bad Hardware Code in:\r\nthe line\r\n\r\nExit Code: 10\r\n") << f;
  }
}

}  // namespace
