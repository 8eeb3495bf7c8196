// A check of an object file's framing: whole records one after another,
// each with a length within the writer's buffer and a checksum that makes
// its bytes sum to 0.
#pragma once

#include <string>

namespace kitfuzz {

// omf_framing: empty when bytes are whole records, else what is wrong.
inline std::string omf_framing(const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 3) return "a record cut short in its header at " + std::to_string(at);
    auto b = [&](size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    size_t len = b(1) | b(2) << 8;
    if (len < 1 || len > 1024) return "record length " + std::to_string(len) + " at " + std::to_string(at);
    if (bytes.size() - at < 3 + len) return "a record cut short at " + std::to_string(at);
    unsigned sum = 0;
    for (size_t i = 0; i < 3 + len; i++) sum += b(i);
    if (sum & 0xFF) return "a bad checksum at " + std::to_string(at);
    if (at == 0 && b(0) != 0x80) return "the module does not begin with THEADR";
    at += 3 + len;
  }
  return "";
}

}  // namespace kitfuzz
