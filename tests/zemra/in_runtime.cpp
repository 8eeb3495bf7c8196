#include "tests/zemra/in_runtime.h"

#include "clib/clib.h"

namespace zemratest {

namespace {

// The frame calls a plain function: it finds the piece to run here.
const std::function<void()>* framed = nullptr;

void trampoline(int16_t, char**) { (*framed)(); }

}  // namespace

kittest::RunResult in_child(const std::function<void()>& fn, const std::string& dir) {
  return kittest::in_child(
      [&fn] {
        framed = &fn;
        static char name[] = "ZEMRA";
        static char* argv[] = {name, nullptr};
        clib::startup(clib::Edition::first, 1, argv, trampoline);
      },
      "", dir);
}

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

}  // namespace zemratest
