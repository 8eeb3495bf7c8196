// The table's translation as an assembler builds it, after the table's
// header, and the instances of each form that the nasm check tries.
#include "tests/table/forms.h"

#include <cctype>
#include <cstdio>
#include <map>

namespace mittest {

namespace {

const int BX = 3, BP = 5, SI = 6, DI = 7;

// The memory operands tried for every memory word: 16-bit addresses with no,
// a short and a long displacement, a direct offset and an override; 32-bit
// ones the same with SIB, an index alone and ESP as base.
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
  if (rsize.count(w)) {
    regs(rsize[w]);
  } else if (rmsize.count(w)) {
    regs(rmsize[w]);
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
  int mod = m.base < 0 ? 0 : ((!m.has_disp || m.disp == 0) && !bp_base) ? 0 : fits8(m.disp) ? 1 : 2;
  byte(mod, rm);
  if (sib) {
    int ss = m.scale == 8 ? 3 : m.scale == 4 ? 2 : m.scale == 2 ? 1 : 0;
    b.push_back(static_cast<uint8_t>(ss << 6 | (m.index < 0 ? 4 : m.index) << 3 | (m.base < 0 ? 5 : m.base)));
  }
  if (mod == 1) put(b, static_cast<unsigned long>(m.disp), 1);
  if (mod == 2 || (mod == 0 && m.base < 0)) put(b, static_cast<unsigned long>(m.disp), dsize);
}

std::string form(const Line& l) {
  std::string s = l.mnemonic;
  for (size_t i = 0; i < l.ops.size(); i++) s += (i ? "," : " ") + l.ops[i];
  return s;
}

// nasm's words for a form where they differ from the table's (the header
// says what the table means by each), or where yasm lacks the table's.
std::string spelling(const Line& l, int seg) {
  static const std::map<std::string, std::string> always = {
      {"INT 3", "int3"},      // nasm's "int 3" is CD 03
      {"PUSHF", "pushfw"},    // the table's PUSHF, POPF, PUSHA, POPA and IRET
      {"POPF", "popfw"},      // are the 16-bit forms in every segment
      {"PUSHA", "pushaw"},
      {"POPA", "popaw"},
      {"IRET", "iretw"},
      {"ESC i6,m", "fnstenv"},  // nasm has no ESC; escape 0Eh is D9 /6
      {"LOOPD $8", "a32 loop"},  // ECX counts: nasm says so by the address
      {"LOOPED $8", "a32 loope"},  // size
      {"LOOPNED $8", "a32 loopne"},
      {"FADD", "faddp"},  // FADD alone is FADDP's DE C1; yasm has no FADD
      {"FMUL", "fmulp"},
      {"FSUB", "fsubp"},
      {"FSUBR", "fsubrp"},
      {"FDIV", "fdivp"},
      {"FDIVR", "fdivrp"},
  };
  auto it = always.find(form(l));
  if (it != always.end()) return it->second;
  if (form(l) == "JCXZ $8" && seg == 32) return "jecxz";  // no address-size prefix in a 32-bit segment
  std::string name = l.mnemonic;
  for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace

std::string hex(long v) {
  char b[24];
  std::snprintf(b, sizeof b, v < 0 ? "-0x%lX" : "0x%lX", v < 0 ? -v : v);
  return b;
}

std::string hexbytes(const Bytes& b) {
  std::string s;
  char x[4];
  for (auto v : b) std::snprintf(x, sizeof x, "%02X", v), s += x;
  return s;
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
    long v = o.num;  // at the operand size, when it fits that size
    if (has_dual(l) && v >= (1L << (s - 1)) && v < (1L << s)) v -= 1L << s;
    if (w == "i8") return signed_i8(l) ? fits8(v) : v >= -128 && v <= 255;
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

}  // namespace mittest
