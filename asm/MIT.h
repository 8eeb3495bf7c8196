// MIT: lookups in the hashed tables of the machine instruction table.  A
// table is an array of two-word entries (record offset in the record
// buffer, link to the next slot of its chain); 0xFFFF marks an empty entry
// and a chain's end.  The caller names the tables: the compiler its own,
// the assembler those that the table module links in.
#pragma once

#include <cstdint>

namespace vasm {

extern uint16_t looks;    // entries examined by find and findi since cleared
extern uint16_t hashval;  // the last hash before its reduction

// hash: the home slot of name (ended by any code 0x20 or below) in a table
// of cap entries.
uint16_t hash(const char* name, uint16_t cap);
// find: the slot of table (cap entries, records in recs) whose record
// equals name, or 0xFFFF.
uint16_t find(const char* name, const uint16_t* table, uint16_t cap, const uint8_t* recs);
// hashi: the home slot of an instruction key (mnemonic slot, operand slot)
// in a table of cap entries.
uint16_t hashi(const uint16_t* key, uint16_t cap);
// findi: the slot of table (cap entries, records in recs) whose record
// begins with key, or 0xFFFF.
uint16_t findi(const uint16_t* key, const uint16_t* table, uint16_t cap, const uint8_t* recs);

}  // namespace vasm
