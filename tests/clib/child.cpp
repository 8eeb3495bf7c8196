/*
 * Runs a function in a forked process whose standard streams are files, and supplies fixture files
 * and handles with 32-byte buffers. Files, unlike pipes, cannot fill up and block the child while
 * the parent waits.
 */
#include "tests/clib/child.h"

#include "clib/clib.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace clibtest {

kittest::RunResult in_child(const std::function<void()>& fn, const std::string& input) {
  std::string dir = kittest::temp_dir();
  std::string in = dir + "/in", out = dir + "/out", err = dir + "/err";
  kittest::write_file(in, input);
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int i = ::open(in.c_str(), O_RDONLY);
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (i < 0 || o < 0 || e < 0) _exit(126);
    ::dup2(i, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    fn();
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run twice.
    _exit(0);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  kittest::RunResult r;
  r.out = kittest::read_file(out);
  r.err = kittest::read_file(err);
  // A child ended by a signal gets the shell's code, so SIGTERM (15) gives 143.
  r.code = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

int16_t open32(const std::string& path, const char* mode) {
  int16_t fd = clib::fopen(path.c_str(), mode);
  // A failed open is left for the caller to see.
  if (fd > 0 && clib::auxbuf(fd, 32) != 0) throw std::runtime_error("auxbuf failed");
  return fd;
}

std::string temp_file(const std::string& bytes, const std::string& name) {
  std::string path = kittest::temp_dir() + "/" + name;
  kittest::write_file(path, bytes);
  return path;
}

}  // namespace clibtest
