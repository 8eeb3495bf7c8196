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

void stow_mn(const char* line) {
  char mn[FIELDMAX];
  get_mn(line, mn, FIELDMAX);
  if (vasm::find(mn, mntbl, MNCNT, mitbuf) == EMPTY) {
    putmit(strflag(mn));
    putmit(labtype(mn));
    if (!table(mntbl, vasm::hash(mn, MNCNT), MNCNT)) vasm::error2("\n- mntbl[] Overflow on:\n", line);
    ++mnused;
    putstr(mn);
  }
  ibuf[0] = vasm::find(mn, mntbl, MNCNT, mitbuf);
  if (ibuf[0] == EMPTY) vasm::error2("\n- Can't Find Mnemonic in:\n", line);
}

void stow_op(const char* line) {
  char op[FIELDMAX];
  get_op(line, op, FIELDMAX);
  if (vasm::find(op, optbl, OPCNT, mitbuf) == EMPTY) {
    if (!table(optbl, vasm::hash(op, OPCNT), OPCNT)) vasm::error2("\n- optbl[] Overflow on:\n", line);
    ++opused;
    putstr(op);
  }
  ibuf[1] = vasm::find(op, optbl, OPCNT, mitbuf);
  if (ibuf[1] == EMPTY) vasm::error2("\n- Can't Find Operand in:\n", line);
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
