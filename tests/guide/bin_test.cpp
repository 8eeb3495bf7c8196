// build/bin is what the README puts first on a user's path: the five
// programs and their lower-case links, and nothing of the tests'.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/run.h"

namespace {

namespace fs = std::filesystem;

const char* const programs[] = {"ZEMRA", "SCRIVA", "TROVA", "BLANCO", "VEXA"};

// Shifts every character by the same distance, so it holds only for names made wholly of A to Z:
// 'Z' (90) becomes 'z' (122), but a digit would turn into another character.
std::string lower_case(std::string name) {
  for (char& c : name) c = static_cast<char>(c - 'A' + 'a');
  return name;
}

TEST(BuildBin, HoldsTheFiveProgramsAndTheirLinksOnly) {
  std::set<std::string> want, found;
  for (const char* p : programs) {
    want.insert(p);
    want.insert(lower_case(p));
  }
  // The iterator leaves out "." and ".." but gives hidden files and subdirectories, so those count
  // as strays too.
  for (const fs::directory_entry& e : fs::directory_iterator(KIT_BIN_DIR))
    found.insert(e.path().filename().string());
  for (const std::string& name : found)
    EXPECT_TRUE(want.count(name)) << KIT_BIN_DIR "/" << name
                                  << " is none of the kit's programs (a test's program goes to build/tests/bin;"
                                     " one left by an older build can be deleted)";
  for (const std::string& name : want) EXPECT_TRUE(found.count(name)) << name << " missing";
}

TEST(BuildBin, EachLowerCaseNameLinksToItsProgram) {
  for (const char* p : programs) {
    std::string lower = lower_case(p);
    SCOPED_TRACE(lower);
    fs::path link = kittest::program(lower);
    // symlink_status looks at the link itself, where status would follow it to the program. The
    // assertion is fatal because read_symlink throws on anything but a link.
    ASSERT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    // The link's text must be the bare name, "ZEMRA" for zemra; an absolute path to the same
    // program fails.
    EXPECT_EQ(fs::read_symlink(link), fs::path(p));
    EXPECT_TRUE(fs::is_regular_file(fs::status(kittest::program(p))));
  }
}

}  // namespace
