// The program-wide state of the table compiler, all in one place.
#include "zemra/zemra.h"

namespace zemra {

uint16_t hdw = 3;
int16_t obj = 0;
int16_t list = 0;
char mitfn[PATHMAX + 1] = "80X86.MIT";
char objfn[PATHMAX + 1] = "80X86.OBJ";

uint16_t mntbl[MNCNT * 2];
uint16_t optbl[OPCNT * 2];
uint16_t mitbl[MICNT * 2];
uint8_t mitbuf[MITBUF];
uint16_t index = 0;
uint8_t otmap[OTCELLS];
uint8_t otnext[OTCELLS];
uint16_t ot_high = 0;
uint16_t mncnt = MNCNT, opcnt = OPCNT, micnt = MICNT;

uint16_t mnused = 0, opused = 0, miused = 0;
uint16_t totinstr = 0, totlooks = 0;

int16_t prefix = 0;
uint16_t ibuf[2];

}  // namespace zemra
