// The edges of the process: a standard handle closed at start (no file the
// program opens may take its number), an open of a FIFO that a signal
// interrupts, and a file-size limit with SIGXFSZ left at its default.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/faults/faults.h"
#include "tests/support/run.h"

namespace {

using faults::crlf;
using Args = std::vector<std::string>;

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string read_or_none(const std::string& path) { return exists(path) ? kittest::read_file(path) : "(none)"; }

// Child: how a child of these tests is started.  closed: the standard
// descriptor to close before the exec (-1: none); fsize: a file-size limit
// with SIGXFSZ at its default (-1: none).  Its streams are files in dir.
struct Child {
  std::string dir;
  int closed = -1;
  long fsize = -1;
};

pid_t start(const Child& c, const std::string& program, const Args& args) {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (::chdir(c.dir.c_str()) != 0) _exit(126);
  const char* names[] = {"in", "out", "err"};
  for (int fd = 0; fd < 3; fd++) {
    int os = fd == 0 ? ::open(names[fd], O_RDONLY) : ::open(names[fd], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (os < 0 || ::dup2(os, fd) < 0) _exit(126);
    ::close(os);
  }
  for (int fd = 3; fd < 256; fd++) ::close(fd);
  if (c.closed >= 0) ::close(c.closed);
  ::signal(SIGPIPE, SIG_DFL);
  ::signal(SIGXFSZ, SIG_DFL);
  if (c.fsize >= 0) {
    struct rlimit rl = {static_cast<rlim_t>(c.fsize), static_cast<rlim_t>(c.fsize)};
    ::setrlimit(RLIMIT_FSIZE, &rl);
  }
  ::setsid();  // no terminal: no keyboard to take
  kittest::exec_program(kittest::program(program), args);
}

int reap(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// run: the program to its end; its output, error output and code.
kittest::RunResult run(const Child& c, const std::string& program, const Args& args, const std::string& input) {
  kittest::write_file(c.dir + "/in", input);
  kittest::RunResult r;
  r.code = reap(start(c, program, args));
  r.out = read_or_none(c.dir + "/out");
  r.err = read_or_none(c.dir + "/err");
  return r;
}

const std::string SMALL = kittest::fixtures() + "/fixtures/zemra/small.mit";

struct Case {
  const char* name;
  const char* program;
  Args args;
  std::string input;
  std::vector<const char*> kept;  // files of the directory that must not change
};

const Case cases[] = {
    {"ZEMRA", "ZEMRA", {"-O", "-L", "S"}, "", {"S.MIT", "S.OBJ"}},
    {"SCRIVA", "SCRIVA", {"F"}, crlf("w G\n1,|p\nq\n"), {"F", "G"}},
    {"TROVA", "TROVA", {"o"}, crlf("one\ntwo\n"), {}},
    {"BLANCO", "BLANCO", {}, crlf("a\tb\n"), {}},
    {"VEXA", "VEXA", {"k"}, "abc", {}},
};

// fresh: a directory with the files the cases read.
std::string fresh() {
  std::string dir = kittest::temp_dir();
  kittest::write_file(dir + "/S.MIT", kittest::read_file(SMALL));
  kittest::write_file(dir + "/F", crlf("first\nsecond\n"));
  return dir;
}

// A closed standard handle stays closed to the program: what it would read
// fails, what it would write fails and is reported as for any failed
// write; the other streams and the files come out as in a run with all
// three open (a file the program writes may be left out by a failure, but
// never holds another stream's bytes).
TEST(ClosedHandles, EachProgramWithEachStandardHandleClosed) {
  const std::string input_error = crlf("input error\n\aExit Code: 7\n");
  const std::string output_error = crlf("output error\n\aExit Code: 7\n");
  for (const Case& c : cases) {
    Child whole{fresh()};
    kittest::RunResult ok = run(whole, c.program, c.args, c.input);
    ASSERT_EQ(ok.code, 0) << c.name << ": " << ok.err;
    for (int fd = 0; fd < 3; fd++) {
      std::string what = std::string(c.name) + " without descriptor " + std::to_string(fd);
      Child ch{fresh(), fd};
      kittest::RunResult r = run(ch, c.program, c.args, c.input);
      std::string prog = c.program;
      if (fd == 0 && prog == "SCRIVA") {
        // Its commands fail to come: nothing runs, and nothing is written.
        EXPECT_EQ(r.out, "") << what;
        EXPECT_FALSE(exists(ch.dir + "/G")) << what;
        EXPECT_EQ(kittest::read_file(ch.dir + "/F"), crlf("first\nsecond\n")) << what;
        continue;
      }
      if (fd == 0 && prog != "ZEMRA") {
        EXPECT_EQ(r.code, 7) << what;
        EXPECT_EQ(r.err, input_error) << what;
        EXPECT_EQ(r.out, "") << what;
        continue;
      }
      for (const char* f : c.kept)
        EXPECT_EQ(read_or_none(ch.dir + "/" + f), read_or_none(whole.dir + "/" + f)) << what << ": " << f;
      if (fd == 1) {
        EXPECT_EQ(r.out, "") << what;
        if (prog == "ZEMRA") {
          EXPECT_EQ(r.code, 10) << what;
          EXPECT_EQ(r.err, ok.err + crlf("- Can't Write listing\nExit Code: 10\n")) << what;
        } else {
          EXPECT_EQ(r.code, 7) << what;
          EXPECT_EQ(r.err, output_error) << what;
        }
        continue;
      }
      EXPECT_EQ(r.code, 0) << what;
      EXPECT_EQ(r.out, ok.out) << what;
      EXPECT_EQ(r.err, fd == 2 ? "" : ok.err) << what;
    }
  }
}

// A FIFO's open waits for its writer, and its read for the bytes: the
// test sees the program while it waits.

// wait_for: polls cond every few milliseconds up to ms; its last answer.
template <class F>
bool wait_for(F cond, int ms = 10000) {
  for (int t = 0; t < ms; t += 5) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return cond();
}

std::string proc(pid_t pid, const char* what) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/" + what);
  std::string s;
  std::getline(f, s);
  return s;
}

// state: the process's state letter (R, S, T, ...).
char state(pid_t pid) {
  std::string s = proc(pid, "stat");
  size_t at = s.rfind(')');
  return at == std::string::npos || at + 2 >= s.size() ? '?' : s[at + 2];
}

bool same_inode(const std::string& a, const std::string& b) {
  struct stat x, y;
  return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

struct FifoCase {
  const char* program;
  Args args;
  const char* fifo;
  std::string input, contents;
};

const FifoCase fifo_cases[] = {
    {"ZEMRA", {"-O", "P"}, "P.MIT", "", ""},
    {"SCRIVA", {"P"}, "P", crlf("1,|p\nq\n"), crlf("from the fifo\n")},
};

// writer: the FIFO's writing end, once the program has opened the other;
// -1 when it has not within the time (it ended, or waits elsewhere).
int writer(const std::string& path) {
  int fd = -1;
  wait_for([&] { return (fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; });
  return fd;
}

// feed: bytes through the FIFO to the program, then its end.
void feed(int fd, const std::string& bytes) {
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// Reap: a program still running when a case ends early is killed and
// reaped.
struct Reap {
  pid_t pid;
  ~Reap() {
    if (::waitpid(pid, nullptr, WNOHANG) == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

TEST(ClosedHandles, NoFileTheProgramOpensTakesAStandardNumber) {
  for (const FifoCase& c : fifo_cases) {
    std::string contents = c.contents.empty() ? kittest::read_file(SMALL) : c.contents;
    for (int fd = 0; fd < 3; fd++) {
      std::string what = std::string(c.program) + " without descriptor " + std::to_string(fd);
      Child ch{fresh(), fd};
      std::string fifo = ch.dir + "/" + c.fifo;
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
      kittest::write_file(ch.dir + "/in", c.input);
      pid_t pid = start(ch, c.program, c.args);
      Reap reaper{pid};
      // Open for writing, the FIFO is open in the program too; with no
      // bytes yet its read waits.
      int w = writer(fifo);
      ASSERT_GE(w, 0) << what;
      EXPECT_TRUE(wait_for([&] { return state(pid) == 'S'; })) << what;
      for (int std_fd = 0; std_fd < 3; std_fd++) {
        std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(std_fd);
        EXPECT_FALSE(same_inode(link, fifo)) << what << ": the FIFO is descriptor " << std_fd;
      }
      feed(w, contents);
      int code = reap(pid);
      // Only the editor prints, and without its commands it runs none.
      bool printed = std::string(c.program) == "SCRIVA";
      if (fd == 1) {
        EXPECT_EQ(code, printed ? 7 : 0) << what;
      } else if (fd == 2) {
        EXPECT_EQ(code, 0) << what;
      }
    }
  }
}

// A signal that comes while an open waits (here the stop and the going on
// of Ctrl-Z and fg) does not make the open fail.
TEST(Interrupted, AnOpenOfAFifoGoesOnAfterASignal) {
  for (const FifoCase& c : fifo_cases) {
    Child ch{fresh()};
    std::string fifo = ch.dir + "/" + c.fifo;
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    kittest::write_file(ch.dir + "/in", c.input);
    pid_t pid = start(ch, c.program, c.args);
    Reap reaper{pid};
    ASSERT_TRUE(wait_for([&] { return proc(pid, "wchan") == "wait_for_partner"; })) << c.program;
    ::kill(pid, SIGTSTP);
    // Stopped, or (no shell looks after its process group) not stopped at
    // all: either way its handler has run.
    wait_for([&] { return state(pid) == 'T'; }, 500);
    ::kill(pid, SIGCONT);
    int w = writer(fifo);
    ASSERT_GE(w, 0) << c.program << ": the open did not wait again";
    feed(w, c.contents.empty() ? kittest::read_file(SMALL) : c.contents);
    EXPECT_EQ(reap(pid), 0) << c.program << ": " << read_or_none(ch.dir + "/err");
    if (std::string(c.program) == "ZEMRA") {
      EXPECT_TRUE(exists(ch.dir + "/P.OBJ"));
    } else {
      EXPECT_EQ(kittest::read_file(ch.dir + "/out"), "\x1b[2J*from the fifo\r\n");
    }
  }
}

// Under a file-size limit a write past it fails; SIGXFSZ, left at its
// default by whoever started the program, must not end it first.
TEST(FileSizeLimit, AWritePastTheLimitIsReportedNotFatal) {
  const std::string close_error = crlf("Close Error\nExit Code: 10\n");
  const std::string output_error = crlf("output error\n\aExit Code: 7\n");
  // The table compiler meets the limit at a write or at the write-out of
  // what is held when it closes.
  struct LimitCase {
    const char* name;
    const char* program;
    Args args;
    std::string input;
    std::vector<std::string> ends;  // how error output may end
    int code;
  } const limit_cases[] = {
      {"ZEMRA object", "ZEMRA", {"-O", "S"}, "", {crlf("- Can't Write S.OBJ\nExit Code: 10\n"), close_error}, 10},
      {"ZEMRA listing", "ZEMRA", {"-L", "S"}, "", {crlf("- Can't Write listing\nExit Code: 10\n"), close_error}, 10},
      {"TROVA", "TROVA", {"e"}, faults::lines(200, "line "), {output_error}, 7},
      {"BLANCO", "BLANCO", {}, faults::lines(200, "a\tline "), {output_error}, 7},
      {"VEXA", "VEXA", {"k"}, faults::lines(200, "line "), {output_error}, 7},
      {"SCRIVA w", "SCRIVA", {"F"}, crlf("r F\nr F\nw G\nq\nq\n"), {}, 0},
  };
  for (const LimitCase& c : limit_cases) {
    Child ch{fresh(), -1, 600};  // room for the messages, not for the output
    kittest::write_file(ch.dir + "/F", faults::lines(20, "a line of the file "));
    kittest::RunResult r = run(ch, c.program, c.args, c.input);
    std::string prog = c.program;
    if (prog == "SCRIVA") {
      // The editor's own write path: it reports and goes on.
      EXPECT_NE(r.code, 128 + SIGXFSZ) << c.name;
      EXPECT_TRUE(faults::has(r.err, "error")) << c.name << ": " << r.err;
      continue;
    }
    EXPECT_EQ(r.code, c.code) << c.name << ": " << r.err;
    bool said = false;
    for (const std::string& e : c.ends)
      said = said || (r.err.size() >= e.size() && r.err.compare(r.err.size() - e.size(), e.size(), e) == 0);
    EXPECT_TRUE(said) << c.name << ": " << r.err;
  }
}

}  // namespace
