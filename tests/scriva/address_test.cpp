// Line addresses: numbers, . and |, searches, signs, separators and the
// range checks.  "l" shows where the current line went.
#include <gtest/gtest.h>

#include "tests/scriva/edit.h"

using namespace scrivatest;

namespace {

const char* const F6 = "1\n2\n3\n4\n5\n6\n";
const char* const X = "a\nxb\nc\nd\nxe\nf\n";
const char* const E = "\aerror\n" FAILED;  // one failed line, and the end says so

TEST(ScrivaAddress, NumbersAndSigns) {
  const Case cases[] = {
      {"+ alone", F6, "+\nl\n", "    2\n", ""},
      {"- alone", F6, "3\n-\nl\n", "    2\n", ""},
      {"-2", F6, "5\n-2\nl\n", "    3\n", ""},
      {"+3-1", F6, "+3-1\nl\n", "    3\n", ""},
      {"5+", F6, "5+\nl\n", "    6\n", ""},
      {"5--", F6, "5--\nl\n", "    3\n", ""},
      {".+2-1", F6, "3\n.+2-1\nl\n", "    4\n", ""},
      {"blanks around signs", F6, " 3 + 2 \nl\n", "    5\n", ""},
      {"blanks before the letter", F6, "2 d\nw\n", "", "", "1\n3\n4\n5\n6\n"},
      {"| is the last line", F6, "|\nl\n", "    6\n", ""},
      {"| - 1", F6, "|-1\nl\n", "    5\n", ""},
      {"007 is 7, here 6", F6, "006\nl\n", "    6\n", ""},
      {"65537 wraps to 1", F6, "3\n65537\nl\n", "    1\n", ""},
      {"40000 is negative", F6, "3\n40000\nl\n", "    3\n", E},
      {"beyond the last line", F6, "7\nl\n", "    1\n", E},
      {"below line 0", F6, "1-2\nl\n", "    1\n", E},
      {"0 is an address", F6, "0a\nx\n.\nw\n", "", "  ", "x\n1\n2\n3\n4\n5\n6\n"},
  };
  for (const auto& c : cases) check(c);
}

TEST(ScrivaAddress, Lists) {
  const Case cases[] = {
      {"1,| is the buffer", F6, "1,|p\n", CLS " 1\n 2\n 3\n 4\n 5\n*6\n", ""},
      {"the last two of three count", F6, "3,4,5p\n", CLS " 4\n*5\n", ""},
      {"a trailing comma ends the list", F6, "5,\nl\n", "    5\n", ""},
      {"a list cannot begin with a comma", F6, ",p\nl\n", "    1\n", E},
      {"a semicolon moves the current line", X, "/x/;+2p\n", CLS " xb\n c\n*d\n", ""},
      {"a comma does not", X, "/x/,+2p\n", CLS " xb\n*c\n", ""},
      {"a failed line puts the current line back", F6, "4;+5p\nl\n", "    1\n", E},
      {"the first address after the second fails", F6, "4,2p\n", "", E},
  };
  for (const auto& c : cases) check(c);
}

TEST(ScrivaAddress, Searches) {
  const Case cases[] = {
      {"forward", X, "/x/\nl\n", "    2\n", ""},
      {"forward wraps", X, "5\n/x/\nl\n", "    2\n", ""},
      {"backward wraps", X, "\\x\\\nl\n", "    5\n", ""},
      {"the current line is looked at last", X, "2\n/xb/\nl\n", "    2\n", ""},
      {"// repeats the pattern", X, "/x/\n//\nl\n", "    5\n", ""},
      {"\\\\ repeats it backward", X, "/x/\n//\n\\\\\nl\n", "    2\n", ""},
      {"// with none remembered", X, "//\nl\n", "    1\n", E},
      {"no line matches", X, "/q/\nl\n", "    1\n", E},
      {"a bad pattern forgets the old one", X, "/x/\n/[x/\n//\nl\n", "    2\n",
       "\aerror\n\aerror\n" FAILED},
      {"no closing delimiter", X, "/x\nl\n", "    1\n", E},
      {"an escaped delimiter", "a\nb/c\n", "/:/c/\nl\n", "    2\n", ""},
      {"signs after a search", X, "/c/+1\nl\n", "    4\n", ""},
      {"a search as a move destination", X, "1m/d/\nw\n", "", "", "xb\nc\nd\na\nxe\nf\n"},
      {"x* at the last line stops at line 0", X, "|\n/x*/a\nnew\n.\nw\n", "", "  ",
       "new\na\nxb\nc\nd\nxe\nf\n"},
  };
  for (const auto& c : cases) check(c);
}

// The w after a failed 6dpp must leave all six lines in the file: the suffix is checked before
// anything is deleted.
TEST(ScrivaAddress, PrintSuffix) {
  const Case cases[] = {
      {"p after a command", F6, "6dp\n", CLS " 1\n 2\n 3\n 4\n*5\n", ""},
      {"P after a command", F6, "6dP\n", CLS " 1\n 2\n 3\n 4\n*5\n", ""},
      {"text after the suffix", F6, "6dpp\nw\n", "", E},
      {"a blank before the suffix", F6, "6d p\nw\n", "", E},
  };
  for (const auto& c : cases) check(c);
}

}  // namespace
