// Program-wide state of the table compiler: its settings, the compiled
// instruction table and the statistics counters.  The phases of the main
// module (driver, reader, operand types, storing, translation, object
// module, listing) all work on these.
#pragma once

#include <cstdint>

namespace zemra {

// Capacities of the hashed tables and of the record buffer.
constexpr uint16_t MNCNT = 363;
constexpr uint16_t OPCNT = 107;
constexpr uint16_t MICNT = 671;
constexpr uint16_t MITBUF = 8200;
constexpr uint16_t EMPTY = 0xFFFF;  // empty entry, end of chain, not found

// Operand-type map: class cells 0x00..0xC5, then OTPLUS continuation cells.
constexpr uint16_t OTPLUS = 52;
constexpr uint16_t OTCELLS = 0xC6 + OTPLUS;

constexpr int16_t FNAMEMAX = 41;  // file names: 41 characters and a terminator

// Settings (driver).
extern uint16_t hdw;
extern int16_t obj;
extern int16_t list;
extern char mitfn[FNAMEMAX + 1];
extern char objfn[FNAMEMAX + 1];

// The compiled table.  Each hashed table entry is two words: the offset of
// its record in mitbuf, and the link to the next slot of its chain.
extern uint16_t mntbl[MNCNT * 2];
extern uint16_t optbl[OPCNT * 2];
extern uint16_t mitbl[MICNT * 2];
extern uint8_t mitbuf[MITBUF];
extern uint16_t index;  // bytes of mitbuf in use
extern uint8_t otmap[OTCELLS];
extern uint8_t otnext[OTCELLS];
extern uint16_t ot_high;
extern uint16_t mncnt, opcnt, micnt;  // 363, 107, 671: they go into the module

// Counters.
extern uint16_t mnused, opused, miused;
extern uint16_t totinstr, totlooks;

// Phases.
void parms(int16_t argc, char** argv);
[[noreturn]] void usage();
void setmap();
void verify();
void load();
void object();
void print();

}  // namespace zemra
