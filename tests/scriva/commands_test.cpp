// The editing and display commands, run as scripts (no prompt, verbose 0).
#include <gtest/gtest.h>

#include "tests/scriva/edit.h"

using namespace scrivatest;

namespace {

const char* const F3 = "1\n2\n3\n";
const char* const F6 = "1\n2\n3\n4\n5\n6\n";
const char* const E = "\aerror\n" FAILED;  // one failed line, and the end says so

// The blanks expected on standard error are the prompts for typed text, one for each line read and
// one for the closing dot: x, y and the dot give three. The last typed line becomes current, but
// with p the window marks the first. When c is given no text, the line after the deleted ones
// becomes current, or the new last line if none follows.
TEST(ScrivaCommands, AppendInsertChange) {
  const Case cases[] = {
      {"a after the current line", F3, "a\nx\ny\n.\nl\nw\n", "    3\n", "   ", "1\nx\ny\n2\n3\n"},
      {"0a at the top", F3, "0a\nx\n.\nw\n", "", "  ", "x\n1\n2\n3\n"},
      {"a after the last line", F3, "|a\nx\n.\nw\n", "", "  ", "1\n2\n3\nx\n"},
      {"a with p shows the window", F3, "ap\nx\n.\n", CLS " 1\n*x\n 2\n 3\n", "  "},
      {"a with other text fails", F3, "ax\nl\n", "    1\n", E},
      {"a with nothing typed", F3, "2a\n.\nl\n", "    2\n", " "},
      {"1i at the top", F3, "1i\nx\n.\nw\n", "", "  ", "x\n1\n2\n3\n"},
      {"i before a line", F3, "3i\nx\n.\nl\nw\n", "    3\n", "  ", "1\n2\nx\n3\n"},
      {"0i at the end", F3, "0i\nx\n.\nw\n", "", "  ", "1\n2\n3\nx\n"},
      {"c of two lines", F3, "2,3c\nx\n.\nl\nw\n", "    2\n", "  ", "1\nx\n"},
      {"c of a middle line", F6, "3c\nx\ny\n.\nl\nw\n", "    3\n", "   ", "1\n2\nx\ny\n4\n5\n6\n"},
      {"c with nothing typed, middle", F3, "2c\n.\nl\nw\n", "    2\n", " ", "1\n3\n"},
      {"c with nothing typed, at the end", F3, "3c\n.\nl\nw\n", "    2\n", " ", "1\n2\n"},
      {"c of every line with nothing typed", F3, "1,|c\n.\nl\nq\n", "    0\n", " "},
      {"c with p shows the first typed line", F3, "1cp\nx\n.\n", CLS "*x\n 2\n 3\n", "  "},
      {"c beyond the buffer fails", F3, "2,4c\nl\n", "    1\n", E},
      {"end of input in c deletes first", F3, "2c\nx\n", "", "  "},
  };
  for (const auto& c : cases) check(c);
}

TEST(ScrivaCommands, DeleteJoinMove) {
  // The lengths sit on both sides of the limit for a joined line: 120 + 71 = 191 still fits, 120 +
  // 80 = 200 does not.
  const std::string a120 = repeat('a', 120), b80 = repeat('b', 80), b71 = repeat('b', 71);
  const std::string long2 = a120 + "\n" + b80 + "\n";
  const std::string fit2 = a120 + "\n" + b71 + "\n";
  const std::string fit1 = a120 + b71 + "\n";
  const Case cases[] = {
      {"d makes the next line current", F3, "2d\nl\nw\n", "    2\n", "", "1\n3\n"},
      {"d of the last line", F3, "3d\nl\nw\n", "    2\n", "", "1\n2\n"},
      {"d of a range", F6, "2,4d\nl\nw\n", "    2\n", "", "1\n5\n6\n"},
      {"d of every line clears the changes", F3, "1,|d\nl\nf\nq\n", "    0\nt.txt\n32761\n", ""},
      {"d with p", F3, "1dp\n", CLS "*2\n 3\n", ""},
      {"d of line 0 fails", F3, "0d\nw\n", "", E},
      {"d beyond the end fails", F3, "4d\nw\n", "", E},
      {"d with other text fails", F3, "2dx\nw\n", "", E},
      {"j joins the current and next line", F3, "j\nl\nw\n", "    1\n", "", "12\n3\n"},
      {"j of a range", F6, "2,4j\nl\nw\n", "    2\n", "", "1\n234\n5\n6\n"},
      {"j of one line keeps it but changes", F3, "2j\nl\nq\n", "    2\n", "didn't write to disk!\n"},
      {"j on the last line fails", F3, "3\nj\nl\n", "    3\n", E},
      {"j up to 191 characters", fit2, "j\nw\n", "", "", fit1},
      {"j beyond 191 characters fails", long2, "j\nw\n", "", E},
      {"m after a later line", F6, "2,3m5\nl\nw\n", "    5\n", "", "1\n4\n5\n2\n3\n6\n"},
      {"m to the top", F6, "2,3m0\nl\nw\n", "    2\n", "", "2\n3\n1\n4\n5\n6\n"},
      {"m to the end", F6, "1,2m|\nl\nw\n", "    6\n", "", "3\n4\n5\n6\n1\n2\n"},
      {"m after the line before", F6, "2,3m1\nl\nw\n", "    3\n", "", F6},
      {"m with a blank and p", F6, "4m 1p\n", CLS " 1\n*4\n 2\n 3\n 5\n 6\n", ""},
      {"m into its own range fails", F6, "2,3m3\nl\nw\n", "    1\n", E},
      {"m without a destination fails", F6, "2,3m\nw\n", "", E},
      {"m beyond the end fails", F6, "2m7\nw\n", "", E},
  };
  for (const auto& c : cases) check(c);
}

TEST(ScrivaCommands, PrintAndGo) {
  const Case cases[] = {
      {"p shows the window", F3, "p\n", CLS "*1\n 2\n 3\n", ""},
      {"p of a range has the asterisk last", F6, "2,4p\nl\n", CLS " 2\n 3\n*4\n    4\n", ""},
      {"a digit sets the window", F6, "4p1\np\n", CLS " 3\n*4\n 5\n" CLS " 3\n*4\n 5\n", ""},
      {"window 0", F6, "2p0\n", CLS "*2\n", ""},
      {"p followed by two digits fails", F3, "p12\n", "", E},
      {"p followed by a letter fails", F3, "px\n", "", E},
      {"p beyond the end fails", F3, "2,4p\n", "", E},
      {"z prints to the end", F6, "4\nz\nl\n", CLS " 4\n 5\n*6\n    6\n", ""},
      {"z with one address is p", F6, "4z\n", CLS " 1\n 2\n 3\n*4\n 5\n 6\n", ""},
      {"z of a range", F6, "2,3z\n", CLS " 2\n*3\n", ""},
      {"an empty line goes to the next line", F3, "\nl\n", "    2\n", ""},
      {"an empty line at the end goes to line 1", F3, "|\n\nl\n", "    1\n", ""},
      {"an address alone goes there", F6, "5\nl\n", "    5\n", ""},
      {"l prints the current line, not its address", F6, "3\n5l\n", "    3\n", ""},
      {"l with other text fails", F3, "lx\n", "", E},
      {"upper case letters", F6, "2D\n1,2P\nL\nW\n", CLS " 1\n*3\n    2\n", "", "1\n3\n4\n5\n6\n"},
      {"an unknown letter fails and keeps the line", F3, "2\nk\nl\n", "    2\n", E},
  };
  for (const auto& c : cases) check(c);
}

// The l after each q shows whether the editor is still running. With changes pending the first q
// only warns, so the first l prints 1; the second q ends the run and the last l prints nothing.
// End of input gives no warning, and the deletion is lost: the file must still hold all three
// lines.
TEST(ScrivaCommands, QuitAndVerbose) {
  const Case cases[] = {
      {"q with changes warns once", F3, "1d\nq\nl\nq\nl\n", "    1\n", "didn't write to disk!\n"},
      {"q without changes ends", F3, "q\nl\n", "", ""},
      {"q with an address fails", F3, "1q\nl\n", "    1\n", E},
      {"q with other text fails", F3, "qx\nl\n", "    1\n", E},
      {"end of input ends without a warning", F3, "1d\n", "", ""},
      {"v shows the current line after changes", F3, "v\n2d\n", CLS " 1\n*3\n", ""},
      {"v twice turns it off again", F3, "v\nv\n2d\n", "", ""},
      {"v shows moves and joins", F3, "v\nj\n", CLS "*12\n 3\n", ""},
  };
  for (const auto& c : cases) check(c);
}

}  // namespace
