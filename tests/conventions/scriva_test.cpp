// The editor under both names: SCRIVA writes its window and mark column
// wherever its output goes, and splits the command tail; scriva writes
// each line's text alone when its output is no terminal, and takes the
// shell's arguments as they stand, "--" ending its options.
#include <gtest/gtest.h>

#include "tests/conventions/conventions.h"
#include "tests/support/pty.h"
#include "tests/support/run.h"

namespace {

using conventions::Row;

const std::string X7 = "\aExit Code: 7\n";
const std::string CLS = "\x1b[2J";
const std::string USAGE = "usage: SCRIVA [file] [-V]\n";
const std::string THREE = "one\ntwo\nthree\n";

TEST(Conventions, ScrivaOutputIntoAPipe) {
  conventions::run_rows({
      {"p, z, 1,|p and l",
       "SCRIVA",
       {"f.txt"},
       {{"f.txt", THREE}},
       "2p\nz\n1,|p\nl\n",
       {CLS + " one\n*two\n three\n" + CLS + " two\n*three\n" + CLS + " one\n two\n*three\n    3\n", "", 0},
       {"two\ntwo\nthree\none\ntwo\nthree\n    3\n", "", 0}},
      // Verbose: the start, a line gone to, a change and a global; the
      // text that looks like a mark column stays as it is.
      {"-v shows",
       "SCRIVA",
       {"-v", "f.txt"},
       {{"f.txt", "one\n*two\n three\n"}},
       "2\ns/w/W/\ng/o/p\n",
       {CLS + "*one\n *two\n  three\n" + CLS + " one\n**two\n  three\n" + CLS + " one\n**tWo\n  three\n" +
            " one\n *tWo\n",
        "", 0},
       {"one\n*two\n*tWo\none\n*tWo\n", "", 0}},
      {"a window of three with p1",
       "SCRIVA",
       {"f.txt"},
       {{"f.txt", "1\n2\n3\n4\n5\n"}},
       "3p1\n",
       {CLS + " 2\n*3\n 4\n", "", 0},
       {"3\n", "", 0}},
  });
}

TEST(Conventions, ScrivaArguments) {
  const std::string name29(29, 'n');
  conventions::run_rows({
      // SCRIVA takes the two words and edits the last; scriva edits and
      // writes the one name.
      {"a name with a blank",
       "SCRIVA",
       {"my notes.txt"},
       {{"my notes.txt", "one\n"}, {"notes.txt", "other\n"}},
       "s/one/two/\nw\ne notes.txt\np\ne my notes.txt\np\n",
       {CLS + "*other\n" + CLS + "*one\n", "", 0},
       {"other\ntwo\n", "", 0}},
      {"-- before a name with a dash",
       "SCRIVA",
       {"--", "-x"},
       {{"-x", "dash\n"}},
       "p\n",
       {"", USAGE + X7, 7},
       {"dash\n", "", 0}},
      {"-v after -- is a name",
       "SCRIVA",
       {"--", "-v"},
       {{"-v", "vee\n"}},
       "p\n",
       {"", USAGE + X7, 7},
       {"vee\n", "", 0}},
      {"a bad option", "SCRIVA", {"-x"}, {}, "", {"", USAGE + X7, 7}, {"", "usage: scriva [file] [-V]\n" + X7, 7}},
      {"--help", "SCRIVA", {"--help"}, {}, "", {"", USAGE + X7, 7}, {"usage: scriva [file] [-V]\n", "", 0}},
      // One character too long is refused, never cut to the name that
      // fits; under the lower-case name a name is as long as the host allows.
      {"a name of 30 characters",
       "SCRIVA",
       {name29 + "x"},
       {{name29, "short\n"}, {name29 + "x", "long\n"}},
       "l\n",
       {"    0\n", "error\n", 0},
       {"    1\n", "", 0}},
      {"a name of 29 characters", "SCRIVA", {name29}, {{name29, "fits\n"}}, "p\n", {CLS + "*fits\n", "", 0},
       {"fits\n", "", 0}},
      // The shell's "" names no file; the tail of SCRIVA has no word there.
      {"an empty name", "SCRIVA", {""}, {}, "l\n", {"    0\n", "", 0}, {"    0\n", "error\n", 0}},
  });
}

// At a terminal scriva keeps the window on a cleared screen; with the
// keyboard there but its output in a file it writes the text alone.
TEST(Conventions, ScrivaWindowOnlyOnATerminal) {
  std::string d = kittest::temp_dir();
  kittest::write_file(d + "/t.txt", "1\n2\n");
  kittest::PtyOptions o;
  o.cwd = d;
  o.stdout_file = d + "/out";
  for (bool to_file : {false, true}) {
    SCOPED_TRACE(to_file);
    kittest::Pty p = to_file ? kittest::pty_start(kittest::program("scriva"), {"t.txt"}, o)
                             : kittest::pty_start(kittest::program("scriva"), {"t.txt"}, "", "", d);
    // The terminal keeps its own mode under the lower-case name: the
    // prompt says the editor is ready.
    ASSERT_TRUE(kittest::pty_expect(p, "#", 0));
    size_t at = p.seen.size();
    kittest::pty_type(p, "2p\r");
    ASSERT_TRUE(kittest::pty_expect(p, "2p\r\n", at));
    ASSERT_TRUE(kittest::pty_expect(p, "#", p.seen.find("2p\r\n", at)));
    kittest::pty_type(p, "q\r");
    EXPECT_EQ(kittest::pty_wait(p), 0);
    if (to_file)
      EXPECT_EQ(kittest::read_file(o.stdout_file), "1\n2\n");
    else
      EXPECT_NE(p.seen.find(CLS + "\x1b[H" + " 1\r\n*2\r\n"), std::string::npos) << p.seen;
  }
}

}  // namespace
