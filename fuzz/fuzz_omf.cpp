// The object record writer driven by an arbitrary sequence of its record
// operations, each with arguments inside the ranges its callers keep to
// (widths 2 or 4, names of up to 31 characters, bit fields of their size).
// Whatever the sequence, the file holds whole, well-formed records; a
// sequence in the calling order (every end closing what its begin opened,
// threads and fixups only in a data record) never runs the writer out of
// its record buffer.
#include <string>

#include "asm/FILE.h"
#include "asm/PUTOBJ.h"
#include "clib/clib.h"
#include "fuzz/driver.h"
#include "fuzz/omf_check.h"

namespace {

std::string ops;  // the sequence of the current input, in the child
size_t pos;

// The list record the calling order has open, and whether the sequence
// has left that order (the writer then only has to fail safely).
enum class Open { none, lnames, extdef, grpdef, pubdef, data };
Open open;
bool out_of_order;

// misuse: notes, on standard output, that the sequence left the calling
// order; the writer may end the run at any later step.
void misuse() {
  if (!out_of_order) clib::fputs("(out of order)\n", clib::STDOUT);
  out_of_order = true;
}

void begin(Open kind) { open = kind; }
void end(Open kind) {
  if (open != kind) misuse();
  open = Open::none;
}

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
      begin(Open::none);
      break;
    }
    case 1: beglname(), begin(Open::lnames); break;
    case 2: putlname(text(31).c_str()); break;
    case 3: end(Open::lnames), endlname(); break;
    case 4: {
      uint16_t w = width(), align = u8() & 7, comb = u8() & 7, big = u8() & 1, frame = u16(),
               offset = u8();
      uint32_t length = u32();
      uint16_t name = index(), cname = index(), ovl = index();
      putsegde(w, align, comb, big, frame, offset, length, name, cname, ovl);
      begin(Open::none);
      break;
    }
    case 5: begextde(), begin(Open::extdef); break;
    case 6: putextde(text(31).c_str()); break;
    case 7: end(Open::extdef), endextde(); break;
    case 8: beggrpde(index()), begin(Open::grpdef); break;
    case 9: putgrpde(index()); break;
    case 10: end(Open::grpdef), endgrpde(); break;
    case 11: {
      uint16_t w = width(), grp = index(), seg = index(), frame = u16();
      begpubde(w, grp, seg, frame);
      begin(Open::pubdef);
      break;
    }
    case 12: {
      std::string n = text(31);
      putpubde(n.c_str(), u32());
      break;
    }
    case 13: end(Open::pubdef), endpubde(); break;
    case 14:
    case 15: {
      uint16_t w = width(), fw = width(), seg = index();
      uint32_t at = u32();
      if (op == 15) beglidat(w, fw, seg, at);
      else begledat(w, fw, seg, at);
      begin(Open::data);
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
      if (open != Open::data) misuse();
      uint16_t thread = u8() & 3, kind = static_cast<uint16_t>((u8() & 1) << 4 | (u8() & 7));
      putthrea(thread, kind, index());
      break;
    }
    case 19: {
      if (open != Open::data) misuse();
      std::string d = data(8);
      uint16_t dw = width(), mode = u8() & 1, loc = u8() & 15, frame = u8() & 7, fdatum = index(),
               target = u8() & 7, tdatum = index();
      putledfi(bytes(d), len(d), dw, mode, loc, frame, fdatum, target, tdatum, u32());
      break;
    }
    case 20: end(Open::data), endledat(); break;
    case 21: end(Open::data), endlidat(); break;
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
  open = Open::none;
  out_of_order = false;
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
  // Closing what was never opened may run the buffer out; nothing else may.
  if (o.code == 10 && o.err.find("+ OBJ Record Conflict") == std::string::npos &&
      !(o.err.find("+ obuf[] overflow") != std::string::npos && o.out.find("(out of order)") != std::string::npos))
    kitfuzz::fail("the writer ended for another reason than a misplaced entry", o);
  std::string why = kitfuzz::omf_framing(kitfuzz::read_back("O.OBJ"));
  if (!why.empty()) kitfuzz::fail(("O.OBJ: " + why).c_str(), o);
  return 0;
}
