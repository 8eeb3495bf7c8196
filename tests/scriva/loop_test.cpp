// How a run ends when the commands come from a script: a failed command
// line makes it end with 7, and command input that cannot be read is an
// input error, not the end of the commands.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/scriva/edit.h"
#include "tests/support/child.h"

using namespace scrivatest;

namespace {

TEST(ScrivaLoop, AScriptEndsWith7WhenACommandFailed) {
  const char* const E = "\aerror\n";
  const Case cases[] = {
      {"all good", "1\n2\n", "1d\nw\nq\n", "", "", "2\n"},
      {"a bad address", "1\n2\n", "9p\nq\n", "", E + std::string(FAILED)},
      {"an unknown command", "1\n2\n", "k\nl\n", "    1\n", E + std::string(FAILED)},
      {"e of a missing file", "1\n2\n", "e nofile\nq\n", "", "open \aerror\n" FAILED},
      {"r of a missing file", "1\n2\n", "r nofile\nq\n", "", "open \aerror\n" FAILED},
      {"a failed w", "1\n2\n", "1d\nw nodir/x\nw\nq\n", "", E + std::string(FAILED), "2\n"},
      {"a failed global", "1\n2\n", "g/1/k\n", "", E + std::string(FAILED)},
      {"later good commands do not undo it", "1\n2\n", "k\n1d\nw\nq\n", "", E + std::string(FAILED), "2\n"},
      // Warnings are no failures.
      {"q and e that only warn", "1\n2\n", "1d\nq\ne\nq\n", "", "didn't write to disk!\n"},
      {"end of input with changes", "1\n2\n", "1d\n", "", ""},
  };
  for (const auto& c : cases) check(c);

  // Nor is a file on the command line that is not there yet.
  Edit e = edit("-", "a\nnew\n.\nw\n");
  EXPECT_EQ(e.err, crlf("open error\n  "));
  EXPECT_EQ(e.code, 0);
  // The commands from a file rather than a pipe end the same way.
  std::string d = kittest::temp_dir();
  kittest::write_file(d + "/cmds", crlf("k\n"));
  kittest::RunOptions o;
  o.stdin_file = d + "/cmds";
  e = edit("1\n", "", {"t.txt"}, o);
  EXPECT_EQ(e.err, crlf("\aerror\n" FAILED));
  EXPECT_EQ(e.code, 7);
}

// withclosed: SCRIVA t.txt in dir with standard input closed.
kittest::RunResult withclosed(const std::string& name, const std::string& dir) {
  std::string path = kittest::program(name);
  return kittest::in_child(
      [&] {
        ::close(0);
        kittest::exec_program(path, {"t.txt"});
      },
      "", dir);
}

// afterreset: SCRIVA t.txt in dir reading commands from a socket whose
// other end closed with bytes it never read: the commands sent before come
// through, then the read fails (ECONNRESET).
kittest::RunResult afterreset(const std::string& dir, const std::string& commands) {
  int s[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, s) != 0) return {};
  bool sent = ::write(s[0], commands.data(), commands.size()) == static_cast<ssize_t>(commands.size()) &&
              ::write(s[1], "x", 1) == 1;
  ::close(s[0]);
  if (!sent) return {};
  std::string path = kittest::program("SCRIVA");
  kittest::RunResult r = kittest::in_child(
      [&] {
        ::dup2(s[1], 0);
        ::close(s[1]);
        kittest::exec_program(path, {"t.txt"});
      },
      "", dir);
  ::close(s[1]);
  return r;
}

TEST(ScrivaLoop, CommandInputThatCannotBeReadIsAnInputError) {
  for (const char* name : {"SCRIVA", "scriva"}) {
    SCOPED_TRACE(name);
    const std::string eol = name[0] == 's' ? "\n" : "\r\n";
    const std::string said = "input error" + eol + "\aExit Code: 7" + eol;
    std::string d = kittest::temp_dir();
    kittest::write_file(d + "/t.txt", "1" + eol + "2" + eol);
    kittest::RunOptions o;
    o.cwd = d;
    // A directory: it opens, but every read fails.
    o.stdin_file = d;
    kittest::RunResult r = kittest::run(kittest::program(name), {"t.txt"}, "", o);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, said);
    EXPECT_EQ(r.code, 7);
    // A closed standard input: the runtime may report the failed read or
    // hold the descriptor with something that fails to read; either way
    // no command came and that is not the end of the commands.
    r = withclosed(name, d);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, said);
    EXPECT_EQ(r.code, 7);
    EXPECT_EQ(kittest::read_file(d + "/t.txt"), "1" + eol + "2" + eol);
  }

  // A read that fails after commands ran, at a prompt or in typed text:
  // what came before ran, nothing after it, and the end is no success.
  struct {
    const char* name;
    std::string commands, out, err;
  } cases[] = {
      {"at a prompt", "1d\r\nl\r\n", "    1\r\n", "input error\r\n\aExit Code: 7\r\n"},
      {"in typed text", "a\r\nnew\r\n", "", "  input error\r\n\aExit Code: 7\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string d = kittest::temp_dir();
    kittest::write_file(d + "/t.txt", "1\r\n2\r\n");
    kittest::RunResult r = afterreset(d, c.commands);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.code, 7);
    EXPECT_EQ(kittest::read_file(d + "/t.txt"), "1\r\n2\r\n");
  }
}

}  // namespace
