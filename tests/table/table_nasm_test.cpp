// Every form of the shipped table against nasm: for each line the test makes
// representative instances from its operand words (a register, an
// immediate, [bx] for memory, a label on the instruction itself), predicts
// their bytes from the translation, assembles all of them in one nasm run
// (BITS 16, so 32-bit forms come with their prefixes) and compares.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>

#include "tests/support/run.h"
#include "tests/table/mit.h"

namespace {

using mittest::Line;
using Bytes = std::vector<uint8_t>;

// An actual operand.  kind: R general register, S segment, C control, D
// debug, T test register, F coprocessor stack register, I immediate, M
// memory [bx], N direct memory, P far pointer, L label.
struct Op {
  char kind = 0;
  int size = 0;    // bits: register, memory (0 any), immediate
  long num = 0;    // register number or immediate value
  std::string text;
};

struct Instance {
  const Line* line = nullptr;
  int s = 16;            // operand size chosen for the 16/32 words
  bool reg_rm = false;   // a register in place of a register-or-memory operand
  std::vector<Op> ops;
  std::string text;      // nasm source, "@" standing for the instance's label
  Bytes want;            // predicted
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

Op reg(int size, long num) {
  Op o{'R', size, num, REG[size == 8 ? 0 : size == 16 ? 1 : 2][num]};
  return o;
}

std::string hex(long v) {
  char b[24];
  std::snprintf(b, sizeof b, "0x%lX", v);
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

// make_op: the actual operand for word w at position pos (0-based); a
// register-or-memory word becomes a register when reg_rm is set.
Op make_op(const Line& l, const std::string& w, size_t pos, int s, bool reg_rm) {
  long n = static_cast<long>(pos) + 1;  // register numbers 1, 2, 3 by position
  std::map<std::string, int> rsize = {{"r8", 8}, {"r16", 16}, {"r32", 32}, {"r1632", s}};
  std::map<std::string, int> rmsize = {{"/8", 8}, {"/16", 16}, {"/32", 32}, {"/1632", s}};
  std::map<std::string, int> msize = {{"m", 0},       {"m8", 8},   {"m16", 16}, {"m32", 32}, {"m48", 48},
                                      {"m64", 64},    {"m80", 80}, {"m1632", s}, {"m3248", s == 16 ? 32 : 48},
                                      {"m3264", s == 16 ? 32 : 64}};
  if (rsize.count(w)) return reg(rsize[w], n);
  if (rmsize.count(w)) {
    if (reg_rm) return reg(rmsize[w], n);
    return Op{'M', rmsize[w], 0, size_word(rmsize[w]) + "[bx]"};
  }
  if (msize.count(w)) {
    Op o{'M', msize[w], 0, "[bx]"};
    if (w == "m3248" && (l.mnemonic == "CALL" || l.mnemonic == "JMP"))
      o.text = s == 16 ? "far [bx]" : "far dword [bx]";
    else if (w != "m3248" && w != "m3264" && w != "m48")
      o.text = size_word(o.size) + "[bx]";
    return o;
  }
  if (w == "AL") return reg(8, 0);
  if (w == "CL") return reg(8, 1);
  if (w == "AX") return reg(16, 0);
  if (w == "DX") return reg(16, 2);
  if (w == "EAX") return reg(32, 0);
  if (w == "eAX") return reg(s, 0);
  if (w == "xS") return Op{'S', 16, 3, "ds"};
  for (long i = 0; i < 6; i++)
    if (w.size() == 2 && w[0] == SREG[i][0] - 32 && w[1] == 'S') return Op{'S', 16, i, SREG[i]};
  if (w == "CRx") return Op{'C', 32, 3, "cr3"};
  if (w == "DRx") return Op{'D', 32, 6, "dr6"};
  if (w == "TRx") return Op{'T', 32, 6, "tr6"};
  if (w == "ST") return Op{'F', 80, 0, "st0"};
  if (w == "STx") return Op{'F', 80, 3, "st3"};
  std::map<std::string, std::pair<int, long>> imm = {
      {"i8", {8, 0x12}},  {"i16", {16, 0x1234}}, {"i32", {32, 0x12345678}}, {"1", {8, 1}},
      {"3", {8, 3}},      {"i6", {8, 0x0E}},     {"i1632", {s, s == 16 ? 0x1234 : 0x12345678}}};
  if (imm.count(w)) {
    Op o{'I', imm[w].first, imm[w].second, hex(imm[w].second)};
    if (w == "1" || w == "3") o.text = w;
    if (l.mnemonic == "PUSH") o.text = size_word(o.size) + o.text;  // nasm's push needs the size
    return o;
  }
  if (w[0] == 'n') return Op{'N', 0, 0x1234, "[0x1234]"};
  if (w[0] == 'p') return Op{'P', s, 0, s == 16 ? "0x1234:0x5678" : "dword 0x1234:0x5678"};
  if (w == "$8") return Op{'L', 8, 0, "@"};
  if (w == "$1632") return Op{'L', s, 0, s == 16 ? "near @" : "near dword @"};
  return Op{};
}

// accepts: whether operand word w takes the actual operand o.
bool accepts(const std::string& w, const Op& o, int s) {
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
  if (w.size() == 2 && w[1] == 'S') return o.kind == 'S' && make_op(Line{}, w, 0, s, false).num == o.num;
  if (o.kind == 'I') {
    if (w == "i8") return o.num <= 0x7F;
    if (w == "i16") return o.num <= 0xFFFF;
    if (w == "i32") return true;
    if (w == "i1632") return s == 32 || o.num <= 0xFFFF;
    if (w == "i6") return o.num <= 63;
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
  if (w == "m3248") return m(32) || m(48);
  if (w == "m3264") return m(32) || m(64);
  if (w[0] == 'n') return o.kind == 'N';
  if (w[0] == 'p') return o.kind == 'P';
  if (w[0] == '$') return o.kind == 'L';
  return false;
}

void put(Bytes& b, unsigned long v, int bytes) {
  for (int i = 0; i < bytes; i++) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// predict: the bytes the translation of l gives for ops at size s, or a
// fault in err.
Bytes predict(const Line& l, int s, const std::vector<Op>& ops, std::string& err) {
  Bytes b;
  bool d = has_dual(l);
  int osz = d ? s : 16;
  for (const auto& it : l.items) {
    if (it.dir == "o1") osz = 16;
    if (it.dir == "o2") osz = 32;
  }
  if (d && s == 32) b.push_back(0x66);
  auto modrm = [&](long regfield, const Op& rm) {
    if (rm.kind == 'R' || rm.kind == 'F')
      b.push_back(static_cast<uint8_t>(0xC0 | regfield << 3 | rm.num));
    else if (rm.kind == 'M')
      b.push_back(static_cast<uint8_t>(regfield << 3 | 7));  // [bx]
    else
      err = "r/m operand is no register or memory";
  };
  auto at = [&](size_t n) -> const Op& {
    static const Op none;
    if (n < ops.size()) return ops[n];
    err = "missing operand";
    return none;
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
    } else if (x == "o2") {
      b.push_back(0x66);
    } else if (x == "w6") {
      b.push_back(0x67);
    } else if (x == "p1" || x == "p2") {
      const Op& o = at(x == "p1" ? 0 : 1);
      if (o.kind == 'N') put(b, 0x1234, 2);
      else if (o.kind == 'P') put(b, 0x5678, osz / 8), put(b, 0x1234, 2);
      else err = x + " on no address";
    } else if (x == "$1") {
      disp_at = static_cast<long>(b.size());
      disp_size = at(0).size / 8;
      put(b, 0, disp_size);
    }
  }
  if (disp_at >= 0) {  // the label is the instruction itself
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

// Forms nasm spells its own way.
const std::map<std::string, std::string> SPELLING = {
    {"INT 3", "int3"},             // nasm's "int 3" is CD 03
    {"ESC i6,m", "fnstenv [bx]"},  // nasm has no ESC; escape 0Eh is D9 /6
};

// instances: the representative instances of a line.
std::vector<Instance> instances(const Line& l) {
  std::vector<Instance> out;
  bool has_rm = false, has_sreg = false;
  for (const auto& w : l.ops) {
    has_rm = has_rm || w[0] == '/';
    has_sreg = has_sreg || w == "xS";
  }
  for (int s : {16, 32}) {
    if (s == 32 && !has_dual(l)) break;
    for (bool reg_rm : {false, true}) {
      if (reg_rm && !has_rm) break;
      if (!reg_rm && has_rm && has_sreg && s == 32) continue;  // segment registers go to memory as words
      Instance in;
      in.line = &l;
      in.s = s;
      in.reg_rm = reg_rm;
      std::string text;
      for (size_t i = 0; i < l.ops.size(); i++) {
        in.ops.push_back(make_op(l, l.ops[i], i, s, reg_rm));
        text += (i ? ", " : " ") + in.ops.back().text;
      }
      std::string name = l.mnemonic;
      for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      in.text = name + text;
      auto sp = SPELLING.find(form(l));
      if (sp != SPELLING.end()) in.text = sp->second;
      out.push_back(in);
    }
  }
  return out;
}

std::string find_nasm() {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  std::string d;
  while (std::getline(dirs, d, ':'))
    if (!d.empty() && ::access((d + "/nasm").c_str(), X_OK) == 0) return d + "/nasm";
  return "";
}

TEST(TableNasm, EveryFormEncodesAsNasmDoes) {
  std::string nasm = find_nasm();
  if (nasm.empty()) GTEST_SKIP() << "nasm is not installed";

  auto lines = mittest::table_lines(mittest::table_bytes());
  std::vector<Instance> all;
  for (const auto& l : lines) {
    auto ins = instances(l);
    for (auto& in : ins) {
      std::string err;
      in.want = predict(l, in.s, in.ops, err);
      ASSERT_EQ(err, "") << "line " << l.lineno << ": " << l.text;
    }
    all.insert(all.end(), ins.begin(), ins.end());
  }

  // One run: the instances, then the table of their offsets.
  std::string src = "BITS 16\n";
  for (size_t k = 0; k < all.size(); k++) {
    std::string t = all[k].text, label = "L" + std::to_string(k);
    size_t at = t.find('@');
    if (at != std::string::npos) t.replace(at, 1, label);
    src += label + ": " + t + "\n";
  }
  src += "L" + std::to_string(all.size()) + ":\n";
  for (size_t k = 0; k <= all.size(); k++) src += "dw L" + std::to_string(k) + "\n";
  std::string dir = kittest::temp_dir();
  kittest::write_file(dir + "/forms.asm", src);
  kittest::RunOptions o;
  o.cwd = dir;
  auto r = kittest::run(nasm, {"-f", "bin", "-w-all", "-o", "forms.bin", "forms.asm"}, "", o);
  if (r.code != 0) {
    // Name the table lines whose instances nasm refused.
    std::istringstream errs(r.err);
    std::string e;
    while (std::getline(errs, e)) {
      size_t c = e.find(':');
      long n = c == std::string::npos ? 0 : std::strtol(e.c_str() + c + 1, nullptr, 10) - 2;
      if (n >= 0 && n < static_cast<long>(all.size()))
        ADD_FAILURE() << e << "\n  from table line " << all[n].line->lineno << ": " << all[n].line->text;
      else
        ADD_FAILURE() << e;
    }
    FAIL() << "nasm refused the instances";
  }
  std::string bin = kittest::read_file(dir + "/forms.bin");
  ASSERT_GE(bin.size(), 2 * (all.size() + 1));
  size_t table = bin.size() - 2 * (all.size() + 1);
  auto offset = [&](size_t k) {
    return static_cast<size_t>(static_cast<uint8_t>(bin[table + 2 * k]) |
                               static_cast<uint8_t>(bin[table + 2 * k + 1]) << 8);
  };
  ASSERT_EQ(offset(all.size()), table);

  std::map<std::string, std::vector<const Line*>> by_mnemonic;
  for (const auto& l : lines) by_mnemonic[l.mnemonic].push_back(&l);
  size_t exact = 0, other = 0;
  std::map<int, bool> checked;
  for (size_t k = 0; k < all.size(); k++) {
    const Instance& in = all[k];
    Bytes got(bin.begin() + static_cast<long>(offset(k)), bin.begin() + static_cast<long>(offset(k + 1)));
    checked[in.line->lineno] = true;
    if (got == in.want) {
      exact++;
      continue;
    }
    // A register in an r/m place may have a shorter or mirrored form that
    // nasm prefers; that form must then be a line of the table too.
    bool found = false;
    if (in.reg_rm) {
      for (const Line* l2 : by_mnemonic[in.line->mnemonic]) {
        if (l2 == in.line || l2->ops.size() != in.ops.size()) continue;
        bool fits = true;
        for (size_t i = 0; i < in.ops.size() && fits; i++) fits = accepts(l2->ops[i], in.ops[i], in.s);
        std::string err;
        if (fits && predict(*l2, in.s, in.ops, err) == got && err.empty()) found = true;
      }
    }
    if (found) {
      other++;
      continue;
    }
    ADD_FAILURE() << "line " << in.line->lineno << ": " << in.line->text << "\n  " << in.text << ": table gives "
                  << hexbytes(in.want) << ", nasm " << hexbytes(got);
  }
  std::ostringstream sum;
  sum << checked.size() << " of " << lines.size() << " table lines checked against nasm with " << all.size()
      << " instances: " << exact << " byte for byte, " << other << " where nasm chose another line of the table\n";
  std::cout << sum.str();
  RecordProperty("nasm", sum.str());
  EXPECT_EQ(checked.size(), lines.size());
}

}  // namespace
