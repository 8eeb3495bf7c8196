// Whole runs of ZEMRA on small table sources: listing and standard error
// byte for byte, the switches, the names it derives, and every fatal end.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/pty.h"
#include "tests/support/run.h"

namespace {

using Args = std::vector<std::string>;

// Every run starts standard error with this text, whether it succeeds or fails, so the expected
// errors below are all built as BANNER plus the rest.
const std::string BANNER =
    "Varnel Assembler M.I.T. Compiler, Version 1.2, Revision Level 13\r\n"
    "Instruction table compiler of the kit; free to use and share.\r\n\r\n";

std::string fixture(const std::string& name) { return kittest::read_file(kittest::fixtures() + "/fixtures/zemra/" + name); }

// What the driver reports on standard error after the banner: how full the
// tables are, then (with a listing) what the lookups cost, for the sources
// used here.
const std::string SMALL_REPORT =
    "\r\n"
    " mntbl[]: used    11 of   363 dwords\r\n"
    " optbl[]: used     8 of   107 dwords\r\n"
    " mitbl[]: used    14 of   671 dwords\r\n"
    "mitbuf[]: used   219 of  8200 bytes \r\n";
// The average is a whole-number division: 44 looks over 14 instructions give 3. The minimum of 3
// is one look in each of the three tables.
const std::string SMALL_STATS =
    "\r\n"
    "     instructions:    14\r\n"
    "            looks:    44\r\n"
    "looks/instruction:     3 (3 min)\r\n";
// Level 0 drops four of the 14 instructions, and the mnemonics and operand keys that only they
// used are not stored either.
const std::string SMALL0_REPORT =  // small.mit at level 0
    "\r\n"
    " mntbl[]: used     7 of   363 dwords\r\n"
    " optbl[]: used     4 of   107 dwords\r\n"
    " mitbl[]: used    10 of   671 dwords\r\n"
    "mitbuf[]: used   141 of  8200 bytes \r\n";
const std::string SMALL0_STATS =
    "\r\n"
    "     instructions:    10\r\n"
    "            looks:    30\r\n"
    "looks/instruction:     3 (3 min)\r\n";
// All 120 instructions have their own mnemonic but share a single operand key, so optbl holds one
// entry. The 727 looks over 120 instructions are cut to an average of 6.
const std::string PAGES_REPORT =
    "\r\n"
    " mntbl[]: used   120 of   363 dwords\r\n"
    " optbl[]: used     1 of   107 dwords\r\n"
    " mitbl[]: used   120 of   671 dwords\r\n"
    "mitbuf[]: used  1801 of  8200 bytes \r\n";
const std::string PAGES_STATS =
    "\r\n"
    "     instructions:   120\r\n"
    "            looks:   727\r\n"
    "looks/instruction:     6 (3 min)\r\n";
const std::string EMPTY_REPORT =
    "\r\n"
    " mntbl[]: used     0 of   363 dwords\r\n"
    " optbl[]: used     0 of   107 dwords\r\n"
    " mitbl[]: used     0 of   671 dwords\r\n"
    "mitbuf[]: used     0 of  8200 bytes \r\n";
const std::string EMPTY_STATS =  // no instructions: no average
    "\r\n"
    "     instructions:     0\r\n"
    "            looks:     0\r\n";
// The 15 bytes are 6 for the mnemonic record (two flags, NOP, a zero), 1 for the empty operand
// key, and 8 for the instruction: two slot numbers of two bytes, the hardware code, two
// translation bytes and a closing zero.
const std::string NOP_REPORT =  // one NOP
    "\r\n"
    " mntbl[]: used     1 of   363 dwords\r\n"
    " optbl[]: used     1 of   107 dwords\r\n"
    " mitbl[]: used     1 of   671 dwords\r\n"
    "mitbuf[]: used    15 of  8200 bytes \r\n";
const std::string NOP_STATS =
    "\r\n"
    "     instructions:     1\r\n"
    "            looks:     3\r\n"
    "looks/instruction:     3 (3 min)\r\n";

// A fresh directory holding the given files.
std::string dir_with(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string dir = kittest::temp_dir();
  for (auto& f : files) kittest::write_file(dir + "/" + f.first, f.second);
  return dir;
}

// Runs the program with dir as its working directory, so table names in args are relative to it.
// The options come by value: setting cwd here leaves the caller's copy as it was, and the caller
// can still read its stdout_file afterwards.
kittest::RunResult zemra(const Args& args, const std::string& dir, kittest::RunOptions o = {}) {
  o.cwd = dir;
  return kittest::run(kittest::program("ZEMRA"), args, "", o);
}

// The check uses the exact spelling given. The tests on upper-cased names count on a file system
// that tells case apart.
bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// With neither switch the listing is on; -O alone replaces it by the object module, and asking for
// both gives both. Switches may stand before or after the table name, in either case, with "-" or
// "/".
TEST(Switches, OutputsOfEachCombination) {
  struct { Args args; bool object, listing; } cases[] = {
      {{"small"}, false, true},
      {{"small", "-L"}, false, true},
      {{"-O", "small"}, true, false},
      {{"-O", "-L", "small"}, true, true},
      {{"small", "-l", "-o"}, true, true},
      {{"/O", "/L", "small"}, true, true},
      {{"-Obj", "small"}, true, false},  // only the letter after the switch counts
      {{"/listing", "small"}, false, true},
  };
  for (auto& c : cases) {
    std::string dir = dir_with({{"small.mit", fixture("small.mit")}});
    auto r = zemra(c.args, dir);
    std::string what = testing::PrintToString(c.args);
    EXPECT_EQ(r.code, 0) << what;
    // The lookup statistics appear only with a listing, since it is the listing that searches the
    // tables again.
    EXPECT_EQ(r.err, BANNER + SMALL_REPORT + (c.listing ? SMALL_STATS : "")) << what;
    EXPECT_EQ(r.out, c.listing ? fixture("small.lst") : "") << what;
    EXPECT_EQ(exists(dir + "/SMALL.OBJ"), c.object) << what;
  }
}

// Without a level switch the result is that of level 3, which is why "-0" followed by "-3x" must
// match the full listing. Text after the digit is ignored.
TEST(Switches, HardwareLevels) {
  struct { Args args; bool level0; } cases[] = {
      {{"-0", "small"}, true},
      {{"small", "-2", "-0"}, true},   // the later switch wins
      {{"-0", "-3x", "small"}, false},
      {{"/0", "small"}, true},
  };
  for (auto& c : cases) {
    std::string dir = dir_with({{"small.mit", fixture("small.mit")}});
    auto r = zemra(c.args, dir);
    std::string what = testing::PrintToString(c.args);
    EXPECT_EQ(r.code, 0) << what;
    if (c.level0) {
      EXPECT_EQ(r.err, BANNER + SMALL0_REPORT + SMALL0_STATS) << what;
      EXPECT_EQ(r.out, fixture("small-0.lst")) << what;
    } else {
      EXPECT_EQ(r.err, BANNER + SMALL_REPORT + SMALL_STATS) << what;
      EXPECT_EQ(r.out, fixture("small.lst")) << what;
    }
  }
}

TEST(Names, DefaultTableAndObject) {
  std::string dir = dir_with({{"80X86.MIT", fixture("small.mit")}});
  auto r = zemra({}, dir);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, fixture("small.lst"));
  // This has to be checked before the second run, which writes the object into the same directory.
  EXPECT_FALSE(exists(dir + "/80X86.OBJ"));
  auto o = zemra({"-O"}, dir);
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.err, BANNER + SMALL_REPORT);
  EXPECT_TRUE(exists(dir + "/80X86.OBJ"));
}

// The object name is the upper-cased table name with its extension replaced, whatever case the
// source file has on disk. With no extension given, four characters are added, so 37 + 4 = 41 is
// the longest name that fits.
TEST(Names, ObjectBesideTheSource) {
  struct { std::string file, arg, object; } cases[] = {
      {"x86.mit", "x86", "X86.OBJ"},
      {"tab.mit", "tab.mit", "TAB.OBJ"},
      {"TAB.MIT", "Tab.Mit", "TAB.OBJ"},
      // 37 characters take the extension within 41.
      {"abcdefghijabcdefghijabcdefghijabcdefg.mit", "abcdefghijabcdefghijabcdefghijabcdefg",
       "ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFG.OBJ"},
  };
  for (auto& c : cases) {
    std::string dir = dir_with({{c.file, fixture("small.mit")}});
    auto r = zemra({"-O", c.arg}, dir);
    EXPECT_EQ(r.code, 0) << c.arg << r.err;
    EXPECT_TRUE(exists(dir + "/" + c.object)) << c.arg;
  }
  // The last table argument names both files.
  std::string dir = dir_with({{"b.mit", fixture("small.mit")}});
  // No file for "a" exists, so the run can succeed only if the earlier name is dropped without
  // being opened.
  auto r = zemra({"-O", "a", "b"}, dir);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(exists(dir + "/B.OBJ"));
  EXPECT_FALSE(exists(dir + "/A.OBJ"));
}

// The names are upper-cased; the files are found whatever their case, and
// the object module goes into the directory so found.
TEST(Names, LookedUpWithoutRegardToCase) {
  std::string dir = kittest::temp_dir();
  ::mkdir((dir + "/tables").c_str(), 0777);
  kittest::write_file(dir + "/tables/x86.mit", fixture("small.mit"));
  auto r = zemra({"-O", "-L", "TABLES/X86"}, dir);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, fixture("small.lst"));
  ASSERT_TRUE(exists(dir + "/tables/X86.OBJ"));
  // The upper-cased directory name must lead to the existing directory and not create a second one
  // beside it.
  EXPECT_FALSE(exists(dir + "/TABLES"));
  // The module name keeps the name as formed.
  std::string obj = kittest::read_file(dir + "/tables/X86.OBJ");
  // An object module opens with a header record: type 0x80, then a 16-bit length, low byte first,
  // then the counted name. The name has 14 characters (0x0E), and 1 + 14 + 1 for the checksum
  // makes the length 16 (0x10). The explicit 18 is needed because the text holds a zero byte,
  // where a plain C string would end.
  EXPECT_EQ(obj.substr(0, 18), std::string("\x80\x10\x00\x0ETABLES/X86.OBJ", 18));
}

// A table without instructions is not an error: the heading is still printed, and the average is
// left out because there is nothing to divide by.
TEST(Listing, EmptySource) {
  std::string dir = dir_with({{"e.mit", "; nothing but comments\r\n\r\n   \r\n"}});
  auto r = zemra({"e"}, dir);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, BANNER + EMPTY_REPORT + EMPTY_STATS);
  EXPECT_EQ(r.out, "---- instruction ----               looks     translation\r\n");
}

// split: the lines of a listing, without their CR LF.
std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> lines;
  size_t at = 0;
  // Each pass takes the text up to the next CR LF and moves at past that pair. Text after the last
  // pair is not returned: for "a\r\nb" the loop ends with at = 3 and size 4, and the check below
  // fails.
  for (size_t end; (end = s.find("\r\n", at)) != std::string::npos; at = end + 2) lines.push_back(s.substr(at, end - at));
  EXPECT_EQ(at, s.size()) << "text after the last line end";
  return lines;
}

TEST(Listing, PagesOf66Lines) {
  std::string dir = dir_with({{"pages.mit", fixture("pages.mit")}});
  auto r = zemra({"pages"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, fixture("pages.lst"));
  EXPECT_EQ(r.err, BANNER + PAGES_REPORT + PAGES_STATS);
  // 120 instructions: headings above the 1st, 58th and 115th, the later
  // two after eight blank lines; 57 instructions a page.
  const std::string heading = "---- instruction ----               looks     translation";
  std::vector<std::string> got = split(r.out);
  // A page is 1 heading + 57 instructions + 8 blank lines = 66. The total is 139 lines, the last
  // page having 6 instructions and no blank lines after them. This must be an ASSERT, as the fixed
  // indexes below would otherwise run past the end.
  ASSERT_EQ(got.size(), 1 + 57 + 9 + 57 + 9 + 6);
  for (size_t n = 0; n < got.size(); ++n) {
    bool head = n == 0 || n == 66 || n == 132;
    bool blank = (n >= 58 && n < 66) || (n >= 124 && n < 132);
    EXPECT_EQ(got[n] == heading, head) << "line " << n;
    EXPECT_EQ(got[n].empty(), blank) << "line " << n;
  }
  EXPECT_EQ(got[67].substr(0, 4), "I058");
  EXPECT_EQ(got[133].substr(0, 4), "I115");
}

// Listing and standard error in one file: the statistics come when the
// listing's last bytes still wait in its 32-byte buffer.
TEST(Listing, SharesAFileWithStandardError) {
  std::string dir = dir_with({{"pages.mit", fixture("pages.mit")}});
  kittest::RunOptions o;
  o.stdout_file = dir + "/all";
  o.stderr_to_stdout = true;
  ASSERT_EQ(zemra({"pages"}, dir, o).code, 0);
  std::string listing = fixture("pages.lst");
  // Rounds the size down to whole 32-byte blocks. A listing of 100 bytes would give 96: those are
  // written before the statistics, and the last 4 only when the program ends. If the size were a
  // multiple of 32, the second part would be empty.
  size_t cut = listing.size() - listing.size() % 32;
  EXPECT_EQ(kittest::read_file(o.stdout_file), BANNER + PAGES_REPORT + listing.substr(0, cut) +
                                                   PAGES_STATS + listing.substr(cut));
}

// Every fatal end: the message after the banner, the exit code, and the
// copy in a listing on a pipe (a pipe is not the console).
TEST(Failures, MessagesAndExitCodes) {
  // In the out column "=" stands for the same text as err. The copy depends on the listing being
  // on when the error occurs: "-L" before "-?" has turned it on, while a lone "-x" fails before
  // the default listing takes effect.
  struct { Args args; std::string source, err, out; } cases[] = {
      {{"-4"}, "", "Usage: ZEMRA [-#] [-O] [-L] [table]\r\n", ""},
      {{"-x"}, "", "Usage: ZEMRA [-#] [-O] [-L] [table]\r\n", ""},
      {{"-"}, "", "Usage: ZEMRA [-#] [-O] [-L] [table]\r\n", ""},
      {{"/"}, "", "Usage: ZEMRA [-#] [-O] [-L] [table]\r\n", ""},
      {{"-L", "-?"}, "", "Usage: ZEMRA [-#] [-O] [-L] [table]\r\n", "Usage: ZEMRA [-#] [-O] [-L] [table]\r\n"},
      {{"tab.asm"}, "", "- Invalid Extension: TAB.ASM\r\n", ""},
      {{"tab.asm", "t"}, "", "- Invalid Extension: TAB.ASM\r\n", ""},
      {{"..\\x86"}, "", "- Invalid Extension: ..\\X86\r\n", ""},
      {{"abcdefghijabcdefghijabcdefghijabcdefgh"}, "", "- Filename Too Long: ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGH\r\n", ""},
      // 41 characters at most are looked at: the cut name is too long.
      {{"abcdefghijabcdefghijabcdefghijabcdefghijabcdefghij"}, "",
       "- Filename Too Long: ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJA\r\n", ""},
      {{"abcdefghijabcdefghijabcdefghijabcdefgh.mit"}, "",
       "- Invalid Extension: ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGH.MI\r\n", ""},
      {{"nofile"}, "", "- Can't Open NOFILE.MIT\r\n", "- Can't Open NOFILE.MIT\r\n"},
      {{"-O", "nofile"}, "", "- Can't Open NOFILE.MIT\r\n", ""},
      {{"t"}, "0 90 NOP\r\n012 90 NOP\r\n", "\r\n- Bad Hardware Code in:\r\n012 90 NOP\r\n\r\n", "="},
      {{"t"}, "12345 90 NOP\r\n", "\r\n- Bad Hardware Code in:\r\n12345 90 NOP\r\n\r\n", "="},
      {{"t"}, "0 90 ABCDEFGHIJK\r\n", "\r\n- Field Buffer Overflow in get_mn()\r\n\r\n", "="},
      {{"t"}, "0 B0 MOV al,i8\r\n", "\r\n- Bad Operand Field in:\r\n0 B0 MOV al,i8\r\n\r\n", "="},
      {{"t"}, "0 0FB6 MOVZX\r\n", "\r\n- Bad Hex Byte in:\r\n0 0FB6 MOVZX\r\n\r\n", "="},
      {{"t"}, "0 /R1 X\r\n", "\r\n- Bad Op-code Directive in:\r\n0 /R1 X\r\n\r\n", "="},
      {{"-O", "t"}, "0 /r1,i2 X\r\n", "\r\n- Bad Op-code Directive in:\r\n0 /r1,i2 X\r\n\r\n", ""},
  };
  for (auto& c : cases) {
    // The source file is written for every case, even when empty, so the cases about a missing
    // table have to name a file other than t.
    std::string dir = dir_with({{"t.mit", c.source}});
    auto r = zemra(c.args, dir);
    std::string what = testing::PrintToString(c.args) + " " + c.source;
    EXPECT_EQ(r.code, 10) << what;
    // The exit code line goes to standard error only; it is not part of the copy in the listing.
    EXPECT_EQ(r.err, BANNER + c.err + "Exit Code: 10\r\n") << what;
    EXPECT_EQ(r.out, c.out == "=" ? c.err : c.out) << what;
  }
}

// A control character inside a field is part of that field; the run ends.
TEST(Listing, ControlCharacterInAField) {
  std::string dir = dir_with({{"t.mit", "0\x01 90 NOP\r\n"}});
  kittest::RunOptions o;
  // The limit turns a scan that stops moving at the control character into a failed test instead
  // of a hanging one.
  o.timeout_seconds = 10;
  auto r = zemra({"t"}, dir, o);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, BANNER + NOP_REPORT + NOP_STATS);
  EXPECT_EQ(r.out, "---- instruction ----               looks     translation\r\n"
                   "NOP" + std::string(27 + 1 + 5, ' ') + "  3" + std::string(7, ' ') + "90 \r\n");
}

// lines: n table lines made by f(i).
template <class F>
std::string lines(int n, F f) {
  // Every line gets its own CR LF, the last included, so the overflow cases can cut off the final
  // line cleanly.
  std::string s;
  for (int i = 0; i < n; ++i) s += f(i) + "\r\n";
  return s;
}

std::string fmt(const char* format, int i) {
  // snprintf cuts a result longer than 95 characters, well above the short table lines made here.
  char b[96];
  std::snprintf(b, sizeof b, format, i);
  return b;
}

const char* const WORDS[] = {
    "i8", "i16", "i32", "1", "3", "i1632", "i6", "r8", "AL", "CL", "CRx", "r16", "AX",
    "DX", "DRx", "r32", "EAX", "eAX", "r1632", "TRx", "xS", "CS", "SS", "DS", "ES", "FS",
    "GS", "STx", "ST", "m", "m8", "m16", "m32", "m48", "m64", "m80", "m1632", "m3248", "m3264",
    "p32", "p48", "p3248", "$8", "$1632", "/8", "/16", "/32", "/1632", "n8", "n16", "n32", "n1632",
};

// Each source must fill its own table before any other. The 671 NOP lines, for example, take 7 +
// 671 * 8 = 5375 bytes of mitbuf, well under 8200, so mitbl is the one that overflows.
TEST(Failures, TableCapacities) {
  // 363 distinct mnemonics fill mntbl; the 364th does not fit.
  std::string mn = lines(364, [](int i) { return fmt("0 90 M%03d", i); });
  // 107 distinct operand keys fill optbl: 52 single words, then pairs.
  std::string op = lines(108, [](int i) {
    if (i < 52) return std::string("0 90 X ") + WORDS[i];
    return std::string(i < 104 ? "0 90 X i8," : "0 90 X AL,") + WORDS[i % 52];
  });
  // 671 instruction entries fill mitbl, duplicates included.
  std::string mi = lines(672, [](int) { return std::string("0 90 NOP"); });
  // Each line takes 6 + 2 * 25 bytes of mitbuf: the 147th passes 8200.
  std::string hex = "00_01_02_03_04_05_06_07_08_09_0A_0B_0C_0D_0E_0F_10_11_12_13_14_15_16_17_18";
  // The first line also stores the NOP record and the empty key, 7 bytes. So 146 lines take 7 +
  // 146 * 56 = 8183 bytes, and the next 56 would pass 8200.
  std::string buf = lines(147, [&](int) { return "0 " + hex + " NOP"; });
  struct { std::string source, err; } cases[] = {
      {mn, "\r\n- mntbl[] Overflow on:\r\n0 90 M363\r\n\r\n"},
      {op, "\r\n- optbl[] Overflow on:\r\n0 90 X AL,1\r\n\r\n"},
      {mi, "\r\n- mitbl[] Overflow on:\r\n0 90 NOP\r\n\r\n"},
      {buf, "\r\n- mitbuf[] Overflow\r\n"},
  };
  for (auto& c : cases) {
    std::string dir = dir_with({{"t.mit", c.source}});
    auto r = zemra({"-O", "t"}, dir);
    EXPECT_EQ(r.code, 10) << c.err;
    EXPECT_EQ(r.err, BANNER + c.err + "Exit Code: 10\r\n");
    // One line fewer fits.
    std::string shorter = c.source.substr(0, c.source.rfind("\r\n", c.source.size() - 3) + 2);
    // The backward search began at size - 3, just before the final CR LF at size - 2, so it found
    // the end of the line before; adding 2 kept that line end in the shortened source.
    kittest::write_file(dir + "/t.mit", shorter);
    auto ok = zemra({"-O", "t"}, dir);
    EXPECT_EQ(ok.code, 0) << c.err << ok.err;
  }
}

TEST(Echo, IntoAListingFile) {
  std::string dir = dir_with({{"t.mit", "0 90 NOP\r\n0 ! X\r\n"}});
  kittest::RunOptions o;
  o.stdout_file = dir + "/out.lst";
  auto r = zemra({"t"}, dir, o);
  const std::string msg = "\r\n- Bad Op-code Directive in:\r\n0 ! X\r\n\r\n";
  EXPECT_EQ(r.code, 10);
  EXPECT_EQ(r.err, BANNER + msg + "Exit Code: 10\r\n");
  // The error comes while the table is loading, before any listing is printed. The good first line
  // therefore leaves no trace and the file holds the message alone.
  EXPECT_EQ(kittest::read_file(dir + "/out.lst"), msg);
}

// When standard output is the terminal, a copy would show the message twice on the same screen, so
// it must appear there once only.
TEST(Echo, NotOnTheConsole) {
  std::string dir = dir_with({{"t.mit", "0 ! X\r\n"}});
  kittest::Pty p = kittest::pty_start(kittest::program("ZEMRA"), {"t"}, "", "", dir);
  int code = kittest::pty_wait(p);
  EXPECT_EQ(code, 10);
  const std::string msg = "- Bad Op-code Directive in:";
  size_t first = p.seen.find(msg);
  // Must stop the test on failure: npos + 1 wraps to 0, and the next search would then start from
  // the beginning.
  ASSERT_NE(first, std::string::npos) << p.seen;
  EXPECT_EQ(p.seen.find(msg, first + 1), std::string::npos) << p.seen;
  // With the listing redirected, the console shows it once and the file once.
  kittest::Pty q = kittest::pty_start(kittest::program("ZEMRA"), {"t"}, "", dir + "/out.lst", dir);
  EXPECT_EQ(kittest::pty_wait(q), 10);
  first = q.seen.find(msg);
  ASSERT_NE(first, std::string::npos) << q.seen;
  EXPECT_EQ(q.seen.find(msg, first + 1), std::string::npos) << q.seen;
  EXPECT_NE(kittest::read_file(dir + "/out.lst").find(msg), std::string::npos);
}

}  // namespace
