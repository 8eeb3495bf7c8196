// Runs every ```console block of the README in order, in one shell, as a
// reader would: from the top of a clone (a stand-in holding the shipped
// table and build/bin), where the first block puts build/bin on the PATH
// and moves to a scratch directory.  It compares what each "$ " command
// prints with the lines the README shows under it, and checks that the
// clone gets no new files.  Standard error joins standard output, as on a
// terminal; CR and BEL are dropped from what the programs print, since a
// terminal does not show them either.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run.h"

namespace {

struct Step {
  std::string command;  // may span lines (a here-document)
  std::string shown;    // the output the README shows
};

// tour: the steps of every console block, in order.
std::vector<Step> tour(const std::string& readme) {
  std::vector<Step> steps;
  std::istringstream in(readme);
  std::string line, heredoc;
  bool inblock = false;
  while (std::getline(in, line)) {
    if (!inblock) {
      inblock = line == "```console";
      continue;
    }
    if (line == "```") {
      inblock = false;
    } else if (!heredoc.empty()) {
      steps.back().command += "\n" + line;
      if (line == heredoc) heredoc.clear();
    } else if (line.rfind("$ ", 0) == 0) {
      steps.push_back({line.substr(2), ""});
      size_t h = line.find("<<'");
      if (h != std::string::npos) heredoc = line.substr(h + 3, line.find('\'', h + 3) - h - 3);
    } else if (!steps.empty()) {
      steps.back().shown += line + "\n";
    }
  }
  return steps;
}

// as_shown: what a terminal shows of the bytes.
std::string as_shown(const std::string& s) {
  std::string r;
  for (char c : s)
    if (c != '\r' && c != '\a') r += c;
  return r;
}

// stand_in_clone: a directory laid out as the clone is after the build,
// as far as the tour reads it.
std::string stand_in_clone() {
  std::string clone = kittest::temp_dir();
  ::mkdir((clone + "/tables").c_str(), 0777);
  kittest::write_file(clone + "/tables/80X86.MIT", kittest::read_file(std::string(KIT_TABLES) + "/80X86.MIT"));
  ::mkdir((clone + "/build").c_str(), 0777);
  EXPECT_EQ(::symlink(KIT_BIN_DIR, (clone + "/build/bin").c_str()), 0);
  return clone;
}

// entries: every path under dir, links not followed.
std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    found.insert(e.path().lexically_relative(dir).string());
  return found;
}

TEST(Guide, EveryTourExampleGivesTheOutputShown) {
  std::vector<Step> steps = tour(kittest::read_file(KIT_README));
  ASSERT_FALSE(steps.empty()) << "the README shows no console examples";
  std::string clone = stand_in_clone();
  std::set<std::string> before = entries(clone);
  std::string tmp = kittest::temp_dir();

  // One shell runs the whole tour, so that files made early are there
  // later; a record separator after each command splits the output.
  const char sep = '\036';
  std::string script = "exec 2>&1\n";
  for (const Step& s : steps) script += s.command + "\nprintf '\\036'\n";
  kittest::RunOptions o;
  o.cwd = clone;
  o.env = {"TMPDIR=" + tmp};
  kittest::RunResult r = kittest::run("/bin/sh", {"-c", script}, "", o);

  std::vector<std::string> outputs;
  std::string out = as_shown(r.out);
  size_t from = 0;
  for (size_t at; (at = out.find(sep, from)) != std::string::npos; from = at + 1)
    outputs.push_back(out.substr(from, at - from));
  ASSERT_EQ(outputs.size(), steps.size()) << "the tour stopped early:\n" << out;
  for (size_t i = 0; i < steps.size(); i++)
    EXPECT_EQ(outputs[i], steps[i].shown) << "$ " << steps[i].command;
  EXPECT_EQ(entries(clone), before) << "the tour left files in the clone";
  // Its files went to the one directory it made under TMPDIR.
  std::vector<std::filesystem::path> made(std::filesystem::directory_iterator(tmp), {});
  ASSERT_EQ(made.size(), 1u) << "the tour should make one scratch directory";
  EXPECT_FALSE(entries(made[0].string()).empty());
}

// CI must run what the README tells a new user to run.
TEST(Guide, CiRunsTheReadmeTestCommand) {
  std::string readme = kittest::read_file(KIT_README);
  std::string ci = kittest::read_file(KIT_CI_RUN);
  const std::string start = "bash .ci/deps && ";
  size_t found = 0;
  std::istringstream in(readme);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(start, 0) != 0 || line.find("ctest ") == std::string::npos) continue;
    found++;
    EXPECT_NE(ci.find("\n" + line + "\n"), std::string::npos) << line;
  }
  EXPECT_EQ(found, 1u) << "the README should show one test command";
}

}  // namespace
