// The listing: every stored line of the table source found again by its
// three lookups, with their cost and the decoded translation.
#include "asm/FILE.h"
#include "asm/MESS.h"
#include "asm/MIT.h"
#include "asm/SCAN.h"
#include "clib/clib.h"
#include "zemra/zemra.h"

namespace zemra {

constexpr int16_t PAGELINES = 58;  // heading line, then 57 instruction lines

int16_t header(int16_t lines) {
  if (lines > 2) clib::printf("\n\n\n\n\n\n\n\n");
  clib::printf("---- instruction ----");
  clib::printf("               looks     translation\n");
  return 2;
}

// decode: prints the translation codes of the record at offset rec.
static void decode(uint16_t rec) {
  uint16_t at = static_cast<uint16_t>(rec + 5);
  for (bool first = true;; first = false) {
    uint8_t code = mitbuf[at++];
    if (!first && code != 0) clib::putchar(' ');
    if (code == 0) {
      clib::printf("\n");
      return;
    }
    if (code == 1)
      clib::printf("%2x ", mitbuf[at++]);
    else if (code >= DIRCODE && code < DIRCODE + NDIRS)
      clib::printf("%s", directives[code - DIRCODE].listed);
    else
      clib::printf("\n- Unexpected Format Byte: %x", code);
  }
}

// cut: ends line at its first ";" and drops the blanks and controls before.
static void cut(char* line) {
  char* semi = clib::strchr(line, ';');
  if (semi) *semi = 0;
  int16_t n = clib::strlen(line);
  while (n > 0 && static_cast<unsigned char>(line[n - 1]) <= 32) line[--n] = 0;
}

void print() {
  int16_t fd = vasm::open(mitfn, "r");
  int16_t lines = 1;
  header(lines);
  char line[LINEMAX + 1];
  char field[FIELDMAX];
  while (clib::fgets(line, LINEMAX + 1, fd)) {
    clib::poll(1);
    uint16_t code;
    if (!accepted(line, &code)) continue;
    cut(line);
    const char* text = get_mn(line, field, FIELDMAX);
    if (++lines > PAGELINES) lines = header(lines);
    clib::printf("%-30s ", text);
    vasm::looks = 0;
    ibuf[0] = vasm::find(field, mntbl, MNCNT, mitbuf);
    if (ibuf[0] == EMPTY) vasm::error("\n- Can't Find Mnemonic in mntbl[]");
    get_op(line, field, FIELDMAX);
    ibuf[1] = vasm::find(field, optbl, OPCNT, mitbuf);
    if (ibuf[1] == EMPTY) vasm::error("\n- Can't Find Operand in optbl[]");
    uint16_t slot = vasm::findi(ibuf, mitbl, micnt, mitbuf);
    if (slot == EMPTY) vasm::error("\n- Can't Find Instruction in mitbl[]");
    clib::printf("     %3u       ", vasm::looks);
    ++totinstr;
    totlooks = static_cast<uint16_t>(totlooks + vasm::looks);
    decode(mitbl[2 * slot]);
  }
  clib::fclose(fd);
}

}  // namespace zemra
