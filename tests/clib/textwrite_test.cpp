// Writing text: CR LF on output, printf on 16-bit values, the untranslated
// writes and their error results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clib/clib.h"
#include "tests/clib/fixtures.h"

namespace {

// on_file: what fn writes through a fresh handle, and that handle.
template <class F>
std::string on_file(F fn) {
  std::string path = clibtest::temp_file("");
  int16_t fd = clib::fopen(path.c_str(), "w");
  EXPECT_GT(fd, 0);
  fn(fd);
  EXPECT_EQ(clib::fclose(fd), 0);
  return kittest::read_file(path);
}

template <class... T>
std::string printed(const char* format, const T&... a) {
  int16_t count = 0;
  std::string s = on_file([&](int16_t fd) { count = clib::fprintf(fd, format, a...); });
  // The count is of characters; a newline is one character but two bytes.
  size_t newlines = 0;
  for (char c : s) newlines += c == '\r';
  EXPECT_EQ(static_cast<size_t>(count), s.size() - newlines) << format;
  return s;
}

TEST(TextWrite, NewlineBecomesCrLf) {
  EXPECT_EQ(on_file([](int16_t fd) { clib::fputs("x\n", fd); }), "x\r\n");
  EXPECT_EQ(on_file([](int16_t fd) { clib::fputs("\n\r\n", fd); }), "\r\n\r\r\n");
  EXPECT_EQ(on_file([](int16_t fd) { EXPECT_EQ(clib::fputc('\n', fd), '\n'); }), "\r\n");
}

TEST(TextWrite, WriteIsUntranslatedForEveryByte) {
  std::string all;
  for (int b = 0; b < 256; b++) all.push_back(static_cast<char>(b));
  EXPECT_EQ(on_file([&](int16_t fd) { EXPECT_EQ(clib::write(fd, all.data(), 256), 256); }), all);
  std::string path = clibtest::temp_file(all);
  int16_t fd = clib::fopen(path.c_str(), "r");
  char buf[300];
  EXPECT_EQ(clib::read(fd, buf, 300), 256);
  EXPECT_EQ(std::string(buf, 256), all);
  EXPECT_EQ(clib::read(fd, buf, 300), 0);
  clib::fclose(fd);

  // One byte at a time, as the cipher filter moves them.
  std::string copy = clibtest::temp_file("");
  int16_t in = clib::fopen(path.c_str(), "r");
  int16_t out = clib::fopen(copy.c_str(), "w");
  char c;
  int n = 0;
  while (clib::read(in, &c, 1) == 1) {
    EXPECT_EQ(clib::write(out, &c, 1), 1);
    n++;
  }
  EXPECT_EQ(n, 256);
  clib::fclose(in);
  EXPECT_EQ(clib::fclose(out), 0);
  EXPECT_EQ(kittest::read_file(copy), all);
}

TEST(TextWrite, FwriteWritesSizeTimesCount) {
  EXPECT_EQ(on_file([](int16_t fd) { EXPECT_EQ(clib::fwrite("abcdef", 2, 3, fd), 3); }), "abcdef");
}

TEST(TextWrite, PrintfConversions) {
  struct Case {
    std::string got, expect;
  };
  const Case cases[] = {
      {printed("%5u", 3), "    3"},
      {printed("%2x", 10), " A"},
      {printed("%-30s|", "abcd"), "abcd" + std::string(26, ' ') + "|"},
      {printed("%-4d|", -5), "-5  |"},
      {printed("%05d", 42), "00042"},
      {printed("%.2s", "abc"), "ab"},
      {printed("%3.1d", 57), "  5"},
      {printed("a%qb%d", 1), "a"},
      {printed("50%%"), "50%"},
      {printed("%d %d %d", 32767, -32768, 65535), "32767 -32768 -1"},
      {printed("%u %x %o %b", 65535, 0xBEEF, 8, 5), "65535 BEEF 10 101"},
      {printed("%c%c", 'h', 0x169), "hi"},
      {printed("%s|%3s|", static_cast<const char*>(nullptr), static_cast<const char*>(nullptr)), "|   |"},
      {printed("%-05d|", 7), "70000|"},
      {printed("%3s", "abcdef"), "abcdef"},
      {printed("%.3x", 0x1234), "123"},
      {printed("%s\n", "line"), "line\r\n"},
      {printed("%d"), "0"},
      {printed("%"), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expect);
}

TEST(TextWrite, FailedWritesStayFailed) {
  // A full device refuses every write.  Output to a device other than a
  // terminal is held, so the refusal shows when the held byte goes out at
  // the close, which fails and leaves the handle open.
  std::string full = kittest::full_device();
  if (full.empty()) GTEST_SKIP() << "no device nodes here";
  int16_t fd = clib::fopen(full.c_str(), "w");
  ASSERT_GT(fd, 0);
  EXPECT_EQ(clib::fputc('a', fd), 'a');
  EXPECT_EQ(clib::fclose(fd), clib::ERR);
  EXPECT_NE(clib::ferror(fd), 0);
  EXPECT_EQ(clib::fputc('a', fd), -1);
  EXPECT_EQ(clib::write(fd, "ab", 2), -1);
  EXPECT_EQ(clib::fwrite("ab", 1, 2, fd), 0);
  EXPECT_EQ(clib::fclose(fd), 0);
  EXPECT_EQ(clib::ferror(fd), 0);
}

TEST(TextWrite, HeldOutputThatCannotBeWrittenIsReported) {
  // Standard output to a file that may hold only 10 bytes.  What the
  // runtime and the host layer hold fails when written out: at fclose while
  // it fits the host layer's 128 KiB, else at the fputc whose write finds
  // the held bytes refused; every fputc after that fails too.
  std::string dir = kittest::temp_dir();
  kittest::RunOptions o;
  o.stdout_file = dir + "/out";
  o.fsize_limit = 10;
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } const cases[] = {
      {{"fill", "20"}, "failed 0 close -2\r\n"},
      {{"fill", "100"}, "failed 0 close -2\r\n"},
      // 131072 held; the write of bytes 131073..131104 finds them refused.
      {{"fill", "14000", "10"}, "failed " + std::to_string(140000 - 131104 + 1) + " close 0\r\n"},
  };
  for (const auto& c : cases) {
    auto r = kittest::run(kittest::test_program("clibprobe2"), c.args, "", o);
    EXPECT_EQ(r.err, c.err) << c.args[1];
    EXPECT_EQ(kittest::read_file(o.stdout_file), std::string(10, 'x'));
  }
  o.fsize_limit = 200000;
  auto fits = kittest::run(kittest::test_program("clibprobe2"), {"fill", "14000", "10"}, "", o);
  EXPECT_EQ(fits.err, "failed 0 close 0\r\n");
  EXPECT_EQ(kittest::read_file(o.stdout_file), std::string(140000, 'x'));
}

}  // namespace
