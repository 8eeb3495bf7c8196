// --version: this host's, under the lower-case names only; under the
// upper-case names it is no option of the design, and each program
// answers as to any other argument it does not take.
#include <gtest/gtest.h>

#include "tests/conventions/conventions.h"

namespace {

using conventions::Row;

const std::string X7 = "\aExit Code: 7\n";
const std::string BANNER =
    "Varnel Assembler M.I.T. Compiler, Version 1.2, Revision Level 13\n"
    "Instruction table compiler of the kit; free to use and share.\n\n";

TEST(Conventions, Version) {
  conventions::run_rows({
      {"trova --version", "TROVA", {"--version"}, {}, "", {"", "usage: TROVA [~]pattern\n\n" + X7, 7},
       {"trova (vasmkit) 1.2.13\n", "", 0}},
      {"blanco --version", "BLANCO", {"--version"}, {}, "", {"", "usage: BLANCO [#]... [+#]\n" + X7, 7},
       {"blanco (vasmkit) 1.2.13\n", "", 0}},
      {"vexa --version", "VEXA", {"--version"}, {}, "", {"", "usage: VEXA key\n" + X7, 7},
       {"vexa (vasmkit) 1.2.13\n", "", 0}},
      {"scriva --version", "SCRIVA", {"--version"}, {}, "", {"", "usage: SCRIVA [file] [-V]\n" + X7, 7},
       {"scriva (vasmkit) 1.2.13\n", "", 0}},
      {"zemra --version", "ZEMRA", {"--version"}, {}, "",
       {"", BANNER + "Usage: ZEMRA [-#] [-O] [-L] [table]\nExit Code: 10\n", 10}, {"zemra (vasmkit) 1.2.13\n", "", 0}},
  });
}

}  // namespace
