// Buffered handles on a real file: held output, the short-fill rule and the
// direction changes of one handle.
#include <gtest/gtest.h>

#include <string>

#include "clib/clib.h"
#include "tests/clib/child.h"

namespace {

// visible: the bytes of path as another handle reads them now.
std::string visible(const std::string& path) {
  int16_t fd = clib::fopen(path.c_str(), "r");
  EXPECT_GT(fd, 0);
  char buf[600];
  uint16_t n = clib::read(fd, buf, sizeof buf);
  clib::fclose(fd);
  return std::string(buf, n);
}

TEST(Buffer, OutputIsHeldUntilTheBufferIsFull) {
  std::string path = clibtest::temp_file("");
  int16_t fd = clibtest::open32(path, "w");
  for (int i = 0; i < 31; i++) clib::fputc('a' + i % 26, fd);
  EXPECT_EQ(visible(path), "");
  clib::fputc('!', fd);
  EXPECT_EQ(visible(path).size(), 32u);
  clib::fputc('+', fd);
  EXPECT_EQ(visible(path).size(), 32u);
  EXPECT_EQ(clib::fclose(fd), 0);
  EXPECT_EQ(visible(path).size(), 33u);
}

TEST(Buffer, WriteAfterReadLandsAfterTheLastByteDelivered) {
  std::string path = clibtest::temp_file("0123456789");
  int16_t fd = clib::fopen(path.c_str(), "r+");
  EXPECT_EQ(clib::fgetc(fd), '0');
  EXPECT_EQ(clib::fgetc(fd), '1');
  EXPECT_EQ(clib::fputc('X', fd), 'X');
  EXPECT_EQ(clib::fgetc(fd), '3');  // the read writes the X out first
  EXPECT_EQ(clib::fputc('Y', fd), 'Y');
  EXPECT_EQ(clib::fclose(fd), 0);
  EXPECT_EQ(kittest::read_file(path), "01X3Y56789");
}

TEST(Buffer, ReadAfterWriteGoesOnFromThere) {
  std::string path = clibtest::temp_file("");
  int16_t fd = clib::fopen(path.c_str(), "w+");
  clib::fputs("abc", fd);
  EXPECT_EQ(clib::fgetc(fd), -1);
  clib::fputc('d', fd);
  EXPECT_EQ(clib::fgetc(fd), -1);
  EXPECT_EQ(clib::fclose(fd), 0);
  EXPECT_EQ(kittest::read_file(path), "abcd");
}

TEST(Buffer, EndStaysUntilAChangeToWriting) {
  std::string path = clibtest::temp_file("ab");
  int16_t rd = clib::fopen(path.c_str(), "r+");
  EXPECT_EQ(clib::fgetc(rd), 'a');
  EXPECT_EQ(clib::fgetc(rd), 'b');
  EXPECT_EQ(clib::fgetc(rd), -1);
  int16_t ap = clib::fopen(path.c_str(), "a");
  clib::fputs("cd", ap);
  EXPECT_EQ(clib::fclose(ap), 0);
  EXPECT_EQ(clib::fgetc(rd), -1);  // the short fill is remembered
  clib::fputc('X', rd);
  EXPECT_EQ(clib::fgetc(rd), 'd');
  EXPECT_EQ(clib::fclose(rd), 0);
  EXPECT_EQ(kittest::read_file(path), "abXd");
}

TEST(Buffer, WriteAfterReadingAcrossSeveralFills) {
  std::string text(100, '.');
  std::string path = clibtest::temp_file(text);
  int16_t fd = clibtest::open32(path, "r+");
  for (int i = 0; i < 40; i++) clib::fgetc(fd);  // the second fill holds 24 unread
  clib::fputc('#', fd);
  EXPECT_EQ(clib::fclose(fd), 0);
  text[40] = '#';
  EXPECT_EQ(kittest::read_file(path), text);
}

TEST(Buffer, AuxbufKeepsWhatTheOldBufferHeld) {
  std::string text;
  for (int i = 0; i < 5000; i++) text.push_back(static_cast<char>('A' + i % 23));
  std::string path = clibtest::temp_file(text);
  int16_t fd = clib::fopen(path.c_str(), "r");
  std::string got;
  for (int i = 0; i < 5; i++) got.push_back(static_cast<char>(clib::fgetc(fd)));
  ASSERT_EQ(clib::auxbuf(fd, 4096), 0);
  for (int16_t c; (c = clib::fgetc(fd)) != -1;) got.push_back(static_cast<char>(c));
  clib::fclose(fd);
  EXPECT_EQ(got, text);

  std::string out = clibtest::temp_file("");
  fd = clib::fopen(out.c_str(), "w");
  clib::fputs("held", fd);
  ASSERT_EQ(clib::auxbuf(fd, 100), 0);
  clib::fputs(" and more", fd);
  clib::fclose(fd);
  EXPECT_EQ(kittest::read_file(out), "held and more");
}

TEST(Buffer, OpenModes) {
  std::string path = clibtest::temp_file("old text");
  int16_t fd = clib::fopen(path.c_str(), "a");
  clib::fputs("+a", fd);
  clib::fclose(fd);
  EXPECT_EQ(kittest::read_file(path), "old text+a");

  fd = clib::fopen(path.c_str(), "w");
  clib::fputs("new", fd);
  clib::fclose(fd);
  EXPECT_EQ(kittest::read_file(path), "new");

  std::string fresh = kittest::temp_dir() + "/fresh";
  fd = clib::fopen(fresh.c_str(), "a+");
  ASSERT_GT(fd, 0);
  clib::fputs("made", fd);
  clib::fclose(fd);
  EXPECT_EQ(kittest::read_file(fresh), "made");

  // Opened for reading only: the byte is held, the write-out fails at
  // fclose, and the handle stays open until a close succeeds.
  fd = clib::fopen(path.c_str(), "r");
  EXPECT_EQ(clib::fputc('z', fd), 'z');
  EXPECT_EQ(clib::fclose(fd), clib::ERR);
  EXPECT_EQ(clib::fputc('z', fd), -1);
  EXPECT_EQ(clib::fclose(fd), 0);
  EXPECT_EQ(clib::fclose(fd), clib::ERR);
  EXPECT_EQ(kittest::read_file(path), "new");
}

}  // namespace
