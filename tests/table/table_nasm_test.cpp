// Every form of the shipped table against nasm.  For each line the test makes
// instances in 16- and 32-bit segments: each operand size of the 16/32
// words, several registers, memory with 16- and 32-bit addresses (short and
// long displacements, SIB, a direct offset, a segment override), immediates
// of each size and labels short and near.  It predicts their bytes from the
// translation as the table's header says an assembler must build them,
// assembles all instances in one nasm run per segment size, and lets objdump
// decide whether two encodings are the same instruction.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "tests/support/run.h"
#include "tests/table/mit.h"

namespace {

using mittest::Line;
using Bytes = std::vector<uint8_t>;

// A memory operand.  Registers by number; -1 none.
struct Mem {
  int asize = 16;  // address size
  int seg = -1;    // segment override, numbered as xS
  int base = -1, index = -1, scale = 1;
  long disp = 0;
  bool has_disp = false;
  std::string text;  // inside the brackets, without a size
  bool direct() const { return base < 0 && index < 0; }
};

const int BX = 3, BP = 5, SI = 6, DI = 7;
const std::vector<Mem> MEMS = {
    {16, -1, BX, SI, 1, 0, false, "bx+si"},
    {16, -1, BP, DI, 1, 0x12, true, "bp+di+0x12"},
    {16, -1, SI, -1, 1, 0x1234, true, "si+0x1234"},
    {16, -1, -1, -1, 1, 0x1234, true, "0x1234"},
    {16, 0, DI, -1, 1, -0x12, true, "es:di-0x12"},
    {32, -1, 0, -1, 1, 0, false, "eax"},
    {32, -1, 3, -1, 1, 0x12, true, "ebx+0x12"},
    {32, -1, 6, -1, 1, 0x12345678, true, "esi+0x12345678"},
    {32, -1, 1, 2, 4, 0x12, true, "ecx+edx*4+0x12"},
    {32, -1, 4, -1, 1, 0, false, "esp"},
    {32, -1, 5, 0, 8, 0x12345678, true, "ebp+eax*8+0x12345678"},
    {32, -1, -1, 7, 4, 0x100, true, "edi*4+0x100"},
    {32, -1, -1, -1, 1, 0x12345678, true, "0x12345678"},
    {32, 5, 7, 1, 2, 0, false, "gs:edi+ecx*2"},
};
// Direct offsets, for the words without a ModR/M byte.
const std::vector<Mem> OFFSETS = {
    {16, -1, -1, -1, 1, 0x1234, true, "0x1234"},
    {16, 0, -1, -1, 1, 0x1234, true, "es:0x1234"},
    {32, -1, -1, -1, 1, 0x12345678, true, "0x12345678"},
    {32, 4, -1, -1, 1, 0x12345678, true, "fs:0x12345678"},
};
const uint8_t SEGPREFIX[6] = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65};

// An actual operand.  kind: R general register, S segment, C control, D
// debug, T test register, F coprocessor stack register, I immediate, M
// memory, P far pointer, L label (the instance itself).
struct Op {
  char kind = 0;
  int size = 0;   // bits: register, memory (0 any), immediate, offset of P
  long num = 0;   // register number, immediate value, offset of P
  Mem mem;
  std::string text;
};

struct Instance {
  const Line* line = nullptr;
  int seg = 16;  // segment size
  int s = 16;    // operand size chosen for the 16/32 words
  std::vector<Op> ops;
  std::string text;  // nasm source, "@" standing for the instance's label
  Bytes want;        // predicted
};

const char* const REG[3][8] = {{"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"},
                               {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"},
                               {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"}};
const char* const SREG[6] = {"es", "cs", "ss", "ds", "fs", "gs"};

bool dual(const std::string& w) {
  return w == "r1632" || w == "/1632" || w == "m1632" || w == "n1632" || w == "i1632" || w == "eAX" ||
         w == "m3248" || w == "p3248" || w == "$1632" || w == "m3264";
}

bool has_dual(const Line& l) {
  for (const auto& w : l.ops)
    if (dual(w)) return true;
  return false;
}

bool says(const Line& l, const char* d) {
  for (const auto& it : l.items)
    if (it.dir == d) return true;
  return false;
}

// signed_i8: the line's i8 is sign-extended to the operand size (opcodes
// 83, 6A, 6B); elsewhere an i8 is an unsigned byte.
bool signed_i8(const Line& l) {
  for (const auto& it : l.items)
    if (it.literal) return it.value == 0x83 || it.value == 0x6A || it.value == 0x6B;
  return false;
}

std::string hex(long v) {
  char b[24];
  std::snprintf(b, sizeof b, v < 0 ? "-0x%lX" : "0x%lX", v < 0 ? -v : v);
  return b;
}

std::string size_word(int bits) {
  switch (bits) {
    case 8: return "byte ";
    case 16: return "word ";
    case 32: return "dword ";
    case 64: return "qword ";
    case 80: return "tword ";
  }
  return "";
}

Op reg(int size, long num) { return Op{'R', size, num, {}, REG[size == 8 ? 0 : size == 16 ? 1 : 2][num]}; }

Op mem(int size, const Mem& m, int seg, const std::string& size_text) {
  std::string inside = m.text;
  if (m.direct() && m.asize != seg) {  // nasm takes a bare offset at the segment's address size
    size_t colon = inside.find(':');
    size_t at = colon == std::string::npos ? 0 : colon + 1;
    inside.insert(at, m.asize == 16 ? "word " : "dword ");
  }
  return Op{'M', size, 0, m, size_text + "[" + inside + "]"};
}

// Immediates: small, negative, and as wide as the word allows.
std::vector<Op> immediates(const Line& l, const std::string& w, int s) {
  std::vector<long> v;
  int size = 8;
  if (w == "i8") v = signed_i8(l) ? std::vector<long>{0x12, -2, -128} : std::vector<long>{0x12, 0xF0};
  if (w == "i8" && signed_i8(l) && has_dual(l)) v.push_back((1L << s) - 2);  // -2 in the operand size
  if (w == "i16") size = 16, v = {0x1234, -2};
  if (w == "i32") size = 32, v = {0x12345678};
  if (w == "i1632") size = s, v = {s == 16 ? 0x1234 : 0x12345678, -2};
  if (w == "i6") v = {0x0E};
  if (w == "1" || w == "3") v = {w[0] - '0'};
  std::vector<Op> out;
  for (long n : v) {
    Op o{'I', size, n, {}, w == "1" || w == "3" ? w : hex(n)};
    if (l.mnemonic == "PUSH") o.text = size_word(size) + o.text;  // nasm's push needs the size
    out.push_back(o);
  }
  return out;
}

// alternatives: the actual operands tried for word w at position pos
// (0-based), the first one standing in every instance that varies another
// position.
std::vector<Op> alternatives(const Line& l, const std::string& w, size_t pos, int seg, int s) {
  std::vector<Op> out;
  auto regs = [&](int size) {
    for (long n : {static_cast<long>(pos) + 1, 7L, 4L})
      if (out.empty() || out.back().num != n) out.push_back(reg(size, n));
  };
  std::map<std::string, int> rsize = {{"r8", 8}, {"r16", 16}, {"r32", 32}, {"r1632", s}};
  std::map<std::string, int> rmsize = {{"/8", 8}, {"/16", 16}, {"/32", 32}, {"/1632", s}};
  std::map<std::string, int> msize = {{"m", 0},     {"m8", 8},    {"m16", 16},  {"m32", 32},
                                      {"m48", 48},  {"m64", 64},  {"m80", 80},  {"m1632", s},
                                      {"m3248", s + 16}, {"m3264", 2 * s}};
  bool far = l.mnemonic == "CALL" || l.mnemonic == "JMP";
  // Segment registers, and the registers SLDT, STR and SMSW store, go to
  // memory as words whatever the operand size.
  bool word_store = l.mnemonic == "SLDT" || l.mnemonic == "STR" || l.mnemonic == "SMSW";
  for (const auto& x : l.ops) word_store = word_store || x == "xS";
  if (rsize.count(w)) {
    regs(rsize[w]);
  } else if (rmsize.count(w)) {
    regs(rmsize[w]);
    if (!(word_store && s == 32))
      for (const auto& m : MEMS) out.push_back(mem(rmsize[w], m, seg, size_word(rmsize[w])));
  } else if (msize.count(w)) {
    std::string st = size_word(msize[w]);
    if (w == "m3248" || w == "m3264" || w == "m48") st = "";
    if (w == "m3248" && far) st = s == seg ? "far " : "far " + size_word(s);
    for (const auto& m : MEMS) out.push_back(mem(msize[w], m, seg, st));
  } else if (w[0] == 'n') {
    int size = w == "n8" ? 8 : w == "n16" ? 16 : w == "n32" ? 32 : s;
    for (const auto& m : OFFSETS) out.push_back(mem(size, m, seg, ""));
  } else if (w == "AL" || w == "CL") {
    out.push_back(reg(8, w == "AL" ? 0 : 1));
  } else if (w == "AX" || w == "DX") {
    out.push_back(reg(16, w == "AX" ? 0 : 2));
  } else if (w == "EAX" || w == "eAX") {
    out.push_back(reg(w == "EAX" ? 32 : s, 0));
  } else if (w == "xS") {
    for (long n : {3, 0, 5}) out.push_back(Op{'S', 16, n, {}, SREG[n]});
  } else if (w.size() == 2 && w[1] == 'S') {
    for (long n = 0; n < 6; n++)
      if (w[0] == SREG[n][0] - 32) out.push_back(Op{'S', 16, n, {}, SREG[n]});
  } else if (w == "CRx") {
    for (long n : {3, 0}) out.push_back(Op{'C', 32, n, {}, "cr" + std::to_string(n)});
  } else if (w == "DRx") {
    for (long n : {6, 1}) out.push_back(Op{'D', 32, n, {}, "dr" + std::to_string(n)});
  } else if (w == "TRx") {
    for (long n : {6, 7}) out.push_back(Op{'T', 32, n, {}, "tr" + std::to_string(n)});
  } else if (w == "ST") {
    out.push_back(Op{'F', 80, 0, {}, "st0"});
  } else if (w == "STx") {
    for (long n : {3, 1, 7}) out.push_back(Op{'F', 80, n, {}, "st" + std::to_string(n)});
  } else if (w[0] == 'p') {
    long off = s == 16 ? 0x5678 : 0x12345678;
    out.push_back(Op{'P', s, off, {}, (s == seg ? "" : size_word(s)) + "0x1234:" + hex(off)});
  } else if (w == "$8") {
    out.push_back(Op{'L', 8, 0, {}, "@"});
  } else if (w == "$1632") {
    out.push_back(Op{'L', s, 0, {}, s == seg ? "near @" : "near " + size_word(s) + "@"});
  } else {
    out = immediates(l, w, s);
  }
  return out;
}

// accepts: whether word w of line l takes the actual operand o.
bool accepts(const Line& l, const std::string& w, const Op& o, int s) {
  auto r = [&](int size, long num) { return o.kind == 'R' && o.size == size && (num < 0 || o.num == num); };
  auto m = [&](int size) { return o.kind == 'M' && (size < 0 || o.size == size); };
  if (w == "r8") return r(8, -1);
  if (w == "r16") return r(16, -1);
  if (w == "r32") return r(32, -1);
  if (w == "r1632") return r(s, -1);
  if (w == "AL") return r(8, 0);
  if (w == "CL") return r(8, 1);
  if (w == "AX") return r(16, 0);
  if (w == "DX") return r(16, 2);
  if (w == "EAX") return r(32, 0);
  if (w == "eAX") return r(s, 0);
  if (w == "/8") return r(8, -1) || m(8);
  if (w == "/16") return r(16, -1) || m(16);
  if (w == "/32") return r(32, -1) || m(32);
  if (w == "/1632") return r(s, -1) || m(s);
  if (w == "xS") return o.kind == 'S';
  if (w == "CRx") return o.kind == 'C';
  if (w == "DRx") return o.kind == 'D';
  if (w == "TRx") return o.kind == 'T';
  if (w == "ST") return o.kind == 'F' && o.num == 0;
  if (w == "STx") return o.kind == 'F';
  if (w.size() == 2 && w[1] == 'S') return o.kind == 'S' && w[0] == SREG[o.num][0] - 32;
  if (o.kind == 'I') {
    if (w == "i8" && signed_i8(l))
      return (o.num >= -128 && o.num <= 127) || (has_dual(l) && o.num >= (1L << s) - 128 && o.num < (1L << s));
    if (w == "i8") return o.num >= -128 && o.num <= 255;
    if (w == "i16") return o.num >= -32768 && o.num <= 0xFFFF;
    if (w == "i32") return true;
    if (w == "i1632") return s == 32 || (o.num >= -32768 && o.num <= 0xFFFF);
    if (w == "i6") return o.num >= 0 && o.num <= 63;
    if (w == "1" || w == "3") return o.num == w[0] - '0';
    return false;
  }
  if (w == "m") return m(-1);
  if (w == "m8") return m(8);
  if (w == "m16") return m(16);
  if (w == "m32") return m(32);
  if (w == "m48") return m(48);
  if (w == "m64") return m(64);
  if (w == "m80") return m(80);
  if (w == "m1632") return m(s);
  if (w == "m3248") return m(s + 16);
  if (w == "m3264") return m(2 * s);
  if (w == "n8") return m(8) && o.mem.direct();
  if (w == "n1632") return m(s) && o.mem.direct();
  if (w[0] == 'p') return o.kind == 'P';
  if (w == "$8") return o.kind == 'L' && o.size == 8;
  if (w == "$1632") return o.kind == 'L' && o.size == s;
  return false;
}

void put(Bytes& b, unsigned long v, int bytes) {
  for (int i = 0; i < bytes; i++) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool fits8(long v) { return v >= -128 && v <= 127; }

// modrm: the ModR/M byte with what follows it (SIB, displacement) for a
// register field and a memory operand.
void modrm_mem(Bytes& b, long regfield, const Mem& m) {
  auto byte = [&](int mod, int rm) { b.push_back(static_cast<uint8_t>(mod << 6 | regfield << 3 | rm)); };
  int dsize = m.asize / 8;
  if (m.direct()) {
    byte(0, m.asize == 16 ? 6 : 5);
    put(b, static_cast<unsigned long>(m.disp), dsize);
    return;
  }
  int rm = 0;
  bool sib = false;
  if (m.asize == 16) {
    const int pairs[8][2] = {{BX, SI}, {BX, DI}, {BP, SI}, {BP, DI}, {SI, -1}, {DI, -1}, {BP, -1}, {BX, -1}};
    for (int k = 0; k < 8; k++)
      if (pairs[k][0] == m.base && pairs[k][1] == m.index) rm = k;
  } else {
    sib = m.index >= 0 || m.base == 4 || m.base < 0;
    rm = sib ? 4 : m.base;
  }
  bool bp_base = (m.asize == 16 && rm == 6) || (m.asize == 32 && m.base == 5);
  int mod = m.base < 0 ? 0 : (!m.has_disp && !bp_base) ? 0 : fits8(m.disp) ? 1 : 2;
  byte(mod, rm);
  if (sib) {
    int ss = m.scale == 8 ? 3 : m.scale == 4 ? 2 : m.scale == 2 ? 1 : 0;
    b.push_back(static_cast<uint8_t>(ss << 6 | (m.index < 0 ? 4 : m.index) << 3 | (m.base < 0 ? 5 : m.base)));
  }
  if (mod == 1) put(b, static_cast<unsigned long>(m.disp), 1);
  if (mod == 2 || (mod == 0 && m.base < 0)) put(b, static_cast<unsigned long>(m.disp), dsize);
}

// predict: the bytes the translation of l gives for ops in a segment of size
// seg at operand size s, as the table's header has an assembler build them,
// or a fault in err.
Bytes predict(const Line& l, int seg, int s, const std::vector<Op>& ops, std::string& err) {
  bool d = has_dual(l);
  int osz = d ? s : says(l, "o1") ? 16 : says(l, "o2") ? 32 : seg;
  Bytes pre;  // segment, address size, operand size
  for (const auto& o : ops)
    if (o.kind == 'M') {
      if (o.mem.seg >= 0) pre.push_back(SEGPREFIX[o.mem.seg]);
      if (o.mem.asize != seg) pre.push_back(0x67);
    }
  if (d && s != seg) pre.push_back(0x66);
  Bytes b;
  auto at = [&](size_t n) -> const Op& {
    static const Op none;
    if (n < ops.size()) return ops[n];
    err = "missing operand";
    return none;
  };
  auto modrm = [&](long regfield, const Op& rm) {
    if (rm.kind == 'R' || rm.kind == 'F')
      b.push_back(static_cast<uint8_t>(0xC0 | regfield << 3 | rm.num));
    else if (rm.kind == 'M')
      modrm_mem(b, regfield, rm.mem);
    else
      err = "r/m operand is no register or memory";
  };
  size_t next_imm = 0;
  long disp_at = -1;
  int disp_size = 0;
  for (const auto& it : l.items) {
    const std::string& x = it.dir;
    if (it.literal) {
      b.push_back(it.value);
    } else if (x.size() == 3 && x[0] == '/' && x[1] >= '0' && x[1] <= '7') {
      modrm(x[1] - '0', at(0));
    } else if (x == "/r1") {
      modrm(at(0).num, at(0));
    } else if (x == "/r12" || x == "/s12") {
      modrm(at(0).num, at(1));
    } else if (x == "/r21" || x == "/s21") {
      modrm(at(1).num, at(0));
    } else if (x == "/i12") {
      modrm(at(0).num & 7, at(1));
    } else if (x == "+i1" || x == "+r1" || x == "+r2" || x == "+f") {
      long add = 0;
      if (x == "+i1") add = (at(0).num >> 3) & 7;
      if (x == "+r1") add = at(0).num;
      if (x == "+r2") add = at(1).num;
      if (x == "+f")
        for (size_t n = 0; n < ops.size(); n++)
          if (ops[n].kind == 'F' && l.ops[n] == "STx") add = ops[n].num;
      if (b.empty()) err = x + " with no byte before";
      else b.back() = static_cast<uint8_t>(b.back() + add);
    } else if (x == "i1" || x == "i2" || x == "i3") {
      while (next_imm < ops.size() && (ops[next_imm].kind != 'I' || l.ops[next_imm] == "1" ||
                                       l.ops[next_imm] == "3" || l.ops[next_imm] == "i6"))
        next_imm++;
      if (next_imm == ops.size()) {
        err = x + " with no immediate";
        break;
      }
      put(b, static_cast<unsigned long>(ops[next_imm++].num), x == "i1" ? 1 : x == "i2" ? 2 : osz / 8);
    } else if (x == "o1" || x == "o2" || x == "w6") {
      if (x == "o1" && seg == 32) b.push_back(0x66);
      if (x == "o2" && seg == 16) b.push_back(0x66);
      if (x == "w6" && seg == 16) b.push_back(0x67);
    } else if (x == "p1" || x == "p2") {
      const Op& o = at(x == "p1" ? 0 : 1);
      if (o.kind == 'M' && o.mem.direct()) put(b, static_cast<unsigned long>(o.mem.disp), o.mem.asize / 8);
      else if (o.kind == 'P') put(b, static_cast<unsigned long>(o.num), osz / 8), put(b, 0x1234, 2);
      else err = x + " on no address";
    } else if (x == "$1") {
      disp_at = static_cast<long>(b.size());
      disp_size = at(0).size / 8;
      put(b, 0, disp_size);
    }
  }
  // A leading WAIT is an instruction of its own: the prefixes go after it.
  size_t wait = !l.items.empty() && l.items[0].literal && l.items[0].value == 0x9B ? 1 : 0;
  b.insert(b.begin() + static_cast<long>(wait), pre.begin(), pre.end());
  if (disp_at >= 0) {  // the label is the instance itself
    disp_at += static_cast<long>(pre.size());
    long v = -static_cast<long>(b.size());
    for (int i = 0; i < disp_size; i++) b[disp_at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  return b;
}

std::string hexbytes(const Bytes& b) {
  std::string s;
  char x[4];
  for (auto v : b) std::snprintf(x, sizeof x, "%02X", v), s += x;
  return s;
}

std::string form(const Line& l) {
  std::string s = l.mnemonic;
  for (size_t i = 0; i < l.ops.size(); i++) s += (i ? "," : " ") + l.ops[i];
  return s;
}

// What the table means by a form where nasm's reading differs; the header
// states each of these.
std::string spelling(const Line& l, int seg) {
  static const std::map<std::string, std::string> always = {
      {"INT 3", "int3"},      // nasm's "int 3" is CD 03
      {"PUSHF", "pushfw"},    // the table's PUSHF, POPF, PUSHA, POPA and IRET
      {"POPF", "popfw"},      // are the 16-bit forms in every segment
      {"PUSHA", "pushaw"},
      {"POPA", "popaw"},
      {"IRET", "iretw"},
      {"ESC i6,m", "fnstenv"},  // nasm has no ESC; escape 0Eh is D9 /6
  };
  auto it = always.find(form(l));
  if (it != always.end()) return it->second;
  if (form(l) == "JCXZ $8" && seg == 32) return "jecxz";  // no address-size prefix in a 32-bit segment
  std::string name = l.mnemonic;
  for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// instances: the instances of a line in a segment of size seg.
std::vector<Instance> instances(const Line& l, int seg) {
  std::vector<Instance> out;
  for (int s : {16, 32}) {
    if (s == 32 && !has_dual(l)) break;
    std::vector<std::vector<Op>> alts;
    for (size_t i = 0; i < l.ops.size(); i++) alts.push_back(alternatives(l, l.ops[i], i, seg, s));
    auto make = [&](size_t pos, size_t alt) {
      Instance in;
      in.line = &l;
      in.seg = seg;
      in.s = s;
      std::string text;
      for (size_t i = 0; i < alts.size(); i++) {
        in.ops.push_back(alts[i][i == pos ? alt : 0]);
        if ((form(l) == "ESC i6,m" && i == 0) || form(l) == "INT 3") continue;  // in the name
        text += (text.empty() ? " " : ", ") + in.ops.back().text;
      }
      in.text = spelling(l, seg) + text;
      out.push_back(in);
    };
    make(0, 0);
    for (size_t pos = 0; pos < alts.size(); pos++)
      for (size_t alt = 1; alt < alts[pos].size(); alt++) make(pos, alt);
  }
  return out;
}

std::string find_tool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  std::string d;
  while (std::getline(dirs, d, ':'))
    if (!d.empty() && ::access((d + "/" + name).c_str(), X_OK) == 0) return d + "/" + name;
  return "";
}

// assemble: nasm's bytes for each instance, from one run; a fault in err.
std::vector<Bytes> assemble(const std::string& nasm, const std::vector<Instance>& all, int seg, std::string& err) {
  std::string src = "BITS " + std::to_string(seg) + "\n";
  for (size_t k = 0; k < all.size(); k++) {
    std::string t = all[k].text, label = "L" + std::to_string(k);
    size_t at = t.find('@');
    if (at != std::string::npos) t.replace(at, 1, label);
    src += label + ": " + t + "\n";
  }
  src += "L" + std::to_string(all.size()) + ":\n";
  for (size_t k = 0; k <= all.size(); k++) src += "dd L" + std::to_string(k) + "\n";
  std::string dir = kittest::temp_dir();
  kittest::write_file(dir + "/forms.asm", src);
  kittest::RunOptions o;
  o.cwd = dir;
  auto r = kittest::run(nasm, {"-f", "bin", "-w-all", "-o", "forms.bin", "forms.asm"}, "", o);
  if (r.code != 0) {  // name the table lines whose instances nasm refused
    std::istringstream errs(r.err);
    std::string e;
    while (std::getline(errs, e)) {
      size_t c = e.find(':');
      long n = c == std::string::npos ? 0 : std::strtol(e.c_str() + c + 1, nullptr, 10) - 2;
      err += e + "\n";
      if (n >= 0 && n < static_cast<long>(all.size()))
        err += "  from table line " + std::to_string(all[n].line->lineno) + ": " + all[n].line->text + "\n";
    }
    return {};
  }
  std::string bin = kittest::read_file(dir + "/forms.bin");
  size_t table = bin.size() - 4 * (all.size() + 1);
  auto offset = [&](size_t k) {
    size_t v = 0;
    for (int i = 3; i >= 0; i--) v = v << 8 | static_cast<uint8_t>(bin[table + 4 * k + i]);
    return v;
  };
  if (bin.size() < 4 * (all.size() + 1) || offset(all.size()) != table) {
    err = "nasm's offset table is not where it belongs";
    return {};
  }
  std::vector<Bytes> out;
  for (size_t k = 0; k < all.size(); k++)
    out.emplace_back(bin.begin() + static_cast<long>(offset(k)), bin.begin() + static_cast<long>(offset(k + 1)));
  return out;
}

bool is_prefix(uint8_t b) {
  return b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0x64 || b == 0x65 || b == 0x66 || b == 0x67 ||
         b == 0xF0 || b == 0xF2 || b == 0xF3;
}

size_t prefix_run(const Bytes& b) {
  size_t n = 0;
  while (n < b.size() && is_prefix(b[n])) n++;
  return n;
}

// canon: the encoding with its leading prefixes in one order.
Bytes canon(Bytes b) {
  std::sort(b.begin(), b.begin() + static_cast<long>(prefix_run(b)));
  return b;
}

// wait_prefixes: prefixes in front of a WAIT.  objdump reads them as if
// they belonged to the coprocessor instruction after the WAIT; the processor
// gives them to the WAIT.
std::string wait_prefixes(const Bytes& b) {
  size_t n = prefix_run(b);
  return n > 0 && n < b.size() && b[n] == 0x9B ? hexbytes(canon(Bytes(b.begin(), b.begin() + static_cast<long>(n))))
                                               : "";
}

// Decoder: encodings laid out STRIDE bytes apart, NOP-filled, and read back
// by one objdump run as the instructions that start within each.
const size_t STRIDE = 32;

struct Decoder {
  int seg = 16;
  std::string bytes;
  std::vector<size_t> length;
  std::vector<std::string> text;

  size_t add(const Bytes& b) {
    size_t k = length.size();
    length.push_back(b.size());
    std::string slot(STRIDE, '\x90');
    for (size_t i = 0; i < b.size() && i < STRIDE; i++) slot[i] = static_cast<char>(b[i]);
    bytes += slot;
    return k;
  }
};

// normal: objdump's text of an instruction at slot start, without the marks
// of prefixes that change nothing and with a relative target as its
// distance from the slot.
std::string normal(const std::string& insn, unsigned long start, int seg) {
  std::istringstream in(insn);
  std::vector<std::string> words;
  std::string w;
  while (in >> w)
    if (w != "data16" && w != "data32" && w != "addr16" && w != "addr32") words.push_back(w);
  if (words.size() == 2 && (words[0][0] == 'j' || words[0] == "call" || words[0].rfind("loop", 0) == 0) &&
      words[1].rfind("0x", 0) == 0 && words[1].find(':') == std::string::npos) {
    unsigned long target = std::strtoul(words[1].c_str(), nullptr, 16);
    unsigned long mask = seg == 16 ? 0xFFFFul : 0xFFFFFFFFul;
    words[1] = "@+" + hex(static_cast<long>((target - start) & mask));
  }
  std::string s;
  for (const auto& x : words) s += (s.empty() ? "" : " ") + x;
  return s;
}

// decode: objdump's reading of every slot; a fault in err.
void decode(const std::string& objdump, Decoder& dec, std::string& err) {
  std::string dir = kittest::temp_dir();
  kittest::write_file(dir + "/slots.bin", dec.bytes);
  auto r = kittest::run(objdump, {"-D", "-b", "binary", "-m", dec.seg == 16 ? "i8086" : "i386", "-M", "intel",
                                  "--insn-width=16", dir + "/slots.bin"});
  if (r.code != 0) {
    err = r.err;
    return;
  }
  dec.text.assign(dec.length.size(), "");
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    size_t colon = line.find(":\t");
    if (colon == std::string::npos) continue;
    char* end = nullptr;
    unsigned long addr = std::strtoul(line.c_str(), &end, 16);
    if (end != line.c_str() + colon) continue;
    size_t tab = line.find('\t', colon + 2);
    if (tab == std::string::npos) continue;
    size_t k = addr / STRIDE;
    if (k >= dec.length.size() || addr - k * STRIDE >= dec.length[k]) continue;  // the filler
    std::string& t = dec.text[k];
    t += (t.empty() ? "" : "; ") + normal(line.substr(tab + 1), k * STRIDE, dec.seg);
  }
}

// The encodings of one instance to be compared.
struct Check {
  const Instance* in = nullptr;
  Bytes got;
  size_t got_slot = 0, want_slot = 0;
  std::vector<std::pair<const Line*, size_t>> others;  // other lines that take the operands
};

bool same(const Bytes& a, size_t sa, const Bytes& b, size_t sb, const Decoder& dec) {
  if (canon(a) == canon(b)) return true;
  const std::string &ta = dec.text[sa], &tb = dec.text[sb];
  return wait_prefixes(a) == wait_prefixes(b) && ta == tb && !ta.empty() && ta.find("(bad)") == std::string::npos;
}

std::string first_word(const std::string& s) { return s.substr(0, s.find(' ')); }

TEST(TableNasm, EveryFormEncodesAsNasmDoes) {
  std::string nasm = find_tool("nasm"), objdump = find_tool("objdump");
  if (nasm.empty()) GTEST_SKIP() << "nasm is not installed";
  if (objdump.empty()) GTEST_SKIP() << "objdump (binutils) is not installed";

  auto lines = mittest::table_lines(mittest::table_bytes());
  std::map<std::string, std::vector<const Line*>> by_mnemonic;
  std::map<int, std::string> text_of;
  for (const auto& l : lines) by_mnemonic[l.mnemonic].push_back(&l), text_of[l.lineno] = l.text;
  size_t count = 0, exact = 0, decoded = 0, other = 0;
  std::map<int, std::set<int>> checked;  // line number: segment sizes
  for (int seg : {16, 32}) {
    std::vector<Instance> all;
    for (const auto& l : lines) {
      auto ins = instances(l, seg);
      for (auto& in : ins) {
        std::string err;
        in.want = predict(l, seg, in.s, in.ops, err);
        ASSERT_EQ(err, "") << "line " << l.lineno << ": " << l.text << "\n  " << in.text;
      }
      all.insert(all.end(), ins.begin(), ins.end());
    }
    std::string err;
    std::vector<Bytes> got = assemble(nasm, all, seg, err);
    ASSERT_EQ(err, "") << "BITS " << seg;

    Decoder dec;
    dec.seg = seg;
    std::vector<Check> checks(all.size());
    for (size_t k = 0; k < all.size(); k++) {
      Check& c = checks[k];
      c.in = &all[k];
      c.got = got[k];
      c.got_slot = dec.add(c.got);
      c.want_slot = dec.add(c.in->want);
      if (canon(c.got) == canon(c.in->want)) continue;
      for (const Line* l2 : by_mnemonic[c.in->line->mnemonic]) {
        if (l2 == c.in->line || l2->ops.size() != c.in->ops.size()) continue;
        bool fits = true;
        for (size_t i = 0; i < c.in->ops.size() && fits; i++) fits = accepts(*l2, l2->ops[i], c.in->ops[i], c.in->s);
        std::string e;
        Bytes b = fits ? predict(*l2, seg, c.in->s, c.in->ops, e) : Bytes{};
        if (fits && e.empty()) c.others.emplace_back(l2, dec.add(b));
      }
    }
    decode(objdump, dec, err);
    ASSERT_EQ(err, "") << "objdump";

    // One report per table line and segment size, with its first mismatch.
    std::map<int, std::pair<size_t, std::string>> faults;
    for (const Check& c : checks) {
      const Instance& in = *c.in;
      checked[in.line->lineno].insert(seg);
      count++;
      if (canon(c.got) == canon(in.want)) {
        exact++;
        continue;
      }
      if (same(c.got, c.got_slot, in.want, c.want_slot, dec)) {
        decoded++;
        continue;
      }
      // nasm may have chosen another line of the table for the operands,
      // one that gives the same instruction under another spelling.
      bool found = false;
      for (const auto& [l2, slot] : c.others) {
        Bytes b(dec.bytes.begin() + static_cast<long>(slot * STRIDE),
                dec.bytes.begin() + static_cast<long>(slot * STRIDE + dec.length[slot]));
        found = found || (canon(b) == canon(c.got) && dec.text[c.want_slot].find("(bad)") == std::string::npos &&
                          first_word(dec.text[c.want_slot]) == first_word(dec.text[c.got_slot]));
      }
      if (found) {
        other++;
        continue;
      }
      auto& f = faults[in.line->lineno];
      if (f.first++ == 0)
        f.second = "BITS " + std::to_string(seg) + ": " + in.text + "\n  table gives " + hexbytes(in.want) + " (" +
                   dec.text[c.want_slot] + "), nasm " + hexbytes(c.got) + " (" + dec.text[c.got_slot] + ")";
    }
    for (const auto& [lineno, f] : faults)
      ADD_FAILURE() << "line " << lineno << ": " << text_of[lineno] << "\n  " << f.first
                    << " instance(s) differ, first " << f.second;
  }
  std::ostringstream sum;
  sum << checked.size() << " of " << lines.size() << " table lines checked against nasm with " << count
      << " instances in 16- and 32-bit segments: " << exact << " byte for byte, " << decoded
      << " the same instruction in other bytes, " << other << " where nasm chose another line of the table\n";
  std::cout << sum.str();
  RecordProperty("nasm", sum.str());
  EXPECT_EQ(checked.size(), lines.size());
  for (const auto& [lineno, segs] : checked) EXPECT_EQ(segs.size(), 2u) << "line " << lineno;
}

}  // namespace
