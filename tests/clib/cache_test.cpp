// The host layer's disk cache must not show: streams sharing one file keep
// their order, files read through several handles see what was written,
// positions moved over cached bytes land where the runtime expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "clib/clib.h"
#include "tests/clib/fixtures.h"
#include "tests/clib/mix.h"

namespace {

TEST(Cache, StandardOutputAndErrorKeepTheirOrderInOneFile) {
  // Lines that fill the runtime's buffer exactly, alone or each followed
  // by a run of whole buffers: a short one, and one long enough that the
  // runs cross the host layer's 128 KiB stretches.
  struct {
    int lines, run;
  } const cases[] = {{300, 0}, {40, 96}, {20, 20000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines << " " << c.run);
    std::string dir = kittest::temp_dir();
    kittest::RunOptions o;
    o.stdout_file = dir + "/both";
    o.stderr_to_stdout = true;
    auto r = kittest::run(kittest::test_program("clibprobe2"), {"mix", std::to_string(c.lines), std::to_string(c.run)},
                          "", o);
    EXPECT_EQ(r.code, 0);
    std::string expect = clibtest::mix_expected(c.lines, c.run);
    EXPECT_TRUE(kittest::read_file(o.stdout_file) == expect) << kittest::read_file(o.stdout_file).substr(0, 200);
  }
}

TEST(Cache, HeldOutputReachesItsFileBeforeTheProgramWaits) {
  // The question leaves the runtime's buffer whole; the partner answers
  // only once it can read the question in the file, and gives up after
  // five seconds.
  std::string dir = kittest::temp_dir();
  std::string cmd =
      "mkfifo p && (" + kittest::test_program("clibprobe2") + " ask < p > out &) && exec 3> p && "
      "i=0; until grep -q question out || [ $i -ge 500 ]; do sleep 0.01; i=$((i+1)); done; "
      "if [ $i -lt 500 ]; then echo seen; else echo missed; fi; printf 'answer\\r\\n' >&3; exec 3>&-; while [ $(wc -l < out) -lt 2 ]; do sleep 0.01; done; cat out";
  kittest::RunOptions o;
  o.cwd = dir;
  o.timeout_seconds = 20;
  auto r = kittest::run("/bin/sh", {"-c", cmd}, "", o);
  EXPECT_EQ(r.out, "seen\nquestion? ......................\r\nanswer\r\n");
}

TEST(Cache, HeldBytesReachTheFileWhenASignalEndsTheProgram) {
  // 1000 bytes: 992 have left the runtime's 32-byte buffer and are the
  // host layer's to keep; the signal still ends the program as it would.
  // (A background job of sh ignores SIGINT, so TERM and HUP stand for all.)
  for (const char* sig : {"TERM", "HUP"}) {
    SCOPED_TRACE(sig);
    std::string dir = kittest::temp_dir();
    std::string cmd = kittest::test_program("clibprobe2") + " hold 1000 > out 2> err & p=$!; "
                      "until grep -q held err; do sleep 0.01; done; kill -" + std::string(sig) +
                      " $p; wait $p; echo $?; wc -c < out";
    kittest::RunOptions o;
    o.cwd = dir;
    o.timeout_seconds = 20;
    auto r = kittest::run("/bin/sh", {"-c", cmd}, "", o);
    int code = std::string(sig) == "TERM" ? 143 : 129;
    EXPECT_EQ(r.out, std::to_string(code) + "\n992\n");
  }
}

TEST(Cache, DirectionChangesBeyondTheCache) {
  std::string text;
  for (int i = 0; i < 400000; i++) text.push_back(static_cast<char>('a' + i % 26));
  std::string path = clibtest::temp_file(text);
  int16_t fd = clib::fopen(path.c_str(), "r+");
  ASSERT_GT(fd, 0);
  for (int i = 0; i < 100000; i++) ASSERT_EQ(clib::fgetc(fd), text[i]) << i;
  EXPECT_EQ(clib::fputc('#', fd), '#');
  EXPECT_EQ(clib::fgetc(fd), text[100001]);
  for (int i = 0; i < 140000; i++) clib::fputc('=', fd);  // more than the cache holds
  EXPECT_EQ(clib::fgetc(fd), text[240002]);
  EXPECT_EQ(clib::fclose(fd), 0);
  text[100000] = '#';
  text.replace(100002, 140000, std::string(140000, '='));
  EXPECT_EQ(kittest::read_file(path), text);
}

TEST(Cache, TransfersThatBeginOffTheStretches) {
  // The host layer moves a file's bytes in stretches that end on multiples
  // of 128 KiB.  Bytes appended after a start just off a boundary, in
  // pieces small and large, over several stretches; then all read back in
  // the same pieces.
  std::string text;
  for (int i = 0; i < 300000; i++) text.push_back(static_cast<char>(i * 7 % 251));
  for (size_t start : {0, 1, 1000, 131071}) {
    for (size_t piece : {1, 4096, 65024}) {
      SCOPED_TRACE(testing::Message() << start << " " << piece);
      std::string path = clibtest::temp_file(text.substr(0, start));
      int16_t out = clibtest::open32(path, "a");
      for (size_t at = start; at < text.size(); at += piece) {
        uint16_t n = static_cast<uint16_t>(std::min(piece, text.size() - at));
        ASSERT_EQ(clib::write(out, text.data() + at, n), static_cast<int16_t>(n));
      }
      EXPECT_EQ(clib::fclose(out), 0);
      EXPECT_TRUE(kittest::read_file(path) == text);
      int16_t in = clibtest::open32(path, "r");
      std::string got(text.size() + 1, '\0');
      for (size_t at = 0; at < start;) at += clib::read(in, got.data() + at, static_cast<uint16_t>(std::min<size_t>(start - at, 65535)));
      size_t end = start;
      while (uint16_t n = clib::read(in, got.data() + end, static_cast<uint16_t>(std::min(piece, got.size() - end)))) end += n;
      EXPECT_EQ(clib::fclose(in), 0);
      got.resize(end);
      EXPECT_TRUE(got == text);
    }
  }
}

TEST(Cache, WriteThenReadOnOneHandle) {
  std::string path = clibtest::temp_file("");
  int16_t fd = clib::fopen(path.c_str(), "w+");
  for (int i = 0; i < 1000; i++) clib::fputc('w', fd);
  EXPECT_EQ(clib::fgetc(fd), -1);  // at the end of what was written
  clib::fputc('!', fd);
  EXPECT_EQ(clib::fclose(fd), 0);
  EXPECT_EQ(kittest::read_file(path), std::string(1000, 'w') + "!");
}

TEST(Cache, AnotherHandleSeesWhatWasWritten) {
  std::string text;
  for (int i = 0; i < 1000; i++) text.push_back(static_cast<char>('0' + i % 10));
  std::string path = clibtest::temp_file(text);
  int16_t reader = clibtest::open32(path, "r");
  for (int i = 0; i < 32; i++) ASSERT_EQ(clib::fgetc(reader), text[i]);
  // 100 bytes from the start through a second handle: 96 of them leave its
  // 32-byte buffer; the reader's next fill must see them.
  int16_t writer = clibtest::open32(path, "r+");
  for (int i = 0; i < 100; i++) clib::fputc('W', writer);
  std::string rest;
  for (int16_t c; (c = clib::fgetc(reader)) != -1;) rest.push_back(static_cast<char>(c));
  EXPECT_EQ(rest, std::string(64, 'W') + text.substr(96));
  EXPECT_EQ(clib::fclose(writer), 0);
  EXPECT_EQ(clib::fclose(reader), 0);
  EXPECT_EQ(kittest::read_file(path), std::string(100, 'W') + text.substr(100));
}

TEST(Cache, AReaderOfAFileEmptiedAndWrittenAgainReadsTheNewBytes) {
  for (int written : {0, 100}) {
    SCOPED_TRACE(written);
    std::string path = clibtest::temp_file(std::string(1000, 'o'));
    int16_t reader = clibtest::open32(path, "r");
    for (int i = 0; i < 32; i++) ASSERT_EQ(clib::fgetc(reader), 'o');
    int16_t writer = clibtest::open32(path, "w");
    for (int i = 0; i < written; i++) clib::fputc('N', writer);
    EXPECT_EQ(clib::fclose(writer), 0);
    // The reader goes on from its place in the file as it now is.
    std::string rest;
    for (int16_t c; (c = clib::fgetc(reader)) != -1;) rest.push_back(static_cast<char>(c));
    EXPECT_EQ(rest, std::string(written > 32 ? written - 32 : 0, 'N'));
    EXPECT_EQ(clib::fclose(reader), 0);
  }
}

TEST(Cache, SharedInputIsLeftWhereTheRuntimeStopped) {
  // The runtime's first fill takes 32 bytes; the next program on the same
  // input goes on from there, however far the host layer read ahead.
  std::string text = "first line\r\n";
  for (int i = 0; i < 5000; i++) text += "more " + std::to_string(i) + "\r\n";
  std::string path = clibtest::temp_file(text);
  std::string cmd = "(" + kittest::test_program("clibprobe2") + " first; cat) < " + path;
  auto r = kittest::run("/bin/sh", {"-c", cmd});
  EXPECT_EQ(r.out, "first line\r\n" + text.substr(32));
}

}  // namespace
