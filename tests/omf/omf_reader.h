// A small OMF-86 reader of our own, for checking object files in the tests.
// It knows nothing of the writer: it splits a file into records, checks
// each length and checksum, and reads the records the kit writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace omfread {

struct Record {
  uint8_t type = 0;
  std::string body;  // contents, without type, length and checksum
  size_t at = 0;     // file offset of the type byte
};

// split: the records of an object file; on a broken file, error says where.
struct File {
  std::vector<Record> records;
  std::string error;
};
File split(const std::string& bytes);

// kind: "THEADR", "LEDATA" ... for a record type, "?" when unknown.
std::string kind(uint8_t type);
// kinds: the kind names of all records in order.
std::vector<std::string> kinds(const File& f);

std::string theadr(const File& f);
std::vector<std::string> lnames(const File& f);  // across all LNAMES records

struct Segdef {
  unsigned align = 0, combine = 0;
  bool big = false;
  uint32_t length = 0;
  unsigned name = 0, cls = 0, ovl = 0;
};
std::vector<Segdef> segdefs(const File& f);

struct Public {
  unsigned group = 0, seg = 0, frame = 0;
  std::string name;
  uint32_t offset = 0;
  unsigned type = 0;
};
std::vector<Public> publics(const File& f);

std::vector<std::string> extdefs(const File& f);

struct Group {
  unsigned name = 0;
  std::vector<unsigned> segs;
};
std::vector<Group> groups(const File& f);

// One LEDATA or LIDATA record as read: segment, offset, expanded data.
struct Data {
  uint8_t type = 0;
  unsigned seg = 0;
  uint32_t offset = 0;
  std::string bytes;
};
std::vector<Data> data(const File& f);
// image: the contents of segment seg rebuilt from its data records.
std::string image(const File& f, unsigned seg);

// One THREAD or FIXUP subrecord, with the data record it follows.
struct Fixup {
  bool thread = false;
  size_t record = 0;    // index in data() of the data record it refers to
  size_t fixupp_at = 0; // index in records of the FIXUPP that holds it
  uint8_t fixupp = 0;   // 0x9C or 0x9D
  // THREAD
  unsigned number = 0, d = 0, method = 0;
  // FIXUP
  unsigned mode = 0, location = 0, locat = 0;
  unsigned frame = 0, target = 0;  // 4-bit fields as in FIX DAT
  // both
  unsigned frame_datum = 0, target_datum = 0, datum = 0;
  bool has_disp = false;
  uint32_t disp = 0;
};
std::vector<Fixup> fixups(const File& f);

struct Modend {
  uint8_t type = 0;
  unsigned modtype = 0;
  bool start = false;
  unsigned frame = 0, target = 0, frame_datum = 0, target_datum = 0;
  uint32_t disp = 0;
};
Modend modend(const File& f);

// difference: "" when a and b are equal, else where they first differ (for
// failure messages that do not dump whole segments).
std::string difference(const std::string& a, const std::string& b);

}  // namespace omfread
