// Instances of the shipped table's forms, and the bytes the table's header
// says an assembler builds for them: the model the nasm check holds against
// nasm's own encodings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/table/mit.h"

namespace mittest {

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

// instances: the instances of a line in a segment of size seg (16 or 32):
// each operand size of its 16/32 words, and for each operand in turn its
// alternatives (registers, memory forms, immediates) with the others fixed.
std::vector<Instance> instances(const Line& l, int seg);
// predict: the bytes the translation of l gives for ops in a segment of size
// seg at operand size s, or a fault in err.
Bytes predict(const Line& l, int seg, int s, const std::vector<Op>& ops, std::string& err);
// accepts: whether word w of line l takes the actual operand o at size s.
bool accepts(const Line& l, const std::string& w, const Op& o, int s);
std::string hex(long v);
std::string hexbytes(const Bytes& b);

}  // namespace mittest
