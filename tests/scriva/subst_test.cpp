// The substitute command: first or every match, empty matches, the caret
// and its escape, newlines that split lines, the remembered pattern, and
// the failures that stop a range part way.
#include <gtest/gtest.h>

#include "tests/scriva/edit.h"

using namespace scrivatest;

namespace {

const char* const E = "\aerror\n" FAILED;  // one failed line, and the end says so

TEST(ScrivaSubst, Replacing) {
  const Case cases[] = {
      {"the first match", "banana\n", "s/a/o/\nw\n", "", "", "bonana\n"},
      {"every match", "banana\n", "s/a/o/g\nw\n", "", "", "bonono\n"},
      {"upper case G", "banana\n", "s/a/o/G\nw\n", "", "", "bonono\n"},
      {"a range, first match of each", "aa\nba\nc\n", "1,|s/a/x/\nl\nw\n", "    2\n", "",
       "xa\nbx\nc\n"},
      {"no line matches", "a\nb\nc\n", "3\n1,2s/q/z/\nl\n", "    3\n", ""},
      {"empty matches everywhere", "abc\n", "s/x*/-/g\nw\n", "", "", "-a-b-c-\n"},
      {"an empty match after a match", "baaac\n", "s/a*/-/g\nw\n", "", "", "-b-c-\n"},
      {"an empty match once", "abc\n", "s/x*/-/\nw\n", "", "", "-abc\n"},
      {"the caret is the match", "abc\n", "s/b/[^]/\nw\n", "", "", "a[b]c\n"},
      {"two carets", "ab\n", "s/[ab]/^^/g\nw\n", "", "", "aabb\n"},
      {"an escaped caret", "abc\n", "s/b/:^/\nw\n", "", "", "a^c\n"},
      {"an empty replacement", "abc\n", "s/b//\nw\n", "", "", "ac\n"},
      {"a tab and a blank", "abc\n", "s/b/:t:s/\nw\n", "", "", "a\t c\n"},
      {"another delimiter", "a/b\n", "s,/,-,\nw\n", "", "", "a-b\n"},
      {"an escaped delimiter", "a/b\n", "s/a:/b/c/\nw\n", "", "", "c\n"},
      {"the beginning of the line", "ab\n", "s/\"/>/\nw\n", "", "", ">ab\n"},
      {"the end of the line", "ab\n", "s/'/</\nw\n", "", "", "ab<\n"},
      {"the longest match", "axbxc\n", "s/?*x/-/\nw\n", "", "", "-c\n"},
      {"p shows the line", "a\nb\n", "s/a/x/p\n", CLS "*x\n b\n", ""},
      {"g and p", "aa\n", "s/a/x/gp\n", CLS "*xx\n", ""},
  };
  for (const auto& c : cases) check(c);
}

TEST(ScrivaSubst, SplittingLines) {
  const Case cases[] = {
      {"a newline splits the line", "one two\nz\n", "s/ /:n/\nl\nw\n", "    2\n", "",
       "one\ntwo\nz\n"},
      {"every blank", "a b c\n", "s/ /:n/g\nl\nw\n", "    3\n", "", "a\nb\nc\n"},
      {"the range is not extended", "a b\nc d\n", "1,2s/ /:n/\nw\n", "", "",
       "a\nb\nc d\n"},
      {"a newline at the end adds no line", "ab\n", "s/b/:n/\nw\n", "", "", "a\n"},
  };
  for (const auto& c : cases) check(c);
}

TEST(ScrivaSubst, RememberedPattern) {
  // A pattern that matches nothing is no error, so the second error in the last row shows that
  // s/[b/x/ dropped b: with b still remembered, s//y/ on "ax" would have passed silently.
  const Case cases[] = {
      {"s// uses the last search", "ab\ncb\n", "/b/\ns//x/\nl\nw\n", "    2\n", "", "ab\ncx\n"},
      {"a search uses the last s", "ab\ncb\n", "s/b/x/\n//\nl\n", "    2\n", ""},
      {"s// with none remembered", "ab\n", "s//x/\nw\n", "", E},
      {"a failed s forgets the pattern", "ab\n", "s/b/x/\ns/[b/x/\ns//y/\nw\n", "",
       "\aerror\n\aerror\n" FAILED, "ax\n"},
  };
  for (const auto& c : cases) check(c);
}

TEST(ScrivaSubst, Failures) {
  const std::string a190 = repeat('a', 190);
  const std::string two = "a\n" + a190 + "\n";
  const std::string two_after = "bb\n" + a190 + "\n";
  const std::string fits = "bb" + repeat('a', 189) + "\n";
  const Case cases[] = {
      {"no closing delimiter", "ab\n", "s/a/b\nw\n", "", E},
      {"no replacement", "ab\n", "s/a/\nw\n", "", E},
      {"nothing after s", "ab\n", "s\nw\n", "", E},
      {"text after the suffix", "ab\n", "s/a/b/gx\nw\n", "", E},
      {"an empty buffer", "", "s/a/b/\n", "", E},
      {"a result of 191 characters fits", a190 + "\n", "s/a/bb/\nw\n", "", "",
       fits},
      {"a longer result fails, earlier lines stay", two, "1,2s/a/bb/g\nl\nw\n",
       "    1\n", E, two_after},
      {"line 0 cannot be substituted", "ab\n", "0s/a/b/\nw\n", "", E},
  };
  for (const auto& c : cases) check(c);
}

}  // namespace
