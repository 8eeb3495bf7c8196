// The global prefixes g and x, with commands that print, substitute,
// delete, move and fail.
#include <gtest/gtest.h>

#include "tests/scriva/edit.h"

using namespace scrivatest;

namespace {

const char* const X = "ax\nb\ncx\nd\n";
const char* const E = "\aerror\n" FAILED;  // one failed line, and the end says so

TEST(ScrivaGlobal, Selecting) {
  // A pattern that matches no line is not an error and leaves the current line at 1, while an
  // empty buffer is one.
  const Case cases[] = {
      {"g/x/d deletes the matching lines", X, "g/x/d\nw\n", "", "", "b\nd\n"},
      {"x/x/d deletes the others", X, "x/x/d\nw\n", "", "", "ax\ncx\n"},
      {"upper case G and X", X, "G/x/s/x/y/\nX/y/d\nw\n", "", "", "ay\ncy\n"},
      {"g/x/p prints without clearing or asterisks", X, "g/x/p\n", " ax\n cx\n", ""},
      {"g/x/ makes the last selected line current", X, "g/x/\nl\n", "    3\n", ""},
      {"g/x/s//y/ uses the pattern", X, "g/x/s//y/\nw\n", "", "", "ay\nb\ncy\nd\n"},
      {"a range limits the selection", X, "2,|g/x/d\nw\n", "", "", "ax\nb\nd\n"},
      {"relative addresses in the command", X, "g/x/.+1d\nw\n", "", "", "ax\ncx\n"},
      {"no line selected", X, "g/q/d\nl\nw\n", "    1\n", ""},
      {"g//d uses the remembered pattern", X, "/c/\ng//d\nw\n", "", "", "ax\nb\nd\n"},
      {"an empty buffer", "", "g/x/p\n", "", E},
      {"a bad pattern", X, "g/[x/p\n", "", E},
      {"no closing delimiter", X, "g/x\n", "", E},
  };
  for (const auto& c : cases) check(c);
}

// Selection sticks to the lines themselves, not to their numbers, and each is visited once. With
// m|, ax goes to the end first (b, cx, d, ax), then cx (b, d, ax, cx), and ax is not taken again.
TEST(ScrivaGlobal, CommandsThatMoveLines) {
  const Case cases[] = {
      {"m0 reverses the buffer", "1\n2\n3\n4\n", "g/?/m0\nw\n", "", "", "4\n3\n2\n1\n"},
      {"deleting the line and the next", X, "g/x/.,+1d\nl\nf\n", "    0\nt.txt\n32761\n", ""},
      {"splitting selected lines", X, "g/x/s/x/:n-/\nw\n", "", "", "a\n-\nb\nc\n-\nd\n"},
      {"joining each selected line with the next", X, "g/x/j\nw\n", "", "", "axb\ncxd\n"},
      {"moving selected lines to the end", X, "g/x/m|\nw\n", "", "", "b\nd\nax\ncx\n"},
      {"an unknown command under a global", "a\nb\n", "g/?/t\n", "", E},
  };
  for (const auto& c : cases) check(c);
}

TEST(ScrivaGlobal, Failures) {
  const Case cases[] = {
      {"a fails at the first selected line", "b\nax\ncx\n", "g/x/a\nl\n", "    2\n", E},
      {"the error keeps the line where it failed", "ax\nb\ncx\n", "g/x/.+1d\nl\nw\n",
       "    2\n", E, "ax\ncx\n"},
      {"q fails under a global", X, "g/x/q\nl\n", "    1\n", E},
      {"a global inside a global", X, "g/x/g/a/d\nw\n", "", E},
      {"i and c fail too", X, "g/x/i\ng/x/c\n", "", "\aerror\n\aerror\n" FAILED},
  };
  for (const auto& c : cases) check(c);
}

}  // namespace
