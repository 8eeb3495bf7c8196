// The listing's checks of the tables against their source, and the
// decoding of codes it does not know.
#include <gtest/gtest.h>

#include <string>

#include "asm/MESS.h"
#include "tests/support/run.h"
#include "tests/zemra/in_runtime.h"
#include "zemra/zemra.h"

namespace {

using zemra::EMPTY;

const std::string HEADING = "---- instruction ----               looks     translation\r\n";
// NOP in its 30 columns and the separating space, the looks, the gap.
const std::string NOP = "NOP" + std::string(27, ' ') + " " + "     " + "  3" + "       ";

// Each case loads "0 90 NOP", then spoils the tables or the source before
// the listing reads them again.
void spoil_code() { zemra::mitbuf[zemra::index - 3] = 29; }  // code 1 of the literal 90
void spoil_mntbl() {
  for (uint16_t& w : zemra::mntbl) w = EMPTY;
}
void spoil_optbl() {
  for (uint16_t& w : zemra::optbl) w = EMPTY;
}
void spoil_mitbl() {
  for (uint16_t& w : zemra::mitbl) w = EMPTY;
}
void spoil_source() { kittest::write_file("T.MIT", "000 90 NOP\r\n"); }

TEST(Print, ChecksAndUnknownCodes) {
  struct { void (*spoil)(); int code; std::string err, out; } cases[] = {
      {spoil_code, 0, "",
       HEADING + NOP + "\r\n- Unexpected Format Byte: 1D \r\n- Unexpected Format Byte: 90\r\n"},
      {spoil_mntbl, 10, "\r\n- Can't Find Mnemonic in mntbl[]\r\n", HEADING + NOP.substr(0, 31)},
      {spoil_optbl, 10, "\r\n- Can't Find Operand in optbl[]\r\n", HEADING + NOP.substr(0, 31)},
      {spoil_mitbl, 10, "\r\n- Can't Find Instruction in mitbl[]\r\n", HEADING + NOP.substr(0, 31)},
      {spoil_source, 10, "\r\n- Bad Hardware Code in:\r\n000 90 NOP\r\n\r\n", HEADING},
  };
  for (auto& c : cases) {
    std::string dir = kittest::temp_dir();
    kittest::write_file(dir + "/T.MIT", "0 90 NOP\r\n");
    std::snprintf(zemra::mitfn, sizeof zemra::mitfn, "T.MIT");
    auto r = zemratest::in_child(
        [&c] {
          vasm::echo = 1;
          zemra::load();
          c.spoil();
          zemra::print();
        },
        dir);
    EXPECT_EQ(r.code, c.code) << c.err;
    EXPECT_EQ(r.err, c.err + (c.code ? "Exit Code: 10\r\n" : "")) << c.err;
    // The listing so far, and the message where it happened.
    EXPECT_EQ(r.out, c.out + c.err) << c.err;
  }
}

}  // namespace
