// Storing a table line: mnemonic records and their flags, operand keys,
// instruction records, translation codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "asm/MIT.h"
#include "clib/clib.h"
#include "tests/support/run.h"
#include "tests/zemra/in_runtime.h"
#include "zemra/zemra.h"

namespace {

using zemra::EMPTY;
using zemratest::bytes;
using zemratest::in_child;

// The length comes from index, not from a zero byte, because the stored records contain zeros.
std::string stored() { return std::string(reinterpret_cast<const char*>(zemra::mitbuf), zemra::index); }

// The tables are globals that keep their contents from one test to the next. The bytes of mitbuf
// need no clearing, since index alone says how many count.
void fresh() {
  for (uint16_t& w : zemra::mntbl) w = EMPTY;
  for (uint16_t& w : zemra::optbl) w = EMPTY;
  for (uint16_t& w : zemra::mitbl) w = EMPTY;
  zemra::index = 0;
  zemra::mnused = zemra::opused = zemra::miused = 0;
}

// A record is the two flag bytes, the upper-cased name and a zero. Names starting with J or LOOP
// get 0xA1, those starting with CALL 0xA5, the others 0x80. A leading "+" overrides this with
// 0xFF, as +JMP shows, but leaves the first flag alone: +MOVSX still has 1.
TEST(StowMn, FlagsOfANewMnemonic) {
  struct { const char* field; const char* mn; int strflag, labtype; } cases[] = {
      {"MOVSB", "MOVSB", 1, 0x80},  {"movs", "MOVS", 1, 0x80},     {"SCASW", "SCASW", 1, 0x80},
      {"STOSD", "STOSD", 1, 0x80},  {"MOV", "MOV", 0, 0x80},       {"JCXZ", "JCXZ", 0, 0xA1},
      {"j", "J", 0, 0xA1},          {"LOOPNE", "LOOPNE", 0, 0xA1}, {"LOOP", "LOOP", 0, 0xA1},
      {"LOO", "LOO", 0, 0x80},      {"CALL", "CALL", 0, 0xA5},     {"CALLF", "CALLF", 0, 0xA5},
      {"+REP", "REP", 0, 0xFF},     {"+JMP", "JMP", 0, 0xFF},      {"+MOVSX", "MOVSX", 1, 0xFF},
      {"", "", 0, 0x80},
  };
  for (auto& c : cases) {
    fresh();
    std::string line = std::string("0 90 ") + c.field + "\n";
    zemra::stow_mn(line.c_str());
    std::string rec = bytes({c.strflag, c.labtype}) + c.mn + std::string(1, '\0');
    EXPECT_EQ(stored(), rec) << c.field;
    // With the tables just emptied nothing can collide, so the entry must land in the slot the
    // hash gives. The slot number also goes to ibuf[0], from where stow_mi takes it for the
    // instruction key.
    uint16_t home = vasm::hash(c.mn, zemra::MNCNT);
    EXPECT_EQ(zemra::mntbl[2 * home], 2) << c.field;  // the entry points at the text
    EXPECT_EQ(zemra::ibuf[0], home) << c.field;
    EXPECT_EQ(zemra::mnused, 1) << c.field;
  }
}

TEST(StowMn, KnownMnemonicAddsNothing) {
  fresh();
  zemra::stow_mn("0 90 REP\n");
  std::string first = stored();
  zemra::stow_mn("0 F3 +rep\n");  // a later "+" changes no flag
  EXPECT_EQ(stored(), first);
  EXPECT_EQ(zemra::mnused, 1);
  EXPECT_EQ(zemra::ibuf[0], vasm::hash("REP", zemra::MNCNT));
}

// The second line spells the same key with a blank and a comment, so it adds nothing. The third
// has another key with the same home slot 72; it goes to slot 73, and the second word of slot 72
// then holds 73 as the link to it.
TEST(StowOp, KeysStoredOnce) {
  fresh();
  zemra::stow_op("0 90 X AL,i8\n");
  zemra::stow_op("0 90 Y AL i8 ; again\n");
  zemra::stow_op("0 90 Z EAX,i8\n");  // 0x61 0x31: same home as 0x41 0x31
  EXPECT_EQ(stored(), bytes({0x41, 0x31, 0, 0x61, 0x31, 0}));
  EXPECT_EQ(zemra::opused, 2);
  EXPECT_EQ(zemra::optbl[2 * 72], 0);
  EXPECT_EQ(zemra::optbl[2 * 73], 3);
  EXPECT_EQ(zemra::optbl[2 * 72 + 1], 73);
  EXPECT_EQ(zemra::ibuf[1], 73);
}

TEST(StowMi, DuplicateKeysAreAllStored) {
  fresh();
  // These two slot numbers form a key whose home is 670, the last slot of mitbl, so storing the
  // same key again has to wrap round to slot 0.
  zemra::ibuf[0] = 189;
  zemra::ibuf[1] = 72;
  zemra::stow_mi("line\n");
  // Moves the write position by hand so that the two equal records get different offsets, 0 and
  // 10, and can be told apart in the table.
  zemra::index = 10;
  zemra::stow_mi("line\n");
  EXPECT_EQ(zemra::miused, 2);
  EXPECT_EQ(zemra::mitbl[2 * 670], 0);
  EXPECT_EQ(zemra::mitbl[0], 10);  // probed past the last slot to slot 0
  // The link of slot 670 is 0 because the next entry is in slot 0. Zero is thus a real slot
  // number, and only EMPTY can mean that there is no link.
  EXPECT_EQ(zemra::mitbl[2 * 670 + 1], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(zemra::mitbuf), 4), bytes({189, 0, 72, 0}));
  vasm::looks = 0;
  EXPECT_EQ(vasm::findi(zemra::ibuf, zemra::mitbl, zemra::micnt, zemra::mitbuf), 670);  // the first one met
}

// A hex byte is stored as a 1 followed by its value, a directive as a single code from 2 up.
// B0+r1_i2 becomes 1, 0xB0, 18, 21. Empty items between underscores store nothing.
TEST(Translation, Fields) {
  struct { const char* field; std::string codes; } cases[] = {
      {"B0+r1_i2", bytes({1, 0xB0, 18, 21})},
      {"0F_B6_/r12", bytes({1, 0x0F, 1, 0xB6, 11})},
      {"0", bytes({1, 0})},
      {"00", bytes({1, 0})},
      {"0a", bytes({1, 0x0A})},
      {"_", ""},
      {"__B0__", bytes({1, 0xB0})},
      {"B0i1", bytes({1, 0xB0, 20})},  // a directive may follow a hex byte directly
      {"/r1_/r12_/r21", bytes({10, 11, 12})},
      {"/01_/11_/21_/31_/41_/51_/61_/71", bytes({2, 3, 4, 5, 6, 7, 8, 9})},
      {"/i12_/s12_/s21_+f_+i1_+r1_+r2", bytes({13, 14, 15, 16, 17, 18, 19})},
      {"i1_i2_i3_o1_o2_p1_p2_$1_w6", bytes({20, 21, 22, 23, 24, 25, 26, 27, 28})},
  };
  for (auto& c : cases) {
    // Resetting index is enough, as stored() reads only up to it. No closing zero is expected
    // here: stow_tr does not write the one that ends each record after a load.
    zemra::index = 0;
    std::string line = std::string("0 ") + c.field + " X AL\n";
    zemra::stow_tr(line.c_str());
    EXPECT_EQ(stored(), c.codes) << c.field;
  }
  zemra::index = 0;
  zemra::stow_tr("0\n");  // no translation field
  EXPECT_EQ(zemra::index, 0);
}

// A hex item has at most two digits, so 0FB6 needs an underscore in the middle. Neither "," nor
// ";" separates items in this field, and a directive must match whole: w66 is not w6 followed by
// 6.
TEST(Translation, BadItemsEndTheRun) {
  struct { const char* line; const char* message; } cases[] = {
      {"0 000 X\n", "Bad Hex Byte"},
      {"0 0FB6 X\n", "Bad Hex Byte"},
      {"0 B0_123 X\n", "Bad Hex Byte"},
      {"0 12345 X\n", "Bad Hex Byte"},
      {"0 /r1,i2 X\n", "Bad Op-code Directive"},
      {"0 /R1 X\n", "Bad Op-code Directive"},
      {"0 B0_i4 X\n", "Bad Op-code Directive"},
      {"0 i2; X\n", "Bad Op-code Directive"},
      {"0 w66 X\n", "Bad Op-code Directive"},
  };
  for (auto& c : cases) {
    auto r = in_child([&c] { zemra::stow_tr(c.line); });
    EXPECT_EQ(r.code, 10) << c.line;
    std::string shown = c.line;
    shown.replace(shown.size() - 1, 1, "\r\n");
    EXPECT_EQ(r.err, std::string("\r\n- ") + c.message + " in:\r\n" + shown + "\r\nExit Code: 10\r\n") << c.line;
  }
}

static void mitbuf_full() {
  zemra::index = zemra::MITBUF - 1;
  zemra::putmit(0x55);  // the last byte fits
  // The parent cannot see the child's memory, so the child reports through standard output that
  // the last byte was stored, before the next call ends it.
  if (zemra::mitbuf[zemra::MITBUF - 1] == 0x55) clib::fputs("stored\n", clib::STDOUT);
  zemra::putmit(0x66);
}

TEST(Putmit, AcceptsExactlyTheBuffer) {
  auto r = in_child(mitbuf_full);
  EXPECT_EQ(r.code, 10);
  EXPECT_EQ(r.err, "\r\n- mitbuf[] Overflow\r\nExit Code: 10\r\n");
  EXPECT_EQ(r.out, "stored\r\n");
}

// What load leaves in the tables, brought back from the child.
struct Snapshot {
  uint8_t mitbuf[zemra::MITBUF];
  uint16_t index, mnused, opused, miused;
  // Each slot takes two words, the offset of its record in mitbuf and the link to the next slot of
  // the chain, hence the doubled sizes.
  uint16_t mntbl[zemra::MNCNT * 2], optbl[zemra::OPCNT * 2], mitbl[zemra::MICNT * 2];
};
// load_and_keep: loads the source and copies what it left into snap.
void load_and_keep(Snapshot* snap) {
  // The child starts with the parent's globals, including counts left by earlier tests, so they
  // are zeroed before loading. If load ends the run, nothing below is reached and the snapshot is
  // not filled in.
  zemra::mnused = zemra::opused = zemra::miused = 0;
  zemra::index = 0;
  zemra::load();
  std::memcpy(snap->mitbuf, zemra::mitbuf, sizeof snap->mitbuf);
  snap->index = zemra::index;
  snap->mnused = zemra::mnused;
  snap->opused = zemra::opused;
  snap->miused = zemra::miused;
  std::memcpy(snap->mntbl, zemra::mntbl, sizeof snap->mntbl);
  std::memcpy(snap->optbl, zemra::optbl, sizeof snap->optbl);
  std::memcpy(snap->mitbl, zemra::mitbl, sizeof snap->mitbl);
}

class Load : public ::testing::Test {
 protected:
  // The child writes here and the parent reads it afterwards, which ordinary memory would not
  // allow.
  Snapshot* snap = zemratest::shared<Snapshot>();
  // load_text: loads the source text at level hdw in a child.
  kittest::RunResult load_text(const std::string& text, uint16_t hdw = 3) {
    std::string dir = kittest::temp_dir();
    kittest::write_file(dir + "/T.MIT", text);
    std::snprintf(zemra::mitfn, sizeof zemra::mitfn, "T.MIT");
    // The name and the level are set in the parent and passed on when the child starts. The level
    // is put back afterwards because other tests rely on 3.
    zemra::hdw = hdw;
    auto r = in_child([this] { load_and_keep(snap); }, dir);
    zemra::hdw = 3;
    return r;
  }
  std::string buf() const { return std::string(reinterpret_cast<const char*>(snap->mitbuf), snap->index); }
};

TEST_F(Load, FirstLineLayout) {
  auto r = load_text("0 B0+r1_i2 MOV AL,i8 ; load\r\n");
  ASSERT_EQ(r.code, 0) << r.err;
  // MOV has slot 189 and the key AL,i8 slot 72.
  EXPECT_EQ(buf(), bytes({0, 0x80, 'M', 'O', 'V', 0, 0x41, 0x31, 0, 189, 0, 72, 0, 0x00, 1, 0xB0, 18, 21, 0}));
  EXPECT_EQ(snap->mntbl[2 * 189], 2);
  EXPECT_EQ(snap->optbl[2 * 72], 6);
  EXPECT_EQ(snap->mitbl[2 * 670], 9);
  EXPECT_EQ(snap->mnused, 1);
  EXPECT_EQ(snap->opused, 1);
  EXPECT_EQ(snap->miused, 1);
  EXPECT_EQ(snap->mntbl[0], EMPTY);  // the rest stays empty
  EXPECT_EQ(snap->mntbl[1], EMPTY);
}

TEST_F(Load, SkipsCommentsBlanksAndHigherLevels) {
  std::string text =
      "; comment\r\n"
      "\r\n"
      "   \t \r\n"
      "   ; indented comment\r\n"
      "10 90 AAA\r\n"
      "01 90 BBB\r\n"
      "00 90 CCC\r\n";
  // At level 0 both 10 and 01 are too high, each by one digit, so only CCC is stored. Its text at
  // offset 2 shows that the skipped lines left nothing in mitbuf.
  auto r = load_text(text, 0);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(snap->mnused, 1);
  EXPECT_EQ(snap->miused, 1);
  EXPECT_EQ(buf().substr(2, 4), std::string("CCC\0", 4));

  // At level 3 the codes 33 and 03 pass, while 04 and 0F fail on their low digit.
  auto all = load_text("33 90 AAA\r\n03 90 BBB\r\n04 90 CCC\r\n0F 90 DDD\r\n", 3);
  ASSERT_EQ(all.code, 0) << all.err;
  EXPECT_EQ(snap->miused, 2);
}

TEST_F(Load, RecordsOfSeveralLines) {
  auto r = load_text(
      "0 B0+r1_i2 MOV r8,i8\r\n"
      "0 88_/r1 MOV /8,r8\r\n"
      "0 90\r\n"        // empty mnemonic and key, a translation
      "88 _ NOP\r\n");  // whole hardware code kept, no translation codes
  ASSERT_EQ(r.code, 0) << r.err;
  uint16_t mov = vasm::hash("MOV", zemra::MNCNT), nop = vasm::hash("NOP", zemra::MNCNT);
  uint16_t k1 = vasm::hash("\x40\x31", zemra::OPCNT), k2 = vasm::hash("\xB1\x40", zemra::OPCNT);
  auto lo = [](uint16_t v) { return v & 0xFF; };
  auto hi = [](uint16_t v) { return v >> 8; };
  // A record is written only when its text is new. The second line reuses MOV and adds just a key
  // and an instruction; the NOP line reuses the empty key of the line before. That is why four
  // instructions leave only three mnemonics and three keys.
  std::string want = bytes({0, 0x80, 'M', 'O', 'V', 0, 0x40, 0x31, 0,
                            lo(mov), hi(mov), lo(k1), hi(k1), 0, 1, 0xB0, 18, 21, 0,
                            0xB1, 0x40, 0,
                            lo(mov), hi(mov), lo(k2), hi(k2), 0, 1, 0x88, 10, 0,
                            0, 0x80, 0,
                            0,
                            0, 0, 0, 0, 0, 1, 0x90, 0,
                            0, 0x80, 'N', 'O', 'P', 0,
                            lo(nop), hi(nop), 0, 0, 0x88, 0});
  EXPECT_EQ(buf(), want);
  EXPECT_EQ(snap->mnused, 3);
  EXPECT_EQ(snap->opused, 3);
  EXPECT_EQ(snap->miused, 4);
}

TEST_F(Load, LongLinesAreReadInPieces) {
  // 80 characters, then the rest of the line as a line of its own.
  std::string first = "0 90 AAA" + std::string(72, ' ');
  // The 8 characters of "0 90 AAA" and 72 blanks make exactly 80, so the next read starts at "0 90
  // BBB" and takes it as a full table line.
  auto r = load_text(first + "0 90 BBB\r\n");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(snap->mnused, 2);
}

}  // namespace
