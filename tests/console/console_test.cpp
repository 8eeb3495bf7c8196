// The runtime at the console: echo, line editing, Ctrl-C, Ctrl-S, keys,
// the terminal's mode, and the same program when no terminal is involved.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/pty.h"
#include "tests/support/run.h"

namespace {

using kittest::Pty;
using kittest::PtyOptions;

struct Edition {
  const char* prog;
  int ctrl_c;          // exit code of Ctrl-C
  const char* report;  // what Ctrl-C leaves on standard error
  const char* lf_echo; // echo of a typed LF
};

const Edition editions[] = {
    {"tprog1", 2, "Exit Code: 2\r\n", "\n"},
    {"tprog2", 7, "\aExit Code: 7\r\n", "\r\n"},
};

struct Typed {
  bool raw = false;  // the program took the keyboard before we typed
  std::string seen;  // what the terminal itself received
  std::string out, err;
  int code = -1;
};

// type_into: runs prog on a terminal with standard output and error in
// files, types keys once it holds the keyboard, and waits for its end.
Typed type_into(const std::string& prog, const std::vector<std::string>& args,
                const std::string& keys) {
  std::string dir = kittest::temp_dir();
  PtyOptions o;
  o.stdout_file = dir + "/out";
  o.stderr_file = dir + "/err";
  Pty p = kittest::pty_start(kittest::test_program(prog), args, o);
  Typed t;
  t.raw = kittest::pty_await_raw(p);
  kittest::pty_type(p, keys);
  t.code = kittest::pty_wait(p);
  t.seen = p.seen;
  t.out = kittest::read_file(o.stdout_file);
  t.err = kittest::read_file(o.stderr_file);
  return t;
}

// The runtime echoes on standard error; the terminal echoes nothing itself.
TEST(Console, EchoGoesToStandardErrorAndTheHostEchoesNothing) {
  for (const Edition& e : editions) {
    SCOPED_TRACE(e.prog);
    Typed t = type_into(e.prog, {}, "abc\r\x1a");
    EXPECT_TRUE(t.raw);
    EXPECT_EQ(t.seen, "");
    EXPECT_EQ(t.err, "abc\r\n\x1a");
    EXPECT_EQ(t.out, "4:abc$\r\neof\r\n");
    EXPECT_EQ(t.code, 0);
  }
}

// Line editing is the same in both editions.  Every case ends with Ctrl-Z.
TEST(Console, LineEditing) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string keys, err, out;
  };
  const Case cases[] = {
      {"backspace", {}, "ab\bc\r", "ab\b \bc\r\n", "3:ac$\r\n"},
      {"DEL is a backspace", {}, "ab\x7f" "c\r", "ab\b \bc\r\n", "3:ac$\r\n"},
      {"Ctrl-X takes back the line", {}, "ab\x18" "d\r", "ab\b \b\b \bd\r\n", "2:d$\r\n"},
      {"backspace on an empty line echoes nothing", {}, "\bx\r", "x\r\n", "2:x$\r\n"},
      {"Ctrl-X on an empty line echoes nothing", {}, "\x18x\r", "x\r\n", "2:x$\r\n"},
      {"backspace past the start", {}, "ab\b\b\bz\r", "ab\b \b\b \bz\r\n", "2:z$\r\n"},
      {"taken-back characters give back capacity", {"lines", "4"}, "ab\b\bxyz\r",
       "ab\b \b\b \bxyz\r\n", "3:xyz\r\n1:$\r\n"},
      {"capacity splits a long line", {"lines", "3"}, "abcd\r", "abcd\r\n",
       "2:ab\r\n2:cd\r\n1:$\r\n"},
      {"reading goes on past Ctrl-Z", {}, "ab\x1a" "cd\r", "ab\x1a" "cd\r\n",
       "2:ab\r\n3:cd$\r\n"},
      {"empty line", {}, "\r", "\r\n", "1:$\r\n"},
  };
  for (const Edition& e : editions) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(e.prog) + ": " + c.name);
      Typed t = type_into(e.prog, c.args, c.keys + "\x1a");
      EXPECT_TRUE(t.raw);
      EXPECT_EQ(t.err, c.err + "\x1a");
      EXPECT_EQ(t.out, c.out + "eof\r\n");
      EXPECT_EQ(t.code, 0);
    }
  }
}

TEST(Console, TypedLfIsEchoedPerEditionAndDropped) {
  for (const Edition& e : editions) {
    SCOPED_TRACE(e.prog);
    Typed t = type_into(e.prog, {}, "a\nb\r\x1a");
    EXPECT_EQ(t.err, std::string("a") + e.lf_echo + "b\r\n\x1a");
    EXPECT_EQ(t.out, "3:ab$\r\neof\r\n");
  }
}

TEST(Console, CtrlCTypedIntoALineEndsTheRun) {
  for (const Edition& e : editions) {
    SCOPED_TRACE(e.prog);
    Typed t = type_into(e.prog, {}, "ok\rab\x03" "never\r");
    EXPECT_EQ(t.code, e.ctrl_c);
    EXPECT_EQ(t.err, std::string("ok\r\nab") + e.report);
    EXPECT_EQ(t.out, "3:ok$\r\n");
  }
}

// A counter on the terminal that calls poll(1) before every number.
struct Counter {
  Pty p;
  std::string err_file;
};

Counter start_counter(const std::string& prog, const std::string& stdin_file = "") {
  Counter c;
  PtyOptions o;
  o.stdin_file = stdin_file;
  c.err_file = kittest::temp_dir() + "/err";
  o.stderr_file = c.err_file;
  c.p = kittest::pty_start(kittest::test_program(prog), {"poll"}, o);
  return c;
}

TEST(Console, CtrlCSeenByPollEndsTheRun) {
  for (const Edition& e : editions) {
    SCOPED_TRACE(e.prog);
    Counter c = start_counter(e.prog);
    ASSERT_TRUE(kittest::pty_await_raw(c.p));
    ASSERT_TRUE(kittest::pty_expect(c.p, "\n3\r"));
    kittest::pty_type(c.p, "\x03");
    EXPECT_EQ(kittest::pty_wait(c.p), e.ctrl_c);
    EXPECT_EQ(kittest::read_file(c.err_file), e.report);
  }
}

TEST(Console, CtrlSPausesOutputUntilTheNextKeyWhichIsConsumed) {
  Counter c = start_counter("tprog2");
  ASSERT_TRUE(kittest::pty_await_raw(c.p));
  ASSERT_TRUE(kittest::pty_expect(c.p, "\n3\r"));
  kittest::pty_type(c.p, "\x13");
  // Unpaused, a number comes every 20 ms and the terminal never falls quiet.
  ASSERT_TRUE(kittest::pty_quiet(c.p, 400, 3000));
  size_t paused_at = c.p.seen.size();
  kittest::pty_type(c.p, "x");
  EXPECT_TRUE(kittest::pty_expect(c.p, "\n", paused_at));
  kittest::pty_type(c.p, "q");
  EXPECT_TRUE(kittest::pty_expect(c.p, "key 71", paused_at));
  EXPECT_EQ(kittest::pty_wait(c.p), 0);
  EXPECT_EQ(c.p.seen.find("key 78"), std::string::npos) << "the key after Ctrl-S came back";
  EXPECT_EQ(kittest::read_file(c.err_file), "");
}

TEST(Console, CtrlSThenCtrlCEndsTheRun) {
  for (const Edition& e : editions) {
    SCOPED_TRACE(e.prog);
    Counter c = start_counter(e.prog);
    ASSERT_TRUE(kittest::pty_await_raw(c.p));
    ASSERT_TRUE(kittest::pty_expect(c.p, "\n3\r"));
    kittest::pty_type(c.p, "\x13");
    ASSERT_TRUE(kittest::pty_quiet(c.p, 400, 3000));
    kittest::pty_type(c.p, "\x03");
    EXPECT_EQ(kittest::pty_wait(c.p), e.ctrl_c);
    EXPECT_EQ(kittest::read_file(c.err_file), e.report);
  }
}

// Output going to a file is in the file by the time the program waits for
// the next key, the part still in the runtime's buffer included.
TEST(Console, OutputIsInItsFileWhileTheProgramWaitsForAKey) {
  std::string dir = kittest::temp_dir();
  PtyOptions o;
  o.stdout_file = dir + "/out";
  Pty p = kittest::pty_start(kittest::test_program("tprog2"), {"lines"}, o);
  ASSERT_TRUE(kittest::pty_await_raw(p));
  std::string line(40, 'k');
  kittest::pty_type(p, line + "\r");
  ASSERT_TRUE(kittest::pty_expect(p, line + "\r\n"));
  std::string expect = "29:" + line + "$\r\n";
  std::string got;
  for (int i = 0; i < 500 && got.size() < expect.size(); i++) {
    ::usleep(10000);
    got = kittest::read_file(o.stdout_file);
  }
  EXPECT_EQ(got, expect);
  kittest::pty_type(p, "\x1a");
  EXPECT_EQ(kittest::pty_wait(p), 0);
  EXPECT_EQ(kittest::read_file(o.stdout_file), expect + "eof\r\n");
}

// Reading from a file while the output goes to the screen: the keyboard
// still stops the run.
TEST(Console, KeyboardIsWatchedWhenOnlyOutputIsTheTerminal) {
  std::string in = kittest::temp_dir() + "/in";
  kittest::write_file(in, "");
  Counter c = start_counter("tprog2", in);
  ASSERT_TRUE(kittest::pty_await_raw(c.p));
  ASSERT_TRUE(kittest::pty_expect(c.p, "\n3\r"));
  kittest::pty_type(c.p, "\x03");
  EXPECT_EQ(kittest::pty_wait(c.p), 7);
  EXPECT_TRUE(kittest::pty_is_cooked(c.p));
}

// poll removes the key it returns: the line read afterwards does not hold
// it, nor any byte of a key's escape sequence.
TEST(Console, PollReturnsKeyCodesAndConsumesTheKey) {
  struct Case {
    const char* name;
    const char* pause;
    std::string keys, code;
  };
  const Case cases[] = {
      {"letter", "1", "z", "7A"},
      {"byte above 127", "1", "\xe9", "E9"},
      {"Ctrl-C is a key without pause", "0", "\x03", "3"},
      {"Ctrl-S is a key without pause", "0", "\x13", "13"},
      {"Ctrl-S and a key give 0, then the next key", "1", "\x13yz", "7A"},
      {"lone Esc", "1", "\x1b", "1B"},
      {"Up", "1", "\x1b[A", "B9"},
      {"Down", "1", "\x1b[B", "C1"},
      {"Right", "1", "\x1b[C", "BE"},
      {"Left", "1", "\x1b[D", "BC"},
      {"Home", "1", "\x1b[H", "B8"},
      {"End", "1", "\x1b[F", "C0"},
      {"Insert", "1", "\x1b[2~", "C3"},
      {"Delete", "1", "\x1b[3~", "C4"},
      {"Page Up", "1", "\x1b[5~", "BA"},
      {"Page Down", "1", "\x1b[6~", "C2"},
      {"F1", "1", "\x1bOP", "AC"},
      {"F2", "1", "\x1bOQ", "AD"},
      {"F5", "1", "\x1b[15~", "B0"},
      {"F10", "1", "\x1b[21~", "B5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string err = kittest::temp_dir() + "/err";
    PtyOptions o;
    o.stderr_file = err;
    Pty p = kittest::pty_start(kittest::test_program("tprog2"), {"wait", c.pause}, o);
    ASSERT_TRUE(kittest::pty_await_raw(p));
    kittest::pty_type(p, c.keys);
    EXPECT_TRUE(kittest::pty_expect(p, "key " + c.code + "\r"));
    kittest::pty_type(p, "ok\r\x1a");
    EXPECT_EQ(kittest::pty_wait(p), 0);
    EXPECT_NE(p.seen.find("3:ok$\r"), std::string::npos) << p.seen;
    EXPECT_EQ(kittest::read_file(err), "wait\r\nok\r\n\x1a");
  }
}

TEST(Console, TerminalModeIsRestoredAfterANormalEndAndAfterCtrlC) {
  for (const char* keys : {"\x1a", "\x03"}) {
    std::string dir = kittest::temp_dir();
    PtyOptions o;
    o.stdout_file = dir + "/out";
    Pty p = kittest::pty_start(kittest::test_program("tprog2"), {}, o);
    ASSERT_TRUE(kittest::pty_await_raw(p));
    kittest::pty_type(p, keys);
    kittest::pty_wait(p);
    EXPECT_TRUE(kittest::pty_is_cooked(p)) << "after " << int(keys[0]);
  }
}

TEST(Console, TerminalModeIsRestoredAfterAFatalSignal) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(sig);
    Pty p = kittest::pty_start(kittest::test_program("tprog2"), {"wait", "1"});
    ASSERT_TRUE(kittest::pty_await_raw(p));
    ASSERT_TRUE(kittest::pty_expect(p, "wait"));
    kittest::pty_signal(p, sig);
    EXPECT_EQ(kittest::pty_wait(p), 128 + sig);
    EXPECT_TRUE(kittest::pty_is_cooked(p));
  }
}

// A filter whose input and output are both redirected (say, ahead of a
// pager that reads the same keyboard) leaves the terminal alone: the
// terminal echoes and edits as before and its own Ctrl-C still interrupts.
TEST(Console, BothStreamsRedirectedLeaveTheTerminalAlone) {
  std::string dir = kittest::temp_dir();
  kittest::write_file(dir + "/in", "");
  Pty p = kittest::pty_start(kittest::test_program("tprog2"), {"wait", "1"}, dir + "/in",
                             dir + "/out");
  ASSERT_TRUE(kittest::pty_expect(p, "wait"));
  EXPECT_TRUE(kittest::pty_is_cooked(p));
  kittest::pty_type(p, "z");
  EXPECT_TRUE(kittest::pty_expect(p, "z")) << "the terminal's own echo";
  kittest::pty_type(p, "\x03");
  EXPECT_EQ(kittest::pty_wait(p), 128 + SIGINT);
  EXPECT_TRUE(kittest::pty_is_cooked(p));
  EXPECT_EQ(kittest::read_file(dir + "/out"), "");
}

// A program started in the background (a process group that is not the
// terminal's) leaves the terminal's mode alone, which would stop it with
// SIGTTOU, and looks at no keys, which would stop it with SIGTTIN: it
// runs to its end.
TEST(Jobs, ABackgroundRunNeverStopsAndTakesNoKeys) {
  std::string dir = kittest::temp_dir();
  kittest::write_file(dir + "/in", "alpha\r\nbeta\r\n");
  kittest::write_file(dir + "/empty", "");
  kittest::write_file(dir + "/t.txt", "one\r\n");
  kittest::write_file(dir + "/cmds", "1p\r\n");
  kittest::write_file(dir + "/80X86.MIT", kittest::read_file(kittest::fixtures() + "/../tables/80X86.MIT"));
  struct {
    std::string path;
    std::vector<std::string> args;
    const char* in;
    const char* seen;  // on the terminal by the end
    int code;
  } const cases[] = {
      {kittest::test_program("tprog2"), {"poll", "40"}, "empty", "39", 3},  // no key came to the end
      {kittest::program("TROVA"), {"a"}, "in", "beta", 0},
      {kittest::program("BLANCO"), {}, "in", "beta", 0},
      {kittest::program("VEXA"), {"\x01"}, "in", "`mqi`", 0},
      {kittest::program("SCRIVA"), {"t.txt"}, "cmds", "*one", 0},
      {kittest::program("ZEMRA"), {"-O"}, "empty", "mitbuf[]: used", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    PtyOptions o;
    o.cwd = dir;
    o.stdin_file = dir + "/" + c.in;
    o.job = PtyOptions::Job::background;
    Pty p = kittest::pty_start(c.path, c.args, o);
    kittest::pty_type(p, "q");  // a key the program must leave to the terminal
    EXPECT_EQ(kittest::pty_wait(p), c.code);
    EXPECT_NE(p.seen.find(c.seen), std::string::npos) << p.seen;
    EXPECT_EQ(p.seen.find("key"), std::string::npos);
    EXPECT_TRUE(kittest::pty_is_cooked(p));
  }
}

// Without a terminal the console bytes are ordinary characters.
TEST(NoConsole, ControlBytesFromAPipeAreOrdinaryCharacters) {
  struct Case {
    const char* name;
    std::string in, out;
  };
  const Case cases[] = {
      {"backspace is stored", "ab\bc\r\n", "5:ab\bc$\r\n"},
      {"Ctrl-X is stored", "ab\x18" "d\r\n", "5:ab\x18" "d$\r\n"},
      {"Ctrl-C is a character", "a\x03" "b\r\n", "4:a\x03" "b$\r\n"},
      {"DEL stays DEL", "a\x7f\r\n", "3:a\x7f$\r\n"},
      {"lone LF is dropped", "a\nb\r\n", "3:ab$\r\n"},
      {"Ctrl-Z ends, reading goes on", "a\x1a" "b\r\n", "1:a\r\n2:b$\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kittest::RunResult r = kittest::run(kittest::test_program("tprog2"), {}, c.in);
    EXPECT_EQ(r.out, c.out + "eof\r\n");
    EXPECT_EQ(r.err, "") << "nothing is echoed";
    EXPECT_EQ(r.code, 0);
  }
}

// A slow program upstream must not look like the end of the input.
TEST(NoConsole, SlowWriterInAPipeLosesNoLine) {
  kittest::RunResult r = kittest::run(
      "/bin/sh",
      {"-c", "(printf 'a\\r\\n'; sleep 1; printf 'b\\r\\n') | '" + kittest::test_program("tprog2") + "'"});
  EXPECT_EQ(r.out, "2:a$\r\n2:b$\r\neof\r\n");
  EXPECT_EQ(r.code, 0);
}

TEST(NoConsole, ExitReportOfEachEdition) {
  struct Case {
    const char* prog;
    const char* code;
    int exit;
    std::string err;
  };
  const Case cases[] = {
      {"tprog1", "7", 7, "Exit Code: 7\r\n"},
      {"tprog2", "7", 7, "\aExit Code: 7\r\n"},
      {"tprog1", "300", 44, "Exit Code: 44\r\n"},
      {"tprog2", "300", 44, "\aExit Code: 44\r\n"},
      {"tprog1", "256", 0, ""},
      {"tprog2", "256", 0, ""},
      {"tprog2", "0", 0, ""},
      {"tprog2", "255", 255, "\aExit Code: 255\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prog) + " exit " + c.code);
    kittest::RunResult r = kittest::run(kittest::test_program(c.prog), {"exit", c.code});
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.code, c.exit);
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
