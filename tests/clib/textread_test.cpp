// Reading text: CR LF, lone LF, Ctrl-Z and reading on past it, lines with
// their capacity.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clib/clib.h"
#include "tests/clib/fixtures.h"

namespace {

// results: the first n results of fgetc on a file holding bytes.
std::vector<int> results(const std::string& bytes, size_t n) {
  int16_t fd = clib::fopen(clibtest::temp_file(bytes).c_str(), "r");
  EXPECT_GT(fd, 0);
  std::vector<int> got;
  // Reading goes on after a -1, because Ctrl-Z gives -1 without ending the file; stopping there
  // would miss the characters behind it.
  for (size_t i = 0; i < n; i++) got.push_back(clib::fgetc(fd));
  EXPECT_EQ(clib::fclose(fd), 0);
  return got;
}

struct GetcCase {
  const char* name;
  std::string bytes;
  // The length of this list also sets how many reads are made, so a repeated -1 at its end checks
  // that the end of the file stays the end.
  std::vector<int> expect;
};

TEST(TextRead, FgetcTranslates) {
  const GetcCase cases[] = {
      {"crlf, ctrl-z, then on", std::string("ab\r\nc\x1a" "d"), {'a', 'b', '\n', 'c', -1, 'd', -1, -1}},
      {"lone lf dropped", "ab\nc", {'a', 'b', 'c', -1}},
      {"lone cr is a newline", "a\rb", {'a', '\n', 'b', -1}},
      {"lf cr", "\n\r", {'\n', -1}},
      {"only lfs", "\n\n\n", {-1, -1}},
      {"two ctrl-z", "\x1a\x1a" "z", {-1, -1, 'z', -1}},
      {"empty file", "", {-1, -1}},
      {"byte 255 and 0 are characters", std::string("\xff\0\x80", 3), {255, 0, 128, -1}},
      {"line end across the 32-byte buffer", std::string(31, 'q') + "\r\nx",
       [] {
         // The 31 letters put the CR in the 32nd byte and the LF in the 33rd, so the pair must
         // still give one newline when a buffer boundary splits it.
         std::vector<int> v(31, 'q');
         v.insert(v.end(), {'\n', 'x', -1});
         return v;
       }()},
  };
  for (const auto& c : cases) EXPECT_EQ(results(c.bytes, c.expect.size()), c.expect) << c.name;
}

TEST(TextRead, EveryByteThroughFgetc) {
  std::string all;
  std::vector<int> expect;
  for (int b = 0; b < 256; b++) {
    all.push_back(static_cast<char>(b));
    // The LF follows byte 9 here, not a CR, so it yields no result at all.
    if (b == '\n') continue;
    // Byte 26 and the end of the file both read as -1, while byte 255 stays 255 and can be told
    // from them.
    expect.push_back(b == '\r' ? '\n' : b == 26 ? -1 : b);
  }
  expect.push_back(-1);
  EXPECT_EQ(results(all, expect.size()), expect);
}

struct LineCase {
  const char* name;
  std::string bytes;
  // The capacity includes the terminator: size 4 takes "abc" from "abcdef" and leaves "def" for
  // the next call.
  int size;
  std::vector<std::string> lines;  // successive fgets results; "<null>" for 0
};

TEST(TextRead, FgetsWithCapacity) {
  const LineCase cases[] = {
      {"lines keep the newline", "ab\r\ncd\r\n", 100, {"ab\n", "cd\n", "<null>"}},
      {"last line without an end", "ab\r\ncd", 100, {"ab\n", "cd", "<null>"}},
      {"capacity cuts, rest comes next", "abcdef\r\n", 4, {"abc", "def", "\n", "<null>"}},
      {"exactly fills with the newline", "abc\r\n", 5, {"abc\n", "<null>"}},
      {"capacity 1 stores nothing", "ab", 1, {"", ""}},
      {"backspace from a file is stored", "ab\bc\r\n", 100, {"ab\bc\n", "<null>"}},
      {"ctrl-x from a file is stored", "ab\x18" "c\r\n", 100, {"ab\x18" "c\n", "<null>"}},
      {"ctrl-z ends a line and reading goes on", "ab\x1a" "cd\r\n", 100, {"ab", "cd\n", "<null>"}},
      {"empty lines", "\r\n\r\n", 100, {"\n", "\n", "<null>"}},
  };
  for (const auto& c : cases) {
    int16_t fd = clib::fopen(clibtest::temp_file(c.bytes).c_str(), "r");
    ASSERT_GT(fd, 0);
    std::vector<std::string> got;
    // The expected list bounds the calls, not a null result: with size 1 both calls return an
    // empty string though two bytes are still unread.
    for (size_t i = 0; i < c.lines.size(); i++) {
      char buf[128];
      char* r = clib::fgets(buf, static_cast<int16_t>(c.size), fd);
      if (r) {
        EXPECT_EQ(r, buf);
      }
      // Null is recorded as a word of its own, so that the end of the file differs from an empty
      // string.
      got.push_back(r ? std::string(buf) : "<null>");
    }
    clib::fclose(fd);
    EXPECT_EQ(got, c.lines) << c.name;
  }
}

TEST(TextRead, GetsDropsTheNewline) {
  auto r = kittest::run(kittest::test_program("clibprobe2"), {"gets"}, "one\r\ntwo\r\n\r\nlast");
  // The blank third line comes out as an empty entry and does not end the input, and the last line
  // counts without a line end.
  EXPECT_EQ(r.out, "[one]\r\n[two]\r\n[]\r\n[last]\r\n");
}

TEST(TextRead, SlowWriterIntoAPipeGivesEveryLine) {
  for (const char* aux : {"", " aux"}) {
    // The pause splits the input into two arrivals, so a reader that took a short read for the end
    // would lose the second line. The doubled backslashes leave the escapes for the shell's printf
    // to turn into bytes.
    std::string cmd = "(printf 'a\\r\\n'; sleep 1; printf 'b\\r\\n') | " + kittest::test_program("clibprobe2") +
                      " lines" + aux;
    auto r = kittest::run("/bin/sh", {"-c", cmd});
    EXPECT_EQ(r.out, "2:a\r\n2:b\r\n") << aux;
    // A pipeline's exit status is that of its last command, here the probe.
    EXPECT_EQ(r.code, 0);
  }
}

TEST(TextRead, LargeInputThroughAPipeIsWhole) {
  std::string in;
  // This makes 53890 bytes, more than an int16_t can count and far more than one 32-byte buffer.
  // Each LF has its CR, so translating on the way in and back on the way out gives the same bytes.
  for (int i = 0; i < 5000; i++) in += "line " + std::to_string(i) + "\r\n";
  auto r = kittest::run(kittest::test_program("clibprobe2"), {"copy"}, in);
  EXPECT_EQ(r.out, in);
  auto raw = kittest::run(kittest::test_program("clibprobe2"), {"raw"}, in);
  EXPECT_EQ(raw.out, in);
}

}  // namespace
