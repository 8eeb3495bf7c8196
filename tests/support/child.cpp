/*
 * Forks a child whose three standard streams are files in one directory, runs the callback there,
 * and hands the files' contents and the exit status back once the child has ended.
 */
#include "tests/support/child.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace kittest {

RunResult in_child(const std::function<void()>& fn, const std::string& input, const std::string& where) {
  std::string dir = where.empty() ? temp_dir() : where;
  std::string in = dir + "/in", out = dir + "/out", err = dir + "/err";
  write_file(in, input);
  // Output still buffered at the fork would be copied into the child and could be written twice.
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int i = ::open(in.c_str(), O_RDONLY);
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (i < 0 || o < 0 || e < 0 || ::chdir(dir.c_str()) != 0) _exit(126);
    ::dup2(i, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    fn();
    _exit(0);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  RunResult r;
  r.out = read_file(out);
  r.err = read_file(err);
  // Death by a signal becomes 128 plus its number, so SIGKILL (9) gives 137.
  r.code = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

}  // namespace kittest
