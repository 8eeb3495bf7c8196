/*
 * Looks records up by hashing to a home slot and following links from there, comparing the record
 * at each slot. The result is a slot number, not a record offset.
 */
#include "asm/MIT.h"

#include "asm/INT.h"
#include "clib/clib.h"

namespace vasm {

constexpr uint16_t EMPTY = 0xFFFF;

uint16_t looks = 0;
uint16_t hashval = 0;

uint16_t hash(const char* name, uint16_t cap) {
  hashval = 0;
  // Order matters, as the sum doubles before each character: "AB" gives 65 * 2 + 66 = 196.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p > 0x20; ++p)
    hashval = static_cast<uint16_t>(hashval * 2 + clib::toupper(*p));
  return hashval % cap;
}

uint16_t find(const char* name, const uint16_t* table, uint16_t cap, const uint8_t* recs) {
  uint16_t h = hash(name, cap);
  // An empty home slot ends the search before its offset is used, and still counts as one look.
  if (table[2 * h] == EMPTY) {
    ++looks;
    return EMPTY;
  }
  do {
    ++looks;
    if (clib::strcmp(reinterpret_cast<const char*>(recs + table[2 * h]), name) == 0) return h;
    h = table[2 * h + 1];
  } while (h != EMPTY);
  return EMPTY;
}

uint16_t hashi(const uint16_t* key, uint16_t cap) {
  // The sum is cut to 16 bits before the remainder: key {5, 2} gives 37, slot 7 when cap is 10.
  return static_cast<uint16_t>(key[1] * 16 + key[0]) % cap;
}

uint16_t findi(const uint16_t* key, const uint16_t* table, uint16_t cap, const uint8_t* recs) {
  uint16_t h = hashi(key, cap);
  if (table[2 * h] == EMPTY) {
    ++looks;
    return EMPTY;
  }
  do {
    ++looks;
    const uint8_t* rec = recs + table[2 * h];
    if (getint(rec) == key[0] && getint(rec + 2) == key[1]) return h;
    h = table[2 * h + 1];
  } while (h != EMPTY);
  return EMPTY;
}

}  // namespace vasm
