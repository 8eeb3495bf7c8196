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

// Widths of offsets and lengths: W16 selects the even record types, any
// other width (W32) the odd ones with 32-bit fields.
constexpr uint16_t W16 = 2, W32 = 4;
// SEGDEF alignment (ALIGN_ABS: an absolute segment at a given frame) and
// combination.
constexpr uint16_t ALIGN_ABS = 0, ALIGN_PARA = 3;
constexpr uint16_t COMB_PUBLIC = 2;
// MODEND module type bits.
constexpr uint16_t MOD_MAIN = 2, MOD_START = 1;

// Writer state, one module at a time.
extern uint8_t* obuf;    // [0] type of the open record (0: none), [1..2] length
extern uint16_t onext;   // next free byte of obuf
extern uint16_t opref;   // where the data bytes of the current data record begin
extern uint8_t* fbuf;    // fixup entries: length byte (counting itself), subrecord
extern uint8_t* fnext;
extern uint8_t* fend;
extern uint16_t currec;  // type of the current data record
extern uint16_t fixuse;  // FIXUPP width of the current data record
// Header of the open list record, kept for its continuation:
//   beggrpde          o1 group name index
//   begpubde          o1 width, o2 group index, o3 segment index, o4 frame
//   begledat/beglidat o1 width, o2 segment index
// LNAMES and EXTDEF records have no header.
extern uint16_t o1, o2, o3, o4;
extern uint16_t off[2];  // offset of the next data byte, low word first
extern int16_t ofd;      // the object file (set by the caller)
extern const char* ofn;  // its name, for the write failure message (set by the caller)

// Buffer level: the open record in obuf, the entries waiting in fbuf.
void oopen(uint16_t type);   // oopen: begins a record of type (an open one is dropped)
void ocheck(uint16_t type);  // ocheck: fatal "+ OBJ Record Conflict" unless type is open
void oclose();               // oclose: fills in length and checksum, writes the record
void obyte(uint16_t b);      // obyte: appends b; fatal "+ obuf[] overflow" when full
void oword(uint32_t v, uint16_t count);  // oword: the low count bytes of v, low first
void oindex(uint16_t i);     // oindex: 0..127 as one byte, else two, high byte | 0x80
void oname(const char* s, uint16_t upper);  // oname: counted string, at most 127
void fbyte(uint16_t b);      // fbyte, fword, findex: the same into fbuf, unchecked
void fword(uint32_t v, uint16_t count);
void findex(uint16_t i);
// begdata: begins a data record of type at offset; empties fbuf.
void begdata(uint16_t type, uint16_t width, uint16_t fixwidth, uint16_t seg, uint32_t offset);
// enddata: writes the data record, then its fbuf entries as FIXUPP records.
void enddata();

// Records, in the order a module uses them.  Widths are 2 or 4: width 2
// selects the even record type, any other the odd one.
void putthead(const char* name);  // first in a run: also allocates the buffers
void putcomen(const char* text, uint16_t nopurge, uint16_t nolist, uint16_t cclass);
void beglname();
void putlname(const char* name);  // upper-cased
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
// putledat: appends data; an item of at most width bytes is never split.
void putledat(const uint8_t* data, uint16_t len);
// putlidat: appends a block of len (at most 255) bytes repeated repeat times.
void putlidat(uint16_t repeat, const uint8_t* data, uint16_t len);
// putthrea: a THREAD for the current data record; kind is (D << 4) | method.
void putthrea(uint16_t thread, uint16_t kind, uint16_t datum);
// putledfi: appends data to the LEDATA record with the FIXUP that patches
// it; frame and target are the 4-bit fields of FIX DAT.
void putledfi(const uint8_t* data, uint16_t len, uint16_t dispwidth, uint16_t mode,
              uint16_t location, uint16_t frame, uint16_t fdatum, uint16_t target,
              uint16_t tdatum, uint32_t disp);
void endledat();
void endlidat();
// putmoden: modtype bit 1 main module, bit 0 start address given.
void putmoden(uint16_t width, uint16_t modtype, uint16_t frame, uint16_t fdatum,
              uint16_t target, uint16_t tdatum, uint32_t disp);

}  // namespace vasm
