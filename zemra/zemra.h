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
constexpr int16_t PATHMAX = 4095; // under the lower-case name: the host's paths
constexpr int16_t LINEMAX = 80;   // table source lines: 80 characters and a terminator
constexpr int16_t FIELDMAX = 11;  // mnemonic or operand key and its terminator

// Settings (driver).
extern uint16_t hdw;
extern int16_t obj;
extern int16_t list;
extern char mitfn[PATHMAX + 1];
extern char objfn[PATHMAX + 1];

// The usage line under the lower-case name, for --help and a bad option.
inline constexpr const char* USAGE = "Usage: zemra [-#] [-O] [-L] [table]\n";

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

// The current line: its prefix flag (mnemonic field began with "+") and its
// instruction key (mnemonic slot, operand slot).
extern int16_t prefix;
extern uint16_t ibuf[2];

// Phases.
// run: the whole compiler run (banner, options, map, load, usage report,
// object module, listing, statistics).
void run(int16_t argc, char** argv);
void parms(int16_t argc, char** argv);
[[noreturn]] void usage();
void setmap();
void verify();
void load();
void object();
void print();

// Reading table lines (shared by load and print).
// is: the length of token when s starts with exactly it followed by a
// delimiter (code 0x20 or below, "_", "," or ";"); else 0.
int16_t is(const char* s, const char* token);
// get_hw: the hardware code at the start of field (the first field of line);
// more than two hex digits there are fatal.
uint16_t get_hw(const char* field, const char* line);
// hw_ok: both level fields of code are within the selected level hdw.
bool hw_ok(uint16_t code);
// accepted: line holds an instruction for the selected level; its hardware
// code goes to code.  Blank and comment lines are passed over.
bool accepted(const char* line, uint16_t* code);
// get_mn: the upper-cased mnemonic of line into buf (size bytes), prefix
// set; returns where the mnemonic text begins in line.
const char* get_mn(const char* line, char* buf, int16_t size);
// get_op: the operand key of line into buf (size bytes); returns the start
// of the operand field.
const char* get_op(const char* line, char* buf, int16_t size);

// Storing (load).
// table: files a new entry for the record at index, home slot h; returns 1,
// or 0 when the table is full.
int16_t table(uint16_t* tbl, uint16_t h, uint16_t cap);
uint8_t putmit(uint8_t c);
void stow_mn(const char* line);
void stow_op(const char* line);
void stow_mi(const char* line);
// stow_tr: appends the translation codes of line's second field.
void stow_tr(const char* line);

// Translation codes: 0 ends a record, 1 is followed by a literal byte, and
// the directives of the translation field have the codes from DIRCODE on,
// in matching order.  Each has its text as the listing shows it.
constexpr uint8_t DIRCODE = 2;
constexpr uint8_t NDIRS = 27;
struct Directive {
  const char* token;   // as written in the table source
  const char* listed;  // as listed: padded to 4 columns ("w6 " to 3)
};
extern const Directive directives[NDIRS];

// Listing.
// header: prints a page heading; returns the new page line count, 2.
int16_t header(int16_t lines);

}  // namespace zemra
