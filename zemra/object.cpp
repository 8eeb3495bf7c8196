// object: the compiled tables as an object module of one public data
// segment DATA, a public name for each table.
#include "asm/FILE.h"
#include "asm/INT.h"
#include "asm/PUTOBJ.h"
#include "zemra/zemra.h"

namespace zemra {

namespace {

constexpr uint16_t TABLES = (MNCNT + OPCNT + MICNT) * 4;  // mntbl, optbl, mitbl: 4564 bytes

// putwords: n words as one data item, low byte first.
void putwords(const uint16_t* w, uint16_t n) {
  uint8_t bytes[MICNT * 4];
  for (uint16_t i = 0; i < n; i++) vasm::putint(bytes + 2 * i, w[i]);
  vasm::putledat(bytes, static_cast<uint16_t>(2 * n));
}

}  // namespace

void object() {
  const char* names[] = {"_mntbl", "_optbl", "_mitbl", "_mitbuf", "_otmap",
                         "_otnext", "_mncnt", "_opcnt", "_micnt"};
  const uint16_t at[] = {0,
                         MNCNT * 4,
                         (MNCNT + OPCNT) * 4,
                         TABLES,
                         static_cast<uint16_t>(TABLES + index),
                         static_cast<uint16_t>(TABLES + OTCELLS + index),
                         static_cast<uint16_t>(TABLES + 2 * OTCELLS + index),
                         static_cast<uint16_t>(TABLES + 2 * OTCELLS + 2 + index),
                         static_cast<uint16_t>(TABLES + 2 * OTCELLS + 4 + index)};

  vasm::ofd = vasm::open(objfn, "w");
  vasm::ofn = objfn;
  vasm::putthead(objfn);

  vasm::beglname();
  vasm::putlname("");
  vasm::putlname("DATA");
  vasm::endlname();

  vasm::putsegde(2, 3, 2, 0, 0, 0, static_cast<uint16_t>(TABLES + 2 * OTCELLS + 6 + index), 2, 1, 1);

  vasm::begpubde(2, 0, 1, 0);
  for (uint16_t i = 0; i < 9; i++) vasm::putpubde(names[i], at[i]);
  vasm::endpubde();

  vasm::begledat(2, 2, 1, 0);
  putwords(mntbl, MNCNT * 2);
  putwords(optbl, OPCNT * 2);
  putwords(mitbl, MICNT * 2);
  vasm::putledat(mitbuf, index);
  vasm::putledat(otmap, OTCELLS);
  vasm::putledat(otnext, OTCELLS);
  putwords(&mncnt, 1);
  putwords(&opcnt, 1);
  putwords(&micnt, 1);
  vasm::endledat();

  vasm::putmoden(2, 0, 0, 0, 0, 0, 0);
  vasm::close(vasm::ofd);
}

}  // namespace zemra
