// VEXA: enciphers standard input with the key given on the command line,
// byte by byte with exclusive-or; the same key deciphers.  Bytes pass raw,
// with no line-end translation either way.  As vexa it reads the files
// named after the key, as one stream.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "clib/clib.h"
#include "filters/chkout.h"
#include "filters/inputs.h"

namespace {

constexpr int16_t KEYMAX = 81;

// Program-wide state.  The key lives only here, for this run: as VEXA
// at most KEYMAX characters; as vexa the argument whole, however long.
char key_held[KEYMAX + 1];
const char* key = key_held;
int32_t keylen;
char block[65024];                        // input taken at once: what the buffer holds, or a stretch of a file
char stream_held[sizeof block + KEYMAX];  // the key over and over
char* stream = stream_held;               // a longer key's from the host's memory
uint32_t at;   // key position of the next byte
bool blocks;   // output held, so that the input is taken a block at a time

const char* const USAGE = "usage: VEXA key\n";
const char* const USAGE_LF = "usage: vexa key [file]...\n";

// The widest registers this processor has, found as the program starts:
// combining is the one pass VEXA makes over every byte.
#if defined(__x86_64__)
#define WIDEST __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define WIDEST
#endif

using bytes64 = unsigned char __attribute__((vector_size(64)));

// combine: b[0..n) exclusive-or k[0..n), sixty-four bytes at a time,
// then eight.
WIDEST void combine(char* b, const char* k, uint16_t n) {
  uint16_t p = 0;
  for (; p + 64 <= n; p = static_cast<uint16_t>(p + 64)) {
    bytes64 x, y;
    std::memcpy(&x, b + p, 64);
    std::memcpy(&y, k + p, 64);
    x ^= y;
    std::memcpy(b + p, &x, 64);
  }
  for (; p + 8 <= n; p = static_cast<uint16_t>(p + 8)) {
    uint64_t x, y;
    std::memcpy(&x, b + p, 8);
    std::memcpy(&y, k + p, 8);
    x ^= y;
    std::memcpy(b + p, &x, 8);
  }
  for (; p < n; p++) b[p] = static_cast<char>(b[p] ^ k[p]);
}

// encipher: all of the input open on fd; the key goes on from where the
// input before left it.
void encipher(int16_t fd) {
  // Only a device can type Ctrl-Z as the end; from a file it is data.
  bool device = clib::isatty(fd) != 0;
  // A regular file never keeps its reader waiting, so it is read a long
  // stretch at a time (as that many one-byte reads would read it); other
  // input is taken as it has arrived, so that a live pipe flows.
  bool file = blocks && clib::fileinfo(fd) == clib::NAME_FILE;
  for (;;) {
    uint16_t n = file     ? clib::read(fd, block, sizeof block)
                 : blocks ? clib::readheld(fd, block, sizeof block)
                          : 0;
    if (file && n == 0) break;
    if (n == 0) {
      if (clib::read(fd, block, 1) != 1) break;
      // What that read brought into the buffer goes along with it.
      n = static_cast<uint16_t>(1 + (blocks ? clib::readheld(fd, block + 1, sizeof block - 1) : 0));
    }
    clib::polls(1, n);
    // A device is never buffered: its bytes come here one at a time.
    if (device && block[0] == clib::CTRL_Z) break;
    combine(block, stream + at, n);
    at = static_cast<uint32_t>((at + n) % static_cast<uint32_t>(keylen));
    if (clib::write(clib::STDOUT, block, n) != static_cast<int16_t>(n)) filters::outfail();
  }
}

// take_key: the key into key and keylen; the index of its argument.
int16_t take_key(int16_t argc, char** argv, bool lf) {
  // Under the lower-case name the key is the first argument as the shell
  // passed it, the files follow; "--" before it lets a key begin with a
  // dash.  Else the key is one argument of the host's, blanks and all
  // when quoted: the tail as given, not its first word.  More words than
  // that are a passphrase typed without quotes, of which the first word
  // alone would be a weak key and the rest would go unused.
  int16_t at = lf && argc > 1 && clib::strcmp(argv[1], "--") == 0 ? 2 : 1;
  if (lf && at < argc) {
    key = argv[at];
    keylen = static_cast<int32_t>(std::strlen(key));
  } else {
    keylen = clib::getarg(at, key_held, KEYMAX, argc, argv);
    if (!lf && clib::hostargs() == 1 && keylen > 0) keylen = clib::gettail(key_held, KEYMAX);
  }
  if (keylen < 1 || (key[0] == '-' && at == 1) || (!lf && clib::hostargs() > 1)) {
    clib::fputs(lf ? USAGE_LF : USAGE, clib::STDERR);
    clib::exit(clib::EXIT_FAIL);
  }
  return at;
}

void prog_main(int16_t argc, char** argv) {
  clib::stdopts(argc, argv, USAGE_LF);
  filters::give_buffer(clib::STDIN);
  bool lf = clib::lines() == clib::Lines::lf;
  int16_t first = take_key(argc, argv, lf);
  // Output to the console goes out byte by byte, each after its poll;
  // other output is held anyway (by the host layer where the runtime does
  // not buffer it), so a block of input held in the buffer is taken,
  // enciphered and written at once: the same bytes, in fewer calls.
  blocks = clib::iscons(clib::STDOUT) == 0;
  // The key repeated, so that a block is combined with one stretch of it.
  size_t room = sizeof block + static_cast<size_t>(keylen);
  if (room > sizeof stream_held && (stream = static_cast<char*>(std::malloc(room))) == nullptr) {
    clib::fputs("out of memory\n", clib::STDERR);
    clib::exit(filters::trouble);
  }
  for (size_t p = 0; p < room; p++) stream[p] = key[p % static_cast<size_t>(keylen)];
  if (!lf) {
    encipher(clib::STDIN);
    filters::chkinput(clib::STDIN);
    filters::chkclose(clib::STDOUT);
    return;
  }
  bool read = filters::each_input("vexa", static_cast<int16_t>(first + 1), argc, argv, encipher);
  filters::chkclose(clib::STDOUT);
  if (!read) clib::exit(filters::trouble);
}

}  // namespace

int main(int argc, char** argv) { clib::startup(clib::Edition::second, argc, argv, prog_main); }
