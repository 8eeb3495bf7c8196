// Storing operations: mnemonics, operand keys and instruction entries go
// into their hashed tables, their records into mitbuf.
#include "asm/MESS.h"
#include "asm/MIT.h"
#include "clib/clib.h"
#include "zemra/zemra.h"

namespace zemra {

int16_t table(uint16_t* tbl, uint16_t h, uint16_t cap) {
  if (tbl[2 * h] == EMPTY) {
    tbl[2 * h] = index;
    return 1;
  }
  // Linear probing; the new entry is linked right after its home entry.
  for (uint16_t k = static_cast<uint16_t>((h + 1) % cap); k != h; k = static_cast<uint16_t>((k + 1) % cap)) {
    if (tbl[2 * k] == EMPTY) {
      tbl[2 * k] = index;
      tbl[2 * k + 1] = tbl[2 * h + 1];
      tbl[2 * h + 1] = k;
      return 1;
    }
  }
  return 0;
}

uint8_t putmit(uint8_t c) {
  if (index >= MITBUF) vasm::error("\n- mitbuf[] Overflow");
  mitbuf[index++] = c;
  return c;
}

// strflag: 1 for the string instructions, which take their operand size
// from the mnemonic.
static uint8_t strflag(const char* mn) {
  return clib::strncmp(mn, "MOVS", 4) == 0 || clib::strncmp(mn, "SCAS", 4) == 0 ||
         clib::strncmp(mn, "STOS", 4) == 0;
}

// labtype: the operand type a label after this mnemonic takes.
static uint8_t labtype(const char* mn) {
  if (prefix) return 0xFF;
  if (mn[0] == 'J' || clib::strncmp(mn, "LOOP", 4) == 0) return 0xA1;
  if (clib::strncmp(mn, "CALL", 4) == 0) return 0xA5;
  return 0x80;
}

// putstr: appends s and its terminator to mitbuf.
static void putstr(const char* s) {
  do putmit(static_cast<uint8_t>(*s)); while (*s++);
}

// stow_name: files name in tbl (of cap entries) when it is new, its
// record ending mitbuf, and counts it in used; the entry name has.  The
// texts are the faults of a full table and of a name not found again.
static uint16_t stow_name(bool is_new, const char* name, uint16_t* tbl, uint16_t cap, uint16_t& used,
                          const char* full, const char* lost, const char* line) {
  if (is_new) {
    if (!table(tbl, vasm::hash(name, cap), cap)) vasm::error2(full, line);
    ++used;
    putstr(name);
  }
  uint16_t entry = vasm::find(name, tbl, cap, mitbuf);
  if (entry == EMPTY) vasm::error2(lost, line);
  return entry;
}

void stow_mn(const char* line) {
  char mn[FIELDMAX];
  get_mn(line, mn, FIELDMAX);
  bool is_new = vasm::find(mn, mntbl, MNCNT, mitbuf) == EMPTY;
  // A mnemonic's record begins with its string flag and label type.
  if (is_new) {
    putmit(strflag(mn));
    putmit(labtype(mn));
  }
  ibuf[0] = stow_name(is_new, mn, mntbl, MNCNT, mnused, "\n- mntbl[] Overflow on:\n",
                      "\n- Can't Find Mnemonic in:\n", line);
}

void stow_op(const char* line) {
  char op[FIELDMAX];
  get_op(line, op, FIELDMAX);
  bool is_new = vasm::find(op, optbl, OPCNT, mitbuf) == EMPTY;
  ibuf[1] = stow_name(is_new, op, optbl, OPCNT, opused, "\n- optbl[] Overflow on:\n",
                      "\n- Can't Find Operand in:\n", line);
}

void stow_mi(const char* line) {
  if (!table(mitbl, vasm::hashi(ibuf, micnt), MICNT)) vasm::error2("\n- mitbl[] Overflow on:\n", line);
  ++miused;
  putmit(static_cast<uint8_t>(ibuf[0]));
  putmit(static_cast<uint8_t>(ibuf[0] >> 8));
  putmit(static_cast<uint8_t>(ibuf[1]));
  putmit(static_cast<uint8_t>(ibuf[1] >> 8));
}

}  // namespace zemra
