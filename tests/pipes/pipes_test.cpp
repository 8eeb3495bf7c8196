// The programs as a live pipeline meets them: the writer waits for each
// answer before it sends the next line, and a line may come in pieces.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/live.h"
#include "tests/support/run.h"
#include "tests/clib/mix.h"

using namespace kittest;

namespace {

// A program that waited for more input than has arrived would never answer:
// the timeout is generous, so only that fault can make a step fail.
constexpr int ANSWER_MS = 15000;

struct Step {
  std::string send;
  std::string answer;  // what standard output must show next
};

struct Dialogue {
  std::string name;
  std::string program;
  std::vector<std::string> args;
  std::vector<Step> steps;
};

std::string xored(const std::string& s, char key) {
  std::string r = s;
  for (char& c : r) c = static_cast<char>(c ^ key);
  return r;
}

// A piece that ends where the runtime's host pieces of 512 bytes end: the
// bytes that have arrived are taken without a wait for more.
std::string lines_of_512s() {
  std::string s;
  for (int i = 0; i < 16; i++) s += "err" + std::string(59, 'a' + i) + "\r\n";
  return s;
}

std::string editor_dir() {
  std::string d = temp_dir();
  write_file(d + "/t.txt", "one\r\ntwo\r\nthree\r\n");
  return d;
}

const std::vector<Dialogue>& dialogues() {
  static const std::vector<Dialogue> all = {
      {"TROVA", "TROVA", {"err"},
       {{"err1\r\n", "err1\r\n"}, {"fine\r\nerr2\r\n", "err2\r\n"}, {"err3\r\n", "err3\r\n"},
        {lines_of_512s(), lines_of_512s()}}},
      {"TROVA inverted", "TROVA", {"~err"}, {{"ok1\r\n", "ok1\r\n"}, {"err\r\nok2\r\n", "ok2\r\n"}}},
      {"BLANCO", "BLANCO", {}, {{"a\tb\r\n", "a       b\r\n"}, {"\tc\r\n", "        c\r\n"}}},
      // Raw bytes: each piece comes back enciphered before the next is sent.
      {"VEXA", "VEXA", {"k"},
       {{"abc", xored("abc", 'k')},
        {"\r\nd", xored("\r\nd", 'k')},
        {std::string(1024, 'z'), xored(std::string(1024, 'z'), 'k')}}},
      // One command at a time, each answered before the next is sent.
      {"SCRIVA", "SCRIVA", {"t.txt"},
       {{"2p0\r\n", "\x1b[2J*two\r\n"}, {"1p\r\n", "\x1b[2J*one\r\n"}, {"l\r\n", "    1\r\n"},
        {"3s/e/E/p\r\n", "\x1b[2J*thrEe\r\n"}}},
      // Under the lower-case names the lines end in LF, or in CR LF read as
      // LF; a line is answered as soon as its LF has come.
      {"trova", "trova", {"err"}, {{"err1\n", "err1\n"}, {"fine\r\nerr2\r\n", "err2\n"}, {"err\r3\n", "err\r3\n"}}},
      {"blanco", "blanco", {}, {{"a\tb\n", "a       b\n"}, {"\tc\r\n", "        c\n"}}},
      // Into a pipe the lower-case editor writes each line's text alone.
      {"scriva", "scriva", {"t.txt"}, {{"2p0\n", "two\n"}, {"1p\r\n", "one\n"}}},
  };
  return all;
}

TEST(Pipes, EachAnswerComesBeforeTheNextLineIsSent) {
  for (const auto& d : dialogues()) {
    SCOPED_TRACE(d.name);
    Live l = live_start(program(d.program), d.args, false, d.name == "SCRIVA" || d.name == "scriva" ? editor_dir() : "");
    for (const auto& s : d.steps) {
      size_t at = l.seen.size();
      live_send(l, s.send);
      EXPECT_TRUE(live_expect(l, s.answer, at, ANSWER_MS)) << "no answer to " << s.send << " in " << l.seen;
    }
    // The end of the input still ends the program as before.
    EXPECT_EQ(live_wait(l), 0);
    EXPECT_EQ(l.errs, "");
  }
}

TEST(Pipes, ALineInSmallPiecesIsOneLine) {
  struct {
    std::string program;
    std::vector<std::string> args;
    std::vector<std::string> pieces;
    std::string out;
  } const cases[] = {
      {"TROVA", {"err"}, {"e", "rr", "1", "\r", "\n", "x\r\n"}, "err1\r\n"},
      {"TROVA", {"~x"}, {"ab", "c\r", "\nd", "ef\r\n"}, "abc\r\ndef\r\n"},
      // The column carries across the pieces.
      {"BLANCO", {}, {"abc", "\t", "d\r", "\n"}, "abc     d\r\n"},
      {"SCRIVA", {"t.txt"}, {"2", "p", "0\r", "\n", "l", "\r\n"}, "\x1b[2J*two\r\n    2\r\n"},
      // A CR whose LF comes in the next piece still ends the line with it.
      {"trova", {"~x"}, {"ab", "c\r", "\nd", "ef\n"}, "abc\ndef\n"},
      {"blanco", {}, {"abc", "\t", "d\r", "\n"}, "abc     d\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program + " " + c.pieces[0]);
    Live l = live_start(program(c.program), c.args, false, c.program == "SCRIVA" ? editor_dir() : "");
    for (const auto& p : c.pieces) {
      live_send(l, p);
      ::usleep(30000);  // each piece reaches the program by itself
    }
    EXPECT_EQ(live_wait(l), 0);
    EXPECT_EQ(l.seen, c.out);
  }
}

TEST(Pipes, AReadThatFailsIsReported) {
  // A directory as standard input: every read fails.
  RunOptions o;
  o.stdin_file = "/";
  for (const char* p : {"TROVA", "BLANCO", "VEXA"}) {
    SCOPED_TRACE(p);
    auto r = run(program(p), {std::string(p) == "BLANCO" ? "4" : "a"}, "", o);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "input error\r\n\aExit Code: 7\r\n");
    EXPECT_EQ(r.code, 7);
  }
}

TEST(Pipes, StandardOutputAndErrorKeepTheirOrderInOnePipe) {
  // The same interleaving as into one file, lines of both streams taking
  // turns, although output into a pipe is now held; runs long enough to go
  // out past the hold keep their place too.
  struct {
    int lines, run;
  } const cases[] = {{300, 0}, {20, 20000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines << " " << c.run);
    RunOptions o;
    o.stderr_to_stdout = true;
    auto r = run(test_program("clibprobe2"), {"mix", std::to_string(c.lines), std::to_string(c.run)}, "", o);
    EXPECT_EQ(r.code, 0);
    std::string expect = clibtest::mix_expected(c.lines, c.run);
    EXPECT_TRUE(r.out == expect) << r.out.substr(0, 200);
  }
}

TEST(Pipes, OutputIntoAPipeIsWholeAtTheEnd) {
  // Held output into a pipe: every byte arrives, in order, by the end; a
  // long run is more than the host layer holds at once.
  std::string in;
  for (int i = 0; i < 40000; i++) in += "line " + std::to_string(i) + "\tend\r\n";
  auto r = run(program("TROVA"), {"line"}, in);
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.out == in);
  auto v = run(program("VEXA"), {"key"}, in);
  auto back = run(program("VEXA"), {"key"}, v.out);
  EXPECT_TRUE(back.out == in);
}

}  // namespace
