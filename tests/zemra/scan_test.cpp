// Field scanning and token matching.
#include <gtest/gtest.h>

#include <string>

#include "asm/SCAN.h"
#include "zemra/zemra.h"

namespace {

TEST(Skip, FindsTheStartOfAField) {
  struct { std::string text; int16_t n; std::string rest; } cases[] = {
      {"0 B0 MOV AL,i8\n", 1, "0 B0 MOV AL,i8\n"},
      {"  \t0 B0 MOV AL,i8\n", 1, "0 B0 MOV AL,i8\n"},
      {"0 B0 MOV AL,i8\n", 2, "B0 MOV AL,i8\n"},
      {"0\t\tB0  MOV AL,i8\n", 3, "MOV AL,i8\n"},
      {"0 B0 MOV AL,i8\n", 4, "AL,i8\n"},
      {"0 B0 MOV AL, i8\n", 5, "i8\n"},
      {"0 B0\n", 3, ""},  // fewer fields: the terminator (the newline is a blank)
      {"0 B0", 4, ""},
      {"", 1, ""},
      {"0 ;B0 MOV\n", 2, ";B0 MOV\n"},  // a ";" is an ordinary field character here
      {"0 \x01\x7f MOV\n", 3, "MOV\n"},  // control characters stay inside their field
  };
  for (auto& c : cases) {
    EXPECT_EQ(std::string(vasm::skip(c.n, c.text.c_str())), c.rest) << c.text << " field " << c.n;
  }
}

TEST(Atend, EndsOfAFieldList) {
  for (int c = 0; c < 256; ++c) EXPECT_EQ(vasm::atend(static_cast<int16_t>(c)), c == 0 || c == '\n' || c == ';') << c;
}

TEST(Same, FirstTokensIgnoringCase) {
  struct { const char* a; const char* b; bool same; } cases[] = {
      {"mov ax", "MOV bx", true},
      {"MOV", "MOV", true},
      {"MOV(", "mov;", true},       // both token ends at the difference
      {"MOV\n", "MOV", true},
      {"MOVS", "MOV", false},
      {"MOV", "MOVS", false},
      {"ADD", "SUB", false},
      {"", "", true},
      {"A", "B", false},
      {"AB,", "AB ", false},        // "," does not end a token
      {"AB\t", "AB(", true},
  };
  for (auto& c : cases) EXPECT_EQ(vasm::same(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(Is, TokenFollowedByADelimiter) {
  struct { std::string text; const char* token; int16_t len; } cases[] = {
      {"i8", "i8", 2},
      {"i8,r8", "i8", 2},
      {"i8 ", "i8", 2},
      {"i8;", "i8", 2},
      {"i8_", "i8", 2},
      {"i8\n", "i8", 2},
      {"i8\t", "i8", 2},
      {std::string("i8\x01", 3), "i8", 2},  // any code up to 0x20 delimits
      {"i16", "i1", 0},                     // front of a longer token
      {"m8", "m", 0},
      {"STx", "ST", 0},
      {"/r12", "/r1", 0},
      {"/r12_", "/r12", 4},
      {"I8", "i8", 0},                      // case counts
      {"i", "i8", 0},
      {"i8-", "i8", 0},
      {"i8\x7f", "i8", 0},
  };
  for (auto& c : cases) EXPECT_EQ(zemra::is(c.text.c_str(), c.token), c.len) << c.text << " / " << c.token;
}

}  // namespace
