// A tiny program that exercises the runtime's console:
//   lines [size]  read lines with fgets (capacity size, default 80) and print
//                 each as "<length in hex>:<text>", the newline shown as "$";
//                 "eof" at the end of the input
//   wait [pause]  poll(pause) until a key comes, print "key <hex>", then go
//                 on as lines; "wait" goes to standard error first
//   poll [n]      print a counter to n (3000), calling poll(1) before each
//                 number; a key poll returns is printed as "key <hex>", and
//                 q ends the run; at n the run ends with exit code 3
//   exit n        end through exit(n)
#include "tests/console/tprog.h"

#include <unistd.h>

#include "clib/clib.h"

namespace {

constexpr int16_t LINECAP = 200;

// arg: argument n as a number, or dflt when there is none.
int16_t arg(int16_t n, int16_t dflt, int16_t argc, char** argv) {
  char s[20];
  if (clib::getarg(n, s, 19, argc, argv) < 0) return dflt;
  return clib::atoi(s);
}

void show_lines(int16_t size) {
  char line[LINECAP + 1];
  if (size < 1 || size > LINECAP) size = LINECAP;
  while (clib::fgets(line, size, clib::STDIN)) {
    int16_t len = clib::strlen(line);
    bool nl = len > 0 && line[len - 1] == '\n';
    if (nl) line[len - 1] = 0;
    clib::printf("%x:%s%s\n", len, line, nl ? "$" : "");
  }
  clib::fputs("eof\n", clib::STDOUT);
}

void wait_key(int16_t pause) {
  clib::fputs("wait\n", clib::STDERR);
  int16_t k;
  while ((k = clib::poll(pause)) == 0) ::usleep(5000);
  clib::printf("key %x\n", k);
}

void count(int16_t n) {
  for (int16_t i = 0; i < n; i++) {
    int16_t k = clib::poll(1);
    if (k) {
      clib::printf("key %x\n", k);
      if (k == 'q') return;
    }
    clib::printf("%d\n", i);
    ::usleep(20000);
  }
  clib::exit(3);  // nobody stopped us: the test has lost control
}

}  // namespace

void tprog_main(int16_t argc, char** argv) {
  char mode[20];
  if (clib::getarg(1, mode, 19, argc, argv) < 0) clib::strcpy(mode, "lines");
  if (!clib::strcmp(mode, "lines")) {
    show_lines(arg(2, 80, argc, argv));
  } else if (!clib::strcmp(mode, "wait")) {
    wait_key(arg(2, 0, argc, argv));
    show_lines(80);
  } else if (!clib::strcmp(mode, "poll")) {
    count(arg(2, 3000, argc, argv));
  } else if (!clib::strcmp(mode, "exit")) {
    clib::exit(arg(2, 0, argc, argv));
  } else {
    clib::fputs("usage: tprog lines|wait|poll|exit [n]\n", clib::STDERR);
    clib::exit(9);
  }
}
