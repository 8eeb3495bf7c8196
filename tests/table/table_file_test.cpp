// The shipped table as a file: bytes the runtime reads as intended, lines
// that parse, translations that fit their operands, each form once, and the
// hardware code of each generation.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "tests/table/forms.h"
#include "tests/table/mit.h"

namespace {

using mittest::Line;

std::string where(const Line& l) { return "line " + std::to_string(l.lineno) + ": " + l.text; }

// Joins mnemonic and operands as in "ADD /1632,r1632". A line without operands gives the bare
// mnemonic, with no space after it, and a leading "+" does not show.
std::string form(const Line& l) {
  std::string s = l.mnemonic;
  for (size_t i = 0; i < l.ops.size(); i++) s += (i ? "," : " ") + l.ops[i];
  return s;
}

TEST(TableFile, LinesAreCrLfAsciiAndAtMost80) {
  std::string b = mittest::table_bytes();
  ASSERT_FALSE(b.empty());
  ASSERT_EQ(b.substr(b.size() - 2), "\r\n") << "the last line has no CR LF";
  int line = 1;
  size_t col = 0;
  for (size_t i = 0; i < b.size(); i++) {
    unsigned char c = static_cast<unsigned char>(b[i]);
    // A CR and its LF are consumed together, so an LF that reaches the check below has no CR
    // before it.
    if (c == '\r') {
      ASSERT_TRUE(i + 1 < b.size() && b[i + 1] == '\n') << "lone CR on line " << line;
      i++;
      line++;
      col = 0;
      continue;
    }
    ASSERT_NE(c, '\n') << "lone LF on line " << line;
    // This also refuses tabs, although the parser would accept them as blanks.
    ASSERT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << int(c) << " on line " << line;
    col++;
    // The CR LF is not counted: 80 characters pass, and the 81st fails.
    ASSERT_LE(col, 80u) << "line " << line << " is longer than 80 characters";
  }
}

TEST(TableFile, EveryLineParses) {
  auto lines = mittest::table_lines(mittest::table_bytes());
  // Without a lower bound, an empty or cut-off table would pass the loop below unchecked.
  ASSERT_GT(lines.size(), 400u);
  for (const auto& l : lines) {
    EXPECT_EQ(l.fault, "") << where(l);
    // The two generation digits run from 0 to 3. The masks leave out bit 3 and bit 7, which are
    // flags tested in WaitFlagMarksTheWaitingCoprocessorForms.
    EXPECT_LE(l.hw & 7, 3u) << where(l);
    EXPECT_LE((l.hw >> 4) & 7, 3u) << where(l);
    EXPECT_FALSE(l.mnemonic.empty()) << where(l);
    EXPECT_LE(l.mnemonic.size(), 10u) << where(l);
    for (char c : l.mnemonic) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << where(l);
    EXPECT_LE(l.ops.size(), 10u) << where(l);
  }
}

// What an operand word stands for, as far as the translation goes.
char kind(const std::string& w) {
  static const std::map<std::string, char> k = {
      {"r8", 'R'},    {"r16", 'R'},   {"r32", 'R'},   {"r1632", 'R'}, {"xS", 'S'},    {"CRx", 'S'},
      {"DRx", 'S'},   {"TRx", 'S'},   {"/8", 'M'},    {"/16", 'M'},   {"/32", 'M'},   {"/1632", 'M'},
      {"m", 'M'},     {"m8", 'M'},    {"m16", 'M'},   {"m32", 'M'},   {"m48", 'M'},   {"m64", 'M'},
      {"m80", 'M'},   {"m1632", 'M'}, {"m3248", 'M'}, {"m3264", 'M'}, {"i8", 'I'},    {"i16", 'I'},
      {"i32", 'I'},   {"i1632", 'I'}, {"i6", 'I'},    {"STx", 'T'},   {"n8", 'N'},    {"n16", 'N'},
      {"n32", 'N'},   {"n1632", 'N'}, {"p32", 'P'},   {"p48", 'P'},   {"p3248", 'P'}, {"$8", 'L'},
      {"$1632", 'L'}};
  auto it = k.find(w);
  return it == k.end() ? 'F' : it->second;  // F: fixed, nothing to encode
}

// Words that stand for more than one size. The operand-size choice settles which, so fit refuses a
// fixed o1 or o2 beside them.
bool dual(const std::string& w) {
  return w == "r1632" || w == "/1632" || w == "m1632" || w == "n1632" || w == "i1632" || w == "eAX" ||
         w == "m3248" || w == "p3248" || w == "$1632" || w == "m3264";
}

// fit: why the translation of l does not fit its operands, or "".
std::string fit(const Line& l) {
  // Set when a directive encodes the operand. Whatever is still false at the end, fixed words
  // aside, has been forgotten by the translation.
  std::vector<bool> used(l.ops.size(), false);
  // Checks that operand n, counted from 0, exists and is one of the given kinds, and marks it used
  // only then. The messages count operands from 1.
  auto op = [&](size_t n, const std::string& kinds) {
    if (n >= l.ops.size() || kinds.find(kind(l.ops[n])) == std::string::npos) return false;
    used[n] = true;
    return true;
  };
  size_t next_imm = 0;  // immediates go out in operand order
  int modrm = 0;
  bool literal_seen = false, sized = false;
  for (size_t i = 0; i < l.items.size(); i++) {
    const auto& it = l.items[i];
    const std::string& d = it.dir;
    // Only the item directly in front counts, since the "+" directives add to that byte.
    bool after_literal = i > 0 && l.items[i - 1].literal;
    if (it.literal) {
      literal_seen = true;
      continue;
    }
    // Matches "/01" to "/71". The digit range keeps out "/r1", which has the same length and also
    // ends in "1".
    if (d.size() == 3 && d[0] == '/' && d[2] == '1' && d[1] >= '0' && d[1] <= '7') {
      modrm++;
      if (!op(0, "MR")) return d + " needs a register or memory operand 1";
    } else if (d == "/r1") {
      modrm++;
      if (!op(0, "R")) return "/r1 needs a register operand 1";
    } else if (d == "/r12" || d == "/r21") {
      modrm++;
      // r is the index of the operand that must be a register, and 1 - r is the other one. For
      // "/r12" on "/8,r8", r is 0 and operand 1 is of kind M, so the line is refused.
      size_t r = d == "/r12" ? 0 : 1;
      // The other operand may be a plain register word as well as a memory word, as in "LAR
      // r1632,r32".
      if (!op(r, "R") || !op(1 - r, "MR")) return d + ": operand " + std::to_string(r + 1) + " must be a register";
    } else if (d == "/s12" || d == "/s21") {
      modrm++;
      size_t s = d == "/s12" ? 0 : 1;
      if (!op(s, "S") || !op(1 - s, "MR")) return d + ": operand " + std::to_string(s + 1) + " must be special";
    } else if (d == "/i12") {
      // This is where an i6 operand gets marked as used; the i1 to i3 branch steps over it.
      modrm++;
      if (!op(0, "I") || !op(1, "M")) return "/i12 needs an immediate and a register-or-memory operand";
    } else if (d == "+i1" || d == "+r1" || d == "+r2" || d == "+f") {
      if (!after_literal) return d + " must follow a literal byte";
      bool ok = d == "+i1" ? op(0, "I") : d == "+r1" ? op(0, "R") : d == "+r2" ? op(1, "R") : false;
      // The call to op has to stand before "|| ok". The other way round, it would be skipped after
      // the first hit, and a second STx would stay unmarked.
      if (d == "+f")
        for (size_t n = 0; n < l.ops.size(); n++) ok = op(n, "T") || ok;
      if (!ok) return d + " has no operand to add";
    } else if (d == "i1" || d == "i2" || d == "i3") {
      while (next_imm < l.ops.size() && (kind(l.ops[next_imm]) != 'I' || l.ops[next_imm] == "i6")) next_imm++;
      // next_imm only moves forward, so no immediate is taken twice. For "i16,i8" the translation
      // must say i2 and then i1; the reverse order fails at the first operand.
      if (next_imm == l.ops.size()) return d + " has no immediate operand left";
      const std::string& w = l.ops[next_imm];
      // i3 goes with i1632 alone, the word whose length follows the operand size.
      const std::string want = d == "i1" ? "i8" : d == "i2" ? "i16" : "i1632";
      if (w != want) return d + " does not fit " + w;
      used[next_imm++] = true;
    } else if (d == "p1" || d == "p2") {
      if (!op(d == "p1" ? 0 : 1, "NP")) return d + " needs a pointer or direct memory operand";
    } else if (d == "$1") {
      if (!op(0, "L")) return "$1 needs a label operand 1";
    } else if (d == "o1" || d == "o2" || d == "w6") {
      // A prefix has to precede the opcode bytes, so "0F_o2_98" is refused once 0F has been seen.
      if (literal_seen) return d + " must come before the opcode";
      // w6 obeys the same order but sets no operand size, so it may stand beside words that dual
      // lists.
      if (d != "w6") sized = true;
    }
  }
  if (modrm > 1) return "more than one ModR/M directive";
  // In "80_/01 ADD /8,i8" the directive marks operand 1 and nothing marks the i8, so operand 2 is
  // reported.
  for (size_t n = 0; n < l.ops.size(); n++)
    if (!used[n] && kind(l.ops[n]) != 'F') return "operand " + std::to_string(n + 1) + " is not encoded";
  for (const auto& w : l.ops)
    if (sized && dual(w)) return "o1/o2 on a line whose operands give the size";
  return "";
}

TEST(TableFile, DirectivesFitTheOperands) {
  for (const auto& l : mittest::table_lines(mittest::table_bytes())) EXPECT_EQ(fit(l), "") << where(l);
}

// The checker itself: faults it must see in lines that parse.
TEST(TableFile, FitCatchesMisfits) {
  // Each pair is a table line and the exact text fit must return; an empty text means the line has
  // to pass.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"00  00_/r12  ADD  /8,r8", "/r12: operand 1 must be a register"},
      {"00  80_/01   ADD  /8,i8", "operand 2 is not encoded"},
      {"00  80_/01_i3  ADD  /8,i8", "i3 does not fit i8"},
      {"00  +r1_B0_i1  MOV  r8,i8", "+r1 must follow a literal byte"},
      {"00  0F_o2_98  CWDE", "o2 must come before the opcode"},
      {"00  o2_01_/r21  ADD  /1632,r1632", "o1/o2 on a line whose operands give the size"},
      {"00  D9_C0+f  FLD  m32", "+f has no operand to add"},
      {"00  01_/r21  ADD  /1632,r1632", ""},
      {"00  F6_/21  NOT  i8", "/21 needs a register or memory operand 1"},
      {"0B  0F_02_/r12  LAR  r1632,r32", ""},  // a register in the r/m place
      {"0A  0F_00_/01  SLDT  r1632", ""},
  };
  for (const auto& c : cases) {
    auto lines = mittest::table_lines(c.first + "\r\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(fit(lines[0]), c.second) << c.first;
  }
}

TEST(TableFile, NoFormIsListedTwice) {
  std::map<std::string, int> seen;
  for (const auto& l : mittest::table_lines(mittest::table_bytes())) {
    // The NUL keeps the mnemonic apart from the key bytes, which can be printable: i8 has code
    // 0x31, the character "1", so FLD with an i8 would otherwise look like FLD1. When emplace
    // finds the form already there, it still points at the first line that had it.
    auto [it, fresh] = seen.emplace(l.mnemonic + '\0' + mittest::key(l), l.lineno);
    EXPECT_TRUE(fresh) << where(l) << " repeats line " << it->second;
  }
}

TEST(TableFile, FormsCarryTheirGeneration) {
  // The second value is the whole hardware code, flag bits included, so LGDT is 0x0A and not just
  // 2.
  const std::vector<std::pair<std::string, unsigned>> cases = {
      {"ADD /1632,r1632", 0x00},  {"JE $8", 0x00},         {"ESC i6,m", 0x00},       {"HLT", 0x00},
      {"MOV r1632,xS", 0x00},     {"PUSH i8", 0x01},       {"SHL /1632,i8", 0x01},   {"ENTER i16,i8", 0x01},
      {"IMUL r1632,i8", 0x01},    {"BOUND r1632,m3264", 0x01}, {"OUTSW", 0x01},      {"ARPL /16,r16", 0x0A},
      {"LGDT m48", 0x0A},         {"LMSW /16", 0x0A},      {"CLTS", 0x0A},           {"MOVZX r1632,/8", 0x03},
      {"IMUL r1632,/1632", 0x03}, {"JE $1632", 0x03},      {"SETE /8", 0x03},        {"PUSH FS", 0x03},
      {"JECXZ $8", 0x03},         {"CWDE", 0x03},          {"MOV r32,CRx", 0x0B},    {"MOV TRx,r32", 0x0B},
      {"FLD m32", 0x80},          {"FADD ST,STx", 0x80},   {"FINIT", 0x00},          {"FNINIT", 0x00},
      {"FSTSW AX", 0x20},         {"FSETPM", 0x20},        {"FSIN", 0x30},           {"FUCOMPP", 0x30},
      {"SLDT m16", 0x0A},         {"TEST r8,/8", 0x00},    {"FDIVR STx", 0x80},      {"FDIVR", 0x80},
      {"LOOPNED $8", 0x03},       {"LAR r1632,r32", 0x0B}, {"ES", 0x00},             {"GS", 0x03},
      {"FADDP STx", 0x80},        {"FXCH STx,ST", 0x80},   {"FUCOM ST,STx", 0x30},   {"INT3", 0x00},
  };
  std::map<std::string, unsigned> hw;
  for (const auto& l : mittest::table_lines(mittest::table_bytes())) hw[form(l)] = l.hw;
  for (const auto& c : cases) {
    auto it = hw.find(c.first);
    // Has to be an ASSERT, because the next line dereferences the iterator.
    ASSERT_NE(it, hw.end()) << c.first << " is missing";
    EXPECT_EQ(it->second, c.second) << c.first;
  }
}

// A 32-bit form that says o2 has a 16-bit twin with the same bytes; the twin
// must say o1, or in a 32-bit segment it would run at 32 bits.
TEST(TableFile, SixteenBitTwinsOfO2FormsSayO1) {
  auto lines = mittest::table_lines(mittest::table_bytes());
  // The translation without its size directives, plus the operand key. "o1_98" and "o2_98" both
  // give "152 |" when there are no operands. The mnemonic is left out, so twins may have different
  // names.
  auto rest = [](const Line& l) {
    std::string s;
    for (const auto& it : l.items)
      if (it.literal) s += std::to_string(it.value) + " ";
      else if (it.dir != "o1" && it.dir != "o2") s += it.dir + " ";
    return s + "|" + mittest::key(l);
  };
  auto says = [](const Line& l, const char* d) {
    for (const auto& it : l.items)
      if (it.dir == d) return true;
    return false;
  };
  int twins = 0;
  for (const auto& wide : lines) {
    if (!says(wide, "o2")) continue;
    for (const auto& l : lines) {
      // A line that says o2 itself is no 16-bit form, even if everything else matches.
      if (&l == &wide || says(l, "o2") || rest(l) != rest(wide)) continue;
      twins++;
      EXPECT_TRUE(says(l, "o1")) << where(l) << " is the 16-bit twin of " << where(wide);
    }
  }
  // Guards the comparison: if rest stopped matching pairs, the loop would check nothing and still
  // pass.
  EXPECT_GT(twins, 10);
}

// MOV from a segment register, SLDT, STR and SMSW store a word whatever the
// operand size: their memory is a word and gets no operand-size prefix in
// either segment.
TEST(TableFile, WordStoresToMemoryHaveNo66) {
  int stores = 0;
  for (const auto& l : mittest::table_lines(mittest::table_bytes())) {
    bool word_store = l.mnemonic == "SLDT" || l.mnemonic == "STR" || l.mnemonic == "SMSW" ||
                      (l.mnemonic == "MOV" && l.ops.size() == 2 && l.ops[1] == "xS");
    if (!word_store) continue;
    // Both segment sizes are needed, because the operand size that calls for a 66 prefix is 32 in
    // one and 16 in the other.
    for (int seg : {16, 32})
      for (const auto& in : mittest::instances(l, seg)) {
        // Only memory destinations are held to the rule; register forms and instances without
        // operands are passed over.
        if (in.ops.empty() || in.ops[0].kind != 'M') continue;
        stores++;
        std::string err;
        mittest::Bytes b = mittest::predict(l, seg, in.s, in.ops, err);
        EXPECT_EQ(in.ops[0].size, 16) << where(l) << "\n  " << in.text;
        // Walks the prefixes only. Segment overrides and the address-size byte 67 lead on to the
        // next byte, and any other byte ends the walk, so a 66 inside a later ModR/M byte or
        // displacement is not mistaken for a prefix. With 26 67 8C the walk stops at 8C.
        for (uint8_t x : b) {
          EXPECT_NE(x, 0x66) << where(l) << "\n  BITS " << seg << ": " << in.text << ": " << mittest::hexbytes(b);
          if (x != 0x26 && x != 0x2E && x != 0x36 && x != 0x3E && x != 0x64 && x != 0x65 && x != 0x67) break;
        }
      }
  }
  EXPECT_GT(stores, 0) << "no word store to memory";
}

// Bit 7 asks for a WAIT in front on the 8087: every 8087 form but the
// no-wait ones and those with their own 9B, and nothing else.
TEST(TableFile, WaitFlagMarksTheWaitingCoprocessorForms) {
  for (const auto& l : mittest::table_lines(mittest::table_bytes())) {
    if (l.mnemonic.empty()) continue;  // reported by EveryLineParses
    // An F at the start is enough to pick out coprocessor mnemonics once FWAIT and prefix lines
    // are excluded.
    bool fpu = l.mnemonic[0] == 'F' && l.mnemonic != "FWAIT" && !l.prefix;  // +FS is no coprocessor form
    // FNOP begins with FN but is an ordinary waiting form, so it is named as an exception.
    bool nowait = l.mnemonic.rfind("FN", 0) == 0 && l.mnemonic != "FNOP";
    bool own_wait = !l.items.empty() && l.items[0].literal && l.items[0].value == 0x9B;
    // The second digit must be 0, the 8087 generation: FLD m32 carries 0x80, while FSIN at 0x30
    // must not have the bit. FINIT may be 0x00 only because its translation starts with 9B.
    bool want = fpu && !nowait && !own_wait && ((l.hw >> 4) & 7) == 0;
    EXPECT_EQ((l.hw & 0x80) != 0, want) << where(l);
    // Bit 3 is the system flag. It is tested on every line, coprocessor or not.
    if (l.hw & 0x08) {
      EXPECT_GE(l.hw & 7, 2u) << "system flag below the 80286: " << where(l);
    }
  }
}

TEST(TableFile, EveryGenerationIsCovered) {
  // Each set pairs a generation, the hardware code without its flag bits, with mnemonics that must
  // first appear there. The string pieces are joined by the compiler, so each piece but the last
  // needs its closing space. A table mnemonic that no set names is not reported.
  const std::vector<std::pair<unsigned, std::string>> sets = {
      {0, "AAA AAD AAM AAS ADC ADD AND CALL CBW CLC CLD CLI CMC CMP CMPSB CMPSW CWD DAA DAS DEC DIV ESC "
          "HLT IDIV IMUL IN INC INT INTO IRET JA JAE JB JBE JC JCXZ JE JG JGE JL JLE JMP JNA JNAE JNB "
          "JNBE JNC JNE JNG JNGE JNL JNLE JNO JNP JNS JNZ JO JP JPE JPO JS JZ LAHF LDS LEA LES LOCK "
          "LODSB LODSW LOOP LOOPE LOOPNE LOOPNZ LOOPZ MOV MOVSB MOVSW MUL NEG NOP NOT OR OUT POP POPF "
          "PUSH PUSHF RCL RCR REP REPE REPNE REPNZ REPZ RET RETF RETN ROL ROR SAHF SAL SAR SBB SCASB SCASW "
          "SHL SHR STC STD STI STOSB STOSW SUB TEST WAIT XCHG XLAT XOR CS DS ES SS INT3"},
      {1, "BOUND ENTER INSB INSW LEAVE OUTSB OUTSW POPA PUSHA"},
      {2, "ARPL CLTS LAR LGDT LIDT LLDT LMSW LSL LTR SGDT SIDT SLDT SMSW STR VERR VERW"},
      {3, "BSF BSR BT BTC BTR BTS CDQ CMPSD CWDE INSD IRETD JECXZ LFS LGS LOOPD LOOPED LOOPNED LSS LODSD "
          "MOVSD MOVSX MOVZX OUTSD POPAD POPFD PUSHAD PUSHFD SCASD SETA SETAE SETB SETBE SETC SETE SETG "
          "SETGE SETL SETLE SETNA SETNAE SETNB SETNBE SETNC SETNE SETNG SETNGE SETNL SETNLE SETNO SETNP "
          "SETNS SETNZ SETO SETP SETPE SETPO SETS SETZ SHLD SHRD STOSD FS GS"},
      {0x00, "F2XM1 FABS FADD FADDP FBLD FBSTP FCHS FCLEX FCOM FCOMP FCOMPP FDECSTP FDISI FDIV FDIVP "
             "FDIVR FDIVRP FENI FFREE FIADD FICOM FICOMP FIDIV FIDIVR FILD FIMUL FINCSTP FINIT FIST "
             "FISTP FISUB FISUBR FLD FLD1 FLDCW FLDENV FLDL2E FLDL2T FLDLG2 FLDLN2 FLDPI FLDZ FMUL "
             "FMULP FNCLEX FNDISI FNENI FNINIT FNOP FNSAVE FNSTCW FNSTENV FNSTSW FPATAN FPREM FPTAN "
             "FRNDINT FRSTOR FSAVE FSCALE FSQRT FST FSTCW FSTENV FSTP FSTSW FSUB FSUBP FSUBR FSUBRP "
             "FTST FWAIT FXAM FXCH FXTRACT FYL2X FYL2XP1"},
      {0x20, "FSETPM"},
      {0x30, "FCOS FPREM1 FSIN FSINCOS FUCOM FUCOMP FUCOMPP"},
  };
  // The first generation a mnemonic appears in: its lowest-coded line.
  std::map<std::string, unsigned> first;
  for (const auto& l : mittest::table_lines(mittest::table_bytes())) {
    // 0x77 keeps the two generation digits and drops the flags, so 0x0B counts as 3 and 0x80 as 0.
    unsigned gen = l.hw & 0x77;
    // The lowest code wins whatever the order of lines. JE has "JE $8" at 0 and "JE $1632" at 3,
    // so it belongs to generation 0.
    auto it = first.find(l.mnemonic);
    if (it == first.end() || gen < it->second) first[l.mnemonic] = gen;
  }
  for (const auto& s : sets) {
    std::istringstream in(s.second);
    std::string m;
    while (in >> m) {
      auto it = first.find(m);
      ASSERT_NE(it, first.end()) << m << " is missing";
      EXPECT_EQ(it->second, s.first) << m;
    }
  }
}

// The header tells the reader what every directive and operand word in use means.
TEST(TableFile, HeaderNamesEveryDirectiveAndWordInUse) {
  // Gathers every line that starts with ";", wherever it stands in the table, and ends each with a
  // newline so that a word closing a line is still delimited.
  std::string header;
  for (const auto& t : mittest::text_lines(mittest::table_bytes()))
    if (!t.empty() && t[0] == ';') header += t + "\n";
  std::set<std::string> used;
  for (const auto& l : mittest::table_lines(mittest::table_bytes())) {
    for (const auto& it : l.items)
      if (!it.literal) used.insert(it.dir);
    for (const auto& w : l.ops) used.insert(w);
  }
  for (std::string u : used) {
    // The eight directives "/01" to "/71" are explained once, under the name "/d1". The loop takes
    // u by value so that it can be replaced here.
    if (u.size() == 3 && u[0] == '/' && u[1] >= '0' && u[1] <= '7' && u[2] == '1') u = "/d1";
    bool named = false;
    // One hit is not enough, since a short name also occurs inside longer ones: "i1" is found in
    // "i16" and "+i1", and both are passed over because of the neighbouring character. The search
    // goes on until a free-standing use turns up.
    for (size_t at = header.find(u); at != std::string::npos && !named; at = header.find(u, at + 1)) {
      // The edges of the header count as blanks, which also avoids reading outside the string.
      char before = at ? header[at - 1] : ' ';
      char after = at + u.size() < header.size() ? header[at + u.size()] : ' ';
      named = (before == ' ' || before == '(' || before == ',') &&
              (after == ' ' || after == '\n' || after == ',' || after == ')' || after == '.');
    }
    EXPECT_TRUE(named) << u << " is not explained in the header";
  }
}

}  // namespace
