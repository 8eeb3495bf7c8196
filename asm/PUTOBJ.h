// PUTOBJ: writes a relocatable object module (OMF-86, with the 32-bit
// variants as the odd record types) one record at a time.  A record is built
// in obuf, then given its length and checksum and written to ofd with one
// write.  List records (LNAMES, EXTDEF, GRPDEF, PUBDEF, LEDATA, LIDATA) are
// used through begin / put / end; a put that finds no room closes the record
// and begins a continuation with the same header.  Threads and fixups of the
// current data record wait in fbuf and follow it as FIXUPP records.
//
// The caller creates the object file, stores its handle in ofd and its name
// in ofn before putthead, and closes the file after putmoden.  A record that
// cannot be written ends the run with "- Can't Write " and ofn (exit 10).
#pragma once

#include <cstdint>

namespace vasm {

constexpr uint16_t OBUFSZ = 1027;  // largest record: length field 1024
constexpr uint16_t FBUFSZ = 700;

// Writer state, one module at a time.
extern uint8_t* obuf;    // [0] type of the open record (0: none), [1..2] length
extern uint16_t onext;   // next free byte of obuf
extern uint16_t opref;   // where the data bytes of the current data record begin
extern uint8_t* fbuf;    // fixup entries: length byte (counting itself), subrecord
extern uint8_t* fnext;
extern uint8_t* fend;
extern uint16_t currec;  // type of the current data record
extern uint16_t fixuse;  // FIXUPP width of the current data record
extern uint16_t o1, o2, o3, o4;  // header of the open list record
extern uint16_t off[2];  // offset of the next data byte, low word first
extern int16_t ofd;      // the object file (set by the caller)
extern const char* ofn;  // its name, for the write failure message (set by the caller)

// Buffer level.
void oopen(uint16_t type);
void ocheck(uint16_t type);
void oclose();
void obyte(uint16_t b);
void oword(uint32_t v, uint16_t count);
void oindex(uint16_t i);
void oname(const char* s, uint16_t upper);
void fbyte(uint16_t b);
void fword(uint32_t v, uint16_t count);
void findex(uint16_t i);
void begdata(uint16_t type, uint16_t width, uint16_t fixwidth, uint16_t seg, uint32_t offset);
void enddata();

// Records.
void putthead(const char* name);
void putcomen(const char* text, uint16_t nopurge, uint16_t nolist, uint16_t cclass);
void beglname();
void putlname(const char* name);
void endlname();
void putsegde(uint16_t width, uint16_t align, uint16_t comb, uint16_t big, uint16_t frame,
              uint16_t offset, uint32_t length, uint16_t name, uint16_t cname, uint16_t ovl);
void begextde();
void putextde(const char* name);
void endextde();
void beggrpde(uint16_t name);
void putgrpde(uint16_t seg);
void endgrpde();
void begpubde(uint16_t width, uint16_t grp, uint16_t seg, uint16_t frame);
void putpubde(const char* name, uint32_t offset);
void endpubde();
void begledat(uint16_t width, uint16_t fixwidth, uint16_t seg, uint32_t offset);
void beglidat(uint16_t width, uint16_t fixwidth, uint16_t seg, uint32_t offset);
void putledat(const uint8_t* data, uint16_t len);
void putlidat(uint16_t repeat, const uint8_t* data, uint16_t len);
// putthrea: kind is (D << 4) | method.
void putthrea(uint16_t thread, uint16_t kind, uint16_t datum);
// putledfi: appends data to the LEDATA record with the FIXUP that patches it.
void putledfi(const uint8_t* data, uint16_t len, uint16_t dispwidth, uint16_t mode,
              uint16_t location, uint16_t frame, uint16_t fdatum, uint16_t target,
              uint16_t tdatum, uint32_t disp);
void endledat();
void endlidat();
// putmoden: modtype bit 1 main module, bit 0 start address given.
void putmoden(uint16_t width, uint16_t modtype, uint16_t frame, uint16_t fdatum,
              uint16_t target, uint16_t tdatum, uint32_t disp);

}  // namespace vasm
