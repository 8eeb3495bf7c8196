// The filters' arguments under both names: under the upper-case names the
// design's single argument from the command tail, standard input only and
// its exit codes; under the lower-case names the shell's arguments, the
// files named after the pattern, stops or key, and trova's exit codes as
// grep's (0 a line written, 1 none, 2 trouble).
#include <gtest/gtest.h>

#include <string>

#include "tests/conventions/conventions.h"

namespace {

using conventions::Row;
using conventions::Want;

// Expected texts are written with plain newlines; run_one converts the upper-case ones. These two
// stand before the usage strings because those are built from them at start-up, in order of
// definition.
const std::string X7 = "\aExit Code: 7\n";
const std::string X2 = "\aExit Code: 2\n";

const std::string NOTES = "buy milk\ncall Rosa\ncall Tom\n";
// A name and its bytes, the shape Row::files takes, so a row can list it directly as {notes}.
const std::pair<std::string, std::string> notes{"notes.txt", NOTES};
const std::pair<std::string, std::string> more{"more.txt", "Rosa again\n"};

const std::string TROVA_USAGE = "usage: TROVA [~]pattern\n\n" + X7;
// Carries no exit line, since --help writes this text alone to standard output with code 0; the
// error rows add the blank line and X2 themselves.
const std::string TROVA_USAGE_LF = "usage: trova [~]pattern [file]...\n";

// Under TROVA the pattern ends at the first blank, so "call Rosa" finds both call lines where
// trova finds one. trova puts a name before a line when several files are named, even if one of
// them cannot be opened, and such a file gives code 2 although another had a match.
TEST(Conventions, Trova) {
  conventions::run_rows({
      {"a pattern with a blank is one argument", "TROVA", {"call Rosa"}, {}, NOTES,
       {"call Rosa\ncall Tom\n", "", 0}, {"call Rosa\n", "", 0}},
      {"a file named", "TROVA", {"Rosa", "notes.txt"}, {notes}, "Rosa typed\n", {"Rosa typed\n", "", 0},
       {"call Rosa\n", "", 0}},
      {"a file name with a blank", "TROVA", {"Rosa", "my notes.txt"}, {{"my notes.txt", NOTES}}, "",
       {"", "", 0}, {"call Rosa\n", "", 0}},
      {"two files: each line after its file's name", "TROVA", {"Rosa", "notes.txt", "more.txt"}, {notes, more},
       "", {"", "", 0}, {"notes.txt:call Rosa\nmore.txt:Rosa again\n", "", 0}},
      {"- is standard input among the files", "TROVA", {"Rosa", "notes.txt", "-"}, {notes}, "Rosa typed\n",
       {"Rosa typed\n", "", 0}, {"notes.txt:call Rosa\n(standard input):Rosa typed\n", "", 0}},
      {"each file's last line ends with it", "TROVA", {"a", "x.txt", "y.txt"}, {{"x.txt", "a1"}, {"y.txt", "a2\n"}},
       "", {"", "", 0}, {"x.txt:a1\ny.txt:a2\n", "", 0}},
      {"a missing file among others", "TROVA", {"Rosa", "gone.txt", "notes.txt"}, {notes}, "",
       {"", "", 0}, {"notes.txt:call Rosa\n", "trova: gone.txt: cannot open\n" + X2, 2}},
      {"a directory among the files", "TROVA", {"Rosa", ".", "notes.txt"}, {notes}, "",
       {"", "", 0}, {"notes.txt:call Rosa\n", "trova: .: cannot open\n" + X2, 2}},
      {"no line found: status 1 without a report", "TROVA", {"Zed", "notes.txt"}, {notes}, NOTES,
       {"", "", 0}, {"", "", 1}},
      {"the tilde alone writes nothing", "TROVA", {"~"}, {}, NOTES, {"", "", 0}, {"", "", 1}},
      {"inverted: the lines written count", "TROVA", {"~call"}, {}, NOTES, {"buy milk\n", "", 0},
       {"buy milk\n", "", 0}},
      {"no argument", "TROVA", {}, {}, NOTES, {"", TROVA_USAGE, 7}, {"", TROVA_USAGE_LF + "\n" + X2, 2}},
      {"an option", "TROVA", {"-i", "rosa"}, {}, NOTES, {"", TROVA_USAGE, 7}, {"", TROVA_USAGE_LF + "\n" + X2, 2}},
      {"-- before a pattern that begins with a dash", "TROVA", {"--", "-x", "dash.txt"},
       {{"dash.txt", "a-x\nax\n"}}, "", {"", TROVA_USAGE, 7}, {"a-x\n", "", 0}},
      {"a pattern that does not compile", "TROVA", {"\"*"}, {}, NOTES, {"", "pattern too long\n\n" + X7, 7},
       {"", "pattern too long\n\n" + X2, 2}},
      {"--help", "TROVA", {"--help"}, {}, "", {"", TROVA_USAGE, 7}, {TROVA_USAGE_LF, "", 0}},
  });
}

const std::string BLANCO_USAGE = "usage: BLANCO [#]... [+#]\n" + X7;
const std::string BLANCO_USAGE_LF = "usage: blanco [#]... [+#] [file]...\n";
// Ends with a newline, so a file read after it starts again at column 1.
const std::pair<std::string, std::string> tabbed{"t.txt", "a\tb\n"};

// Columns count from 1, and a stop is the column the next character lands in: with 4, the tab in
// tabbed becomes two spaces and b stands in column 4. With no stop given the tab leads to column
// 9, seven spaces after a. x.txt has no newline at its end, so the tab of y.txt starts after ab
// and takes six spaces to reach column 9.
TEST(Conventions, Blanco) {
  // BLANCO reads 12x as column 12 and refuses 193, while blanco tries to open 12x as a file and
  // accepts 193, putting b after 191 spaces.
  conventions::run_rows({
      {"a stop, then a file", "BLANCO", {"4", "t.txt"}, {tabbed}, "", {"", BLANCO_USAGE, 7},
       {"a  b\n", "", 0}},
      {"./8 names the file 8", "BLANCO", {"4", "./8"}, {{"8", "\tc\n"}}, "", {"", BLANCO_USAGE, 7},
       {"   c\n", "", 0}},
      {"8 is a stop, a file 8 or not", "BLANCO", {"8"}, {{"8", "\tc\n"}}, "a\tb\n", {"a      b\n", "", 0},
       {"a      b\n", "", 0}},
      {"-- ends the stops", "BLANCO", {"--", "8"}, {{"8", "\tc\n"}}, "", {"", BLANCO_USAGE, 7},
       {"        c\n", "", 0}},
      {"after the first file every argument is a file", "BLANCO", {"t.txt", "4"}, {tabbed, {"4", "x\ty\n"}}, "",
       {"", BLANCO_USAGE, 7}, {"a       b\nx       y\n", "", 0}},
      {"12x is a file, not column 12", "BLANCO", {"12x"}, {}, "a\tb\n", {"a          b\n", "", 0},
       {"", "blanco: 12x: cannot open\n" + X7, 7}},
      {"- is standard input among the files", "BLANCO", {"t.txt", "-"}, {tabbed}, "\tin\n",
       {"", BLANCO_USAGE, 7}, {"a       b\n        in\n", "", 0}},
      {"the column carries into the next file", "BLANCO", {"x.txt", "y.txt"}, {{"x.txt", "ab"}, {"y.txt", "\tc\n"}},
       "", {"", BLANCO_USAGE, 7}, {"ab      c\n", "", 0}},
      {"a missing file among others", "BLANCO", {"gone.txt", "t.txt"}, {tabbed}, "", {"", BLANCO_USAGE, 7},
       {"a       b\n", "blanco: gone.txt: cannot open\n" + X7, 7}},
      {"an option", "BLANCO", {"-t", "4"}, {}, "", {"", BLANCO_USAGE, 7}, {"", BLANCO_USAGE_LF + X7, 7}},
      {"a column beyond 192", "BLANCO", {"193", "t.txt"}, {tabbed}, "",
       {"", "tab stop beyond max line length\n" + BLANCO_USAGE, 7},
       {"a" + std::string(191, ' ') + "b\n", "", 0}},
      {"--help", "BLANCO", {"--help"}, {}, "", {"", BLANCO_USAGE, 7}, {BLANCO_USAGE_LF, "", 0}},
  });
}

// ciphered: data enciphered with key from key position 0.
std::string ciphered(const std::string& key, const std::string& data) {
  // The key must not be empty, since its size is the divisor below.
  std::string s = data;
  // The key repeats from its start: with "key", byte 3 meets k again. Over A + B the count runs
  // on, so the first byte of B, at index 10, meets e (10 % 3 = 1); a vexa that restarted the key
  // for each file would fail those rows.
  for (size_t i = 0; i < s.size(); i++) s[i] = static_cast<char>(s[i] ^ key[i % key.size()]);
  return s;
}

const std::string VEXA_USAGE = "usage: VEXA key\n" + X7;
const std::string VEXA_USAGE_LF = "usage: vexa key [file]...\n";
// The length 10 is given because the NUL would otherwise end the string after six bytes. The bytes
// before "two" also show a filter that stops at 0x1a or NUL, as the tail would be lost.
const std::string A = std::string("one\r\n\x1a\0two", 10), B = "three\n";

// A missing file takes up no key position: with gone named before a.bin, the output is A
// enciphered from position 0, and the code is still 7.
TEST(Conventions, Vexa) {
  Row rows[] = {
      {"a key with a blank", "VEXA", {"my key"}, {}, A, {ciphered("my key", A), "", 0},
       {ciphered("my key", A), "", 0}},
      {"files, as one stream", "VEXA", {"key", "a.bin", "b.bin"}, {{"a.bin", A}, {"b.bin", B}}, "",
       {"", VEXA_USAGE, 7}, {ciphered("key", A + B), "", 0}},
      {"- is standard input among the files", "VEXA", {"key", "a.bin", "-"}, {{"a.bin", A}}, B,
       {"", VEXA_USAGE, 7}, {ciphered("key", A + B), "", 0}},
      {"a missing file among others", "VEXA", {"key", "gone", "a.bin"}, {{"a.bin", A}}, "", {"", VEXA_USAGE, 7},
       {ciphered("key", A), "vexa: gone: cannot open\n" + X7, 7}},
      {"a key that begins with a dash", "VEXA", {"-k"}, {}, A, {"", VEXA_USAGE, 7}, {"", VEXA_USAGE_LF + X7, 7}},
      {"-- before a key that begins with a dash", "VEXA", {"--", "-k", "a.bin"}, {{"a.bin", A}}, "",
       {"", VEXA_USAGE, 7}, {ciphered("-k", A), "", 0}},
      {"--help", "VEXA", {"--help"}, {}, "", {"", VEXA_USAGE, 7}, {VEXA_USAGE_LF, "", 0}},
  };
  // Taken by reference, so the flag lands in the array before the rows are copied into a vector
  // below. Without it run_one would apply crlf to the input and to the enciphered bytes expected
  // from VEXA.
  for (Row& r : rows) r.raw = true;
  conventions::run_rows({std::begin(rows), std::end(rows)});
}

}  // namespace
