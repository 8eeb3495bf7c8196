// object: the compiled tables as an object module of one public data
// segment DATA, a public name for each table.
#include "asm/FILE.h"
#include "asm/INT.h"
#include "asm/PUTOBJ.h"
#include "zemra/zemra.h"

namespace zemra {

namespace {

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
  vasm::ofn = objfn;
  vasm::putthead(objfn);

  vasm::beglname();
  vasm::putlname("");
  vasm::putlname("DATA");
  vasm::endlname();

  vasm::putsegde(2, 3, 2, 0, 0, 0, length, 2, 1, 1);

  vasm::begpubde(2, 0, 1, 0);
  uint16_t at = 0;
  for (const Part& p : parts) {
    vasm::putpubde(p.name, at);
    at = static_cast<uint16_t>(at + p.size);
  }
  vasm::endpubde();

  vasm::begledat(2, 2, 1, 0);
  for (const Part& p : parts) putpart(p);
  vasm::endledat();

  vasm::putmoden(2, 0, 0, 0, 0, 0, 0);
  vasm::close(vasm::ofd);
}

}  // namespace zemra
