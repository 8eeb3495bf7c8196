// File names: upper case, default and accepted extensions, length.
#include <gtest/gtest.h>

#include <string>

#include "asm/EXTEND.h"
#include "tests/zemra/in_runtime.h"

namespace {

using zemratest::in_child;

// The result is 1 when the name already ends in the accepted extension, even if that is also the
// default; it is 0 when the default was appended or was the one present.
TEST(Extend, NamesAndResults) {
  struct { const char* name; const char* def; const char* acc; const char* out; int16_t result; } cases[] = {
      {"x86", ".MIT", ".MIT", "X86.MIT", 0},
      {"x86.mit", ".MIT", ".MIT", "X86.MIT", 1},
      {"X86.Mit", ".MIT", ".MIT", "X86.MIT", 1},
      {"tables/x86", ".MIT", ".MIT", "TABLES/X86.MIT", 0},
      {"tab.obj", ".OBJ", ".MIT", "TAB.OBJ", 0},  // the default extension
      {"tab.mit", ".OBJ", ".MIT", "TAB.MIT", 1},
      {"c:\\dir\\x", ".MIT", ".MIT", "C:\\DIR\\X.MIT", 0},
      {"", ".MIT", ".MIT", ".MIT", 0},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", ".MIT", ".MIT",  // 37 characters
       "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA.MIT", 0},
  };
  for (auto& c : cases) {
    // extend edits the name in place, so it works on a copy. The longest accepted row fills the
    // array exactly: 37 characters, 4 for .MIT and the terminating zero make 42.
    char name[42];
    std::snprintf(name, sizeof name, "%s", c.name);
    EXPECT_EQ(vasm::extend(name, c.def, c.acc), c.result) << c.name;
    EXPECT_STREQ(name, c.out) << c.name;
  }
}

TEST(Extend, RefusedNames) {
  struct { const char* name; std::string err; } cases[] = {
      {"tab.asm", "- Invalid Extension: TAB.ASM\r\n"},
      {"..\\x86", "- Invalid Extension: ..\\X86\r\n"},  // judged from the first "."
      {"x86.mit.bak", "- Invalid Extension: X86.MIT.BAK\r\n"},
      {"x86.", "- Invalid Extension: X86.\r\n"},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "- Filename Too Long: AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\r\n"},
  };
  for (auto& c : cases) {
    // A refusal ends the process, so each name gets its own child; one that extend let through
    // would leave with code 0 and no message.
    auto r = in_child([&c] {
      char name[42];
      std::snprintf(name, sizeof name, "%s", c.name);
      vasm::extend(name, ".MIT", ".MIT");
    });
    EXPECT_EQ(r.code, 10) << c.name;
    EXPECT_EQ(r.err, c.err + "Exit Code: 10\r\n") << c.name;
  }
}

}  // namespace
