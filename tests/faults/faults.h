// What the fault-injection tests share: a tally of the cases of one group,
// printed as one line of the fault matrix, and small text helpers.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/run.h"

namespace faults {

// Tally: the cases of one group and the descriptions of those that lost
// or misreported anything (the first few are kept for the failure text).
struct Tally {
  std::string group;
  explicit Tally(std::string g) : group(std::move(g)) {}
  int cases = 0;
  int bad = 0;
  std::vector<std::string> first;

  void pass() { cases++; }
  void fail(const std::string& why) {
    cases++;
    bad++;
    if (first.size() < 5) first.push_back(why);
  }
  // report: the matrix line; the failure text when there is any.
  std::string report() const {
    std::printf("fault matrix: %s: %d cases, %d lost or misreported\n", group.c_str(), cases, bad);
    std::fflush(stdout);
    std::string s;
    for (const auto& f : first) s += f + "\n";
    return s;
  }
};

using kittest::crlf;

// lines: n lines of text followed by their number, CR LF each.
inline std::string lines(int n, const char* text) {
  std::string s;
  for (int i = 0; i < n; i++) s += std::string(text) + std::to_string(i) + "\r\n";
  return s;
}

inline bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

}  // namespace faults
