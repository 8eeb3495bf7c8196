// The shipped instruction table as the tests see it: its lines split into
// fields, the translation into items, the operand field into words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mittest {

struct Item {
  bool literal = false;  // a hex byte
  uint8_t value = 0;     // its value
  std::string dir;       // else the directive, as written
};

struct Line {
  int lineno = 0;           // 1-based line number in the file
  std::string text;         // the line without its CR LF
  std::string hwfield;      // field 1 as written
  unsigned hw = 0;          // hardware code
  std::string trans;        // field 2 as written
  std::vector<Item> items;  // field 2 as items ("_" dropped)
  std::string mnemonic;     // field 3 without "+", as written
  bool prefix = false;      // field 3 began with "+"
  std::vector<std::string> ops;  // operand words in order
  std::string fault;        // empty, or why the line does not parse
};

// The directives of the translation field and the operand words, in the
// order of their codes.
extern const std::vector<std::string> DIRECTIVES;
extern const std::vector<std::pair<std::string, uint8_t>> WORDS;

std::string table_path();
std::string table_bytes();
// The text lines of a CR LF file, without their line ends.
std::vector<std::string> text_lines(const std::string& bytes);
// The table lines (comments and blank lines left out), parsed.
std::vector<Line> table_lines(const std::string& bytes);
// accepted: the line goes into a table compiled for the level.
bool accepted(const Line& l, unsigned level);
// word_code: the type code of an operand word, 0 when it is none.
uint8_t word_code(const std::string& w);
// key: the operand key of a line (type codes), "" for none.
std::string key(const Line& l);

}  // namespace mittest
