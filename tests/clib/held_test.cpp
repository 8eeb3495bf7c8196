// Taking what a handle's buffer holds at once (the lines fgets reads
// through the text rule's one loop, readheld) gives the characters and
// leaves the position exactly as the same run of fgetc or one-byte raw
// reads would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clib/clib.h"
#include "tests/clib/fixtures.h"

namespace {

// by_fgetc: n results of fgetc on a file holding bytes (32-byte buffer).
std::vector<int> by_fgetc(const std::string& bytes, size_t n) {
  int16_t fd = clibtest::open32(clibtest::temp_file(bytes), "r");
  std::vector<int> got;
  while (got.size() < n) got.push_back(clib::fgetc(fd));
  EXPECT_EQ(clib::fclose(fd), 0);
  return got;
}

// by_fgets: the characters of the same file read as lines of at most
// `take` characters with fgets (an end mark ends a line early, and gives
// no character).
std::vector<int> by_fgets(const std::string& bytes, size_t n, int16_t take) {
  int16_t fd = clibtest::open32(clibtest::temp_file(bytes), "r");
  std::vector<int> got;
  char buf[64];
  for (int ends = 0; got.size() < n && ends < 8;) {
    if (!clib::fgets(buf, static_cast<int16_t>(take + 1), fd)) {
      ends++;  // past the data, as fgetc is
      continue;
    }
    for (int16_t i = 0; i < clib::fgetslen(); i++) got.push_back(static_cast<unsigned char>(buf[i]));
  }
  EXPECT_EQ(clib::fclose(fd), 0);
  return got;
}

struct TextCase {
  const char* name;
  std::string bytes;
};

const TextCase text_cases[] = {
    {"crlf lines", "ab\r\ncd\r\nef\r\n"},
    {"lone lf and lone cr", "a\nb\rc\n\nd"},
    {"ctrl-z in the middle, read on past it", std::string("abc\x1a" "def\r\n\x1a\x1a" "g")},
    {"lf then ctrl-z", std::string("a\r\n\x1a" "b")},
    {"cr at the end of the buffer", std::string(31, 'x') + "\r\nyz"},
    {"lf at the end of the buffer", std::string(30, 'x') + "\r\n" + "yz"},
    {"lf at the start of the next fill", std::string(31, 'x') + "\r" + "\nyz"},
    {"lfs only", "\n\n\n\n"},
    {"bytes 0 and 255", std::string("\0\xff\r\n\x80", 5)},
    {"several fills of plain text", std::string(100, 'p') + "\r\n" + std::string(70, 'q')},
};

TEST(Held, LinesGiveWhatFgetcGives) {
  for (const auto& c : text_cases) {
    size_t n = c.bytes.size() + 4;  // on past the end
    std::vector<int> want;
    for (int ch : by_fgetc(c.bytes, n))
      if (ch >= 0) want.push_back(ch);
    for (int16_t take : {1, 3, 7, 63})
      EXPECT_EQ(by_fgets(c.bytes, want.size(), take), want) << c.name << ", " << take << " at a time";
  }
}

// after_write: the file after reading `reads` characters (as lines with
// fgets, or with fgetc) from an "r+" handle and then writing X there.
std::string after_write(const std::string& bytes, uint16_t reads, bool lines) {
  std::string path = clibtest::temp_file(bytes);
  int16_t fd = clibtest::open32(path, "r+");
  char buf[64];
  if (lines) {
    for (uint16_t got = 0; got < reads;) {
      EXPECT_NE(clib::fgets(buf, static_cast<int16_t>(reads - got + 1), fd), nullptr);
      got = static_cast<uint16_t>(got + clib::fgetslen());
    }
  } else {
    for (uint16_t i = 0; i < reads; i++) clib::fgetc(fd);
  }
  clib::fputc('X', fd);
  EXPECT_EQ(clib::fclose(fd), 0);
  return kittest::read_file(path);
}

TEST(Held, AWriteAfterLinesLandsWhereFgetcLeftOff) {
  const struct {
    const char* name;
    std::string bytes;
    uint16_t reads;
    std::string file;
  } cases[] = {
      // The newline came from the CR; the LF after it is still unread.
      {"before a ctrl-z", "ab\r\n\x1a" "cd", 3, "ab\rX\x1a" "cd"},
      {"two line ends before a ctrl-z", "a\r\n\r\n\x1a", 3, "a\r\n\rX\x1a"},
      {"at the end of the buffer", std::string(30, 'x') + "\r\nyz", 31,
       std::string(30, 'x') + "\rXyz"},
      {"plain run before a ctrl-z", "abcd\x1a" "ef", 4, "abcdXef"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(after_write(c.bytes, c.reads, false), c.file) << c.name << " (fgetc)";
    EXPECT_EQ(after_write(c.bytes, c.reads, true), c.file) << c.name << " (fgets)";
  }
}

TEST(Held, ReadheldTakesOnlyWhatTheBufferHolds) {
  std::string bytes;
  for (int i = 0; i < 100; i++) bytes += static_cast<char>(i * 7);
  int16_t fd = clibtest::open32(clibtest::temp_file(bytes), "r");
  char buf[128];
  EXPECT_EQ(clib::readheld(fd, buf, sizeof buf), 0);  // not filled yet
  ASSERT_EQ(clib::read(fd, buf, 1), 1);
  EXPECT_EQ(buf[0], bytes[0]);
  ASSERT_EQ(clib::readheld(fd, buf, 10), 10);
  EXPECT_EQ(std::string(buf, 10), bytes.substr(1, 10));
  ASSERT_EQ(clib::readheld(fd, buf, sizeof buf), 21);  // the rest of the 32 bytes
  EXPECT_EQ(std::string(buf, 21), bytes.substr(11, 21));
  EXPECT_EQ(clib::readheld(fd, buf, sizeof buf), 0);
  ASSERT_EQ(clib::read(fd, buf, 1), 1);  // the next fill goes on from byte 32
  EXPECT_EQ(buf[0], bytes[32]);
  EXPECT_EQ(clib::fclose(fd), 0);
}

}  // namespace
