// The driver: the phases of a run in their order.
#include "asm/FILE.h"
#include "asm/MESS.h"
#include "clib/clib.h"
#include "zemra/zemra.h"

namespace zemra {

// report: how full the tables and the record buffer are.
static void report() {
  clib::fputs("\n", clib::STDERR);
  clib::fprintf(clib::STDERR, " mntbl[]: used %5u of %5u dwords\n", mnused, mncnt);
  clib::fprintf(clib::STDERR, " optbl[]: used %5u of %5u dwords\n", opused, opcnt);
  clib::fprintf(clib::STDERR, " mitbl[]: used %5u of %5u dwords\n", miused, micnt);
  clib::fprintf(clib::STDERR, "mitbuf[]: used %5u of %5u bytes \n", index, MITBUF);
}

// statistics: what the listing's lookups cost.
static void statistics() {
  clib::fputs("\n", clib::STDERR);
  clib::fprintf(clib::STDERR, "     instructions: %5u\n", totinstr);
  clib::fprintf(clib::STDERR, "            looks: %5u\n", totlooks);
  if (totinstr)
    clib::fprintf(clib::STDERR, "looks/instruction: %5u (3 min)\n", static_cast<uint16_t>(totlooks / totinstr));
}

void run(int16_t argc, char** argv) {
  clib::fputs("Varnel Assembler M.I.T. Compiler, ", clib::STDERR);
  clib::fputs("Version 1.2, Revision Level 13\n", clib::STDERR);
  clib::fputs("Instruction table compiler of the kit; free to use and share.\n\n", clib::STDERR);
  parms(argc, argv);
  setmap();
  verify();
  load();
  report();
  if (obj) object();
  if (list) {
    print();
    statistics();
    // A listing that could not be written out must not end as a success:
    // a failed write leaves the error flag set, and the close writes out
    // what is still held.
    if (clib::write(clib::STDOUT, "", 0) == -1) vasm::error2("- Can't Write ", "listing");
    vasm::close(clib::STDOUT);
  }
}

}  // namespace zemra
