// VEXA on an arbitrary argument (the first line) and input (the rest): a
// finished run gives every byte of the input exclusive-or the key, which is
// the one argument as the shell gave it, blanks and all.
#include "fuzz/driver.h"

int kit_main_vexa(int argc, char** argv);

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// key_of: the key VEXA takes from one host argument: the command tail as
// given (127 characters, 81 of them the key), or none when the argument
// holds no word.
std::string key_of(const std::string& args) {
  std::string tail = args.substr(0, std::min<size_t>(args.find('\0'), 127));
  size_t b = 0;
  while (b < tail.size() && blank(tail[b])) b++;
  return b == tail.size() ? std::string() : tail.substr(0, 81);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string args, body;
  kitfuzz::split_args(data, size, args, body);
  kitfuzz::Outcome o = kitfuzz::run_program(kit_main_vexa, "VEXA", args, body);
  kitfuzz::expect_exit(o, {0, 7}, true);
  std::string key = key_of(args);
  bool usage = key.empty() || key[0] == '-';
  if (usage != (o.code == 7)) kitfuzz::fail("usage refused or taken wrongly", o);
  if (o.code == 0) {
    std::string want = body;
    for (size_t i = 0; i < want.size(); i++) want[i] = static_cast<char>(want[i] ^ key[i % key.size()]);
    if (o.out != want) kitfuzz::fail("output is not the input under the key", o);
  }
  return 0;
}
