// Buffered handles on a real file: held output, the short-fill rule and the
// direction changes of one handle.
#include <gtest/gtest.h>

#include <string>

#include "clib/clib.h"
#include "tests/clib/fixtures.h"

namespace {

// visible: the bytes of path as another handle reads them now.
std::string visible(const std::string& path) {
  // A second handle has its own buffer, so it sees just the bytes that have left the writer's. The
  // check is an EXPECT because gtest's ASSERT macros need a function that returns void.
  int16_t fd = clib::fopen(path.c_str(), "r");
  EXPECT_GT(fd, 0);
  std::string seen;
  char buf[600];
  for (uint16_t n; (n = clib::read(fd, buf, sizeof buf)) > 0;) seen.append(buf, n);
  clib::fclose(fd);
  return seen;
}

// Goes one byte past a 32-byte buffer: 31 bytes leave the file empty, the 32nd sends out all 32,
// and the 33rd is held until fclose. The size matters, hence open32 and not plain fopen.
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

TEST(Buffer, LongWritesGoOutAsFullBuffersWould) {
  // A write longer than the buffer leaves behind exactly what byte-by-byte
  // buffering would: every full buffer out, the rest held.
  struct Case {
    // In each case before is less than size, so the first bytes are all still held when the long
    // write begins. The cases end just short of a full buffer, exactly on one, or past one or
    // more.
    uint16_t size, before, n;
  } cases[] = {
      {32, 0, 31}, {32, 0, 32}, {32, 0, 33}, {32, 5, 27}, {32, 5, 100},
      {32, 31, 4096}, {32, 0, 5000}, {100, 0, 250}, {100, 99, 1}, {1000, 0, 2500},
      {1000, 400, 600}, {1000, 1, 3000}, {32, 5, 20000}, {32, 0, 40000}, {1000, 1, 30000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " " << c.before << " " << c.n);
    std::string path = clibtest::temp_file("");
    int16_t fd = clib::fopen(path.c_str(), "w");
    ASSERT_EQ(clib::auxbuf(fd, c.size), 0);
    std::string expect;
    for (uint16_t i = 0; i < c.before; i++) expect.push_back(static_cast<char>('a' + i % 26));
    for (char b : expect) clib::fputc(b, fd);
    std::string run;
    for (uint16_t i = 0; i < c.n; i++) run.push_back(static_cast<char>('A' + i % 23));
    // The count comes back as a signed 16-bit value, so n is cast the same way: 40000 is compared
    // as -25536.
    EXPECT_EQ(clib::write(fd, run.data(), c.n), static_cast<int16_t>(c.n));
    expect += run;
    // Whole buffers are in the file, the remainder is held. With size 32, before 5 and n 100 there
    // are 105 bytes: 96 are visible and 9 are not.
    size_t out = expect.size() - expect.size() % c.size;
    EXPECT_EQ(visible(path), expect.substr(0, out));
    clib::fputc('!', fd);
    EXPECT_EQ(clib::fgetc(fd), -1);  // the change of direction writes the rest out
    EXPECT_EQ(visible(path), expect + "!");
    EXPECT_EQ(clib::fclose(fd), 0);
  }
}

TEST(Buffer, LongRawReadsGiveWhatFillsWould) {
  // A raw read of several buffers' worth: the bytes, the end and the place
  // of a later write as the buffer's fills and copies would leave them.
  struct Case {
    uint16_t size, first, n;
    uint32_t file;
  } cases[] = {
      {32, 0, 100, 1000},   {32, 1, 100, 1000},     {32, 0, 64, 40},
      {32, 0, 20000, 70000}, {4096, 5, 20000, 70000}, {4096, 0, 8192, 8192},
      {4096, 0, 10000, 5000}, {4096, 3, 40000, 40003},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " " << c.first << " " << c.n << " " << c.file);
    std::string text;
    // The pattern repeats every 251 bytes, which is no multiple or divisor of the buffer sizes, so
    // a buffer delivered twice or skipped shows up as wrong bytes.
    for (uint32_t i = 0; i < c.file; i++) text.push_back(static_cast<char>(i * 7 % 251));
    std::string path = clibtest::temp_file(text);
    int16_t fd = clib::fopen(path.c_str(), "r+");
    ASSERT_EQ(clib::auxbuf(fd, c.size), 0);
    // Both reads store at the start of buf, so it must hold the longer of the two.
    std::string buf(c.n > c.first ? c.n : c.first, '\0');
    ASSERT_EQ(clib::read(fd, buf.data(), c.first), c.first);
    // The read gives n bytes or what is left of the file, whichever is less: file 40 with n 64
    // gives 40, file 1000 with first 1 and n 100 gives 100.
    uint32_t want = c.file - c.first < c.n ? c.file - c.first : c.n;
    ASSERT_EQ(clib::read(fd, buf.data(), c.n), want);
    EXPECT_TRUE(buf.substr(0, want) == text.substr(c.first, want));
    EXPECT_EQ(clib::ferror(fd), 0);
    // Short of the end, a write must land right after the last byte delivered, however much was
    // read ahead: first 1 and n 100 put the # at offset 101. At the end, a further read must give
    // 0 and the file stays as it was.
    if (c.first + want == c.file) {
      EXPECT_EQ(clib::read(fd, buf.data(), c.n), 0);
    } else {
      EXPECT_EQ(clib::fputc('#', fd), '#');
      text[c.first + want] = '#';
    }
    EXPECT_EQ(clib::fclose(fd), 0);
    EXPECT_TRUE(kittest::read_file(path) == text);
  }
}

TEST(Buffer, WriteAfterReadLandsAfterTheLastByteDelivered) {
  std::string path = clibtest::temp_file("0123456789");
  int16_t fd = clib::fopen(path.c_str(), "r+");
  EXPECT_EQ(clib::fgetc(fd), '0');
  EXPECT_EQ(clib::fgetc(fd), '1');
  // Two bytes have been delivered, so X belongs at offset 2, although the fill may have moved the
  // file's own position to the end. The same holds for Y at offset 4, after the 3 is read.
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
  // The read starts where the writing stopped, at offset 3, which is the end of the file. Finding
  // the end must not move the place, so the d follows the c directly.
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
  // The bytes are appended through a second handle and closed, so they are in the file before rd
  // is asked again. That rd still gives -1 shows that it does not look at the file anew.
  int16_t ap = clib::fopen(path.c_str(), "a");
  clib::fputs("cd", ap);
  EXPECT_EQ(clib::fclose(ap), 0);
  EXPECT_EQ(clib::fgetc(rd), -1);  // the short fill is remembered
  // Writing clears the remembered end. The X lands at offset 2, over the c, and the next read
  // therefore gives the d.
  clib::fputc('X', rd);
  EXPECT_EQ(clib::fgetc(rd), 'd');
  EXPECT_EQ(clib::fclose(rd), 0);
  EXPECT_EQ(kittest::read_file(path), "abXd");
}

TEST(Buffer, WriteAfterReadingAcrossSeveralFills) {
  std::string text(100, '.');
  std::string path = clibtest::temp_file(text);
  int16_t fd = clibtest::open32(path, "r+");
  // Buffers of 32 bytes are needed here: 40 reads take one whole fill and 8 bytes of the next. The
  // file has then been read up to offset 64, but the # must go to offset 40.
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
  // The buffer is exchanged while it still holds bytes not yet delivered; they must come next,
  // neither lost nor repeated. The text is longer than 4096 bytes, so the new buffer also has to
  // be refilled.
  ASSERT_EQ(clib::auxbuf(fd, 4096), 0);
  for (int16_t c; (c = clib::fgetc(fd)) != -1;) got.push_back(static_cast<char>(c));
  clib::fclose(fd);
  EXPECT_EQ(got, text);

  std::string out = clibtest::temp_file("");
  fd = clib::fopen(out.c_str(), "w");
  clib::fputs("held", fd);
  // The same exchange with output waiting: the four bytes of "held" must stay ahead of what is
  // written afterwards.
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

  // Mode w empties the file, where a above kept the old text and wrote behind it.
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
  // After the failed write-out the handle refuses another byte. The next close succeeds, and one
  // more finds the handle already closed.
  EXPECT_EQ(clib::fputc('z', fd), -1);
  EXPECT_EQ(clib::fclose(fd), 0);
  EXPECT_EQ(clib::fclose(fd), clib::ERR);
  EXPECT_EQ(kittest::read_file(path), "new");
}

}  // namespace
