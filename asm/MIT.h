// MIT: lookups in the hashed tables of the machine instruction table.  A
// table is an array of two-word entries (record offset in mitbuf, link to
// the next slot of its chain); 0xFFFF marks an empty entry and a chain's end.
#pragma once

#include <cstdint>

namespace zemra {
// The tables MIT searches: the compiler's own; in the assembler, those that
// the table module links in.
extern uint8_t mitbuf[];
extern uint16_t mitbl[];
extern uint16_t micnt;
}  // namespace zemra

namespace vasm {

extern uint16_t looks;    // entries examined by find and findi since cleared
extern uint16_t hashval;  // the last hash before its reduction

// hash: the home slot of name (ended by any code 0x20 or below) in a table
// of cap entries.
uint16_t hash(const char* name, uint16_t cap);
// find: the slot whose record equals name, or 0xFFFF.
uint16_t find(const char* name, const uint16_t* table, uint16_t cap);
// hashi: the home slot in mitbl of an instruction key (mnemonic slot,
// operand slot).
uint16_t hashi(const uint16_t* key);
// findi: the mitbl slot whose record begins with key, or 0xFFFF.
uint16_t findi(const uint16_t* key);

}  // namespace vasm
