#include "tests/conventions/conventions.h"

#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace conventions {

namespace {

std::string lower_of(const std::string& upper) {
  std::string s;
  for (char c : upper) s.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  return s;
}

void run_one(const Row& r, bool upper) {
  std::string prog = upper ? r.program : lower_of(r.program);
  SCOPED_TRACE(r.name + " (" + prog + ")");
  auto text = [&](const std::string& s) { return upper && !r.raw ? kittest::crlf(s) : s; };
  std::string dir = kittest::temp_dir();
  for (const auto& [name, bytes] : r.files) kittest::write_file(dir + "/" + name, text(bytes));
  kittest::RunOptions o;
  o.cwd = dir;
  kittest::RunResult got = kittest::run(kittest::program(prog), r.args, text(r.input), o);
  const Want& w = upper ? r.upper : r.lower;
  EXPECT_EQ(got.out, text(w.out));
  EXPECT_EQ(got.err, upper ? kittest::crlf(w.err) : w.err);
  EXPECT_EQ(got.code, w.code);
}

}  // namespace

void run_rows(const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    run_one(r, true);
    run_one(r, false);
  }
}

}  // namespace conventions
