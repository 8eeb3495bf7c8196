/*
 * Runs SCRIVA on scripted commands and gathers its output, exit code and the t.txt it leaves. The
 * case tables go through check(), which calls edit() for a new directory each time; runin() uses a
 * directory the caller has filled. Scripts and expected texts are written with LF and converted by
 * crlf().
 */
#include "tests/scriva/edit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace scrivatest {

std::string repeat(char ch, size_t n) { return std::string(n, ch); }

std::set<std::string> names(const std::string& dir) {
  std::set<std::string> s;
  for (const auto& e : std::filesystem::directory_iterator(dir)) s.insert(e.path().filename());
  return s;
}

kittest::RunResult runin(const std::string& dir, const std::vector<std::string>& args,
                         const std::string& commands, const kittest::RunOptions& options) {
  kittest::RunOptions o = options;
  o.cwd = dir;
  return kittest::run(kittest::program("SCRIVA"), args, crlf(commands), o);
}

Edit edit(const std::string& start, const std::string& commands,
          const std::vector<std::string>& args, const kittest::RunOptions& options) {
  Edit e;
  e.dir = kittest::temp_dir();
  // A start of "-" means no t.txt at all, which differs from an empty one; the same mark reports a
  // missing file afterwards.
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
  // An empty after stands for a file left unchanged.
  EXPECT_EQ(e.file, crlf(c.after.empty() ? c.start : c.after));
  EXPECT_EQ(e.code, c.err.ends_with(FAILED) ? 7 : 0);
}

}  // namespace scrivatest
