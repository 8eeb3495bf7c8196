// The shipped table through ZEMRA at every level: it compiles, its usage
// leaves room in every table, and the listing gives back each line with the
// translation the table wrote.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <set>

#include "tests/support/run.h"
#include "tests/table/mit.h"

namespace {

using mittest::Line;

struct Usage {
  unsigned mn = 0, op = 0, mi = 0, buf = 0;
};

// expected_usage: what storing the lines accepted at level costs.
Usage expected_usage(const std::vector<Line>& lines, unsigned level) {
  Usage u;
  std::set<std::string> mns, keys;
  for (const auto& l : lines) {
    if (!mittest::accepted(l, level)) continue;
    std::string upper = l.mnemonic;
    if (mns.insert(upper).second) u.buf += 3 + static_cast<unsigned>(upper.size());
    std::string k = mittest::key(l);
    if (keys.insert(k).second) u.buf += 1 + static_cast<unsigned>(k.size());
    u.mi++;
    u.buf += 6;
    for (const auto& it : l.items) u.buf += it.literal ? 2 : 1;
  }
  u.mn = static_cast<unsigned>(mns.size());
  u.op = static_cast<unsigned>(keys.size());
  return u;
}

// figure: the number after `label` in text, or -1.
long figure(const std::string& text, const std::string& label) {
  size_t at = text.find(label);
  if (at == std::string::npos) return -1;
  return std::strtol(text.c_str() + at + label.size(), nullptr, 10);
}

// listing_text: what the listing shows of a line: from the mnemonic (after
// a "+") to the end, cut at ";" and trailing blanks.
std::string listing_text(const Line& l) {
  std::string t = l.text.substr(0, l.text.find(';'));
  size_t i = 0;
  for (int field = 1; field < 3; field++) {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) i++;
    while (i < t.size() && t[i] != ' ' && t[i] != '\t') i++;
  }
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) i++;
  if (i < t.size() && t[i] == '+') i++;
  t = t.substr(i);
  while (!t.empty() && static_cast<unsigned char>(t.back()) <= 32) t.pop_back();
  return t;
}

// decoded: the translation as the listing decodes it.
std::string decoded(const Line& l) {
  static const std::map<std::string, std::string> text = {
      {"/r1", "/r1 "}, {"+f", "+f  "}, {"+i1", "+i1 "}, {"+r1", "+r1 "}, {"+r2", "+r2 "}, {"i1", "i1  "},
      {"i2", "i2  "},  {"i3", "i3  "}, {"o1", "o1  "},  {"o2", "o2  "},  {"p1", "p1  "},  {"p2", "p2  "},
      {"$1", "$1  "},  {"w6", "w6 "}};
  std::string s;
  for (size_t i = 0; i < l.items.size(); i++) {
    if (i) s += ' ';
    const auto& it = l.items[i];
    if (it.literal) {
      char b[8];
      std::snprintf(b, sizeof b, "%2X ", it.value);
      s += b;
    } else if (text.count(it.dir)) {
      s += text.at(it.dir);
    } else {
      s += it.dir.size() == 3 ? it.dir + " " : it.dir;  // "/01 " ... and "/r12" ...
    }
  }
  return s;
}

std::string copy_table() {
  std::string dir = kittest::temp_dir();
  kittest::write_file(dir + "/80X86.MIT", mittest::table_bytes());
  return dir;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

class TableAtLevel : public ::testing::TestWithParam<unsigned> {};

TEST_P(TableAtLevel, CompilesWithRoomAndListsEveryLine) {
  unsigned level = GetParam();
  auto lines = mittest::table_lines(mittest::table_bytes());
  std::string dir = copy_table();
  kittest::RunOptions o;
  o.cwd = dir;
  auto r = kittest::run(kittest::program("ZEMRA"), {"-" + std::to_string(level), "-O", "-L", "80x86"}, "", o);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(exists(dir + "/80X86.OBJ"));

  // Usage: as the lines add up, and at least 5% of every hashed table left;
  // mitbuf the forms fill to the last bytes, so there only that they fit.
  Usage want = expected_usage(lines, level);
  Usage got{static_cast<unsigned>(figure(r.err, "mntbl[]: used")), static_cast<unsigned>(figure(r.err, "optbl[]: used")),
            static_cast<unsigned>(figure(r.err, "mitbl[]: used")), static_cast<unsigned>(figure(r.err, "mitbuf[]: used"))};
  EXPECT_EQ(got.mn, want.mn);
  EXPECT_EQ(got.op, want.op);
  EXPECT_EQ(got.mi, want.mi);
  EXPECT_EQ(got.buf, want.buf);
  EXPECT_LE(got.mn * 100, 363u * 95) << "mntbl";
  EXPECT_LE(got.op * 100, 107u * 95) << "optbl";
  EXPECT_LE(got.mi * 100, 671u * 95) << "mitbl";
  EXPECT_LE(got.buf, 8200u) << "mitbuf";

  long instr = figure(r.err, "instructions:");
  long looks = figure(r.err, "looks:");
  long ratio = figure(r.err, "looks/instruction:");
  EXPECT_EQ(instr, static_cast<long>(want.mi));
  EXPECT_GE(ratio, 3);
  char line[200];
  std::snprintf(line, sizeof line,
                "level %u: mntbl %u/363 optbl %u/107 mitbl %u/671 mitbuf %u/8200, %ld looks, "
                "looks/instruction %ld (%.2f)\n",
                level, got.mn, got.op, got.mi, got.buf, looks, ratio, instr > 0 ? double(looks) / instr : 0.0);
  std::cout << line;
  RecordProperty("usage", line);

  // Listing: one line per accepted table line, in order, each with its own
  // translation decoded.
  std::vector<std::string> listed;
  for (const auto& t : mittest::text_lines(r.out))
    if (!t.empty() && t.rfind("---- instruction ----", 0) != 0) listed.push_back(t);
  size_t n = 0;
  for (const auto& l : lines) {
    if (!mittest::accepted(l, level)) continue;
    ASSERT_LT(n, listed.size()) << "listing ends before line " << l.lineno;
    const std::string& got_line = listed[n++];
    char head[64];
    std::snprintf(head, sizeof head, "%-30s      ", listing_text(l).c_str());
    std::string text = listing_text(l).size() > 30 ? listing_text(l) + "      " : head;
    ASSERT_GE(got_line.size(), text.size() + 10) << got_line;
    EXPECT_EQ(got_line.substr(0, text.size()), text) << "line " << l.lineno;
    long lk = std::strtol(got_line.substr(text.size(), 3).c_str(), nullptr, 10);
    EXPECT_GE(lk, 3) << got_line;
    EXPECT_EQ(got_line.substr(text.size() + 3), "       " + decoded(l)) << "line " << l.lineno;
  }
  EXPECT_EQ(n, listed.size());
}

INSTANTIATE_TEST_SUITE_P(Levels, TableAtLevel, ::testing::Values(0u, 1u, 2u, 3u),
                         [](const auto& info) { return "level" + std::to_string(info.param); });

// With no arguments ZEMRA reads 80X86.MIT from the current directory.
TEST(TableDefault, FoundWithoutArguments) {
  std::string dir = copy_table();
  kittest::RunOptions o;
  o.cwd = dir;
  auto r = kittest::run(kittest::program("ZEMRA"), {}, "", o);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("---- instruction ----"), std::string::npos);
  EXPECT_NE(r.err.find("looks/instruction:"), std::string::npos);
  EXPECT_FALSE(exists(dir + "/80X86.OBJ"));
}

}  // namespace
