// What the probe's mix mode writes to standard output and error joined in
// one file or pipe, in the order the program wrote it: per line i, a line
// of 32 bytes and run bytes on standard output, then "err i" on standard
// error.
#pragma once

#include <cstdio>
#include <string>

namespace clibtest {

inline std::string mix_expected(int lines, int run) {
  std::string expect;
  for (int i = 0; i < lines; i++) {
    char out[64];
    std::snprintf(out, sizeof out, "out %3d ......................\r\n", i);
    expect += out + std::string(run, 'r');
    expect += "err " + std::to_string(i) + "\r\n";
  }
  return expect;
}

}  // namespace clibtest
