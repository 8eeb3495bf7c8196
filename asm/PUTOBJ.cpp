#include "asm/PUTOBJ.h"

#include "asm/INC32.h"
#include "asm/INT.h"
#include "asm/MESS.h"
#include "clib/clib.h"

namespace vasm {

uint8_t* obuf = nullptr;
uint16_t onext = 3;
uint16_t opref = 3;
uint8_t* fbuf = nullptr;
uint8_t* fnext = nullptr;
uint8_t* fend = nullptr;
uint16_t currec = 0;
uint16_t fixuse = 0;
uint16_t o1 = 0, o2 = 0, o3 = 0, o4 = 0;
uint16_t off[2] = {0, 0};
int16_t ofd = 0;
const char* ofn = "";

namespace {

// Record types; where there are two, the next one up is the form with
// 32-bit fields, which pick chooses.
constexpr uint16_t THEADR = 0x80, COMENT = 0x88, MODEND = 0x8A, EXTDEF = 0x8C, PUBDEF = 0x90,
                   LNAMES = 0x96, SEGDEF = 0x98, GRPDEF = 0x9A, FIXUPP = 0x9C, LEDATA = 0xA0,
                   LIDATA = 0xA2;

// Room an entry needs in the open record before it is appended, else the
// record is continued.  With these every name of up to 31 characters fits.
constexpr uint16_t ROOM_LNAME = 32;   // length byte, name
constexpr uint16_t ROOM_EXTDEF = 34;  // length byte, name, type index; a byte to spare
constexpr uint16_t ROOM_PUBDEF = 38;  // length byte, name, 4-byte offset, type index; a byte to spare
constexpr uint16_t ROOM_GRPDEF = 3;   // 0xFF, segment index of up to 2 bytes
// Free bytes of fbuf an entry needs, else the data record is continued.
constexpr uint16_t FREE_THREAD = 4;  // length byte, TRD DAT, datum index
constexpr uint16_t FREE_FIXUP = 12;  // length byte, LOCAT (2), FIX DAT, two indices, 4-byte displacement

constexpr uint16_t NAMEMAX = 127;  // counted strings: longer texts are cut

// room: content bytes the open record can still take, keeping one for the
// checksum.
uint16_t room() { return static_cast<uint16_t>(OBUFSZ - 1 - onext); }

// full: when the open record has less room than need, closes it; true when
// the caller must then open the next one of the same kind.
bool full(uint16_t need) {
  if (room() >= need) return false;
  oclose();
  return true;
}

uint16_t ffree() { return static_cast<uint16_t>(fend - fnext); }

uint16_t pick(uint16_t width, uint16_t narrow) {
  return width == W16 ? narrow : static_cast<uint16_t>(narrow + 1);
}

uint32_t offset32() { return static_cast<uint32_t>(off[0]) | (static_cast<uint32_t>(off[1]) << 16); }

// contdata: ends the current data record and begins its continuation at
// the offset reached.
void contdata() {
  enddata();
  begdata(currec, o1, fixuse, o2, offset32());
}

}  // namespace

void oopen(uint16_t type) {
  obuf[0] = static_cast<uint8_t>(type);
  onext = 3;
  opref = 3;
}

void ocheck(uint16_t type) {
  if (obuf[0] != type) error("+ OBJ Record Conflict");
}

void oclose() {
  putint(obuf + 1, static_cast<uint16_t>(onext - 2));
  uint8_t sum = 0;
  for (uint16_t i = 0; i < onext; i++) sum = static_cast<uint8_t>(sum + obuf[i]);
  obyte(static_cast<uint8_t>(-sum));
  // A short module must not pass for a whole one.
  if (clib::write(ofd, reinterpret_cast<const char*>(obuf), onext) != static_cast<int16_t>(onext))
    error2("- Can't Write ", ofn);
  obuf[0] = 0;
}

void obyte(uint16_t b) {
  if (onext >= OBUFSZ) error("+ obuf[] overflow");
  obuf[onext++] = static_cast<uint8_t>(b);
}

void oword(uint32_t v, uint16_t count) {
  for (uint16_t i = 0; i < count; i++) obyte(i < 4 ? static_cast<uint8_t>(v >> (8 * i)) : 0);
}

void oindex(uint16_t i) {
  if (i > 127) obyte((i >> 8) | 0x80);
  obyte(i & 0xFF);
}

void oname(const char* s, uint16_t upper) {
  uint16_t n = 0;
  while (n < NAMEMAX && s[n]) n++;
  obyte(n);
  for (uint16_t i = 0; i < n; i++) {
    uint8_t c = static_cast<uint8_t>(s[i]);
    obyte(upper ? static_cast<uint8_t>(clib::toupper(c)) : c);
  }
}

void fbyte(uint16_t b) { *fnext++ = static_cast<uint8_t>(b); }

void fword(uint32_t v, uint16_t count) {
  for (uint16_t i = 0; i < count; i++) fbyte(i < 4 ? static_cast<uint8_t>(v >> (8 * i)) : 0);
}

void findex(uint16_t i) {
  if (i > 127) fbyte((i >> 8) | 0x80);
  fbyte(i & 0xFF);
}

void begdata(uint16_t type, uint16_t width, uint16_t fixwidth, uint16_t seg, uint32_t offset) {
  oopen(type);
  o1 = width;
  o2 = seg;
  oindex(seg);
  off[0] = static_cast<uint16_t>(offset);
  off[1] = width > W16 ? static_cast<uint16_t>(offset >> 16) : 0;
  oword(offset32(), width);
  opref = onext;
  fnext = fbuf;
  currec = type;
  fixuse = fixwidth;
}

void enddata() {
  oclose();
  if (fnext == fbuf) return;
  uint16_t type = pick(fixuse, FIXUPP);
  oopen(type);
  for (uint8_t* p = fbuf; p < fnext; p += *p) {
    if (full(*p)) oopen(type);
    for (uint16_t i = 1; i < *p; i++) obyte(p[i]);
  }
  oclose();
}

void putthead(const char* name) {
  if (!obuf) {
    obuf = reinterpret_cast<uint8_t*>(clib::malloc(OBUFSZ));
    fbuf = reinterpret_cast<uint8_t*>(clib::malloc(FBUFSZ));
    if (!obuf || !fbuf) clib::exit(clib::EXIT_ZEMRA_MEMORY);
    fnext = fbuf;
    fend = fbuf + FBUFSZ;
  }
  oopen(THEADR);
  oname(name, 0);
  oclose();
}

void putcomen(const char* text, uint16_t nopurge, uint16_t nolist, uint16_t cclass) {
  oopen(COMENT);
  obyte((nopurge << 7) | (nolist << 6));
  obyte(cclass);
  oname(text, 0);
  oclose();
}

void beglname() { oopen(LNAMES); }

void putlname(const char* name) {
  ocheck(LNAMES);
  if (full(ROOM_LNAME)) oopen(LNAMES);
  oname(name, 1);
}

void endlname() { oclose(); }

void putsegde(uint16_t width, uint16_t align, uint16_t comb, uint16_t big, uint16_t frame,
              uint16_t offset, uint32_t length, uint16_t name, uint16_t cname, uint16_t ovl) {
  oopen(pick(width, SEGDEF));
  obyte((align << 5) | (comb << 2) | (big << 1));
  if (align == ALIGN_ABS) {
    oword(frame, 2);
    obyte(offset & 0xFF);
  }
  oword(length, width);
  oindex(name);
  oindex(cname);
  oindex(ovl);
  oclose();
}

void begextde() { oopen(EXTDEF); }

void putextde(const char* name) {
  ocheck(EXTDEF);
  if (full(ROOM_EXTDEF)) oopen(EXTDEF);
  oname(name, 0);
  obyte(0);
}

void endextde() { oclose(); }

void beggrpde(uint16_t name) {
  oopen(GRPDEF);
  oindex(name);
  o1 = name;
}

void putgrpde(uint16_t seg) {
  ocheck(GRPDEF);
  if (full(ROOM_GRPDEF)) beggrpde(o1);
  obyte(0xFF);
  oindex(seg);
}

void endgrpde() { oclose(); }

void begpubde(uint16_t width, uint16_t grp, uint16_t seg, uint16_t frame) {
  oopen(pick(width, PUBDEF));
  o1 = width;
  o2 = grp;
  o3 = seg;
  o4 = frame;
  oindex(grp);
  oindex(seg);
  if (seg == 0) oword(frame, 2);
}

void putpubde(const char* name, uint32_t offset) {
  ocheck(pick(o1, PUBDEF));
  if (full(ROOM_PUBDEF)) begpubde(o1, o2, o3, o4);
  oname(name, 0);
  oword(offset, o1);
  obyte(0);
}

void endpubde() { oclose(); }

void begledat(uint16_t width, uint16_t fixwidth, uint16_t seg, uint32_t offset) {
  begdata(pick(width, LEDATA), width, fixwidth, seg, offset);
}

void beglidat(uint16_t width, uint16_t fixwidth, uint16_t seg, uint32_t offset) {
  begdata(pick(width, LIDATA), width, fixwidth, seg, offset);
}

void putledat(const uint8_t* data, uint16_t len) {
  ocheck(pick(o1, LEDATA));
  // An item no longer than an offset is never split between two records.
  if (room() < len && len <= o1) contdata();
  for (uint16_t i = 0; i < len; i++) {
    if (room() == 0) contdata();
    obyte(data[i]);
    inc32(off, 1);
  }
}

void putlidat(uint16_t repeat, const uint8_t* data, uint16_t len) {
  ocheck(pick(o1, LIDATA));
  // Repeat count (2 or 4 bytes), block count (2), length (1), the data.
  if (room() < len + (o1 > W16 ? 7 : 5)) contdata();
  oword(repeat, 2);
  if (o1 > W16) oword(0, 2);
  oword(0, 2);
  obyte(len);
  for (uint16_t i = 0; i < len; i++) obyte(data[i]);
  uint32_t n = static_cast<uint32_t>(repeat) * len;
  inc32(off, static_cast<uint16_t>(n));
  off[1] = static_cast<uint16_t>(off[1] + (n >> 16));
}

void putthrea(uint16_t thread, uint16_t kind, uint16_t datum) {
  if (ffree() < FREE_THREAD) contdata();
  uint8_t* entry = fnext;
  fbyte(0);
  fbyte((kind << 2) | thread);
  if ((kind & 7) < 3) findex(datum);
  *entry = static_cast<uint8_t>(fnext - entry);
}

void putledfi(const uint8_t* data, uint16_t len, uint16_t dispwidth, uint16_t mode,
              uint16_t location, uint16_t frame, uint16_t fdatum, uint16_t target,
              uint16_t tdatum, uint32_t disp) {
  if (ffree() < FREE_FIXUP) contdata();
  putledat(data, len);
  uint16_t at = static_cast<uint16_t>(onext - len - opref);
  uint8_t* entry = fnext;
  fbyte(0);
  fbyte(0x80 | (mode << 6) | (location << 2) | ((at >> 8) & 3));
  fbyte(at & 0xFF);
  fbyte((frame << 4) | target);
  if (frame < 3) findex(fdatum);
  if (target < 8) findex(tdatum);
  if (!(target & 4)) fword(disp, dispwidth);
  *entry = static_cast<uint8_t>(fnext - entry);
}

void endledat() { enddata(); }

void endlidat() { enddata(); }

void putmoden(uint16_t width, uint16_t modtype, uint16_t frame, uint16_t fdatum,
              uint16_t target, uint16_t tdatum, uint32_t disp) {
  oopen(pick(width, MODEND));
  obyte((modtype << 6) | 1);
  if (modtype & MOD_START) {
    obyte((frame << 4) | target);
    if (frame < 3) oindex(fdatum);
    if (target < 8) oindex(tdatum);
    if (!(target & 4)) oword(disp, width);
  }
  oclose();
}

}  // namespace vasm
