// VEXA: enciphers standard input with the key given on the command line,
// byte by byte with exclusive-or; the same key deciphers.  Bytes pass raw,
// with no line-end translation either way.
#include <cstdint>
#include <cstring>

#include "clib/clib.h"
#include "filters/chkout.h"

namespace {

constexpr int16_t KEYMAX = 81;

// Program-wide state.  The key lives only here, for this run.
char key[KEYMAX + 1];
int16_t keylen;
char run[4096];                  // input taken from the buffer at once
char stream[sizeof run + KEYMAX];  // the key over and over

// combine: b[0..n) exclusive-or k[0..n), sixteen bytes at a time.
void combine(char* b, const char* k, uint16_t n) {
  using bytes16 = unsigned char __attribute__((vector_size(16)));
  uint16_t p = 0;
  for (; p + 16 <= n; p = static_cast<uint16_t>(p + 16)) {
    bytes16 x, y;
    std::memcpy(&x, b + p, 16);
    std::memcpy(&y, k + p, 16);
    x ^= y;
    std::memcpy(b + p, &x, 16);
  }
  for (; p < n; p++) b[p] = static_cast<char>(b[p] ^ k[p]);
}

void prog_main(int16_t argc, char** argv) {
  clib::auxbuf(clib::STDIN, 4096);
  keylen = clib::getarg(1, key, KEYMAX, argc, argv);
  if (keylen < 1 || key[0] == '-') {
    clib::fputs("usage: VEXA key\n", clib::STDERR);
    clib::exit(7);
  }
  // Only a device can type Ctrl-Z as the end; from a file it is data.
  bool device = clib::isatty(clib::STDIN) != 0;
  // Output to a device goes out byte by byte, each after its poll; other
  // output is buffered anyway, so a run of input held in the buffer is
  // taken, enciphered and written at once: the same bytes, in fewer calls.
  bool runs = clib::isatty(clib::STDOUT) == 0;
  // The key repeated, so that a run is combined with one stretch of it.
  for (uint16_t p = 0; p < sizeof stream; p++) stream[p] = key[p % keylen];
  uint16_t i = 0;  // key position of the next byte
  for (;;) {
    uint16_t n = runs ? clib::readheld(clib::STDIN, run, sizeof run) : 0;
    if (n == 0) {
      if (clib::read(clib::STDIN, run, 1) != 1) break;
      n = 1;
    }
    clib::polls(1, n);
    // A device is never buffered: its bytes come here one at a time.
    if (device && run[0] == clib::CTRL_Z) break;
    combine(run, stream + i, n);
    i = static_cast<uint16_t>((i + n) % keylen);
    if (clib::write(clib::STDOUT, run, n) != static_cast<int16_t>(n)) filters::outfail();
  }
  filters::chkclose(clib::STDOUT);
}

}  // namespace

int main(int argc, char** argv) { clib::startup(clib::Edition::second, argc, argv, prog_main); }
