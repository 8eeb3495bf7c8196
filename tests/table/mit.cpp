/*
 * Turns the bytes of the instruction table into Line records for the tests. The bytes are cut at
 * CR LF, each line is cut at blanks, and then the translation is matched against DIRECTIVES and
 * the operands against WORDS. A malformed line is kept with the first fault found in it, so a
 * caller has to look at fault before relying on the other fields. The two word lists are constant
 * and are the only state the functions share.
 */
#include "tests/table/mit.h"

#include <cctype>

#include "tests/support/run.h"

namespace mittest {

const std::vector<std::string> DIRECTIVES = {
    "/01", "/11", "/21", "/31", "/41", "/51", "/61", "/71", "/r1", "/r12", "/r21", "/i12", "/s12", "/s21",
    "+f",  "+i1", "+r1", "+r2", "i1",  "i2",  "i3",  "o1",  "o2",  "p1",   "p2",   "$1",   "w6"};

// No code is 0, which lets word_code return 0 for an unknown word, and no two words share a code,
// so a key built from codes tells operand lists apart.
const std::vector<std::pair<std::string, uint8_t>> WORDS = {
    {"i8", 0x31},    {"i16", 0x32},   {"i32", 0x34},   {"1", 0x35},     {"3", 0x37},     {"i1632", 0x38},
    {"i6", 0x3E},    {"r8", 0x40},    {"AL", 0x41},    {"CL", 0x43},    {"CRx", 0x49},   {"r16", 0x50},
    {"AX", 0x51},    {"DX", 0x54},    {"DRx", 0x59},   {"r32", 0x60},   {"EAX", 0x61},   {"eAX", 0x69},
    {"r1632", 0x6A}, {"TRx", 0x6B},   {"xS", 0x70},    {"CS", 0x71},    {"SS", 0x72},    {"DS", 0x73},
    {"ES", 0x74},    {"FS", 0x75},    {"GS", 0x76},    {"STx", 0x77},   {"ST", 0x78},    {"m", 0x80},
    {"m8", 0x81},    {"m16", 0x82},   {"m32", 0x84},   {"m48", 0x86},   {"m64", 0x88},   {"m80", 0x8A},
    {"m1632", 0x8B}, {"m3248", 0x8C}, {"m3264", 0x8D}, {"p32", 0x94},   {"p48", 0x96},   {"p3248", 0x97},
    {"$8", 0xA1},    {"$1632", 0xA5}, {"/8", 0xB1},    {"/16", 0xB2},   {"/32", 0xB4},   {"/1632", 0xB5},
    {"n8", 0xC1},    {"n16", 0xC2},   {"n32", 0xC4},   {"n1632", 0xC5}};

std::string table_path() { return kittest::fixtures() + "/../tables/80X86.MIT"; }

std::string table_bytes() { return kittest::read_file(table_path()); }

// A closing CR LF adds no empty line, and a last line without one is still returned: "A\r\nB"
// gives "A" and "B".
std::vector<std::string> text_lines(const std::string& bytes) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    out.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// fields: the blank-separated fields of s.
std::vector<std::string> fields(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (true) {
    while (i < s.size() && blank(s[i])) i++;
    if (i == s.size()) return out;
    size_t j = i;
    while (j < s.size() && !blank(s[j])) j++;
    out.push_back(s.substr(i, j - i));
    i = j;
  }
}

// parse_trans: the items of a translation field, or a fault.
std::string parse_trans(const std::string& f, std::vector<Item>& items) {
  size_t i = 0;
  while (i < f.size()) {
    // Hex digits can be tried first because no directive begins with one. In "D9_C0+f" the digit
    // run stops at "+", so C0 becomes a literal and "+f" the next item.
    if (std::isxdigit(static_cast<unsigned char>(f[i]))) {
      size_t j = i;
      while (j < f.size() && std::isxdigit(static_cast<unsigned char>(f[j]))) j++;
      // The whole digit run is one byte, so two bytes need "_" between them: "0F_02" is accepted,
      // "0F02" is not.
      if (j - i > 2) return "hex byte of more than two digits: " + f.substr(i, j - i);
      Item it;
      it.literal = true;
      it.value = static_cast<uint8_t>(std::stoul(f.substr(i, j - i), nullptr, 16));
      items.push_back(it);
      i = j;
      continue;
    }
    if (f[i] == '_') {
      i++;
      continue;
    }
    bool found = false;
    for (const auto& d : DIRECTIVES) {
      // The match must reach the end of the field or a "_". Otherwise "/r12" would be taken as
      // "/r1" with a stray "2" left over.
      if (f.compare(i, d.size(), d) == 0 && (i + d.size() == f.size() || f[i + d.size()] == '_')) {
        Item it;
        it.dir = d;
        items.push_back(it);
        i += d.size();
        found = true;
        break;
      }
    }
    if (!found) return "bad directive at: " + f.substr(i);
  }
  return "";
}

}  // namespace

uint8_t word_code(const std::string& w) {
  for (const auto& p : WORDS)
    if (p.first == w) return p.second;
  return 0;
}

std::vector<Line> table_lines(const std::string& bytes) {
  std::vector<Line> out;
  int n = 0;
  for (const auto& text : text_lines(bytes)) {
    // Counted before comments and blank lines are skipped, so lineno agrees with the file.
    n++;
    std::vector<std::string> f = fields(text);
    if (f.empty() || f[0][0] == ';') continue;
    Line l;
    l.lineno = n;
    l.text = text;
    l.hwfield = f[0];
    if (f[0].size() != 2 || !std::isxdigit(static_cast<unsigned char>(f[0][0])) ||
        !std::isxdigit(static_cast<unsigned char>(f[0][1])))
      l.fault = "hardware code is not two hex digits";
    else
      l.hw = static_cast<unsigned>(std::stoul(f[0], nullptr, 16));
    // Such a line is still returned, with its translation, items and mnemonic left empty.
    if (f.size() < 3) {
      if (l.fault.empty()) l.fault = "no mnemonic";
      out.push_back(l);
      continue;
    }
    l.trans = f[1];
    std::string t = parse_trans(f[1], l.items);
    if (l.fault.empty()) l.fault = t;
    l.mnemonic = f[2];
    if (!l.mnemonic.empty() && l.mnemonic[0] == '+') {
      l.prefix = true;
      l.mnemonic.erase(0, 1);
    }
    // Every field from the fourth on adds operands until a ";" starts a comment, even one in the
    // middle of a field.
    for (size_t i = 3; i < f.size() && f[i][0] != ';'; i++) {
      std::string field = f[i];
      size_t semi = field.find(';');
      bool stop = semi != std::string::npos;
      if (stop) field.erase(semi);
      size_t a = 0;
      while (a <= field.size()) {
        size_t b = field.find(',', a);
        if (b == std::string::npos) b = field.size();
        std::string w = field.substr(a, b - a);
        if (!w.empty()) {
          // An unknown word is reported but still stored, so operand positions stay as written.
          if (!word_code(w) && l.fault.empty()) l.fault = "unknown operand word " + w;
          l.ops.push_back(w);
        }
        a = b + 1;
      }
      if (stop) break;
    }
    out.push_back(l);
  }
  return out;
}

// Both generation digits must fit the level; the mask 7 drops flag bits 3 and 7. Thus 0x0B needs
// level 3, and 0x80 passes at level 0.
bool accepted(const Line& l, unsigned level) { return (l.hw & 7) <= level && ((l.hw >> 4) & 7) <= level; }

std::string key(const Line& l) {
  std::string k;
  for (const auto& w : l.ops) k += static_cast<char>(word_code(w));
  return k;
}

}  // namespace mittest
