// The manual pages: clean for both formatters, and they show the programs'
// own usage lines, so a page cannot drift from its program unnoticed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run.h"

namespace {

const char* const pages[] = {"zemra", "scriva", "trova", "blanco", "vexa"};

std::string page(const std::string& name) { return std::string(KIT_MAN_DIR) + "/" + name + ".1"; }

TEST(ManPages, FormatWithoutAWarning) {
  for (const char* name : pages) {
    SCOPED_TRACE(name);
    kittest::RunOptions o;
    o.stderr_to_stdout = true;
    kittest::RunResult g = kittest::run("/usr/bin/groff", {"-man", "-ww", "-z", page(name)}, "", o);
    EXPECT_EQ(g.out, "");
    EXPECT_EQ(g.code, 0);
    kittest::RunResult m = kittest::run("/usr/bin/mandoc", {"-T", "lint", "-W", "warning", page(name)}, "", o);
    EXPECT_EQ(m.out, "");
    EXPECT_EQ(m.code, 0);
  }
}

// rendered: the page as plain text, one long line per paragraph.
std::string rendered(const std::string& name) {
  kittest::RunResult r = kittest::run("/usr/bin/groff", {"-man", "-Tascii", "-P-cbou", "-rLL=300n", page(name)});
  return r.out;
}

// usage_line: the line of err that holds "usage:" in either case, without CR.
std::string usage_line(const std::string& err) {
  size_t at = err.find("sage: ");
  if (at == std::string::npos || at == 0) return "";
  size_t end = err.find_first_of("\r\n", at);
  return err.substr(at - 1, end - at + 1);
}

TEST(ManPages, ShowTheProgramsOwnUsageLines) {
  struct Case {
    const char* prog;
    const char* page;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"ZEMRA", "zemra", {"-x"}}, {"SCRIVA", "scriva", {"-x"}}, {"TROVA", "trova", {}},
      {"BLANCO", "blanco", {"x"}}, {"VEXA", "vexa", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prog);
    kittest::RunResult r = kittest::run(kittest::program(c.prog), c.args);
    std::string usage = usage_line(r.err);
    ASSERT_NE(usage, "") << r.err;
    EXPECT_NE(rendered(c.page).find(usage), std::string::npos) << usage;
  }
}

}  // namespace
