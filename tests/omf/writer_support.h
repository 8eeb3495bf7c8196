// Helpers for driving the record writer in the test process.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace omftest {

// bytes: "8C 01 00 73" as bytes.
std::string bytes(const std::string& hex);
// hex: bytes as "8C 01 00 73".
std::string hex(const std::string& b);
// rec: a whole record of the given type and contents (hex), with its length
// and checksum.
std::string rec(uint8_t type, const std::string& contents_hex);
std::string rec_bytes(uint8_t type, const std::string& contents);
const uint8_t* u8(const std::string& s);
const uint8_t* u8(const char* s);  // literals may hold NUL bytes

// written: what the writer puts in a fresh file while body runs.
std::string written(const std::function<void()>& body);

// as_zemra: runs body inside the runtime's frame of the first edition, as
// ZEMRA runs; the process ends with the run's exit code.  For death tests.
[[noreturn]] void as_zemra(const std::function<void()>& body);

}  // namespace omftest
