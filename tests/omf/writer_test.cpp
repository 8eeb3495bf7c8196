// The OMF record writer: every record kind byte for byte, its continuation
// rules and limits, and its fatal errors.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "asm/PUTOBJ.h"
#include "clib/clib.h"
#include "tests/omf/omf_reader.h"
#include "tests/omf/writer_support.h"
#include "tests/support/run.h"

namespace {

using namespace omftest;
using vasm::putledat;

std::string fill(size_t n, char c = 'x') { return std::string(n, c); }

struct Case {
  const char* what;
  std::function<void()> body;
  std::string expect;
};

// Both sides are compared as hex, so a failure shows readable bytes.
void check_cases(const std::vector<Case>& cases) {
  for (const auto& c : cases) EXPECT_EQ(hex(written(c.body)), hex(c.expect)) << c.what;
}

TEST(PutObj, NamesAndDefinitions) {
  // The SEGDEF attribute byte is align << 5 | combine << 2 | big << 1: 3 and 2 give 68, and 5 with
  // the big bit gives 16. In the absolute case the length 0x10000 leaves 00 00 in its 16-bit
  // field, and the big bit carries the rest.
  check_cases({
      {"empty EXTDEF", [] { vasm::begextde(); vasm::endextde(); }, bytes("8C 01 00 73")},
      {"module name kept as given", [] { vasm::putthead("80X86.OBJ"); },
       bytes("80 0B 00 09 38 30 58 38 36 2E 4F 42 4A 35")},
      {"module name keeps lower case", [] { vasm::putthead("tab.obj"); }, rec(0x80, "07 74 61 62 2E 6F 62 6A")},
      {"empty name and DATA",
       [] {
         // An empty name is a single zero count byte. With the five bytes of DATA and the checksum
         // the length field is 7.
         vasm::beglname();
         vasm::putlname("");
         vasm::putlname("DATA");
         vasm::endlname();
       },
       bytes("96 07 00 00 04 44 41 54 41 45")},
      {"LNAMES upper-cases",
       [] {
         vasm::beglname();
         vasm::putlname("data_1x");
         vasm::endlname();
       },
       rec(0x96, "07 44 41 54 41 5F 31 58")},
      {"EXTDEF keeps case, type index 0",
       [] {
         vasm::begextde();
         vasm::putextde("Print");
         vasm::putextde("x");
         vasm::endextde();
       },
       rec(0x8C, "05 50 72 69 6E 74 00 01 78 00")},
      {"COMENT no-purge", [] { vasm::putcomen("Hi", 1, 0, 0xA0); }, rec(0x88, "80 A0 02 48 69")},
      {"COMENT no-list keeps case", [] { vasm::putcomen("lo", 0, 1, 0x9F); }, rec(0x88, "40 9F 02 6C 6F")},
      {"SEGDEF of the table module", [] { vasm::putsegde(2, 3, 2, 0, 0, 0, 6304, 2, 1, 1); },
       bytes("98 07 00 68 A0 18 02 01 01 3D")},
      {"SEGDEF absolute: frame, low byte of offset, low half of length",
       [] { vasm::putsegde(2, 0, 5, 1, 0xB800, 0x1234, 0x10000, 300, 1, 1); },
       rec(0x98, "16 00 B8 34 00 00 81 2C 01 01")},
      {"SEGDEF 32-bit", [] { vasm::putsegde(4, 1, 2, 0, 0, 0, 0x12345, 2, 3, 1); },
       rec(0x99, "28 45 23 01 00 02 03 01")},
      {"GRPDEF",
       [] {
         // Each segment is an FF byte and an index. 200 is above 127, so its index takes two
         // bytes, 80 C8.
         vasm::beggrpde(3);
         vasm::putgrpde(1);
         vasm::putgrpde(200);
         vasm::endgrpde();
       },
       rec(0x9A, "03 FF 01 FF 80 C8")},
      {"PUBDEF with a frame number",
       [] {
         // Segment index 0 is what brings the frame number 0xF000 into the header, low byte first.
         vasm::begpubde(2, 0, 0, 0xF000);
         vasm::putpubde("Abs", 0x10);
         vasm::endpubde();
       },
       rec(0x90, "00 00 00 F0 03 41 62 73 10 00 00")},
      {"PUBDEF 16-bit takes the low half of the offset",
       [] {
         // With a segment index of 1 the frame 0x5555 is given but must not appear in the record.
         vasm::begpubde(2, 0, 1, 0x5555);
         vasm::putpubde("y", 0x12345678);
         vasm::endpubde();
       },
       rec(0x90, "00 01 01 79 78 56 00")},
      {"PUBDEF 32-bit",
       [] {
         // Width 4 changes both the record type, to 0x91, and the size of the offset.
         vasm::begpubde(4, 1, 2, 0);
         vasm::putpubde("x", 0x12345678);
         vasm::endpubde();
       },
       rec(0x91, "01 02 01 78 78 56 34 12 00")},
  });
}

TEST(PutObj, IndexEncoding) {
  // 127 is the last index of one byte and 128 the first of two. 0x7FFF fills all 15 bits, so even
  // its first byte is FF.
  const std::pair<uint16_t, const char*> cases[] = {
      {0, "00"}, {127, "7F"}, {128, "80 80"}, {300, "81 2C"}, {0x7FFF, "FF FF"}};
  for (const auto& [index, enc] : cases) {
    std::string got = written([&] {
      // A group without segments holds only its name index, so the record shows the encoding by
      // itself.
      vasm::beggrpde(index);
      vasm::endgrpde();
    });
    EXPECT_EQ(hex(got), hex(rec(0x9A, enc))) << index;
  }
}

TEST(PutObj, CountedStringsStopAt127) {
  // Pairs of the length given and the length kept. 127 is the longest counted string; the rest of
  // a longer one is dropped without an error.
  const std::pair<size_t, size_t> cases[] = {{0, 0}, {127, 127}, {128, 127}, {130, 127}};
  for (const auto& [given, kept] : cases) {
    std::string name = fill(given, 'n');
    std::string got = written([&] { vasm::putthead(name.c_str()); });
    EXPECT_EQ(hex(got), hex(rec_bytes(0x80, std::string(1, static_cast<char>(kept)) + fill(kept, 'n'))))
        << given;
  }
}

TEST(PutObj, ModuleEnd) {
  // The first byte is the module type << 6 | 1. The start address then follows the rules of a
  // fixup: frame values under 3 and target values under 8 bring an index, and bit 2 of the target
  // leaves out the displacement. So 5 and 5 give 55 with only the target index 03, while 8 and 9
  // give 89 with only the displacement. The values passed as 9 or 0x1234 where no field exists
  // show that they are ignored.
  check_cases({
      {"16-bit, no start address", [] { vasm::putmoden(2, 0, 0, 0, 0, 0, 0); }, bytes("8A 02 00 01 73")},
      {"main module", [] { vasm::putmoden(2, 2, 0, 0, 0, 0, 0); }, rec(0x8A, "81")},
      {"32-bit start address with frame and target indices",
       [] { vasm::putmoden(4, 3, 0, 1, 0, 2, 0x12345678); }, rec(0x8B, "C1 00 01 02 78 56 34 12")},
      {"start address without displacement or frame index",
       [] { vasm::putmoden(2, 1, 5, 9, 5, 3, 0x1234); }, rec(0x8A, "41 55 03")},
      {"start address, last frame and target fields with indices",
       [] { vasm::putmoden(2, 1, 2, 4, 7, 3, 0x1234); }, rec(0x8A, "41 27 04 03")},
      {"start address from threads", [] { vasm::putmoden(2, 1, 8, 9, 9, 9, 0x1234); },
       rec(0x8A, "41 89 34 12")},
  });
}

TEST(PutObj, DataRecords) {
  check_cases({
      {"LEDATA 32-bit",
       [] {
         vasm::begledat(4, 4, 1, 0x12345);
         putledat(u8("abc"), 3);
         vasm::endledat();
       },
       rec(0xA1, "01 45 23 01 00 61 62 63")},
      {"LEDATA 16-bit takes the low half of the offset",
       [] {
         // 0x12345 keeps its low 16 bits, 0x2345, written as 45 23.
         vasm::begledat(2, 2, 1, 0x12345);
         putledat(u8("a"), 1);
         vasm::endledat();
       },
       rec(0xA0, "01 45 23 61")},
      {"LEDATA without fixups is followed by no FIXUPP",
       [] {
         // The expected bytes are the whole file, so an empty FIXUPP after the LEDATA would fail
         // the case.
         vasm::begledat(2, 2, 300, 0);
         putledat(u8("z"), 1);
         vasm::endledat();
       },
       rec(0xA0, "81 2C 00 00 7A")},
      {"LIDATA 16-bit",
       [] {
         // Each block is a repeat count, a block count of 0 and a counted string. Both blocks go
         // into one record in the order given.
         vasm::beglidat(2, 2, 1, 0x100);
         vasm::putlidat(3, u8("AB"), 2);
         vasm::putlidat(1, u8("C"), 1);
         vasm::endlidat();
       },
       rec(0xA2, "01 00 01  03 00 00 00 02 41 42  01 00 00 00 01 43")},
      {"LIDATA 32-bit repeat count",
       [] {
         // The repeat count grows to four bytes and the block count stays at two, so a block has 7
         // bytes before its data instead of 5.
         vasm::beglidat(4, 4, 1, 0x10000);
         vasm::putlidat(2, u8("Z"), 1);
         vasm::endlidat();
       },
       rec(0xA3, "01 00 00 01 00  02 00 00 00 00 00 01 5A")},
  });
}

TEST(PutObj, ThreadsAndFixups) {
  // 300 bytes of data and the two zero bytes that the fixup itself adds.
  std::string zeros(302, '\0');
  check_cases({
      {"threads: target with index, frame without, index above 127",
       [] {
         // The 16 in the method becomes bit 6 of the thread byte, which marks a frame thread: (16
         // | 4) << 2 | 1 is 0x51. Methods 0 to 2 are followed by the index, so the 9 given with
         // method 4 and the 5 given with method 3 are left out.
         vasm::begledat(2, 2, 1, 0);
         putledat(u8("\x90"), 1);
         vasm::putthrea(0, 0, 1);
         vasm::putthrea(1, 16 | 4, 9);
         vasm::putthrea(3, 16 | 1, 130);
         vasm::putthrea(2, 2, 5);
         vasm::putthrea(0, 3, 5);
         vasm::endledat();
       },
       rec(0xA0, "01 00 00 90") + rec(0x9C, "00 01 51 47 80 82 0A 05 0C")},
      {"fixup with frame and target indices and a displacement",
       [] {
         // The first byte is 80 | mode << 6 | location << 2, here C4. The 02 after it is the place
         // within the record's data, behind "xx", and not the segment offset 0x12.
         vasm::begledat(2, 2, 1, 0x10);
         putledat(u8("xx"), 2);
         vasm::putledfi(u8("\0\0"), 2, 2, 1, 1, 0, 1, 0, 2, 0x1234);
         vasm::endledat();
       },
       rec(0xA0, "01 10 00 78 78 00 00") + rec(0x9C, "C4 02 00 01 02 34 12")},
      {"fixup through threads, location offset above 255",
       [&] {
         // The fixup lies at 300 = 0x12C, so the 1 goes into the low bits of the first byte: 88 |
         // 1 is 89, then 2C. Frame 8 and target 13 bring no indices, and bit 2 of 13 leaves out
         // the displacement.
         vasm::begledat(2, 2, 1, 0);
         putledat(u8(zeros), 300);
         vasm::putledfi(u8("\0\0"), 2, 2, 0, 2, 8, 7, 13, 7, 0x1234);
         vasm::endledat();
       },
       rec_bytes(0xA0, bytes("01 00 00") + zeros) + rec(0x9C, "89 2C 8D")},
      {"fixup, target index without displacement",
       [] {
         vasm::begledat(2, 2, 1, 0);
         vasm::putledfi(u8("\0\0"), 2, 2, 1, 1, 5, 7, 4, 3, 0x1234);
         vasm::endledat();
       },
       rec(0xA0, "01 00 00 00 00") + rec(0x9C, "C4 00 54 03")},
      {"fixup, last frame field with an index and last target field with one",
       [] {
         // Frame 2 and target 7 are the highest values that still bring an index, so both 04 and
         // 03 are written after the 27.
         vasm::begledat(2, 2, 1, 0);
         vasm::putledfi(u8("\0\0"), 2, 2, 1, 1, 2, 4, 7, 3, 0x1234);
         vasm::endledat();
       },
       rec(0xA0, "01 00 00 00 00") + rec(0x9C, "C4 00 27 04 03")},
      {"32-bit fixup goes into a 32-bit FIXUPP",
       [] {
         // Location 9 gives 80 | 40 | 9 << 2 = E4, and the displacement takes four bytes. The
         // frame index 0 is not written, since frame 5 has none.
         vasm::begledat(4, 4, 1, 0);
         // The temporary string lives until the call returns, so its pointer is good for the whole
         // call.
         vasm::putledfi(u8(std::string(4, '\0')), 4, 4, 1, 9, 5, 0, 0, 1, 0x12345678);
         vasm::endledat();
       },
       rec(0xA1, "01 00 00 00 00 00 00 00 00") + rec(0x9D, "E4 00 50 01 78 56 34 12")},
  });
}

// Each data record as the reader sees it: offset and number of bytes.
using Layout = std::vector<std::pair<uint32_t, size_t>>;

// With both the offset and the size of each record, a test sees where the writer split the data
// and whether the next offset follows on.
Layout layout(const omfread::File& f) {
  Layout r;
  for (const auto& d : omfread::data(f)) r.emplace_back(d.offset, d.bytes.size());
  return r;
}

TEST(PutObj, LedataHoldsAtMost1020Bytes) {
  // One byte more than a record takes; the first run writes only 1020 of them.
  std::string data = fill(1021, 'd');
  std::string full = written([&] {
    vasm::begledat(2, 2, 1, 0);
    putledat(u8(data), 1020);
    vasm::endledat();
  });
  // The header of 3 and the data of 1020 make 1023 bytes of contents. The checksum brings the
  // length field to 1024, or 00 04, and type and length add 3 more.
  ASSERT_EQ(full.size(), 1027u);
  EXPECT_EQ(hex(full.substr(0, 6)), "A0 00 04 01 00 00");
  EXPECT_EQ(omfread::split(full).error, "");

  omfread::File f = omfread::split(written([&] {
    vasm::begledat(2, 2, 1, 0);
    putledat(u8(data), 1021);
    vasm::endledat();
  }));
  ASSERT_EQ(f.error, "");
  // The byte left over goes into a second record whose offset moves on by 1020.
  EXPECT_EQ(layout(f), (Layout{{0, 1020}, {1020, 1}}));
  EXPECT_EQ(omfread::difference(omfread::image(f, 1), data), "");
}

TEST(PutObj, ShortItemsMoveWholeLongItemsSplit) {
  // A short item that does not fit is moved whole to a new record: up to 2 bytes in the 16-bit
  // cases and 4 in the 32-bit ones. A longer item first fills the room left. The room is 1023 less
  // the header: 1020 for a 16-bit record, 1019 with a two-byte segment index, 1018 for a 32-bit
  // record.
  const struct {
    const char* what;
    uint16_t width, seg;
    size_t before, item;
    Layout expect;
  } cases[] = {
      {"2-byte item, 1 byte of room: moves whole", 2, 1, 1019, 2, {{0, 1019}, {1019, 2}}},
      {"3-byte item, 1 byte of room: split", 2, 1, 1019, 3, {{0, 1020}, {1020, 2}}},
      {"1-byte item fills the last byte", 2, 1, 1019, 1, {{0, 1020}}},
      {"2-byte item fits exactly", 2, 1, 1018, 2, {{0, 1020}}},
      {"2-byte segment index leaves 1019 bytes", 2, 300, 1019, 1, {{0, 1019}, {1019, 1}}},
      {"32-bit: 4-byte item, 3 bytes of room: moves whole", 4, 1, 1015, 4, {{0, 1015}, {1015, 4}}},
      {"32-bit: 3-byte item fits in 3 bytes", 4, 1, 1015, 3, {{0, 1018}}},
      {"32-bit: 5-byte item, 3 bytes of room: split", 4, 1, 1015, 5, {{0, 1018}, {1018, 2}}},
  };
  for (const auto& c : cases) {
    std::string a = fill(c.before, 'a'), b = fill(c.item, 'b');
    omfread::File f = omfread::split(written([&] {
      vasm::begledat(c.width, c.width, c.seg, 0);
      putledat(u8(a), static_cast<uint16_t>(c.before));
      putledat(u8(b), static_cast<uint16_t>(c.item));
      vasm::endledat();
    }));
    ASSERT_EQ(f.error, "") << c.what;
    EXPECT_EQ(layout(f), c.expect) << c.what;
    // The rebuilt segment must be the two items in order, which shows that no byte is lost or
    // repeated at the split.
    EXPECT_EQ(omfread::difference(omfread::image(f, c.seg), a + b), "") << c.what;
    // A continuation must keep the record type of the LEDATA it continues.
    for (const auto& d : omfread::data(f)) EXPECT_EQ(d.type, c.width == 2 ? 0xA0 : 0xA1) << c.what;
  }
}

TEST(PutObj, ContinuationCarriesSegmentAndOffset) {
  // 0xFFF0 + 1020 is 0x103EC, which leaves 0x03EC in a 16-bit offset. In the second case index 200
  // takes two bytes, so the header is 6 bytes and 1017 are left for data; the offset goes on
  // without wrapping.
  const struct {
    const char* what;
    uint16_t width, seg;
    uint32_t start;
    Layout expect;
  } cases[] = {
      {"16-bit offset wraps in the continuation", 2, 5, 0xFFF0, {{0xFFF0, 1020}, {0x03EC, 10}}},
      {"32-bit offset goes on past 64K", 4, 200, 0xFFF0, {{0xFFF0, 1017}, {0xFFF0 + 1017, 13}}},
  };
  std::string data = fill(1030, 'c');
  for (const auto& c : cases) {
    omfread::File f = omfread::split(written([&] {
      vasm::begledat(c.width, c.width, c.seg, c.start);
      putledat(u8(data), 1030);
      vasm::endledat();
    }));
    ASSERT_EQ(f.error, "") << c.what;
    EXPECT_EQ(layout(f), c.expect) << c.what;
    // The layout does not hold the segment index, so it is checked in each record here.
    for (const auto& d : omfread::data(f)) EXPECT_EQ(d.seg, c.seg) << c.what;
  }
}

TEST(PutObj, LidataContinuation) {
  // Blocks are not split, and the next record's offset moves on by the expanded size. A 16-bit
  // block of 250 takes 5 + 250 = 255 bytes, so four fill the 1020 exactly, and with repeat 2 the
  // next offset is 2000. A 32-bit block takes 257: after three of the four blocks of 247 there are
  // 1018 - 3 * 254 = 256 bytes left, one too few.
  const struct {
    const char* what;
    uint16_t width, repeat;
    std::vector<uint16_t> lens;
    Layout expect;  // offsets and expanded sizes
  } cases[] = {
      {"16-bit: room 255 takes a block of 250", 2, 2, {250, 250, 250, 250, 250}, {{0, 2000}, {2000, 500}}},
      {"32-bit: room 247 does not", 4, 2, {250, 250, 250, 250, 250}, {{0, 1500}, {1500, 1000}}},
      {"32-bit: room 256 does not take a block of 250", 4, 1, {247, 247, 247, 250}, {{0, 741}, {741, 250}}},
      {"32-bit offset past 64K", 4, 1000, {250, 250, 250, 250, 250}, {{0, 750000}, {750000, 500000}}},
  };
  for (const auto& c : cases) {
    size_t total = 0;
    omfread::File f = omfread::split(written([&] {
      vasm::beglidat(c.width, c.width, 1, 0);
      for (uint16_t len : c.lens) {
        vasm::putlidat(c.repeat, u8(fill(len, 'i')), len);
        // Widened before the product, so it is the expanded size, to match the image.
        total += size_t{c.repeat} * len;
      }
      vasm::endlidat();
    }));
    ASSERT_EQ(f.error, "") << c.what;
    EXPECT_EQ(layout(f), c.expect) << c.what;
    EXPECT_EQ(omfread::difference(omfread::image(f, 1), fill(total, 'i')), "") << c.what;
  }
}

// names_per_record: the entries in each record of type, whose entries are
// a counted name and tail bytes after a header of head bytes.
std::vector<size_t> names_per_record(const omfread::File& f, uint8_t type, size_t head, size_t tail) {
  std::vector<size_t> r;
  for (const auto& rec : f.records) {
    if (rec.type != type) continue;
    size_t n = 0;
    // Each step passes the count byte, the name and the tail, and counts one entry. The type index
    // is part of the tail, so it must have the same size in all entries.
    for (size_t i = head; i < rec.body.size(); n++) i += 1 + static_cast<uint8_t>(rec.body[i]) + tail;
    r.push_back(n);
  }
  return r;
}

// names_of: names of the given lengths, of runs of counts and lengths; the
// first all A, the next all B, and so on.
std::vector<std::string> names_of(std::initializer_list<std::pair<size_t, size_t>> runs) {
  std::vector<std::string> r;
  // The letter comes from the number of names made so far, not from the place within a run, so
  // neighbours differ across runs too and a swapped or lost name shows.
  for (const auto& [count, len] : runs)
    for (size_t i = 0; i < count; i++) r.push_back(fill(len, static_cast<char>('A' + r.size() % 26)));
  return r;
}

// A list record filled with names up to a continuation, and the number of
// names each record takes.
struct RoomCase {
  // The numbers in expect add up to the number of names.
  const char* what;
  std::vector<std::string> names;
  std::vector<size_t> expect;
};

TEST(PutObj, LnamesContinueBeforeTheRoomRunsOut) {
  // The writer starts a new record when fewer than 32 bytes are left, whatever the next name
  // needs. Thirty names of 31 and one of 30 take 960 + 31 = 991 of 1023, which leaves 32, just
  // enough for a count and 31 characters. Thirty-one names of 31 leave 31, and even a name of one
  // character moves on.
  const RoomCase cases[] = {
      {"room 32 takes a 31-character name", names_of({{30, 31}, {1, 30}, {1, 31}}), {32}},
      {"room 31 starts a new record", names_of({{31, 31}, {1, 1}}), {31, 1}},
  };
  for (const auto& c : cases) {
    omfread::File f = omfread::split(written([&] {
      vasm::beglname();
      for (const std::string& n : c.names) vasm::putlname(n.c_str());
      vasm::endlname();
    }));
    ASSERT_EQ(f.error, "") << c.what;
    EXPECT_EQ(names_per_record(f, 0x96, 0, 0), c.expect) << c.what;
    EXPECT_EQ(omfread::lnames(f), c.names) << c.what;
  }
  // Filled to its last byte, a record has the length field 1024.
  std::string full = written([] {
    vasm::beglname();
    for (const std::string& n : names_of({{30, 31}, {1, 30}, {1, 31}})) vasm::putlname(n.c_str());
    vasm::endlname();
  });
  // 1023 bytes of contents, the checksum and the 3 bytes of type and length.
  EXPECT_EQ(full.size(), 1027u);
}

TEST(PutObj, ExtdefsContinueBeforeTheRoomRunsOut) {
  // Here 34 bytes are needed, the size of a 31-character name with a two-byte type index. The
  // entries written have a one-byte index and take 33, so 30 of them leave 1023 - 990 = 33: room
  // for one more, yet a new record begins.
  const RoomCase cases[] = {
      {"room 34 takes a 31-character name", names_of({{29, 31}, {1, 30}, {1, 31}}), {31}},
      {"room 33 starts a new record", names_of({{30, 31}, {1, 1}}), {30, 1}},
  };
  for (const auto& c : cases) {
    omfread::File f = omfread::split(written([&] {
      vasm::begextde();
      for (const std::string& n : c.names) vasm::putextde(n.c_str());
      vasm::endextde();
    }));
    ASSERT_EQ(f.error, "") << c.what;
    EXPECT_EQ(names_per_record(f, 0x8C, 0, 1), c.expect) << c.what;
    EXPECT_EQ(omfread::extdefs(f), c.names) << c.what;
  }
}

TEST(PutObj, PubdefsContinueBeforeTheRoomRunsOut) {
  // A 16-bit entry is the name plus 4 bytes, and the 2-byte header leaves 1021. Twenty-seven names
  // of 31 take 945; two of 15 add 38 and leave 38, which still takes a name. With 15 and 16
  // characters only 37 are left, and the next name goes to a new record.
  const RoomCase cases[] = {
      {"room 38 takes a 31-character name", names_of({{27, 31}, {2, 15}, {1, 31}}), {30}},
      {"room 37 starts a new record", names_of({{27, 31}, {1, 15}, {1, 16}, {1, 1}}), {29, 1}},
  };
  for (const auto& c : cases) {
    omfread::File f = omfread::split(written([&] {
      vasm::begpubde(2, 0, 1, 0);
      for (size_t i = 0; i < c.names.size(); i++) vasm::putpubde(c.names[i].c_str(), static_cast<uint32_t>(i));
      vasm::endpubde();
    }));
    ASSERT_EQ(f.error, "") << c.what;
    // The header is a group and a segment index of one byte each; a 2-byte offset and the type
    // index follow each name.
    EXPECT_EQ(names_per_record(f, 0x90, 2, 3), c.expect) << c.what;
    std::vector<std::string> got;
    for (const auto& p : omfread::publics(f)) got.push_back(p.name);
    EXPECT_EQ(got, c.names) << c.what;
  }
}

TEST(PutObj, PubdefContinuationRepeatsItsHeader) {
  // The three headers differ in form: two plain indices, a frame number after segment 0, and a
  // two-byte group index in a 32-bit record. Forty names of 31 characters overflow one record in
  // each case but not two.
  const struct {
    uint16_t width, group, seg, frame;
  } cases[] = {{2, 1, 2, 0}, {2, 0, 0, 0xB800}, {4, 300, 1, 0}};
  for (const auto& c : cases) {
    std::vector<std::string> names;
    for (int i = 0; i < 40; i++) names.push_back(fill(31, static_cast<char>('a' + i % 26)));
    omfread::File f = omfread::split(written([&] {
      vasm::begpubde(c.width, c.group, c.seg, c.frame);
      // The high half differs from name to name, so a 16-bit record has to drop it: name 1 has
      // 0x10007 and is read back as 7.
      for (int i = 0; i < 40; i++) vasm::putpubde(names[i].c_str(), 0x10000u * i + 7u * i);
      vasm::endpubde();
    }));
    ASSERT_EQ(f.error, "");
    ASSERT_EQ(f.records.size(), 2u) << c.width << " " << c.group;
    EXPECT_EQ(f.records[0].type, f.records[1].type);
    auto pubs = omfread::publics(f);
    ASSERT_EQ(pubs.size(), 40u);
    for (int i = 0; i < 40; i++) {
      EXPECT_EQ(pubs[i].name, names[i]);
      EXPECT_EQ(pubs[i].group, c.group);
      EXPECT_EQ(pubs[i].seg, c.seg);
      // A frame number is in the record only for segment 0. Names from the second record show that
      // it was repeated there.
      EXPECT_EQ(pubs[i].frame, c.seg == 0 ? c.frame : 0u);
      uint32_t off = 0x10000u * i + 7u * i;
      EXPECT_EQ(pubs[i].offset, c.width == 2 ? off & 0xFFFF : off);
    }
  }
}

TEST(PutObj, GrpdefContinuationRepeatsTheGroupName) {
  const struct {
    const char* what;
    std::vector<uint16_t> segs;
    std::vector<size_t> expect;
  } cases[] = {
      {"room 2 starts a new record", [] {
         // The group index 130 takes 2 bytes and leaves 1021. Then 508 entries of 2 and one of 3
         // take 1019. The last entry would fit into the 2 bytes left, but a new record starts when
         // fewer than 3 are free.
         std::vector<uint16_t> s(508, 1);
         s.push_back(400);
         s.push_back(2);
         return s;
       }(), {509, 1}},
      {"room 3 takes a 3-byte entry", [] {
         // 509 entries of 2 take 1018 and leave 3, which the entry for segment 400 fills to the
         // last byte.
         std::vector<uint16_t> s(509, 1);
         s.push_back(400);
         return s;
       }(), {510}},
  };
  for (const auto& c : cases) {
    omfread::File f = omfread::split(written([&] {
      vasm::beggrpde(130);
      for (uint16_t s : c.segs) vasm::putgrpde(s);
      vasm::endgrpde();
    }));
    ASSERT_EQ(f.error, "") << c.what;
    auto g = omfread::groups(f);
    std::vector<size_t> per;
    std::vector<uint16_t> all;
    for (const auto& x : g) {
      // Each record is read as its own group, so a continuation without the name index would fail
      // here.
      EXPECT_EQ(x.name, 130u) << c.what;
      per.push_back(x.segs.size());
      all.insert(all.end(), x.segs.begin(), x.segs.end());
    }
    EXPECT_EQ(per, c.expect) << c.what;
    EXPECT_EQ(all, c.segs) << c.what;
  }
}

// add_entries: for each letter a fixup entry in the open LEDATA record:
// f a FIXUP of 5 bytes (with 2 data bytes), t a THREAD of 3, T one of 4.
void add_entries(const std::string& plan) {
  for (char e : plan) {
    // Frame 5 has no index and target 4 has one but no displacement, so this entry is 4 bytes in a
    // FIXUPP record. The sizes given above are one higher for each kind of entry, and those are
    // what the buffer figures in the tests count.
    if (e == 'f') vasm::putledfi(u8("\x11\x22"), 2, 2, 1, 1, 5, 0, 4, 1, 0);
    if (e == 't') vasm::putthrea(0, 0, 1);
    if (e == 'T') vasm::putthrea(1, 1, 300);
  }
}

std::string plan(std::initializer_list<std::pair<size_t, char>> runs) {
  std::string r;
  for (const auto& [n, e] : runs) r += std::string(n, e);
  return r;
}

TEST(PutObj, FullFixupBufferEndsTheDataRecordEarly) {
  // The counts fit a buffer of 700 bytes: 138 fixups of 5 leave 10, and 233 threads of 3 leave 1.
  // A fixup needs 12 bytes free and a thread 4, more than these entries use, so a record can end
  // although the next entry would still fit. When it ends, the data record, its FIXUPP and a new
  // data record follow, and the counts start again.
  const struct {
    const char* what;
    uint16_t fixwidth;
    std::string plan;
    std::vector<size_t> expect;  // entries per data record
  } cases[] = {
      {"10 bytes free end the record before a fixup", 2, plan({{140, 'f'}}), {138, 2}},
      {"11 bytes free end the record before a fixup", 2, plan({{136, 'f'}, {3, 't'}, {1, 'f'}}), {139, 1}},
      {"12 bytes free take a fixup", 2, plan({{137, 'f'}, {1, 't'}, {1, 'f'}}), {139}},
      {"1 byte free ends the record before a thread", 2, plan({{235, 't'}}), {233, 2}},
      {"3 bytes free end the record before a thread", 2, plan({{231, 't'}, {1, 'T'}, {1, 't'}}), {232, 1}},
      {"4 bytes free take a thread", 2, plan({{232, 't'}, {1, 'T'}, {1, 't'}}), {233, 1}},
      {"the continuation keeps 32-bit FIXUPP records", 4, plan({{140, 'f'}}), {138, 2}},
  };
  for (const auto& c : cases) {
    omfread::File f = omfread::split(written([&] {
      // Only the fixup width changes from case to case; the data records stay 16-bit.
      vasm::begledat(2, c.fixwidth, 1, 0);
      add_entries(c.plan);
      vasm::endledat();
    }));
    ASSERT_EQ(f.error, "") << c.what;
    std::vector<size_t> per(omfread::data(f).size());
    for (const auto& x : omfread::fixups(f)) {
      // fixups gives the index of the data record before each entry, so this counts the entries
      // per data record.
      per[x.record]++;
      EXPECT_EQ(x.fixupp, c.fixwidth == 2 ? 0x9C : 0x9D) << c.what;
    }
    EXPECT_EQ(per, c.expect) << c.what;
  }

  // Each fixup points at its own value, counted from its own record's data.
  omfread::File f = omfread::split(written([] {
    vasm::begledat(2, 2, 1, 0);
    add_entries(plan({{140, 'f'}}));
    vasm::endledat();
  }));
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(omfread::kinds(f), (std::vector<std::string>{"LEDATA", "FIXUPP", "LEDATA", "FIXUPP"}));
  // 138 fixups of 2 data bytes each make 276, where the second record begins.
  EXPECT_EQ(layout(f), (Layout{{0, 276}, {276, 4}}));
  auto fx = omfread::fixups(f);
  auto recs = omfread::data(f);
  ASSERT_EQ(fx.size(), 140u);
  // Fixup i belongs to the value at 2 * i in the segment, whichever record holds it.
  for (size_t i = 0; i < fx.size(); i++) EXPECT_EQ(recs[fx[i].record].offset + fx[i].locat, 2 * i) << i;
  // The first fixup after the split counts from the start of its new record: 276 + 0 is 2 * 138.
  EXPECT_EQ(fx[138].locat, 0u);
}

TEST(PutObj, FixuppEntriesAreNeverSplit) {
  // The writer's own buffer never holds a FIXUPP record's worth; a larger
  // one shows how the entries are spread over records.
  written([] {});  // the writer's own buffers first
  // The longest plan needs 400 * 4 = 1600 bytes, so the data record does not end early and only
  // the spread over FIXUPP records is seen.
  static uint8_t big[3000];
  // The destructor puts the pointers back even when an ASSERT leaves the test early; without that,
  // later tests in this process would go on using big.
  struct Restore {
    uint8_t *buf = vasm::fbuf, *next = vasm::fnext, *end = vasm::fend;
    ~Restore() {
      vasm::fbuf = buf;
      vasm::fnext = next;
      vasm::fend = end;
    }
  } restore;
  vasm::fbuf = big;
  vasm::fend = big + sizeof big;
  // An entry of 4 buffer bytes is 3 in the record, but the room is compared with the 4. After 340
  // of them 1023 - 1020 = 3 bytes are left, and the next one starts a new record although it would
  // fit. In the second case 508 * 2 + 3 = 1019 leaves 4, which is enough.
  const struct {
    const char* what;
    std::string plan;
    std::vector<size_t> expect;  // entries per FIXUPP record
  } cases[] = {
      {"room 3 is below an entry of 4", plan({{400, 'T'}}), {340, 60}},
      {"room 4 takes an entry of 4", plan({{508, 't'}, {2, 'T'}, {1, 't'}}), {510, 1}},
  };
  for (const auto& c : cases) {
    omfread::File f = omfread::split(written([&] {
      vasm::begledat(2, 2, 1, 0);
      add_entries(c.plan);
      vasm::endledat();
    }));
    ASSERT_EQ(f.error, "") << c.what;
    std::vector<size_t> per;
    for (const auto& rec : f.records)
      if (rec.type == 0x9C) per.push_back(0);
    auto fx = omfread::fixups(f);
    // The one LEDATA is record 0, so the first FIXUPP is record 1 and gets slot 0. at() throws if
    // a record falls outside the list.
    for (const auto& x : fx) per.at(x.fixupp_at - 1)++;  // records: LEDATA, then FIXUPPs
    EXPECT_EQ(per, c.expect) << c.what;
    ASSERT_EQ(fx.size(), c.plan.size()) << c.what;
    // The two kinds of thread have different indices, so a lost or swapped entry shows.
    for (size_t i = 0; i < fx.size(); i++) EXPECT_EQ(fx[i].datum, c.plan[i] == 'T' ? 300u : 1u) << c.what << i;
  }
}

// Fatal errors end the run as ZEMRA's do: message, report, exit code.
TEST(PutObjDeathTest, RecordConflict) {
  // Each case offers an entry to a record of another kind, or to none. The last one shows that
  // endledat closes the record for further data.
  const struct {
    const char* what;
    std::function<void()> body;
  } cases[] = {
      {"LNAMES entry into PUBDEF", [] { vasm::begpubde(2, 0, 1, 0); vasm::putlname("A"); }},
      {"PUBDEF entry into EXTDEF", [] { vasm::begextde(); vasm::putpubde("A", 0); }},
      {"GRPDEF entry into LNAMES", [] { vasm::beglname(); vasm::putgrpde(1); }},
      {"EXTDEF entry with no record open", [] { vasm::putextde("A"); }},
      {"LEDATA bytes into LIDATA", [] { vasm::beglidat(2, 2, 1, 0); putledat(u8("a"), 1); }},
      {"LIDATA block into LEDATA", [] { vasm::begledat(2, 2, 1, 0); vasm::putlidat(1, u8("a"), 1); }},
      {"LEDATA bytes after its end", [] { vasm::begledat(2, 2, 1, 0); vasm::endledat(); putledat(u8("a"), 1); }},
  };
  // The statement runs in a child process, which as_zemra ends, so written does not return there.
  // written is still needed to make the buffers and open the output first.
  for (const auto& c : cases)
    EXPECT_EXIT(written([&] { as_zemra(c.body); }), testing::ExitedWithCode(10),
                "^\\+ OBJ Record Conflict\r\nExit Code: 10\r\n$")
        << c.what;
}

TEST(PutObjDeathTest, NameLongerThanTheRoomOverflowsObuf) {
  const struct {
    const char* what;
    std::function<void()> body;
  } cases[] = {
      {"LNAMES", [] {
         // Seven names take 7 * 128 = 896 bytes and "x" 2 more, which leaves 1023 - 898 = 125.
         // That passes the test for 32 free bytes, so no new record starts, but the last name
         // needs 128.
         vasm::beglname();
         for (int i = 0; i < 7; i++) vasm::putlname(fill(127).c_str());
         vasm::putlname("x");  // room 125, above the 32 a name reserves
         vasm::putlname(fill(127).c_str());
       }},
      {"PUBDEF", [] {
         // An entry takes 127 + 4 = 131 bytes. Seven leave 1021 - 917 = 104, above the 38 an entry
         // reserves, and the eighth does not fit.
         vasm::begpubde(2, 0, 1, 0);
         for (int i = 0; i < 8; i++) vasm::putpubde(fill(127).c_str(), 0);
       }},
  };
  for (const auto& c : cases)
    EXPECT_EXIT(written([&] { as_zemra(c.body); }), testing::ExitedWithCode(10),
                "^\\+ obuf\\[\\] overflow\r\nExit Code: 10\r\n$")
        << c.what;
}

TEST(PutObjDeathTest, BuffersThatDoNotFitEndWithCode1) {
  // Too little heap for obuf, then for fbuf after obuf.
  for (uint16_t space : {400, 1400}) {
    // obuf is cleared so that putthead asks for its buffers again. This happens in the child
    // process, so the tests that follow keep theirs. No message is expected, only the exit code
    // line.
    EXPECT_EXIT(
        {
          vasm::obuf = nullptr;
          clib::set_data_space(space);
          as_zemra([] { vasm::putthead("X"); });
        },
        testing::ExitedWithCode(1), "^Exit Code: 1\r\n$")
        << space;
  }
}

TEST(PutObjDeathTest, FailedWriteEndsTheRun) {
  std::string dir = kittest::temp_dir();
  std::string path = dir + "/out.obj";
  // More than the host layer holds back before writing, so the failure
  // comes back to a record write and not only to the close.
  std::string data = fill(1000, 'w');
  // With SIGXFSZ ignored, a write past the file size limit fails with an error instead of killing
  // the process before the writer can report it.
  auto limited = [&] {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl;
    // The limit also covers everything else the process writes to files, so limited runs only
    // inside EXPECT_EXIT, in the child.
    rl.rlim_cur = rl.rlim_max = 200;
    ::setrlimit(RLIMIT_FSIZE, &rl);
    as_zemra([&] {
      // The file is opened here and not by written, so its path is known to the parent, which
      // reads it afterwards. ofn is the name shown in the message.
      vasm::ofd = clib::fopen(path.c_str(), "w");
      vasm::ofn = "DIR\\OUT.OBJ";
      vasm::putthead("OUT.OBJ");
      vasm::begledat(2, 2, 1, 0);
      // 200,000 bytes in all, far above the limit of 200.
      for (int i = 0; i < 200; i++) putledat(u8(data), 1000);
      vasm::endledat();
      vasm::putmoden(2, 0, 0, 0, 0, 0, 0);
      clib::fclose(vasm::ofd);
    });
  };
  // The four backslashes are two in the pattern, which match the single one in the name.
  EXPECT_EXIT(limited(), testing::ExitedWithCode(10), "^- Can't Write DIR\\\\OUT\\.OBJ\r\nExit Code: 10\r\n$");
  // What was written before stays: the module begins with its THEADR.
  std::string got = kittest::read_file(path);
  EXPECT_LE(got.size(), 200u);
  // The name OUT.OBJ takes 8 bytes with its count, and the checksum makes the length 9.
  EXPECT_EQ(hex(got.substr(0, 3)), "80 09 00");
}

}  // namespace
