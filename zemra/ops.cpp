// Operand words and the operand key of a table line.
#include "asm/MESS.h"
#include "asm/SCAN.h"
#include "zemra/zemra.h"

namespace zemra {

struct Word {
  const char* text;
  uint8_t code;
};

// The high four bits group the codes: 3 immediates, 4 byte and control
// registers, 5 word and debug registers, 6 doubleword and test registers,
// 7 segment and stack registers, 8 memory, 9 pointers, A label targets,
// B register-or-memory, C memory-only alternatives.
static const Word words[] = {
    {"i8", 0x31},    {"i16", 0x32},   {"i32", 0x34},   {"1", 0x35},     {"3", 0x37},
    {"i1632", 0x38}, {"i6", 0x3E},    {"r8", 0x40},    {"AL", 0x41},    {"CL", 0x43},
    {"CRx", 0x49},   {"r16", 0x50},   {"AX", 0x51},    {"DX", 0x54},    {"DRx", 0x59},
    {"r32", 0x60},   {"EAX", 0x61},   {"eAX", 0x69},   {"r1632", 0x6A}, {"TRx", 0x6B},
    {"xS", 0x70},    {"CS", 0x71},    {"SS", 0x72},    {"DS", 0x73},    {"ES", 0x74},
    {"FS", 0x75},    {"GS", 0x76},    {"STx", 0x77},   {"ST", 0x78},    {"m", 0x80},
    {"m8", 0x81},    {"m16", 0x82},   {"m32", 0x84},   {"m48", 0x86},   {"m64", 0x88},
    {"m80", 0x8A},   {"m1632", 0x8B}, {"m3248", 0x8C}, {"m3264", 0x8D}, {"p32", 0x94},
    {"p48", 0x96},   {"p3248", 0x97}, {"$8", 0xA1},    {"$1632", 0xA5}, {"/8", 0xB1},
    {"/16", 0xB2},   {"/32", 0xB4},   {"/1632", 0xB5}, {"n8", 0xC1},    {"n16", 0xC2},
    {"n32", 0xC4},   {"n1632", 0xC5},
};

const char* get_op(const char* line, char* buf, int16_t size) {
  const char* start = vasm::skip(4, line);
  const char* p = start;
  int16_t n = 0;
  while (!vasm::atend(static_cast<unsigned char>(*p)) && n < size - 1) {
    if (*p == ' ' || *p == '\t' || *p == '\v' || *p == '\f' || *p == '\r' || *p == ',') {
      ++p;
      continue;
    }
    int16_t len = 0;
    for (const Word& w : words) {
      len = is(p, w.text);
      if (len) {
        buf[n++] = static_cast<char>(w.code);
        break;
      }
    }
    if (!len) vasm::error2("\n- Bad Operand Field in:\n", line);
    p += len;
  }
  buf[n] = 0;
  return start;
}

}  // namespace zemra
