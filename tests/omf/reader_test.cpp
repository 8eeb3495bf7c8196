// The OMF reader of the tests, checked on its own: against object files that
// nasm writes, and on broken files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/omf/omf_reader.h"
#include "tests/support/run.h"

namespace {

bool have_nasm() { return std::system("command -v nasm >/dev/null 2>&1") == 0; }

// assemble: source through nasm -f obj; the object file's bytes.
std::string assemble(const std::string& source) {
  // A failed nasm run returns an empty string, which the tests catch with
  // ASSERT_FALSE(obj.empty()) before they read the module.
  std::string dir = kittest::temp_dir();
  kittest::write_file(dir + "/t.asm", source);
  std::string cmd = "nasm -f obj -o " + dir + "/t.obj " + dir + "/t.asm";
  if (std::system(cmd.c_str()) != 0) return "";
  return kittest::read_file(dir + "/t.obj");
}

TEST(OmfReader, ReadsNasm16BitModule) {
  if (!have_nasm()) GTEST_SKIP() << "nasm is not installed: the reader cannot be checked against it";
  std::string obj = assemble(
      "segment DATA public align=16 class=DATA use16\n"
      "global alpha, beta, gamma\n"
      "alpha: db 'HELLO'\n"
      "beta:  dw 1234h\n"
      "       times 1500 db 0A5h\n"
      "gamma: dw beta\n"
      "       dw 0BEEFh\n");
  ASSERT_FALSE(obj.empty());
  omfread::File f = omfread::split(obj);
  // The decoders would work on whatever records came before an error, so a broken split has to end
  // the test here.
  ASSERT_EQ(f.error, "");
  auto k = omfread::kinds(f);
  EXPECT_EQ(k.front(), "THEADR");
  EXPECT_EQ(k.back(), "MODEND");

  auto names = omfread::lnames(f);
  auto segs = omfread::segdefs(f);
  ASSERT_EQ(segs.size(), 1u);
  // Name indices count from 1, hence the - 1 below. This check keeps the lookup inside the list.
  ASSERT_GE(names.size(), segs[0].name);
  EXPECT_EQ(names[segs[0].name - 1], "DATA");
  EXPECT_EQ(names[segs[0].cls - 1], "DATA");
  EXPECT_EQ(segs[0].align, 3u);    // paragraph
  EXPECT_EQ(segs[0].combine, 2u);  // public
  // HELLO, the word at beta, the filler and the two words at gamma: 1511 bytes.
  EXPECT_EQ(segs[0].length, 5u + 2 + 1500 + 2 + 2);

  auto pubs = omfread::publics(f);
  ASSERT_EQ(pubs.size(), 3u);
  const struct {
    const char* name;
    uint32_t offset;
  } want[] = {{"alpha", 0}, {"beta", 5}, {"gamma", 1507}};
  // beta follows the five letters of HELLO; gamma lies at 5 + 2 + 1500 = 1507.
  for (size_t i = 0; i < 3; i++) {
    EXPECT_EQ(pubs[i].name, want[i].name);
    EXPECT_EQ(pubs[i].offset, want[i].offset) << want[i].name;
    EXPECT_EQ(pubs[i].seg, 1u);
  }

  // The word at gamma holds beta's offset; a fixup makes it relocatable.
  std::string expect = "HELLO\x34\x12" + std::string(1500, '\xA5') + std::string("\x05\x00\xEF\xBE", 4);
  // image joins however many data records nasm used. The four bytes at the end are beta's offset 5
  // and 0xBEEF, low byte first; their count is given because a NUL is among them.
  EXPECT_EQ(omfread::difference(omfread::image(f, 1), expect), "");
  auto fx = omfread::fixups(f);
  auto recs = omfread::data(f);
  ASSERT_EQ(fx.size(), 1u);
  EXPECT_FALSE(fx[0].thread);
  // locat counts from the start of its data record, so that record's offset is added to get the
  // place in the segment.
  EXPECT_EQ(recs[fx[0].record].offset + fx[0].locat, 1507u);
  EXPECT_EQ(fx[0].location, 1u);  // 16-bit offset
  // Mode 1 is a segment-relative fixup, 0 a self-relative one.
  EXPECT_EQ(fx[0].mode, 1u);
  EXPECT_EQ(fx[0].target_datum, 1u);
}

TEST(OmfReader, ReadsNasm32BitFixup) {
  if (!have_nasm()) GTEST_SKIP() << "nasm is not installed: the reader cannot be checked against it";
  std::string obj = assemble(
      "segment CODE32 public align=4 class=CODE use32\n"
      "global start32, tail32\n"
      "start32: dd tail32\n"
      "         times 40 db 90h\n"
      "tail32:  db 1, 2, 3\n");
  ASSERT_FALSE(obj.empty());
  omfread::File f = omfread::split(obj);
  ASSERT_EQ(f.error, "");
  auto segs = omfread::segdefs(f);
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_EQ(omfread::lnames(f)[segs[0].name - 1], "CODE32");
  // A 4-byte pointer, 40 filler bytes and 3 data bytes make 47, which puts tail32 at 44, or 0x2C.
  EXPECT_EQ(segs[0].length, 47u);
  auto pubs = omfread::publics(f);
  ASSERT_EQ(pubs.size(), 2u);
  EXPECT_EQ(pubs[1].name, "tail32");
  EXPECT_EQ(pubs[1].offset, 44u);
  EXPECT_EQ(omfread::difference(omfread::image(f, 1),
                                std::string("\x2C\0\0\0", 4) + std::string(40, '\x90') + "\x01\x02\x03"),
            "");
  auto fx = omfread::fixups(f);
  ASSERT_EQ(fx.size(), 1u);
  // The pointer is the first item of the segment, so its fixup is at offset 0 of the data record.
  EXPECT_EQ(fx[0].locat, 0u);
  EXPECT_EQ(fx[0].location, 9u);  // 32-bit offset
}

// The cases vary the smallest record, 8C 01 00 73, whose bytes sum to 0x100, or cut a record
// short. The offset in the message is that of the record that fails: a good first record takes 4
// bytes, so a bad second one is reported at 4.
TEST(OmfReader, RefusesBrokenFiles) {
  const struct {
    const char* what;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"checksum off by one", std::string("\x8C\x01\x00\x74", 4), "bad checksum at offset 0"},
      {"second record bad", std::string("\x8C\x01\x00\x73\x8C\x01\x00\x00", 8), "bad checksum at offset 4"},
      {"length past the end", std::string("\x80\x05\x00\x01\x41", 5), "record length runs past the file at offset 0"},
      {"zero length", std::string("\x80\x00\x00", 3), "record length runs past the file at offset 0"},
      {"header cut", std::string("\x8C\x01\x00\x73\x8A", 5), "truncated record header at offset 4"},
  };
  for (const auto& c : cases) EXPECT_EQ(omfread::split(c.bytes).error, c.error) << c.what;
  // The unchanged record passes, so the checksum cases fail for their changed byte alone.
  EXPECT_EQ(omfread::split(std::string("\x8C\x01\x00\x73", 4)).records.size(), 1u);
}

TEST(OmfReader, ExpandsNestedIteratedData) {
  // LIDATA seg 1 offset 0: repeat 2 of {repeat 3 of "ab", repeat 1 of "c"}.
  std::string body("\x01\x00\x00"
                   "\x02\x00\x02\x00"
                   "\x03\x00\x00\x00\x02" "ab"
                   "\x01\x00\x00\x00\x01" "c",
                   3 + 4 + 7 + 6);
  // The length is the 20 bytes of the body plus the checksum, 21, so its high byte is 0. The 20
  // are a 3-byte header, the outer block's 4, then 7 and 6 for the inner blocks.
  std::string rec = "\xA2" + std::string(1, static_cast<char>(body.size() + 1)) + std::string(1, '\0') + body;
  unsigned sum = 0;
  for (char ch : rec) sum += static_cast<uint8_t>(ch);
  // The outer % 256 turns 256 into 0 when the sum is already a multiple of 256.
  rec += static_cast<char>((256 - sum % 256) % 256);
  omfread::File f = omfread::split(rec);
  ASSERT_EQ(f.error, "");
  // The inner blocks give "ababab" and "c", which are joined first and then doubled.
  EXPECT_EQ(omfread::image(f, 1), "abababcabababc");
}

}  // namespace
