// The table source reader: line filter, hardware codes, mnemonic field.
#include "asm/FILE.h"
#include "asm/MESS.h"
#include "asm/SCAN.h"
#include "clib/clib.h"
#include "zemra/zemra.h"

namespace zemra {

int16_t is(const char* s, const char* token) {
  int16_t n = 0;
  for (; token[n]; ++n)
    if (s[n] != token[n]) return 0;
  unsigned char c = static_cast<unsigned char>(s[n]);
  return (c <= 0x20 || c == '_' || c == ',' || c == ';') ? n : 0;
}

uint16_t get_hw(const char* field, const char* line) {
  uint16_t code = 0;
  int16_t n = clib::xtoi(field, &code);
  if (n < 0 || n > 2) vasm::error2("\n- Bad Hardware Code in:\n", line);
  return code;
}

bool hw_ok(uint16_t code) { return (code & 7) <= hdw && (code >> 4 & 7) <= hdw; }

bool accepted(const char* line, uint16_t* code) {
  const char* field = vasm::skip(1, line);
  if (vasm::atend(static_cast<unsigned char>(*field))) return false;
  *code = get_hw(field, line);
  return hw_ok(*code);
}

const char* get_mn(const char* line, char* buf, int16_t size) {
  const char* p = vasm::skip(3, line);
  prefix = *p == '+';
  if (prefix) ++p;
  const char* start = p;
  for (; static_cast<unsigned char>(*p) >= 0x21 && static_cast<unsigned char>(*p) <= 0x7F; ++p) {
    if (--size <= 0) vasm::error("\n- Field Buffer Overflow in get_mn()\n");
    *buf++ = static_cast<char>(clib::toupper(static_cast<unsigned char>(*p)));
  }
  *buf = 0;
  return start;
}

// clear: marks every entry of a hashed table empty.
static void clear(uint16_t* tbl, uint16_t cap) {
  for (uint16_t i = 0; i < cap * 2; ++i) tbl[i] = EMPTY;
}

void load() {
  clear(mntbl, MNCNT);
  clear(optbl, OPCNT);
  clear(mitbl, MICNT);
  int16_t fd = vasm::open(mitfn, "r");
  // The listing reads the source a second time, which only a file can give:
  // a FIFO would wait for ever.  And the object must not be written over
  // the source it is made from, under whatever name.
  if (list && clib::fileinfo(fd) != clib::NAME_FILE) vasm::cant(mitfn);
  if (obj && clib::samefile(fd, objfn)) vasm::cant(objfn);
  char line[LINEMAX + 1];
  while (clib::fgets(line, LINEMAX + 1, fd)) {
    clib::poll(1);
    uint16_t code;
    if (!accepted(line, &code)) continue;
    stow_mn(line);
    stow_op(line);
    stow_mi(line);
    putmit(static_cast<uint8_t>(code));
    stow_tr(line);
    putmit(0);
  }
  clib::fclose(fd);
}

}  // namespace zemra
