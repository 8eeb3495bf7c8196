/*
 * Splits the bytes of an object file into checksummed records and decodes those records by kind.
 * split runs first and stops at the first broken record, leaving the good ones before it in the
 * File with error set; the decoders do not look at error, so a caller checks it before using them.
 * Each decoder puts a Cursor on a record body, and a field that runs past the end throws
 * std::runtime_error. image builds on data, and fixups counts data records in the same order, so
 * its record numbers index the result of data.
 */
#include "tests/omf/omf_reader.h"

#include <cstdio>
#include <stdexcept>

namespace omfread {

namespace {

// Cursor: reads the fields of one record body, refusing to run past it.
struct Cursor {
  // Only a reference is held, so the record body must outlive the cursor. i is the next unread
  // byte.
  const std::string& s;
  size_t i = 0;
  bool done() const { return i >= s.size(); }
  unsigned byte() {
    if (i >= s.size()) throw std::runtime_error("record body too short");
    return static_cast<uint8_t>(s[i++]);
  }
  uint32_t number(unsigned width) {
    uint32_t v = 0;
    // Low byte first: 34 12 gives 0x1234. byte() returns 0 to 255, so no sign bits spill into the
    // higher bytes.
    for (unsigned k = 0; k < width; k++) v |= static_cast<uint32_t>(byte()) << (8 * k);
    return v;
  }
  // An index below 0x80 takes one byte. Otherwise bit 7 marks a second byte and the high part
  // comes first, unlike in number: 81 2C is 1 * 256 + 0x2C = 300.
  unsigned index() {
    unsigned b = byte();
    return b & 0x80 ? ((b & 0x7F) << 8) | byte() : b;
  }
  std::string name() {
    unsigned n = byte();
    // Checked here because substr would quietly return a shorter string.
    if (i + n > s.size()) throw std::runtime_error("name runs past the record");
    std::string r = s.substr(i, n);
    i += n;
    return r;
  }
};

// An odd record type has 4-byte offsets, lengths and displacements, an even one 2-byte fields.
unsigned width(uint8_t type) { return (type & 1) ? 4 : 2; }

bool is_data(uint8_t t) { return t >= 0xA0 && t <= 0xA3; }

// iterated: expands one LIDATA block at c.
std::string iterated(Cursor& c, unsigned w) {
  // Only the repeat count follows the record's width; the block count has two bytes in both forms.
  // A block count of 0 means a counted string follows, any other that many nested blocks, which
  // are joined before the repeat is applied.
  uint32_t repeat = c.number(w);
  unsigned blocks = c.number(2);
  std::string content;
  if (blocks == 0) {
    content = c.name();
  } else {
    for (unsigned b = 0; b < blocks; b++) content += iterated(c, w);
  }
  std::string r;
  for (uint32_t k = 0; k < repeat; k++) r += content;
  return r;
}

}  // namespace

File split(const std::string& bytes) {
  File f;
  size_t i = 0;
  while (i < bytes.size()) {
    char where[80];
    std::snprintf(where, sizeof where, " at offset %zu", i);
    if (bytes.size() - i < 3) {
      f.error = std::string("truncated record header") + where;
      return f;
    }
    // The length counts the contents and the checksum byte, so it is at least 1. A 0 is refused
    // below, since len - 1 would wrap round when the body is cut out.
    size_t len = static_cast<uint8_t>(bytes[i + 1]) | (static_cast<uint8_t>(bytes[i + 2]) << 8);
    if (len == 0 || bytes.size() - i - 3 < len) {
      f.error = std::string("record length runs past the file") + where;
      return f;
    }
    unsigned sum = 0;
    // The sum runs from the type byte through the checksum and must be a multiple of 256: 8C + 01
    // + 00 + 73 is 0x100.
    for (size_t k = i; k < i + 3 + len; k++) sum += static_cast<uint8_t>(bytes[k]);
    if (sum % 256 != 0) {
      f.error = std::string("bad checksum") + where;
      return f;
    }
    Record r;
    r.type = static_cast<uint8_t>(bytes[i]);
    r.body = bytes.substr(i + 3, len - 1);
    r.at = i;
    f.records.push_back(r);
    i += 3 + len;
  }
  return f;
}

std::string kind(uint8_t type) {
  switch (type) {
    case 0x80: return "THEADR";
    case 0x88: return "COMENT";
    case 0x8A: case 0x8B: return "MODEND";
    case 0x8C: return "EXTDEF";
    case 0x90: case 0x91: return "PUBDEF";
    case 0x96: return "LNAMES";
    case 0x98: case 0x99: return "SEGDEF";
    case 0x9A: return "GRPDEF";
    case 0x9C: case 0x9D: return "FIXUPP";
    case 0xA0: case 0xA1: return "LEDATA";
    case 0xA2: case 0xA3: return "LIDATA";
    default: return "?";
  }
}

std::vector<std::string> kinds(const File& f) {
  std::vector<std::string> r;
  for (const auto& rec : f.records) r.push_back(kind(rec.type));
  return r;
}

std::string theadr(const File& f) {
  for (const auto& rec : f.records)
    if (rec.type == 0x80) {
      Cursor c{rec.body};
      return c.name();
    }
  return "";
}

std::vector<std::string> lnames(const File& f) {
  std::vector<std::string> r;
  for (const auto& rec : f.records) {
    if (rec.type != 0x96) continue;
    Cursor c{rec.body};
    while (!c.done()) r.push_back(c.name());
  }
  return r;
}

std::vector<Segdef> segdefs(const File& f) {
  std::vector<Segdef> r;
  for (const auto& rec : f.records) {
    if (rec.type != 0x98 && rec.type != 0x99) continue;
    Cursor c{rec.body};
    Segdef s;
    unsigned acbp = c.byte();
    // The top three bits are the alignment, the next three the combination, then the big bit: 0x68
    // gives align 3, combine 2, big 0.
    s.align = acbp >> 5;
    s.combine = (acbp >> 2) & 7;
    s.big = (acbp >> 1) & 1;
    // Alignment 0 marks an absolute segment, which has a frame number and an offset byte here.
    // They are read only to reach the length.
    if (s.align == 0) {
      c.number(2);
      c.byte();
    }
    s.length = c.number(width(rec.type));
    // A 16-bit length field cannot hold 0x10000, so the big bit with a length of 0 stands for it.
    if (s.big && s.length == 0) s.length = rec.type == 0x98 ? 0x10000 : 0;
    s.name = c.index();
    s.cls = c.index();
    s.ovl = c.index();
    // Bytes left over mean the fields were not laid out as read above.
    if (!c.done()) throw std::runtime_error("SEGDEF has trailing bytes");
    r.push_back(s);
  }
  return r;
}

std::vector<Public> publics(const File& f) {
  std::vector<Public> r;
  for (const auto& rec : f.records) {
    if (rec.type != 0x90 && rec.type != 0x91) continue;
    Cursor c{rec.body};
    Public head;
    head.group = c.index();
    head.seg = c.index();
    // The frame number is present only when the segment index is 0; otherwise frame stays 0.
    if (head.seg == 0) head.frame = c.number(2);
    while (!c.done()) {
      // The group, segment and frame stand once in the record and are copied to each of its names.
      Public p = head;
      p.name = c.name();
      p.offset = c.number(width(rec.type));
      p.type = c.index();
      r.push_back(p);
    }
  }
  return r;
}

std::vector<std::string> extdefs(const File& f) {
  std::vector<std::string> r;
  for (const auto& rec : f.records) {
    if (rec.type != 0x8C) continue;
    Cursor c{rec.body};
    while (!c.done()) {
      r.push_back(c.name());
      // The type index is dropped, but must be read to reach the next name.
      c.index();
    }
  }
  return r;
}

std::vector<Group> groups(const File& f) {
  std::vector<Group> r;
  for (const auto& rec : f.records) {
    if (rec.type != 0x9A) continue;
    Cursor c{rec.body};
    Group g;
    g.name = c.index();
    while (!c.done()) {
      if (c.byte() != 0xFF) throw std::runtime_error("GRPDEF component is not a segment");
      g.segs.push_back(c.index());
    }
    r.push_back(g);
  }
  return r;
}

std::vector<Data> data(const File& f) {
  std::vector<Data> r;
  for (const auto& rec : f.records) {
    if (!is_data(rec.type)) continue;
    Cursor c{rec.body};
    Data d;
    d.type = rec.type;
    d.seg = c.index();
    d.offset = c.number(width(rec.type));
    if (rec.type <= 0xA1) {
      d.bytes = rec.body.substr(c.i);
    } else {
      while (!c.done()) d.bytes += iterated(c, width(rec.type));
    }
    r.push_back(d);
  }
  return r;
}

std::string image(const File& f, unsigned seg) {
  std::string r;
  for (const auto& d : data(f)) {
    if (d.seg != seg) continue;
    // Gaps between records are filled with zeros, and where records overlap the later one wins.
    if (r.size() < d.offset + d.bytes.size()) r.resize(d.offset + d.bytes.size(), '\0');
    r.replace(d.offset, d.bytes.size(), d.bytes);
  }
  return r;
}

std::vector<Fixup> fixups(const File& f) {
  std::vector<Fixup> r;
  size_t seen = 0;
  for (size_t n = 0; n < f.records.size(); n++) {
    const Record& rec = f.records[n];
    // Counted before the type test, so seen - 1 is the index in data() of the nearest data record
    // before this FIXUPP.
    if (is_data(rec.type)) seen++;
    if (rec.type != 0x9C && rec.type != 0x9D) continue;
    if (seen == 0) throw std::runtime_error("FIXUPP before any data record");
    Cursor c{rec.body};
    while (!c.done()) {
      Fixup x;
      x.record = seen - 1;
      x.fixupp = rec.type;
      x.fixupp_at = n;
      unsigned b = c.byte();
      // Bit 7 tells the two subrecords apart: clear for a THREAD, set for a FIXUP.
      if (!(b & 0x80)) {
        x.thread = true;
        x.d = (b >> 6) & 1;
        x.method = (b >> 2) & 7;
        x.number = b & 3;
        if (x.method < 3) x.datum = c.index();
      } else {
        x.mode = (b >> 6) & 1;
        x.location = (b >> 2) & 15;
        // The location offset has ten bits, the top two in the first byte: 89 2C gives 1 * 256 +
        // 0x2C = 300.
        x.locat = ((b & 3) << 8) | c.byte();
        unsigned fd = c.byte();
        x.frame = fd >> 4;
        x.target = fd & 15;
        // Frame values 0 to 2 and target values 0 to 7 bring an index; bit 2 of the target means
        // no displacement follows. So 54 has frame 5 and target 4: a target index and nothing
        // else.
        if (x.frame < 3) x.frame_datum = c.index();
        if (x.target < 8) x.target_datum = c.index();
        if (!(x.target & 4)) {
          x.has_disp = true;
          x.disp = c.number(width(rec.type));
        }
      }
      r.push_back(x);
    }
  }
  return r;
}

// Without a MODEND the result keeps its defaults, with type 0.
Modend modend(const File& f) {
  Modend m;
  for (const auto& rec : f.records) {
    if (rec.type != 0x8A && rec.type != 0x8B) continue;
    Cursor c{rec.body};
    m.type = rec.type;
    m.modtype = c.byte() >> 6;
    // The low bit of the two-bit module type says whether a start address follows: C1 >> 6 is 3,
    // so it does.
    m.start = m.modtype & 1;
    if (m.start) {
      unsigned ed = c.byte();
      m.frame = ed >> 4;
      m.target = ed & 15;
      if (m.frame < 3) m.frame_datum = c.index();
      if (m.target < 8) m.target_datum = c.index();
      if (!(m.target & 4)) m.disp = c.number(width(rec.type));
    }
  }
  return m;
}

std::string difference(const std::string& a, const std::string& b) {
  if (a == b) return "";
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) i++;
  char text[120];
  // The strings are known to differ, so reaching the end of one means it is a prefix of the other
  // and there is no byte pair to show.
  if (i == a.size() || i == b.size()) {
    std::snprintf(text, sizeof text, "sizes %zu and %zu, equal up to the shorter", a.size(), b.size());
  } else {
    std::snprintf(text, sizeof text, "first difference at byte %zu: %02X and %02X (sizes %zu and %zu)", i,
                  static_cast<uint8_t>(a[i]), static_cast<uint8_t>(b[i]), a.size(), b.size());
  }
  return text;
}

}  // namespace omfread
