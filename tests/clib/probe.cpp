// A small program on the runtime for the tests that need a process of its
// own: the command tail, exit codes, pipes, file limits and keys.
//   tail                print the argument vector
//   exit N              write "out\n" on standard output, then exit(N)
//   lines [aux]         fgets lines (capacity 100) of standard input
//   gets                gets lines of standard input
//   copy                fgetc to fputc until the end
//   raw                 read to write until the end
//   keys N              N keys of the console, raw, one code a line
//   fill N [K]          N (times K) bytes on standard output; the count of
//                       failed fputc, the fclose result
//   mix N [K]           N lines each on standard output and error, in turn;
//                       with K, each output line followed by K bytes 'r' in
//                       one write
//   first               the first line of standard input
//   ask                 a 32-byte question line, then the first line of
//                       standard input
//   hold N              N bytes on standard output, "held" straight to the
//                       host's standard error, then wait for a signal
//   mem N op...         the data space set to N before start-up; memory
//                       steps (see memory_op), then avail
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "clib/clib.h"

namespace {

bool is(const char* a, const char* b) { return clib::strcmp(a, b) == 0; }

// memory_op: one step of the memory mode, its result printed:
// a (avail), mN / m=K (malloc N / avail+K: 1 when given), bN / b=K (auxbuf
// of standard input), sN (set_data_space).
void memory_op(const char* op) {
  int16_t arg = clib::atoi(op[1] == '=' ? op + 2 : op + 1);
  uint16_t n = static_cast<uint16_t>(op[1] == '=' ? clib::avail(0) + arg : arg);
  switch (op[0]) {
    case 'a':
      clib::printf("%u ", clib::avail(0));
      break;
    case 'm':
      clib::printf("%d ", clib::malloc(n) != nullptr);
      break;
    case 'b':
      clib::printf("%d ", clib::auxbuf(clib::STDIN, n));
      break;
    case 's':
      clib::set_data_space(n);
      break;
  }
}

void prog_main(int16_t argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "";
  int16_t n = argc > 2 ? clib::atoi(argv[2]) : 0;
  char line[100];
  if (is(mode, "tail")) {
    clib::printf("%d\n", argc);
    for (int16_t i = 0; i < argc; i++) clib::printf("[%s]\n", argv[i]);
  } else if (is(mode, "cut")) {
    clib::printf("%d %d %d\n", argc, clib::cutarg(), clib::lostargs());
  } else if (is(mode, "exit")) {
    clib::fputs("out\n", clib::STDOUT);
    clib::exit(clib::atoi(argv[2]) + (argc > 3 ? clib::atoi(argv[3]) : 0));
  } else if (is(mode, "lines")) {
    if (argc > 2) clib::auxbuf(clib::STDIN, 4096);
    while (clib::fgets(line, 100, clib::STDIN)) clib::printf("%d:%s", clib::strlen(line), line);
  } else if (is(mode, "gets")) {
    static char big[32768];
    while (clib::gets(big)) clib::printf("[%s]\n", big);
  } else if (is(mode, "copy")) {
    for (int16_t c; (c = clib::fgetc(clib::STDIN)) != clib::ENDFILE;) clib::fputc(c, clib::STDOUT);
  } else if (is(mode, "raw")) {
    for (uint16_t got; (got = clib::read(clib::STDIN, line, 100)) > 0;) clib::write(clib::STDOUT, line, got);
  } else if (is(mode, "keys")) {
    for (int16_t i = 0; i < n; i++) {
      char k;
      if (clib::read(clib::STDIN, &k, 1) != 1) break;
      clib::printf("%u\n", static_cast<unsigned char>(k));
    }
  } else if (is(mode, "fill")) {
    int16_t times = argc > 3 ? clib::atoi(argv[3]) : 1;
    int16_t failed = 0;
    for (int16_t t = 0; t < times; t++)
      for (int16_t i = 0; i < n; i++) failed += clib::fputc('x', clib::STDOUT) == -1;
    clib::fprintf(clib::STDERR, "failed %d close %d\n", failed, clib::fclose(clib::STDOUT));
  } else if (is(mode, "mix")) {
    // Lines of 32 bytes fill standard output's buffer exactly.
    static char run[32000];
    uint16_t k = argc > 3 ? static_cast<uint16_t>(clib::atoi(argv[3])) : 0;
    std::memset(run, 'r', sizeof run);
    for (int16_t i = 0; i < n; i++) {
      clib::printf("out %3d ......................\n", i);
      if (k) clib::write(clib::STDOUT, run, k);
      clib::fprintf(clib::STDERR, "err %d\n", i);
    }
  } else if (is(mode, "first")) {
    if (clib::fgets(line, 100, clib::STDIN)) clib::printf("%s", line);
  } else if (is(mode, "ask")) {
    clib::printf("question? ......................\n");
    if (clib::fgets(line, 100, clib::STDIN)) clib::printf("%s", line);
  } else if (is(mode, "hold")) {
    for (int16_t i = 0; i < n; i++) clib::fputc('h', clib::STDOUT);
    // Past the runtime, so that nothing the host layer holds is moved.
    if (::write(2, "held\n", 5) != 5) clib::exit(9);
    for (;;) ::pause();
  } else if (is(mode, "mem")) {
    for (int16_t i = 3; i < argc; i++) memory_op(argv[i]);
    clib::printf("%u\n", clib::avail(0));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::strcmp(argv[1], "mem") == 0) clib::set_data_space(static_cast<uint16_t>(std::atoi(argv[2])));
  clib::startup(PROBE_EDITION == 1 ? clib::Edition::first : clib::Edition::second, argc, argv, prog_main);
}
