// Each program under its lower-case name on LF text against the upper-case
// program on the CR LF twin: the same run but for the line ends (the usage
// lines and trova's exit codes, which differ, are in tests/conventions).  And
// SCRIVA under its lower-case name edits an LF file as sed would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run.h"

namespace {

using Args = std::vector<std::string>;

// lf: the text with every CR LF as LF.
std::string lf(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++)
    if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out.push_back(s[i]);
  return out;
}

struct Twin {
  const char* name;  // the upper-case name
  Args args;
  std::string input;  // LF text
};

TEST(LowerCaseNames, RunAsTheUpperCaseProgramsOnTheCrLfTwin) {
  const std::string prog = "main:\tmov ax,bx\n\tadd ax,1\nend\tmain\n" + std::string(150, 'w') + "main\n";
  const Twin twins[] = {
      {"TROVA", {"main"}, prog},
      {"TROVA", {"~main"}, prog},
      {"BLANCO", {"4", "+6"}, prog},
      // Not {"0"}: past the last stop blanco gives one blank, BLANCO fills to 193.
      {"BLANCO", {"192"}, prog},
      {"VEXA", {"key"}, prog},
  };
  for (const Twin& t : twins) {
    std::string lower;
    for (const char* p = t.name; *p; p++) lower.push_back(static_cast<char>(*p - 'A' + 'a'));
    kittest::RunResult host = kittest::run(kittest::program(lower), t.args, t.input);
    kittest::RunResult dos = kittest::run(kittest::program(t.name), t.args, kittest::crlf(t.input));
    std::string tag = lower + " " + (t.args.empty() ? "" : t.args[0]);
    EXPECT_EQ(host.code, dos.code) << tag;
    EXPECT_EQ(host.err, lf(dos.err)) << tag;
    if (std::string(t.name) == "VEXA") {
      // Raw bytes: both encipher alike.
      EXPECT_EQ(host.out, kittest::run(kittest::program(t.name), t.args, t.input).out) << tag;
      continue;
    }
    EXPECT_EQ(host.out, lf(dos.out)) << tag;
    EXPECT_EQ(host.out.find('\r'), std::string::npos) << tag;
  }
}

// trova takes its input in larger runs than TROVA: over some 200 KiB of
// lines of every length up to 191 (longer ones trova takes whole), some
// holding the needle, each line crosses the one program's run ends where
// it does not cross the other's.
TEST(LowerCaseNames, TrovaSelectsAsTrovaAcrossItsLargerRuns) {
  std::string text;
  for (int i = 0; text.size() < 200000; ++i) {
    std::string line(static_cast<size_t>(i * 37 % 187), static_cast<char>('a' + i % 5));
    if (i % 9 == 0) line.insert(line.size() / 2, "zebra");
    text += line + "\n";
  }
  std::string dir = kittest::temp_dir();
  kittest::write_file(dir + "/lf.txt", text);
  kittest::write_file(dir + "/crlf.txt", kittest::crlf(text));
  kittest::RunOptions oh, od;
  oh.stdin_file = dir + "/lf.txt";
  od.stdin_file = dir + "/crlf.txt";
  for (const char* pat : {"zebra", "~zebra", "zebra'", "\"b*zebra", "[ce]ebra", "?"}) {
    kittest::RunResult h = kittest::run(kittest::program("trova"), {pat}, "", oh);
    kittest::RunResult d = kittest::run(kittest::program("TROVA"), {pat}, "", od);
    EXPECT_EQ(d.code, 0) << pat;
    EXPECT_TRUE(h.out == lf(d.out)) << pat << ": " << h.out.size() << " bytes against " << d.out.size();
  }
}

TEST(LowerCaseNames, ZemraMakesTheSameObjectFromLfSource) {
  std::string table = kittest::read_file(kittest::fixtures() + "/../tables/80X86.MIT");
  ASSERT_NE(table.find("\r\n"), std::string::npos);
  std::string dos = kittest::temp_dir(), host = kittest::temp_dir();
  kittest::write_file(dos + "/80X86.MIT", table);
  kittest::write_file(host + "/80X86.MIT", lf(table));
  kittest::RunOptions od, oh;
  od.cwd = dos;
  oh.cwd = host;
  kittest::RunResult d = kittest::run(kittest::program("ZEMRA"), {"-O", "-L"}, "", od);
  kittest::RunResult h = kittest::run(kittest::program("zemra"), {"-O", "-L"}, "", oh);
  EXPECT_EQ(h.code, d.code);
  EXPECT_EQ(h.code, 0);
  EXPECT_EQ(h.err, lf(d.err));
  EXPECT_EQ(h.out, lf(d.out));
  EXPECT_EQ(h.out.find('\r'), std::string::npos);
  EXPECT_EQ(kittest::read_file(host + "/80X86.OBJ"), kittest::read_file(dos + "/80X86.OBJ"));
}

TEST(LowerCaseNames, ScrivaEditsAnLfFileAsItsTwin) {
  const std::string text = "buy milk\ncall Rosa\nfix the bike\n";
  const std::string edits = "2s/Rosa/Rosa and Tom/\n/bike/d\na\nnew: line\n.\n1s/ /:n/\nw\n1,$p\nq\n";
  std::string dos = kittest::temp_dir(), host = kittest::temp_dir();
  kittest::write_file(dos + "/todo.txt", kittest::crlf(text));
  kittest::write_file(host + "/todo.txt", text);
  kittest::RunOptions od, oh;
  od.cwd = dos;
  oh.cwd = host;
  kittest::RunResult d = kittest::run(kittest::program("SCRIVA"), {"todo.txt"}, kittest::crlf(edits), od);
  kittest::RunResult h = kittest::run(kittest::program("scriva"), {"todo.txt"}, edits, oh);
  EXPECT_EQ(h.code, d.code);
  EXPECT_EQ(h.out, lf(d.out));
  EXPECT_EQ(h.err, lf(d.err));
  std::string written = kittest::read_file(host + "/todo.txt");
  EXPECT_EQ(written, lf(kittest::read_file(dos + "/todo.txt")));
  // :n split the first line in two.
  EXPECT_EQ(written, "buy\nmilk\ncall Rosa and Tom\nnew: line\n");
}

TEST(LowerCaseNames, ScrivaRoundTripIsWhatSedMakes) {
  // Lines with a CR inside, a tab and no final line end: only the change
  // differs.
  const std::string text = "alpha\nbra\rvo\tx\n\ncharlie\ndelta";
  std::string dir = kittest::temp_dir();
  kittest::write_file(dir + "/f.txt", text);
  kittest::RunOptions o;
  o.cwd = dir;
  kittest::RunResult same = kittest::run(kittest::program("scriva"), {"f.txt"}, "w\nq\n", o);
  EXPECT_EQ(same.code, 0);
  // Unchanged, the file comes back byte for byte but for the line end the
  // editor gives every line it writes.
  EXPECT_EQ(kittest::read_file(dir + "/f.txt"), text + "\n");
  kittest::write_file(dir + "/f.txt", text + "\n");
  kittest::run(kittest::program("scriva"), {"f.txt"}, "w\nq\n", o);
  EXPECT_EQ(kittest::read_file(dir + "/f.txt"), text + "\n");
  kittest::write_file(dir + "/g.txt", text + "\n");
  kittest::run(kittest::program("scriva"), {"f.txt"}, "3,4s/a/A/\nw\nq\n", o);
  kittest::RunResult sed = kittest::run("/bin/sed", {"3,4s/a/A/", dir + "/g.txt"});
  ASSERT_EQ(sed.code, 0);
  EXPECT_EQ(kittest::read_file(dir + "/f.txt"), sed.out);
}

}  // namespace
