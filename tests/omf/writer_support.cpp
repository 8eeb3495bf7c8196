/*
 * Runs the record writer in the test process and returns the bytes it put in a file, and builds
 * the expected records from hex. written makes sure the writer's buffers exist, points the shared
 * vasm::ofd and vasm::ofn at a new output, runs the body and reads the file back. as_zemra hands
 * its body over in zemra_body, since zemra_main's parameters have no place for it.
 */
#include "tests/omf/writer_support.h"

#include <cstdio>
#include <stdexcept>

#include "asm/MESS.h"
#include "asm/PUTOBJ.h"
#include "clib/clib.h"
#include "tests/support/run.h"

namespace omftest {

std::string bytes(const std::string& h) {
  std::string r;
  unsigned v;
  int n;
  // %n stores the characters used, which moves p on, and is not counted in the result. Parsing
  // ends at the first text that is not hex.
  for (const char* p = h.c_str(); std::sscanf(p, " %2x%n", &v, &n) == 1; p += n) r += static_cast<char>(v);
  return r;
}

std::string hex(const std::string& b) {
  std::string r;
  char two[4];
  // An unsigned char keeps bytes from 0x80 up from being sign-extended and printed with leading
  // FFs.
  for (unsigned char c : b) {
    std::snprintf(two, sizeof two, "%02X", c);
    if (!r.empty()) r += ' ';
    r += two;
  }
  return r;
}

std::string rec_bytes(uint8_t type, const std::string& contents) {
  // The length field includes the checksum byte.
  size_t len = contents.size() + 1;
  std::string r;
  r += static_cast<char>(type);
  r += static_cast<char>(len & 0xFF);
  r += static_cast<char>(len >> 8);
  r += contents;
  unsigned sum = 0;
  for (unsigned char c : r) sum += c;
  r += static_cast<char>((256 - sum % 256) % 256);
  return r;
}

std::string rec(uint8_t type, const std::string& contents_hex) { return rec_bytes(type, bytes(contents_hex)); }

const uint8_t* u8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
const uint8_t* u8(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

namespace {

// ready: the writer's buffers exist once putthead has run.
void ready() {
  vasm::echo = 0;
  if (vasm::obuf) return;
  std::string path = kittest::temp_dir() + "/first.obj";
  vasm::ofd = clib::fopen(path.c_str(), "w");
  vasm::putthead("");
  clib::fclose(vasm::ofd);
}

std::function<void()> zemra_body;

void zemra_main(int16_t, char**) { zemra_body(); }

}  // namespace

std::string written(const std::function<void()>& body) {
  ready();
  std::string path = kittest::temp_dir() + "/out.obj";
  vasm::ofd = clib::fopen(path.c_str(), "w");
  if (!vasm::ofd) throw std::runtime_error("cannot create " + path);
  vasm::ofn = "OUT.OBJ";
  body();
  // Closed before the read, so that buffered output is in the file.
  if (clib::fclose(vasm::ofd) != 0) throw std::runtime_error("cannot close " + path);
  return kittest::read_file(path);
}

void as_zemra(const std::function<void()>& body) {
  zemra_body = body;
  char name[] = "ZEMRA";
  char* argv[] = {name, nullptr};
  clib::startup(clib::Edition::first, 1, argv, zemra_main);
}

}  // namespace omftest
