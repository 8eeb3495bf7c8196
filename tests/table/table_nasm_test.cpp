// Every form of the shipped table against nasm and yasm.  For each line the
// test makes instances in 16- and 32-bit segments: each operand size of the
// 16/32 words, several registers, memory with 16- and 32-bit addresses
// (short and long displacements, SIB, a direct offset, a segment override),
// immediates of each size and labels short and near.  It predicts their
// bytes from the translation as the table's header says an assembler must
// build them (forms.cpp), assembles all instances in one run of each
// assembler per segment size, and lets objdump decide whether two encodings
// are the same instruction.
//
// An assembler agrees with the table on an instance when its bytes are the
// prediction's (leading prefixes in any order), when objdump reads the two
// as the same instruction, or when they are the prediction of another line
// of the mnemonic that takes the operands.  An instance passes when at least
// one assembler agrees: where nasm and yasm give the same instruction, the
// table must give it too; where they give different ones, the table must
// give one of them, and the test prints which, so that neither assembler's
// quirk is taken for the truth.  An instance yasm cannot spell (yasm_text)
// is held against nasm alone.  Under CI a missing nasm, yasm or objdump
// fails the test; elsewhere it is skipped.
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
#include "tests/table/forms.h"
#include "tests/table/mit.h"

namespace {

using mittest::accepts;
using mittest::Bytes;
using mittest::hex;
using mittest::hexbytes;
using mittest::Instance;
using mittest::instances;
using mittest::Line;
using mittest::predict;

std::string find_tool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  std::string d;
  while (std::getline(dirs, d, ':'))
    if (!d.empty() && ::access((d + "/" + name).c_str(), X_OK) == 0) return d + "/" + name;
  return "";
}

// An assembler the forms are checked against, with its switch for no
// warnings.
struct Assembler {
  std::string name, path, quiet;
  std::string (*spell)(const Instance& in);  // an instance as it spells it; "" none
};

std::string first_word(const std::string& s) { return s.substr(0, s.find(' ')); }

std::string nasm_text(const Instance& in) { return in.text; }

// yasm_text: the instances are written for nasm.  yasm spells XLAT as XLATB
// and the bare FCOM, FCOMP, FUCOM and FUCOMP with their ST1; it has no test
// registers, no LAR or LSL from a register of another size and none of the
// 8087's own FENI and FDISI.
std::string yasm_text(const Instance& in) {
  static const std::set<std::string> none = {"FENI", "FNENI", "FDISI", "FNDISI"};
  static const std::set<std::string> st1 = {"FCOM", "FCOMP", "FUCOM", "FUCOMP"};
  const std::string& name = in.line->mnemonic;
  bool mixed = (name == "LAR" || name == "LSL") && in.ops[0].size == 16 && in.ops[1].kind == 'R' &&
               in.ops[1].size == 32;
  bool tr = std::any_of(in.ops.begin(), in.ops.end(), [](const mittest::Op& o) { return o.kind == 'T'; });
  if (none.count(name) || mixed || tr) return "";
  if (in.ops.empty() && st1.count(name)) return in.text + " st1";
  return name == "XLAT" ? "xlatb" : in.text;
}

// assemble: the assembler's bytes for each instance, from one run; a fault
// in err.
std::vector<Bytes> assemble(const Assembler& as, const std::vector<Instance>& all, int seg, std::string& err) {
  std::string src = "BITS " + std::to_string(seg) + "\n";
  for (size_t k = 0; k < all.size(); k++) {
    std::string t = as.spell(all[k]), label = "L" + std::to_string(k);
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
  auto r = kittest::run(as.path, {"-f", "bin", as.quiet, "-o", "forms.bin", "forms.asm"}, "", o);
  if (r.code != 0) {  // name the table lines whose instances the assembler refused
    std::istringstream errs(r.err);
    std::string e;
    while (std::getline(errs, e)) {
      size_t c = e.find(':');
      long n = c == std::string::npos ? 0 : std::strtol(e.c_str() + c + 1, nullptr, 10) - 2;
      err += as.name + ": " + e + "\n";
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
    err = as.name + "'s offset table is not where it belongs";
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
  Bytes at(size_t k) const {
    auto from = bytes.begin() + static_cast<long>(k * STRIDE);
    return Bytes(from, from + static_cast<long>(length[k]));
  }
};

// commute: XCHG's and TEST's operands in one order, so that the two
// encodings of a register pair read alike.
std::string commute(const std::string& insn) {
  size_t sp = insn.find(' '), comma = insn.find(',');
  std::string name = insn.substr(0, sp);
  bool pair = comma != std::string::npos && insn.find(',', comma + 1) == std::string::npos;
  if ((name != "xchg" && name != "test") || !pair) return insn;
  std::string a = insn.substr(sp + 1, comma - sp - 1), b = insn.substr(comma + 1);
  return name + " " + std::min(a, b) + "," + std::max(a, b);
}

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
  return commute(s);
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

const int NASM = 0, YASM = 1;
const char* const WHO[2] = {"nasm", "yasm"};

// The encodings of one instance to be compared, by slot in the decoder.
struct Check {
  const Instance* in = nullptr;
  Bytes got[2];                  // nasm's, yasm's
  bool spelt[2] = {true, true};  // whether the assembler has the instance at all
  size_t got_slot[2] = {0, 0}, want_slot = 0;
  std::vector<std::pair<const Line*, size_t>> others;  // other lines that take the operands
};

bool same(const Bytes& a, size_t sa, const Bytes& b, size_t sb, const Decoder& dec) {
  if (canon(a) == canon(b)) return true;
  const std::string &ta = dec.text[sa], &tb = dec.text[sb];
  return wait_prefixes(a) == wait_prefixes(b) && ta == tb && !ta.empty() && ta.find("(bad)") == std::string::npos;
}

// lay_out: the checks of all instances, their encodings in dec: each
// assembler's, the prediction and, where an assembler's bytes are not the
// prediction's, those of the mnemonic's other lines that take the operands.
std::vector<Check> lay_out(const std::vector<Instance>& all, const std::vector<Bytes> (&got)[2],
                           const std::vector<Assembler>& as,
                           std::map<std::string, std::vector<const Line*>>& by_mnemonic, Decoder& dec) {
  std::vector<Check> checks(all.size());
  for (size_t k = 0; k < all.size(); k++) {
    Check& c = checks[k];
    c.in = &all[k];
    for (int a : {NASM, YASM}) {
      c.got[a] = got[a][k];
      c.spelt[a] = !as[a].spell(all[k]).empty();
      c.got_slot[a] = dec.add(c.got[a]);
    }
    c.want_slot = dec.add(c.in->want);
    if (canon(c.got[NASM]) == canon(c.in->want) && (!c.spelt[YASM] || canon(c.got[YASM]) == canon(c.in->want)))
      continue;
    for (const Line* l2 : by_mnemonic[c.in->line->mnemonic]) {
      if (l2 == c.in->line || l2->ops.size() != c.in->ops.size()) continue;
      bool fits = true;
      for (size_t i = 0; i < c.in->ops.size() && fits; i++) fits = accepts(*l2, l2->ops[i], c.in->ops[i], c.in->s);
      std::string e;
      Bytes b = fits ? predict(*l2, dec.seg, c.in->s, c.in->ops, e) : Bytes{};
      if (fits && e.empty()) c.others.emplace_back(l2, dec.add(b));
    }
  }
  return checks;
}

// How an assembler's encoding matches the prediction, the weakest first.
enum Match { NONE, OTHER_LINE, DECODED, EXACT };

// match: how assembler a's encoding matches the prediction.  The assembler
// may have chosen another line of the table for the operands, one that
// gives the same instruction under another spelling.
Match match(const Check& c, int a, const Decoder& dec) {
  const Bytes& got = c.got[a];
  if (canon(got) == canon(c.in->want)) return EXACT;
  if (same(got, c.got_slot[a], c.in->want, c.want_slot, dec)) return DECODED;
  const std::string &want = dec.text[c.want_slot], &text = dec.text[c.got_slot[a]];
  if (want.find("(bad)") != std::string::npos || first_word(want) != first_word(text)) return NONE;
  for (const auto& [l2, slot] : c.others)
    if (canon(dec.at(slot)) == canon(got)) return OTHER_LINE;
  return NONE;
}

// What the checks came to: for each assembler how its encodings match
// the prediction, how often the table sides with which where the two give
// different instructions, and by table line and segment size the number of
// instances that fail, or on which the assemblers differ, with the first.
struct Tally {
  size_t count = 0, unspelt = 0, by_match[2][4] = {};
  std::map<std::string, size_t> differ;  // by the assembler the table sides with
  std::map<std::pair<int, int>, std::pair<size_t, std::string>> faults, splits;
};

void note(std::map<std::pair<int, int>, std::pair<size_t, std::string>>& m, const Check& c, const std::string& s) {
  auto& f = m[{c.in->line->lineno, c.in->seg}];
  if (f.first++ == 0) f.second = s;
}

std::string encodings(const Check& c, const Decoder& dec) {
  std::string s = "BITS " + std::to_string(dec.seg) + ": " + c.in->text + "\n  table gives " + hexbytes(c.in->want) +
                  " (" + dec.text[c.want_slot] + ")";
  for (int a : {NASM, YASM})
    if (c.spelt[a])
      s += ", " + std::string(WHO[a]) + " " + hexbytes(c.got[a]) + " (" + dec.text[c.got_slot[a]] + ")";
  return s;
}

// judge: one instance by the rule at the top of this file.
void judge(const Check& c, const Decoder& dec, Tally& t) {
  t.count++;
  Match m[2] = {match(c, NASM, dec), c.spelt[YASM] ? match(c, YASM, dec) : NONE};
  t.by_match[NASM][m[NASM]]++;
  if (c.spelt[YASM]) t.by_match[YASM][m[YASM]]++;
  else t.unspelt++;
  if (m[NASM] == NONE && m[YASM] == NONE) return note(t.faults, c, encodings(c, dec));
  if (!c.spelt[YASM] || same(c.got[NASM], c.got_slot[NASM], c.got[YASM], c.got_slot[YASM], dec)) return;
  std::string side = m[NASM] != NONE && m[YASM] != NONE ? "both" : WHO[m[NASM] != NONE ? NASM : YASM];
  t.differ[side]++;
  note(t.splits, c, encodings(c, dec) + "\n  the table sides with " + side);
}

std::string report(const std::pair<std::pair<int, int>, std::pair<size_t, std::string>>& f,
                   const std::map<int, std::string>& text_of) {
  return "line " + std::to_string(f.first.first) + ": " + text_of.at(f.first.first) + "\n  " +
         std::to_string(f.second.first) + " instance(s), first " + f.second.second + "\n";
}

std::string summary(const Tally& t, size_t checked, size_t lines) {
  std::ostringstream s;
  s << checked << " of " << lines << " table lines checked with " << t.count
    << " instances in 16- and 32-bit segments\n";
  for (int a : {NASM, YASM}) {
    const size_t* m = t.by_match[a];
    s << "  " << WHO[a] << ": " << m[EXACT] << " byte for byte, " << m[DECODED]
      << " the same instruction in other bytes, " << m[OTHER_LINE] << " by another line of the table, " << m[NONE]
      << " another instruction";
    if (a == YASM) s << ", " << t.unspelt << " it cannot spell";
    s << "\n";
  }
  s << "  where nasm and yasm give different instructions, the table sides with";
  size_t n = 0;
  for (const auto& [side, k] : t.differ) s << (n++ ? "," : "") << " " << side << " " << k << " times";
  s << (n ? "\n" : " neither: they never do\n");
  return s.str();
}

bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci && *ci && std::string(ci) != "false" && std::string(ci) != "0";
}

TEST(TableNasm, EveryFormEncodesAsNasmAndYasmDo) {
  std::vector<Assembler> as = {{"nasm", find_tool("nasm"), "-w-all", nasm_text},
                               {"yasm", find_tool("yasm"), "-w", yasm_text}};
  std::string objdump = find_tool("objdump"), missing;
  for (const auto& a : as)
    if (a.path.empty()) missing += " " + a.name;
  if (objdump.empty()) missing += " objdump (binutils)";
  if (!missing.empty()) {  // bash .ci/deps installs them
    if (in_ci()) FAIL() << "not installed:" << missing;
    GTEST_SKIP() << "not installed:" << missing;
  }

  auto lines = mittest::table_lines(mittest::table_bytes());
  std::map<std::string, std::vector<const Line*>> by_mnemonic;
  std::map<int, std::string> text_of;
  for (const auto& l : lines) by_mnemonic[l.mnemonic].push_back(&l), text_of[l.lineno] = l.text;
  Tally t;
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
    std::vector<Bytes> got[2];
    for (int a : {NASM, YASM}) got[a] = assemble(as[a], all, seg, err);
    ASSERT_EQ(err, "") << "BITS " << seg;

    Decoder dec;
    dec.seg = seg;
    std::vector<Check> checks = lay_out(all, got, as, by_mnemonic, dec);
    decode(objdump, dec, err);
    ASSERT_EQ(err, "") << "objdump";
    for (const Check& c : checks) checked[c.in->line->lineno].insert(seg), judge(c, dec, t);
  }
  for (const auto& f : t.faults) ADD_FAILURE() << report(f, text_of);
  std::string differ;
  for (const auto& f : t.splits) differ += "nasm and yasm differ at " + report(f, text_of);
  std::cout << differ << summary(t, checked.size(), lines.size());
  RecordProperty("assemblers", summary(t, checked.size(), lines.size()));
  EXPECT_EQ(checked.size(), lines.size());
  for (const auto& [lineno, segs] : checked) EXPECT_EQ(segs.size(), 2u) << "line " << lineno;
}

}  // namespace
