// The file commands e, f, r and w: names, the remembered name, backups,
// permission bits, long lines, the store filling up, and writes that fail.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "tests/scriva/edit.h"

using namespace scrivatest;
using kittest::read_file;
using kittest::write_file;

namespace {

const char* const E = "\aerror\n" FAILED;  // one failed line, and the end says so

TEST(ScrivaFiles, CommandTable) {
  const Case cases[] = {
      {"e alone re-reads the file", "1\n2\n", "1d\nw x.txt\ne\nl\nw\n", "    1\n", "", "1\n2\n"},
      {"e with changes warns first", "1\n2\n", "1d\ne\nl\ne\nl\n", "    1\n    1\n",
       "didn't write to disk!\n"},
      {"e with an address fails", "1\n2\n", "1e\nl\n", "    1\n", E},
      {"e with a name right after the letter fails", "1\n2\n", "et.txt\n", "", E},
      {"e of a file that does not open empties the buffer", "1\n2\n", "2\ne nofile\nl\nf\n",
       "    0\nnofile\n32761\n", "open \aerror\n" FAILED},
      {"f shows the name and the free space", "1\n2\n", "f\n", "t.txt\n32747\n", ""},
      {"f with a name sets it", "1\n2\n", "f x.txt\nf\nw\n", "x.txt\n32747\nx.txt\n32747\n",
       ""},
      {"f with an address fails", "1\n2\n", "1f\n", "", E},
      {"r reads after the current line", "1\n2\n", "r t.txt\nl\nw\n", "    3\n", "",
       "1\n1\n2\n2\n"},
      {"0r reads at the top", "1\n2\n", "2\n0r t.txt\nl\nw\n", "    2\n", "", "1\n2\n1\n2\n"},
      {"r alone reads the remembered file", "1\n2\n", "|r\nw\n", "", "", "1\n2\n1\n2\n"},
      {"r of a file that does not open", "1\n2\n", "r nofile\nl\n", "    1\n", "open \aerror\n" FAILED},
      // Reading this file fails at its first byte (nothing is mapped there).
      {"r of a file that opens but cannot be read", "1\n2\n", "r /proc/self/mem\nl\n", "    1\n",
       "open \aerror\n" FAILED},
      {"e of a file that cannot be read empties the buffer", "1\n2\n", "2\ne /proc/self/mem\nl\nf\n",
       "    0\n/proc/self/mem\n32761\n", "open \aerror\n" FAILED},
      {"r of a directory", "1\n2\n", "r /\nl\n", "    1\n", "open \aerror\n" FAILED},
      {"r with a name right after the letter", "1\n2\n", "rt.txt\n", "", E},
      {"1,1w writes part and clears the changes", "1\n2\n", "2d\n0a\nx\n.\n1,1w\nq\n", "",
       "  ", "x\n"},
      {"w of an empty buffer fails", "", "w\n", "", E},
      {"w of a range beyond the end fails", "1\n2\n", "1,3w\n", "", E},
  };
  for (const auto& c : cases) check(c);
}

TEST(ScrivaFiles, NamesAndRemembering) {
  std::string d = kittest::temp_dir();
  write_file(d + "/b.txt", "b\r\n");
  // No name at start: r and w set it, f shows it; the blank-led rest of
  // the line is the name, blanks included.
  auto r = runin(d, {}, "r\nf\nr b.txt\nf\nw my file  \nf\nw\n");
  EXPECT_EQ(r.out, crlf("32761\nb.txt\n32754\nb.txt\n32754\n"));
  EXPECT_EQ(r.err, crlf(E));
  EXPECT_EQ(read_file(d + "/my file  "), "b\r\n");
  EXPECT_EQ(names(d), (std::set<std::string>{"b.txt", "my file  "}));

  // 29 characters are a name, 30 are not.
  std::string n29 = repeat('n', 29), n30 = repeat('n', 30);
  r = runin(d, {"b.txt"}, "w " + n30 + "\nw " + n29 + "\nw\t" + n29 + "\n");
  EXPECT_EQ(r.err, crlf("\aerror\n\aerror\n" FAILED));
  EXPECT_EQ(read_file(d + "/" + n29), "b\r\n");
  EXPECT_FALSE(std::filesystem::exists(d + "/" + n30));

  // e changes the remembered name; a blank and tabs may follow the letter.
  r = runin(d, {"b.txt"}, "e \t t.txt\nf\na\nt\n.\nw\n");
  EXPECT_EQ(r.out, crlf("t.txt\n32761\n"));
  EXPECT_EQ(r.err, crlf("open \aerror\n  " FAILED));
  EXPECT_EQ(read_file(d + "/t.txt"), "t\r\n");
  EXPECT_EQ(read_file(d + "/b.txt"), "b\r\n");
}

TEST(ScrivaFiles, Backups) {
  // A new file leaves no backup behind.
  Edit e = edit("-", "a\nx\n.\nw\n");
  EXPECT_EQ(e.err, crlf("open error\n  "));
  EXPECT_EQ(e.file, crlf("x\n"));
  EXPECT_EQ(names(e.dir), (std::set<std::string>{"t.txt"}));

  // Replacing a file: the backup (from the first period on) goes again.
  std::string d = kittest::temp_dir();
  write_file(d + "/a.b.c", "old\r\n");
  auto r = runin(d, {"a.b.c"}, "s/old/new/\nw\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(d + "/a.b.c"), "new\r\n");
  EXPECT_EQ(names(d), (std::set<std::string>{"a.b.c"}));

  // A file that is there under the backup name already is not ours: it is
  // kept, and the old file, with nowhere to go, is not written over.
  write_file(d + "/a.$$$", "someone else's\r\n");
  r = runin(d, {"a.b.c"}, "s/new/newer/\nw\n");
  EXPECT_EQ(r.err, crlf("backup a.$$$ found\nbackup \aerror\n\aExit Code: 7\n"));
  EXPECT_EQ(read_file(d + "/a.b.c"), "new\r\n");
  EXPECT_EQ(read_file(d + "/a.$$$"), "someone else's\r\n");
  // A new file has nothing to move aside: it is written, and the other
  // file stays.
  r = runin(d, {}, "a\nfresh\n.\nw a.new\n");
  EXPECT_EQ(r.err, "  ");  // the prompts of the two typed lines
  EXPECT_EQ(read_file(d + "/a.new"), "fresh\r\n");
  EXPECT_EQ(read_file(d + "/a.$$$"), "someone else's\r\n");
}

TEST(ScrivaFiles, PermissionBitsSurviveAWrite) {
  for (mode_t mode : {0600, 0755, 0640}) {
    std::string d = kittest::temp_dir();
    write_file(d + "/t.txt", "x\r\n");
    ::chmod((d + "/t.txt").c_str(), mode);
    auto r = runin(d, {"t.txt"}, "s/x/y/\nw\n");
    EXPECT_EQ(r.err, "");
    struct stat st;
    ASSERT_EQ(::stat((d + "/t.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(read_file(d + "/t.txt"), "y\r\n");
  }
}

// A file line longer than 191 characters is split on reading; the read
// says so once, and the buffer is not the whole file for that name: the
// first w over it only warns.
TEST(ScrivaFiles, LongLines) {
  const std::string l300 = repeat('a', 191) + repeat('b', 109);
  const std::string l191 = repeat('c', 191), l382 = repeat('d', 382);
  const std::string split300 = repeat('a', 191) + "\n" + repeat('b', 109) + "\n";
  const std::string told = "long line split\n", warned = "not the whole file!\n";
  const Case cases[] = {
      // 300 characters become 191 and 109; the second w goes ahead.
      {"a 300-character line is split", l300 + "\n", "|\nl\nw\nw\n", "    2\n", told + warned, split300},
      {"the first w alone only warns", l300 + "\n", "w\n", "", told + warned + FAILED},
      {"q warns too", l300 + "\n", "q\nq\nl\n", "", told + warned},
      {"another name is written at once", "x\n", "r long\nw\nl\n", "    3\n", told, "x\n" + split300},
      {"e warns again after its split", "x\n", "e long\nf\nw\nw\n", "long\n32449\n", told + warned,
       "x\n"},
      {"382 characters are two full lines", l382 + "\n", "|\nl\nw\nw\n", "    2\n", told + warned,
       (repeat('d', 191) + "\n" + repeat('d', 191) + "\n")},
      {"two long lines, told once", l300 + "\n" + l382 + "\n", "|\nl\n", "    4\n", told},
      // Exactly 191 characters stay one line, in the file and when typed.
      {"a 191-character line round trip", "x\n" + l191 + "\ny\n", "|\nl\nw\n",
       "    3\n", ""},
      {"a 191-character last line", l191, "|\nl\nw\n", "    1\n", "", l191 + "\n"},
      {"a typed 191-character line", "x\n", "a\n" + l191 + "\n.\nl\nw\n", "    2\n",
       "  ", "x\n" + l191 + "\n"},
      {"a typed 300-character line, told after the period", "x\n", "a\n" + l300 + "\n.\nl\nw\n", "    3\n",
       "   " + told, ("x\n" + l300.substr(0, 191) + "\n" + l300.substr(191) + "\n")},
      // A command line of 191 characters, then one that is empty.
      {"a 191-character command line", "a\nz\n",
       ("s/a/" + repeat('b', 186) + "/\nl\nw\n"), "    1\n", "",
       (repeat('b', 186) + "\nz\n")},
      {"the last line without a newline", "a\nb", "w\n", "", "", "a\nb\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // "long" beside t.txt for r and e.
    std::string d = kittest::temp_dir();
    write_file(d + "/long", crlf(l300 + "\n"));
    write_file(d + "/t.txt", crlf(c.start));
    kittest::RunResult r = runin(d, {"t.txt"}, c.commands);
    EXPECT_EQ(r.out, crlf(c.out));
    EXPECT_EQ(r.err, crlf(c.err));
    EXPECT_EQ(read_file(d + "/t.txt"), crlf(c.after.empty() ? c.start : c.after));
    EXPECT_EQ(r.code, c.err.ends_with(FAILED) ? 7 : 0);
  }
}

// The upper-case name splits a long line at 191 bytes, as designed, even
// inside a UTF-8 character, and says so; the lower-case name keeps every
// line whole.
TEST(ScrivaFiles, ALongLineIsSplitOnlyUnderTheDesignsSizes) {
  const std::string a = "\xc3\xa9", euro = "\xe2\x82\xac", clef = "\xf0\x9d\x84\x9e";
  struct {
    const char* name;
    std::string line;
    std::string upper;  // the file after w, w (in CR LF)
  } cases[] = {
      {"a 2-byte character over byte 191", repeat('x', 190) + a + "y",
       repeat('x', 190) + a.substr(0, 1) + "\n" + a.substr(1) + "y\n"},
      {"a 3-byte character over byte 191", repeat('x', 189) + euro + "y",
       repeat('x', 189) + euro.substr(0, 2) + "\n" + euro.substr(2) + "y\n"},
      {"a 4-byte character starting at byte 191", repeat('x', 190) + clef,
       repeat('x', 190) + clef.substr(0, 1) + "\n" + clef.substr(1) + "\n"},
      {"a character ending at byte 191", repeat('x', 188) + euro + "yz", repeat('x', 188) + euro + "\nyz\n"},
      {"a lone first byte at byte 191", repeat('x', 190) + a.substr(0, 1), repeat('x', 190) + a.substr(0, 1) + "\n"},
      {"ASCII splits at 191", repeat('x', 200), repeat('x', 191) + "\n" + repeat('x', 9) + "\n"},
      {"a line of 1 MiB", repeat('x', 1 << 20), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool lower : {true, false}) {
      if (!lower && c.upper.empty()) continue;
      SCOPED_TRACE(lower ? "scriva" : "SCRIVA");
      std::string d = kittest::temp_dir();
      const std::string eol = lower ? "\n" : "\r\n";
      write_file(d + "/t.txt", c.line + eol);
      kittest::RunOptions o;
      o.cwd = d;
      std::string script = lower ? "w\nw\n" : crlf("w\nw\n");
      auto r = kittest::run(kittest::program(lower ? "scriva" : "SCRIVA"), {"t.txt"}, script, o);
      std::string want = lower ? c.line + "\n" : crlf(c.upper);
      bool split = std::count(want.begin(), want.end(), '\n') > 1;
      EXPECT_EQ(r.err, split ? "long line split" + eol + "not the whole file!" + eol : "");
      EXPECT_EQ(read_file(d + "/t.txt") == want, true);
      EXPECT_EQ(r.code, 0);
    }
  }
}

// A line ends at its first NUL byte, so the rest of it is not kept; each
// read that cut a line says so once, before the next prompt.
TEST(ScrivaFiles, ALineCutAtANulIsTold) {
  using namespace std::string_literals;
  const std::string told = "line cut at nul\n";
  const Case cases[] = {
      {"a file without NUL bytes", "a\nb\n", "w\n", "", "", "a\nb\n"},
      {"two lines cut, told once at start-up", "one\ntw\0o\nthr\0e\n"s, "w\n", "", told, "one\ntw\nthr\n"},
      {"told again by r", "a\0b\n"s, "r\nw\n", "", told + told, "a\na\n"},
      {"a line of NUL bytes only", "\0\0\nz\n"s, "w\n", "", told, "\nz\n"},
      {"a NUL ending the last line", "ab\0"s, "w\n", "", told, "ab\n"},
      // Its newline still ends the 191 characters, not a line of its own.
      {"a NUL in a line of 191 characters", "a\0"s + repeat('b', 189) + "\nc\n", "|\nl\nw\n", "    2\n", told,
       "a\nc\n"},
      {"a typed line, told after the period", "x\n", "a\nb\0c\nd\n.\nw\n"s, "", "   " + told, "x\nb\nd\n"},
      {"typed lines without one", "x\n", "a\nb\n.\nw\n", "", "  ", "x\nb\n"},
  };
  for (const auto& c : cases) check(c);
}

TEST(ScrivaFiles, StoreFillsUp) {
  // 400 lines of 100 characters; each line takes 106 bytes of the 32767.
  std::string text;
  for (int i = 0; i < 400; i++) text += repeat('a', 100) + "\n";
  const std::string l100 = repeat('b', 100);
  Edit e = edit(text, "|\nl\nf\na\n" + l100 + "\nx\ny\n.\nf\nq\n1,|d\nf\n");
  EXPECT_EQ(e.err, crlf("memory overflow error\n   memory overflow \aerror\n"
                        "didn't write to disk!\n" FAILED));
  // 308 lines fit; the read stops when less than a record and a line's
  // buffer is left.  Typed lines then use the rest to the last byte.
  EXPECT_EQ(e.out, crlf("  308\nt.txt\n  113\nt.txt\n    0\nt.txt\n32761\n"));
  EXPECT_EQ(e.code, 7);
}

TEST(ScrivaFiles, APartOfTheFileIsNotWrittenOverItUnwarned) {
  std::string text, part;
  for (int i = 0; i < 400; i++) text += repeat('a', 100) + "\n";
  for (int i = 0; i < 308; i++) part += repeat('a', 100) + "\n";  // what the store took
  const Case cases[] = {
      {"w warns once, then goes ahead", text, "w\nw\n", "", "memory overflow error\nnot the whole file!\n",
       part},
      {"q warns once", text, "q\nq\nl\n", "", "memory overflow error\nnot the whole file!\n"},
      {"e warns once", text, "e\ne x\nf\n", "x\n32761\n",
       "memory overflow error\nnot the whole file!\nopen \aerror\n" FAILED},
  };
  for (const auto& c : cases) check(c);
  // Another name is written at once; the file itself is still guarded.
  Edit e = edit(text, "w part.txt\nw\n");
  EXPECT_EQ(e.err, crlf("memory overflow error\nnot the whole file!\n\aExit Code: 7\n"));
  EXPECT_EQ(read_file(e.dir + "/part.txt"), crlf(part));
  EXPECT_EQ(e.file, crlf(text));
  EXPECT_EQ(e.code, 7);
}

TEST(ScrivaFiles, WriteIntoAMissingDirectory) {
  // Nothing is written, the changes are still unwritten, and the end of
  // the script says so.
  Edit e = edit("a\n", "s/a/b/\nw nodir/x.txt\nq\nl\n");
  EXPECT_EQ(e.err, crlf("\aerror\ndidn't write to disk!\n\aExit Code: 7\n"));
  EXPECT_EQ(e.code, 7);
  EXPECT_EQ(e.out, crlf("    1\n"));
  EXPECT_EQ(e.file, crlf("a\n"));
  EXPECT_EQ(names(e.dir), (std::set<std::string>{"t.txt"}));
}

TEST(ScrivaFiles, WriteOntoADirectory) {
  // The write fails and the directory stays where it is, under its name.
  std::string dir = kittest::temp_dir();
  write_file(dir + "/t.txt", "a\r\n");
  ::mkdir((dir + "/sub").c_str(), 0777);
  kittest::RunResult r = runin(dir, {"t.txt"}, "s/a/b/\nw sub\nq\nl\n");
  EXPECT_EQ(r.err, crlf("\aerror\ndidn't write to disk!\n\aExit Code: 7\n"));
  EXPECT_EQ(r.out, crlf("    1\n"));
  EXPECT_EQ(names(dir), (std::set<std::string>{"t.txt", "sub"}));
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/sub"));
}

TEST(ScrivaFiles, WriteBeyondAFileSizeLimit) {
  std::string text;
  for (int i = 0; i < 10; i++) text += repeat('a', 48) + "\n";  // 500 bytes
  kittest::RunOptions o;
  o.fsize_limit = 200;
  // The first w fails; the old file is back under its name and the
  // changes stay unwritten.  Fewer lines then fit, and that write
  // succeeds; the script still learns that a command failed.
  Edit e = edit(text, "1,|s/a/b/\nw\nq\n4,|d\nw\nq\n", {"t.txt"}, o);
  EXPECT_EQ(e.err, crlf("write \aerror\ndidn't write to disk!\n" FAILED));
  std::string three;
  for (int i = 0; i < 3; i++) three += "b" + repeat('a', 47) + "\n";
  EXPECT_EQ(e.file, crlf(three));
  EXPECT_EQ(names(e.dir), (std::set<std::string>{"t.txt"}));
  EXPECT_EQ(e.code, 7);

  // When only the first w runs, the file keeps its old text, and the end
  // of the script says that the buffer was not saved.
  e = edit(text, "1,|s/a/b/\nw\n", {"t.txt"}, o);
  EXPECT_EQ(e.err, crlf("write \aerror\n\aExit Code: 7\n"));
  EXPECT_EQ(e.file, crlf(text));
  EXPECT_EQ(names(e.dir), (std::set<std::string>{"t.txt"}));
  EXPECT_EQ(e.code, 7);

  // A failure that shows only when the last of the file is written out at
  // the close is a failed write too.
  o.fsize_limit = 3;
  e = edit("abc\n", "s/b/x/\nw\nq\n", {"t.txt"}, o);
  EXPECT_EQ(e.err, crlf("write \aerror\ndidn't write to disk!\n\aExit Code: 7\n"));
  EXPECT_EQ(e.file, "abc\r\n");

  // Writes that fail at the close do not use up the handles: after twenty
  // of them the buffer can still be saved.
  std::string twenty, failed;
  for (int i = 0; i < 20; i++) {
    twenty += "w\n";
    failed += "write \aerror\n";
  }
  e = edit("abc\n", "s/b/x/\n" + twenty + "1c\nx\n.\nw\n", {"t.txt"}, o);
  EXPECT_EQ(e.err, crlf(failed + "  " FAILED));
  EXPECT_EQ(e.file, "x\r\n");
  EXPECT_EQ(names(e.dir), (std::set<std::string>{"t.txt"}));
  EXPECT_EQ(e.code, 7);
  o.fsize_limit = 200;

  // Over a backup that is not ours, the failure says so, that backup is
  // kept, and the old file is not written over.
  std::string d = kittest::temp_dir();
  write_file(d + "/t.txt", crlf(text));
  write_file(d + "/t.$$$", "keep\r\n");
  kittest::RunResult r = runin(d, {"t.txt"}, "1,|s/a/b/\nw\nq\n", o);
  EXPECT_EQ(r.err, crlf("backup t.$$$ found\nbackup \aerror\ndidn't write to disk!\n\aExit Code: 7\n"));
  EXPECT_EQ(read_file(d + "/t.$$$"), "keep\r\n");
  EXPECT_EQ(read_file(d + "/t.txt"), crlf(text));
}

}  // namespace

namespace {

// scriva reads a file in raw blocks and splits them itself, as the text
// rule reads them: a CR just before an LF goes with it, also where a block
// ends between the two; any other CR stays, at the end of the file too; a
// NUL cuts its line (said once).
TEST(ScrivaFiles, TheLowerCaseNameSplitsItsBlocksAsTheTextRule) {
  const std::string before(32767, 'x');  // the CR ends the first block of 32 KiB
  struct {
    const char* name;
    std::string file, lines, err;  // the file, 1,|p of it, standard error
  } const cases[] = {
      {"a CR LF across blocks", before + "\r\nnext\n", before + "\nnext\n", ""},
      {"a lone CR", "a\rb\nc\n", "a\rb\nc\n", ""},
      {"a CR at the end", "a\nb\r", "a\nb\r\n", ""},
      {"a NUL", std::string("ab\0cd\r\nef\n", 10), "ab\nef\n", "line cut at nul\n"},
      {"no last line end", "a\nb", "a\nb\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string d = kittest::temp_dir();
    write_file(d + "/t.txt", c.file);
    kittest::RunOptions o;
    o.cwd = d;
    auto r = kittest::run(kittest::program("scriva"), {"t.txt"}, "1,|p\n", o);
    EXPECT_TRUE(r.out == c.lines) << r.out.size() << " bytes";
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
