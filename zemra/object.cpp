// object: the compiled tables as an object module of one public data
// segment DATA, a public name for each table.
#include "asm/FILE.h"
#include "asm/INT.h"
#include "asm/PUTOBJ.h"
#include "clib/clib.h"
#include "zemra/zemra.h"

namespace zemra {

namespace {

// The module's names and its one segment: LNAMES gives the empty name
// index 1 and "DATA" index 2; DATA is the first SEGDEF.
constexpr uint16_t LNAME_EMPTY = 1;
constexpr uint16_t LNAME_DATA = 2;
constexpr uint16_t SEG_DATA = 1;
constexpr uint16_t NO_GROUP = 0;

// A table of the module: its public name, its data (words, written low byte
// first, or bytes) and its size in bytes.  The tables lie in DATA in this
// order, one after another.
struct Part {
  const char* name;
  const uint16_t* words;
  const uint8_t* bytes;
  uint16_t size;
};

// putpart: the part's data as one data item.
void putpart(const Part& p) {
  if (p.bytes) {
    vasm::putledat(p.bytes, p.size);
    return;
  }
  uint8_t bytes[MICNT * 4];
  for (uint16_t i = 0; i < p.size / 2; i++) vasm::putint(bytes + 2 * i, p.words[i]);
  vasm::putledat(bytes, p.size);
}

}  // namespace

void object() {
  const Part parts[] = {
      {"_mntbl", mntbl, nullptr, MNCNT * 4},
      {"_optbl", optbl, nullptr, OPCNT * 4},
      {"_mitbl", mitbl, nullptr, MICNT * 4},
      {"_mitbuf", nullptr, mitbuf, index},
      {"_otmap", nullptr, otmap, OTCELLS},
      {"_otnext", nullptr, otnext, OTCELLS},
      {"_mncnt", &mncnt, nullptr, 2},
      {"_opcnt", &opcnt, nullptr, 2},
      {"_micnt", &micnt, nullptr, 2},
  };
  uint16_t length = 0;
  for (const Part& p : parts) length = static_cast<uint16_t>(length + p.size);

  vasm::ofd = vasm::open(objfn, "w");
  // A module cut short must not stay behind to pass for a whole one.
  clib::unfinished(vasm::ofd, objfn);
  vasm::ofn = objfn;
  vasm::putthead(objfn);

  vasm::beglname();
  vasm::putlname("");
  vasm::putlname("DATA");
  vasm::endlname();

  vasm::putsegde(vasm::W16, vasm::ALIGN_PARA, vasm::COMB_PUBLIC,
                 0,                      // not big
                 0, 0,                   // frame and offset: absolute segments only
                 length, LNAME_DATA,
                 LNAME_EMPTY, LNAME_EMPTY);  // no class, no overlay

  vasm::begpubde(vasm::W16, NO_GROUP, SEG_DATA, 0);  // frame 0: read only without a segment
  uint16_t at = 0;
  for (const Part& p : parts) {
    vasm::putpubde(p.name, at);
    at = static_cast<uint16_t>(at + p.size);
  }
  vasm::endpubde();

  vasm::begledat(vasm::W16, vasm::W16, SEG_DATA, 0);  // fixup width (no fixups), offset 0
  for (const Part& p : parts) putpart(p);
  vasm::endledat();

  // Not a main module and no start address, so the start fields are unused.
  vasm::putmoden(vasm::W16, 0, 0, 0, 0, 0, 0);
  vasm::close(vasm::ofd);
}

}  // namespace zemra
