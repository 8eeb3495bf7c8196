#include "tests/scriva/edit.h"

#include <gtest/gtest.h>

#include <fstream>

namespace scrivatest {

std::string repeat(char ch, size_t n) { return std::string(n, ch); }

Edit edit(const std::string& start, const std::string& commands,
          const std::vector<std::string>& args, const kittest::RunOptions& options) {
  Edit e;
  e.dir = kittest::temp_dir();
  if (start != "-") kittest::write_file(e.dir + "/t.txt", crlf(start));
  kittest::RunOptions o = options;
  o.cwd = e.dir;
  auto r = kittest::run(kittest::program("SCRIVA"), args, crlf(commands), o);
  e.out = r.out;
  e.err = r.err;
  e.code = r.code;
  std::ifstream f(e.dir + "/t.txt", std::ios::binary);
  e.file = f ? kittest::read_file(e.dir + "/t.txt") : "-";
  return e;
}

void check(const Case& c) {
  SCOPED_TRACE(c.name);
  Edit e = edit(c.start, c.commands);
  EXPECT_EQ(e.out, crlf(c.out));
  EXPECT_EQ(e.err, crlf(c.err));
  EXPECT_EQ(e.file, crlf(c.after.empty() ? c.start : c.after));
  EXPECT_EQ(e.code, c.err.ends_with(FAILED) ? 7 : 0);
}

}  // namespace scrivatest
