// Every form of the shipped table against nasm.  For each line the test makes
// instances in 16- and 32-bit segments: each operand size of the 16/32
// words, several registers, memory with 16- and 32-bit addresses (short and
// long displacements, SIB, a direct offset, a segment override), immediates
// of each size and labels short and near.  It predicts their bytes from the
// translation as the table's header says an assembler must build them
// (forms.cpp), assembles all instances in one nasm run per segment size,
// and lets objdump decide whether two encodings are the same instruction.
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
