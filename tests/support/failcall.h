// The environment that preloads the failing-call library into a program
// (see failcall.cpp for the rules).
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace kittest {

// failcall_env: rules for the program's calls, and the file it marks each
// action taken in.
inline std::vector<std::string> failcall_env(const std::string& rules, const std::string& mark) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The library is preloaded ahead of the sanitizer's runtime.
  std::string a = std::string("ASAN_OPTIONS=") + (asan ? asan : "") + (asan && *asan ? ":" : "") +
                  "verify_asan_link_order=0";
  return {std::string("LD_PRELOAD=") + KIT_FAILCALL_LIB, "KIT_FAILCALL=" + rules, "KIT_FAILCALL_MARK=" + mark, a};
}

}  // namespace kittest
