/*
 * Runs a test function in a forked child inside the runtime's frame and returns its exit code and
 * captured output. The function reaches the child's frame through the static child_fn, which
 * trampoline calls once startup hands it control. The parent waits for the child to end before it
 * reads the out and err files.
 */
#include "tests/zemra/child.h"

#include <fcntl.h>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include "clib/clib.h"
#include "tests/support/run.h"

namespace zemratest {

static void (*child_fn)() = nullptr;

static void trampoline(int16_t, char**) { child_fn(); }

ChildResult in_child(void (*fn)(), const std::string& where) {
  std::string dir = where.empty() ? kittest::temp_dir() : where;
  std::string out = dir + "/out", err = dir + "/err";
  // Text still buffered in stdio would be copied by fork and could come out twice.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    if (chdir(dir.c_str()) != 0) _exit(99);
    child_fn = fn;
    static char name[] = "ZEMRA";
    static char* argv[] = {name, nullptr};
    clib::startup(clib::Edition::first, 1, argv, trampoline);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ChildResult r;
  // Death by a signal gives 128 plus its number: SIGABRT, 6, reads as 134.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = kittest::read_file(out);
  r.err = kittest::read_file(err);
  return r;
}

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

}  // namespace zemratest
