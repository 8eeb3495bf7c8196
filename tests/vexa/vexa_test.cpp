// VEXA through the real program: the cipher against an exclusive-or done
// here, the round trip, usage, output errors and the console.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pty.h"
#include "tests/support/run.h"

namespace {

using Args = std::vector<std::string>;

const std::string USAGE = "usage: VEXA key\r\n";
const std::string REPORT = "\aExit Code: 7\r\n";

kittest::RunResult vexa(const Args& args, const std::string& input,
                        const kittest::RunOptions& o = {}) {
  return kittest::run(kittest::program("VEXA"), args, input, o);
}

// cipher: byte p of s combined with key character p modulo the key length.
std::string cipher(const std::string& s, const std::string& key) {
  std::string t = s;
  for (size_t p = 0; p < t.size(); p++) t[p] = static_cast<char>(t[p] ^ key[p % key.size()]);
  return t;
}

// all_bytes: every byte value twice and a few more, so that an odd length
// leaves the key part-used at the end.
std::string all_bytes() {
  std::string s;
  for (int round = 0; round < 2; round++)
    for (int b = 0; b < 256; b++) s += static_cast<char>(b);
  return s + "\r\n\x1a";
}

// long_key: n printable characters, no blank, none a dash at the start.
std::string long_key(size_t n) {
  std::string k;
  for (size_t i = 0; i < n; i++) k += static_cast<char>('!' + (i * 7) % 94);
  return k;
}

struct KeyCase {
  const char* name;
  std::string key;   // the argument
  std::string used;  // what the cipher uses of it
};

const KeyCase key_cases[] = {
    {"one character", "K", "K"},
    {"two characters", "x~", "x~"},
    {"81 characters", long_key(81), long_key(81)},
    {"over 81 characters", long_key(100), long_key(81)},
};

TEST(VexaCipher, FilesRoundTripEveryByte) {
  const std::string plain = all_bytes();
  for (const auto& k : key_cases) {
    SCOPED_TRACE(k.name);
    auto dir = kittest::temp_dir();
    kittest::write_file(dir + "/plain", plain);
    kittest::RunOptions enc;
    enc.stdin_file = dir + "/plain";
    enc.stdout_file = dir + "/secret";
    auto r = vexa({k.key}, "", enc);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    std::string secret = kittest::read_file(dir + "/secret");
    EXPECT_TRUE(secret == cipher(plain, k.used));

    kittest::RunOptions dec;
    dec.stdin_file = dir + "/secret";
    dec.stdout_file = dir + "/again";
    r = vexa({k.key}, "", dec);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(kittest::read_file(dir + "/again") == plain);
  }
}

// Input of several 4096-byte buffers, so that the key runs on across
// every refill, from a file and from a pipe.
TEST(VexaCipher, KeyPairingRunsOnAcrossBuffers) {
  std::string plain;
  for (int i = 0; i < 3 * 4096 + 17; i++) plain += static_cast<char>((i * 131 + i / 7) & 0xff);
  const std::string keys[] = {"K", "seven!!", long_key(81)};
  for (const std::string& key : keys) {
    SCOPED_TRACE(key.size());
    auto dir = kittest::temp_dir();
    kittest::write_file(dir + "/plain", plain);
    kittest::RunOptions o;
    o.stdin_file = dir + "/plain";
    o.stdout_file = dir + "/secret";
    auto r = vexa({key}, "", o);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(kittest::read_file(dir + "/secret") == cipher(plain, key)) << "file";
    r = vexa({key}, plain);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out == cipher(plain, key)) << "pipe";
  }
}

// Input and output of several of the host layer's 128 KiB stretches that
// begin off their boundaries: the input read from a place that an earlier
// reader left, the output appended to a file.
TEST(VexaCipher, StretchesOffTheirBoundaries) {
  std::string plain;
  for (int i = 0; i < 3 * 131072 + 777; i++) plain += static_cast<char>((i * 131 + i / 7) & 0xff);
  for (int skip : {0, 1000, 131072 - 100}) {
    for (int before : {0, 1, 5000}) {
      SCOPED_TRACE(testing::Message() << "skip " << skip << ", before " << before);
      auto dir = kittest::temp_dir();
      kittest::write_file(dir + "/plain", plain);
      kittest::write_file(dir + "/secret", std::string(before, 'b'));
      std::string dd = skip ? "dd bs=" + std::to_string(skip) + " count=1 of=skipped 2> dd.err; " : "";
      std::string cmd = "(" + dd + "exec " + kittest::program("VEXA") + " seven!!) < plain >> secret";
      kittest::RunOptions o;
      o.cwd = dir;
      auto r = kittest::run("/bin/sh", {"-c", cmd}, "", o);
      EXPECT_EQ(r.code, 0) << r.err;
      std::string want = std::string(before, 'b') + cipher(plain.substr(skip), "seven!!");
      EXPECT_TRUE(kittest::read_file(dir + "/secret") == want);
    }
  }
}

TEST(VexaCipher, PipeCarriesCtrlZAsData) {
  const std::string plain = all_bytes();
  auto r = vexa({"x~"}, plain);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out == cipher(plain, "x~"));
}

// The key is one argument as the shell gave it: quoted, blanks and all;
// words beyond it are refused before anything is read.
TEST(VexaCipher, TheKeyIsOneArgumentBlanksAndAll) {
  struct Case {
    const char* name;
    Args args;
    std::string key;  // the key the cipher uses; empty: refused with the usage line
  };
  const std::string spaced = "a long pass phrase " + long_key(70);
  const Case cases[] = {
      {"a passphrase without quotes", {"my", "secret", "passphrase"}, ""},
      {"two words", {"ab", "cd"}, ""},
      {"a key and an empty argument", {"key", ""}, ""},
      {"quoted words", {"my secret passphrase"}, "my secret passphrase"},
      {"blanks and a tab as given", {"my  secret\tx"}, "my  secret\tx"},
      {"a leading blank", {" lead"}, " lead"},
      {"a dash inside", {"a -b"}, "a -b"},
      {"a dash first", {"-x y"}, ""},
      {"blanks only", {"   "}, ""},
      {"over 81 characters with blanks", {spaced}, spaced.substr(0, 81)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = vexa(c.args, "hello, world\r\n");
    if (c.key.empty()) {
      EXPECT_EQ(r.code, 7);
      EXPECT_EQ(r.err, USAGE + REPORT);
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_EQ(r.code, 0) << r.err;
      EXPECT_TRUE(r.out == cipher("hello, world\r\n", c.key));
    }
  }
}

TEST(VexaCipher, EmptyInputGivesEmptyOutput) {
  auto r = vexa({"key"}, "");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

TEST(VexaUsage, MissingOrDashKey) {
  const Args cases[] = {{}, {"-x"}, {"-"}, {"-x", "key"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args.empty() ? "no argument" : args[0]);
    auto r = vexa(args, "abc");
    EXPECT_EQ(r.code, 7);
    EXPECT_EQ(r.err, USAGE + REPORT);
    EXPECT_EQ(r.out, "");
  }
}

TEST(VexaOutput, DeviceThatRefusesWrites) {
  kittest::RunOptions o;
  o.stdout_file = kittest::full_device();
  if (o.stdout_file.empty()) GTEST_SKIP() << "no device nodes here";
  auto r = vexa({"k"}, "abc", o);
  EXPECT_EQ(r.code, 7);
  EXPECT_EQ(r.err, "output error\r\n" + REPORT);
}

TEST(VexaOutput, FileThatStopsGrowing) {
  std::string plain(100, 'p');
  for (int i = 0; plain.size() < 300000; i++) plain += static_cast<char>(i * 7 % 251);
  // Small limits fail while bytes are written, the others at the final
  // write-out; neither may end as a success.  Past 100 bytes the limit
  // falls on, inside and just past the host layer's 128 KiB stretches.
  const struct {
    long limit;
    size_t len;
    int code;
  } cases[] = {{0, 5, 7},        {0, 100, 7},       {31, 100, 7},       {32, 100, 7},
               {33, 100, 7},     {99, 100, 7},      {100, 100, 0},      {0, 0, 0},
               {131072, 300000, 7}, {131073, 300000, 7}, {200000, 300000, 7}, {300000, 300000, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE("limit " + std::to_string(k.limit) + ", " + std::to_string(k.len) + " bytes");
    auto dir = kittest::temp_dir();
    kittest::RunOptions o;
    o.stdout_file = dir + "/out";
    o.fsize_limit = k.limit;
    std::string in = plain.substr(0, k.len);
    auto r = vexa({"k"}, in, o);
    EXPECT_EQ(r.code, k.code);
    EXPECT_EQ(r.err, k.code ? "output error\r\n" + REPORT : "");
    std::string file = kittest::read_file(dir + "/out");
    std::string want = cipher(in, "k");
    EXPECT_LE(file.size(), size_t(k.limit));
    EXPECT_TRUE(want.compare(0, file.size(), file) == 0);
    if (k.code == 0) {
      EXPECT_TRUE(file == want);
    }
  }
}

// The console: standard input and output are a pseudo-terminal.  Output to
// a device is unbuffered, so each enciphered byte shows as soon as it is
// written; each key is typed only after the previous one has shown, so that
// poll finds a key waiting exactly where a test types two at once.

TEST(VexaConsole, KeysAreEncipheredUnechoed) {
  // Key "KZ": 'a'^K '*', CR^Z 'W', Ctrl-C^K 'H', 'b'^Z '8', 'd'^K '/'.
  auto p = kittest::pty_start(kittest::program("VEXA"), {"KZ"});
  ASSERT_TRUE(kittest::pty_await_raw(p, 5000));
  const struct {
    const char* keys;
    const char* shows;
  } steps[] = {
      {"a", "*"},
      {"\r", "W"},     // Enter is CR alone
      {"\x03", "H"},   // Ctrl-C typed as input is data
      {"bc", "8"},     // c waits while b is read: poll takes it
      {"d", "/"},
  };
  for (const auto& k : steps) {
    SCOPED_TRACE(k.keys);
    kittest::pty_type(p, k.keys);
    EXPECT_TRUE(kittest::pty_expect(p, k.shows));
  }
  kittest::pty_type(p, "\x1a");  // Ctrl-Z ends the input at the console
  EXPECT_EQ(kittest::pty_wait(p), 0);
  EXPECT_EQ(p.seen, "*WH8/");
}

TEST(VexaConsole, CtrlCSeenByPollEndsTheRun) {
  auto p = kittest::pty_start(kittest::program("VEXA"), {"K"});
  ASSERT_TRUE(kittest::pty_await_raw(p, 5000));
  kittest::pty_type(p, "x\x03");  // poll after x finds the Ctrl-C
  EXPECT_EQ(kittest::pty_wait(p), 7);
  // The run ends before x is written ('x'^'K' would be '3').
  EXPECT_EQ(p.seen.substr(0, 13), "\aExit Code: 7");
}

}  // namespace
