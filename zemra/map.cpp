// The operand-type map: for every class of actual operand, the operand
// types it may take, in the order the assembler tries them.
#include "clib/clib.h"
#include "zemra/zemra.h"

namespace zemra {

// Type codes as the operand words name them.
enum : uint8_t {
  // These values must equal the codes that the words table in ops.cpp gives the operand words,
  // because get_op builds the operand keys from those; a value changed on one side only would put
  // a type in the map that no key holds.
  I8 = 0x31, I16 = 0x32, I32 = 0x34, ONE = 0x35, THREE = 0x37, I1632 = 0x38, I6 = 0x3E,
  R8 = 0x40, AL = 0x41, CL = 0x43, CRX = 0x49,
  R16 = 0x50, AX = 0x51, DX = 0x54, DRX = 0x59,
  // EAX_ is the operand word "eAX", a type of its own beside EAX; the chains of class cells 0x51
  // and 0x61 both begin with it.
  R32 = 0x60, EAX = 0x61, EAX_ = 0x69, R1632 = 0x6A, TRX = 0x6B,
  XS = 0x70, CS = 0x71, SS = 0x72, DS = 0x73, ES = 0x74, FS = 0x75, GS = 0x76, STX = 0x77, ST = 0x78,
  M = 0x80, M8 = 0x81, M16 = 0x82, M32 = 0x84, M48 = 0x86, M64 = 0x88, M80 = 0x8A,
  M1632 = 0x8B, M3248 = 0x8C, M3264 = 0x8D,
  P32 = 0x94, P48 = 0x96, P3248 = 0x97,
  L8 = 0xA1, L1632 = 0xA5,
  RM8 = 0xB1, RM16 = 0xB2, RM32 = 0xB4, RM1632 = 0xB5,
  N8 = 0xC1, N16 = 0xC2, N32 = 0xC4, N1632 = 0xC5,
};

// The cell is an index into otmap and otnext, the type is the value stored there. The two ranges
// overlap but are not the same: cell 0x32 holds type 0x38.
struct Cell {
  uint8_t cell;
  uint8_t type;
};

// One chain: the class cells that start it (0-ended), the type of the class
// cell, then the continuation cells with their types (ended by type 0).
struct Row {
  // At most seven classes fit, since the loop in setmap stops only at a 0 element.
  uint8_t classes[8];
  uint8_t first;
  Cell next[9];
};

// Chains share their tails, and a shared cell is written again by each row that passes through it.
// Its type and all that follows it must therefore agree in every such row, or the last row would
// change the earlier chains: 0xEC is RM8 and ends the chain wherever it occurs.
static const Row rows[] = {
    {{0x31}, I8, {{0x32, I1632}, {0xCA, I16}, {0xCB, I32}}},
    {{0x32}, I1632, {{0xCA, I16}, {0xCB, I32}}},
    {{0x34}, I1632, {{0xCB, I32}}},
    {{0x35}, ONE, {{0x3E, I8}, {0xC6, I1632}, {0xC7, I16}, {0xC8, I32}, {0xC9, I6}}},
    {{0x37}, THREE, {{0x3E, I8}, {0xC6, I1632}, {0xC7, I16}, {0xC8, I32}, {0xC9, I6}}},
    {{0x3E}, I8, {{0xC6, I1632}, {0xC7, I16}, {0xC8, I32}, {0xC9, I6}}},
    {{0x41}, AL, {{0xEB, R8}, {0xEC, RM8}}},
    {{0x43}, CL, {{0xEB, R8}, {0xEC, RM8}}},
    {{0x42, 0x44, 0x45, 0x46, 0x47, 0x48}, R8, {{0xEC, RM8}}},
    {{0x4A, 0x4B, 0x4C}, CRX, {}},
    {{0x51}, EAX_, {{0xED, AX}, {0xEE, R1632}, {0xEF, R16}, {0xF0, RM1632}, {0xF1, RM16}}},
    {{0x54}, DX, {{0xEE, R1632}, {0xEF, R16}, {0xF0, RM1632}, {0xF1, RM16}}},
    {{0x52, 0x53, 0x55, 0x56, 0x57, 0x58}, R1632, {{0xEF, R16}, {0xF0, RM1632}, {0xF1, RM16}}},
    {{0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F}, DRX, {}},
    {{0x61}, EAX_, {{0xF2, AX}, {0xF3, R1632}, {0xF4, R32}, {0xF5, RM1632}, {0xF6, RM32}}},
    {{0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68}, R1632, {{0xF4, R32}, {0xF5, RM1632}, {0xF6, RM32}}},
    {{0x6C, 0x6D}, TRX, {}},
    {{0x71}, CS, {{0xF7, XS}}},
    {{0x72}, SS, {{0xF7, XS}}},
    {{0x73}, DS, {{0xF7, XS}}},
    {{0x74}, ES, {{0xF7, XS}}},
    {{0x75}, FS, {{0xF7, XS}}},
    {{0x76}, GS, {{0xF7, XS}}},
    {{0x78}, ST, {{0xF8, STX}}},
    {{0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F}, STX, {}},
    {{0x81}, M8, {{0xD0, N8}, {0xD1, RM8}, {0xEA, M}}},
    {{0x82}, M1632, {{0xD2, M16}, {0xD3, N1632}, {0xD4, N16}, {0xD5, RM1632}, {0xD6, RM16}, {0xEA, M}}},
    {{0x84}, M1632,
     {{0xD7, M32}, {0xD8, M3248}, {0xD9, M3264}, {0xDA, N1632}, {0xDB, N32}, {0xDC, RM1632},
      {0xDD, RM32}, {0xEA, M}}},
    {{0x86}, M3248, {{0xDE, M48}, {0xEA, M}}},
    {{0x88}, M64, {{0xDF, M3264}, {0xEA, M}}},
    {{0x8A, 0xBA}, M80, {{0xEA, M}}},
    {{0x94}, P3248, {{0xCE, P32}}},
    {{0x96}, P3248, {{0xCF, P48}}},
    {{0xA1}, L8, {{0xCC, L1632}}},
    {{0xA5}, L1632, {{0xCD, L8}}},
    {{0xB1}, RM8, {{0xE0, M8}, {0xEA, M}}},
    {{0xB2}, RM1632, {{0xE1, RM16}, {0xE2, M1632}, {0xE3, M16}, {0xEA, M}}},
    {{0xB4}, RM1632, {{0xE4, RM32}, {0xE5, M1632}, {0xE6, M3248}, {0xE7, M32}, {0xE8, M3264}, {0xEA, M}}},
    {{0xB6}, M3248, {{0xE9, M48}, {0xEA, M}}},
    {{0xB8}, M64, {{0xEA, M}}},
};

// put: stores one cell; cells beyond the arrays are only counted, so that
// verify can report them.
static void put(uint16_t cell, uint8_t type, uint8_t next) {
  if (cell >= OTCELLS) return;
  otmap[cell] = type;
  otnext[cell] = next;
}

// Class 0x41, for example, gives otmap[0x41] = AL with otnext 0xEB, then R8 at 0xEB with otnext
// 0xEC, then RM8 at 0xEC with otnext 0.
void setmap() {
  for (uint16_t i = 0; i < OTCELLS; ++i) otmap[i] = otnext[i] = 0;
  ot_high = 0;
  for (const Row& r : rows) {
    for (const uint8_t* c = r.classes; *c; ++c) {
      uint16_t cell = *c;
      uint8_t type = r.first;
      for (const Cell& n : r.next) {
        if (!n.type) break;
        // A cell is stored one step late, once its successor is known.
        put(cell, type, n.cell);
        cell = n.cell;
        type = n.type;
        // Tracks the highest continuation cell as an offset from 0xC6; class cells reused as
        // links, such as 0x32 and 0x3E, lie below that and do not count.
        if (cell >= 0xC6 && cell - 0xC6 > ot_high) ot_high = static_cast<uint16_t>(cell - 0xC6);
      }
      // The last cell gets link 0, which ends the chain; a row without continuations, such as CRX,
      // stores just this one.
      put(cell, type, 0);
    }
  }
}

// Needs ot_high from setmap. The highest cell in rows is 0xF8, offset 50, so OTPLUS must be at
// least 51.
void verify() {
  if (ot_high >= OTPLUS) {
    clib::fputs("\n+ adjust OTPLUS and recompile\n", clib::STDERR);
    clib::exit(clib::EXIT_ZEMRA_MAP);
  }
}

}  // namespace zemra
