// The object record writer driven by an arbitrary sequence of its record
// operations, each with arguments inside the ranges its callers keep to
// (widths 2 or 4, names of up to 31 characters, bit fields of their size).
// Whatever the sequence, the file holds whole, well-formed records, and the
// writer never runs out of its record buffer.
#include <string>

#include "asm/FILE.h"
#include "asm/PUTOBJ.h"
#include "clib/clib.h"
#include "fuzz/driver.h"
#include "fuzz/omf_check.h"

namespace {

std::string ops;  // the sequence of the current input, in the child
size_t pos;

unsigned u8() { return pos < ops.size() ? static_cast<unsigned char>(ops[pos++]) : 0; }
unsigned u16() { return u8() | u8() << 8; }
uint32_t u32() { return u16() | static_cast<uint32_t>(u16()) << 16; }
uint16_t width() { return u8() & 1 ? 4 : 2; }
uint16_t index() { return static_cast<uint16_t>(u16() & 0x7FFF); }

std::string text(unsigned max) {
  unsigned n = u8() % (max + 1);
  std::string s;
  while (s.size() < n && pos < ops.size()) {
    char c = static_cast<char>(u8());
    if (c) s += c;
  }
  return s;
}

std::string data(unsigned max) {
  unsigned n = u16() % (max + 1);
  std::string s;
  for (unsigned i = 0; i < n; i++) s += static_cast<char>(u8());
  return s;
}

const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
uint16_t len(const std::string& s) { return static_cast<uint16_t>(s.size()); }

// step: one operation; false after the module's end.
bool step() {
  using namespace vasm;
  unsigned op = u8() % 23;
  switch (op) {
    case 0: {
      std::string t = text(200);
      putcomen(t.c_str(), u8() & 1, u8() & 1, u8());
      break;
    }
    case 1: beglname(); break;
    case 2: putlname(text(31).c_str()); break;
    case 3: endlname(); break;
    case 4: {
      uint16_t w = width(), align = u8() & 7, comb = u8() & 7, big = u8() & 1, frame = u16(),
               offset = u8();
      uint32_t length = u32();
      uint16_t name = index(), cname = index(), ovl = index();
      putsegde(w, align, comb, big, frame, offset, length, name, cname, ovl);
      break;
    }
    case 5: begextde(); break;
    case 6: putextde(text(31).c_str()); break;
    case 7: endextde(); break;
    case 8: beggrpde(index()); break;
    case 9: putgrpde(index()); break;
    case 10: endgrpde(); break;
    case 11: {
      uint16_t w = width(), grp = index(), seg = index(), frame = u16();
      begpubde(w, grp, seg, frame);
      break;
    }
    case 12: {
      std::string n = text(31);
      putpubde(n.c_str(), u32());
      break;
    }
    case 13: endpubde(); break;
    case 14:
    case 15: {
      uint16_t w = width(), fw = width(), seg = index();
      uint32_t at = u32();
      if (op == 15) beglidat(w, fw, seg, at);
      else begledat(w, fw, seg, at);
      break;
    }
    case 16: {
      std::string d = data(2100);
      putledat(bytes(d), len(d));
      break;
    }
    case 17: {
      uint16_t repeat = u16();
      std::string d = data(255);
      putlidat(repeat, bytes(d), len(d));
      break;
    }
    case 18: {
      uint16_t thread = u8() & 3, kind = static_cast<uint16_t>((u8() & 1) << 4 | (u8() & 7));
      putthrea(thread, kind, index());
      break;
    }
    case 19: {
      std::string d = data(8);
      uint16_t dw = width(), mode = u8() & 1, loc = u8() & 15, frame = u8() & 7, fdatum = index(),
               target = u8() & 7, tdatum = index();
      putledfi(bytes(d), len(d), dw, mode, loc, frame, fdatum, target, tdatum, u32());
      break;
    }
    case 20: endledat(); break;
    case 21: endlidat(); break;
    case 22: {
      uint16_t w = width(), type = u8() & 3, frame = u8() & 7, fdatum = index(), target = u8() & 7,
               tdatum = index();
      putmoden(w, type, frame, fdatum, target, tdatum, u32());
      return false;
    }
  }
  return true;
}

void omf_main(int16_t, char**) {
  ops = kitfuzz::current_input();
  pos = 0;
  vasm::ofd = vasm::open("O.OBJ", "w");
  vasm::ofn = "O.OBJ";
  vasm::putthead(text(127).c_str());
  while (pos < ops.size() && step()) {
  }
  vasm::close(vasm::ofd);
}

int omf_program(int argc, char** argv) { clib::startup(clib::Edition::first, argc, argv, omf_main); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string sequence(reinterpret_cast<const char*>(data), size);
  kitfuzz::Outcome o = kitfuzz::run_program(omf_program, "OMF", "", sequence);
  kitfuzz::expect_exit(o, {0, 10}, false);
  if (o.code == 10 && o.err.find("+ OBJ Record Conflict") == std::string::npos)
    kitfuzz::fail("the writer ended for another reason than a misplaced entry", o);
  std::string why = kitfuzz::omf_framing(kitfuzz::read_back("O.OBJ"));
  if (!why.empty()) kitfuzz::fail(("O.OBJ: " + why).c_str(), o);
  return 0;
}
