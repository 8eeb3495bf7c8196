// Running a piece of the compiler inside the runtime, in a child process.
#pragma once

#include <functional>
#include <string>
#include <sys/mman.h>

#include "tests/support/child.h"

namespace zemratest {

// in_child: runs fn in a forked child inside the runtime's first-edition
// frame, in the directory dir (a fresh one when empty), with standard
// input empty and standard output and error sent to files.
kittest::RunResult in_child(const std::function<void()>& fn, const std::string& dir = "");

// shared: a T that a child's writes reach the parent through.
template <class T>
T* shared() {
  void* p = mmap(nullptr, sizeof(T), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  return new (p) T();
}

// bytes: a string of the given byte values, for comparisons.
std::string bytes(std::initializer_list<int> b);

}  // namespace zemratest
