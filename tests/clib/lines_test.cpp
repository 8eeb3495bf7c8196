// The two text conventions as one table: under the upper-case names a CR
// ends a line, an LF is dropped and Ctrl-Z ends; under the lower-case names
// an LF ends a line, a CR just before it goes with it and every other byte
// is a character.  Each row is read through fgetc, fgets and the filters'
// calls (textrun, textspan, textdecode), which must agree, and the lines read
// are written back with fputs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clib/clib.h"
#include "clib/internal/runtime.h"
#include "tests/clib/fixtures.h"

namespace {

using clib::Lines;

// Under: the convention for the scope of one row.
struct Under {
  explicit Under(Lines l) { clib::rt::set_lines(l); }
  ~Under() { clib::rt::set_lines(Lines::cr_lf); }
};

// chars_by_fgetc: every character fgetc gives until the end of the data
// (two results of -1 in a row), reading on past an end mark.
std::string chars_by_fgetc(const std::string& path) {
  int16_t fd = clibtest::open32(path, "r");
  std::string got;
  for (int ends = 0; ends < 2;) {
    int16_t c = clib::fgetc(fd);
    ends = c == clib::ENDFILE ? ends + 1 : 0;
    if (c != clib::ENDFILE) got.push_back(static_cast<char>(c));
  }
  clib::fclose(fd);
  return got;
}

// lines_by_fgets: each fgets result of capacity 193 (TROVA's), up to the
// first null.
std::vector<std::string> lines_by_fgets(const std::string& path) {
  int16_t fd = clibtest::open32(path, "r");
  std::vector<std::string> got;
  char line[193];
  while (got.size() < 100 && clib::fgets(line, sizeof line, fd)) got.emplace_back(line, clib::fgetslen());
  clib::fclose(fd);
  return got;
}

// chars_by_runs: the characters as a filter reads them from runs of raw
// bytes with the runtime's calls, one fgetc whenever no run is held,
// reading on past an end mark.
std::string chars_by_runs(const std::string& path) {
  int16_t fd = clibtest::open32(path, "r");
  std::string got;
  char run[64];
  for (int ends = 0; ends < 2;) {
    uint16_t n = clib::textrun(fd, run, sizeof run);
    if (n == 0) {
      int16_t c = clib::fgetc(fd);
      ends = c == clib::ENDFILE ? ends + 1 : 0;
      if (c == clib::ENDFILE) continue;
      got.push_back(static_cast<char>(c));
      continue;
    }
    ends = 0;
    for (uint16_t i = 0; i < n;) {
      uint16_t k = clib::textspan(run + i, static_cast<uint16_t>(n - i));
      got.append(run + i, k);
      i = static_cast<uint16_t>(i + k);
      if (i == n) break;
      uint16_t width;
      int16_t c = clib::textdecode(run + i, static_cast<uint16_t>(n - i), &width);
      EXPECT_GT(width, 0) << "a run ends inside a line end";
      i = static_cast<uint16_t>(i + (width ? width : 1));
      if (c >= 0) got.push_back(static_cast<char>(c));
    }
  }
  clib::fclose(fd);
  return got;
}

// written: the lines put back with fputs on a new file.
std::string written(const std::vector<std::string>& lines) {
  std::string path = clibtest::temp_file("", "out.txt");
  int16_t fd = clib::fopen(path.c_str(), "w");
  for (const auto& l : lines) clib::fputs(l.c_str(), fd);
  clib::fclose(fd);
  return kittest::read_file(path);
}

struct Row {
  Lines lines;
  const char* name;
  std::string in;
  std::vector<std::string> read;  // what successive fgets give
  std::string out;                // those lines written back
};

const std::string L191(191, 'x'), L192(192, 'x'), Q31(31, 'q');

const Row ROWS[] = {
    {Lines::lf, "LF", "a\nb\n", {"a\n", "b\n"}, "a\nb\n"},
    {Lines::lf, "CR LF reads as its LF twin", "a\r\nb\r\n", {"a\n", "b\n"}, "a\nb\n"},
    {Lines::lf, "a lone CR is a character", "a\rb\n", {"a\rb\n"}, "a\rb\n"},
    {Lines::lf, "CR CR LF keeps the first CR", "a\r\r\n", {"a\r\n"}, "a\r\n"},
    {Lines::lf, "Ctrl-Z in the middle is a character", "a\x1a" "b\n", {"a\x1a" "b\n"}, "a\x1a" "b\n"},
    {Lines::lf, "no final line end", "a\nb", {"a\n", "b"}, "a\nb"},
    {Lines::lf, "a CR at the very end is a character", "a\r", {"a\r"}, "a\r"},
    {Lines::lf, "empty input", "", {}, ""},
    {Lines::lf, "CR LF across the 32-byte buffer", Q31 + "\r\nx", {Q31 + "\n", "x"}, Q31 + "\nx"},
    {Lines::lf, "191 characters and CR LF fill one read", L191 + "\r\n", {L191 + "\n"}, L191 + "\n"},
    {Lines::lf, "192 characters leave the line end to the next read", L192 + "\r\n", {L192, "\n"}, L192 + "\n"},
    {Lines::lf, "192 characters and a CR", L192 + "\ry\n", {L192, "\ry\n"}, L192 + "\ry\n"},
    {Lines::cr_lf, "LF", "a\nb\n", {"ab"}, "ab"},
    {Lines::cr_lf, "CR LF", "a\r\nb\r\n", {"a\n", "b\n"}, "a\r\nb\r\n"},
    {Lines::cr_lf, "a lone CR ends the line", "a\rb\n", {"a\n", "b"}, "a\r\nb"},
    {Lines::cr_lf, "CR CR LF", "a\r\r\n", {"a\n", "\n"}, "a\r\n\r\n"},
    {Lines::cr_lf, "Ctrl-Z in the middle ends a read", "a\x1a" "b\r\n", {"a", "b\n"}, "ab\r\n"},
    {Lines::cr_lf, "no final line end", "a\r\nb", {"a\n", "b"}, "a\r\nb"},
    {Lines::cr_lf, "empty input", "", {}, ""},
    {Lines::cr_lf, "CR LF across the 32-byte buffer", Q31 + "\r\nx", {Q31 + "\n", "x"}, Q31 + "\r\nx"},
    {Lines::cr_lf, "191 characters and CR LF", L191 + "\r\n", {L191 + "\n"}, L191 + "\r\n"},
    {Lines::cr_lf, "192 characters", L192 + "\r\n", {L192, "\n"}, L192 + "\r\n"},
};

TEST(TextLines, EachConventionReadsAndWritesAsItsTableSays) {
  for (const Row& r : ROWS) {
    Under under(r.lines);
    std::string tag = std::string(r.lines == Lines::lf ? "LF: " : "CR LF: ") + r.name;
    std::string path = clibtest::temp_file(r.in);
    std::vector<std::string> lines = lines_by_fgets(path);
    EXPECT_EQ(lines, r.read) << tag;
    // fgetc and the filters' calls give the characters fgets gives.
    std::string chars;
    for (const auto& l : r.read) chars += l;
    EXPECT_EQ(chars_by_fgetc(path), chars) << tag << " (fgetc)";
    EXPECT_EQ(chars_by_runs(path), chars) << tag << " (runs)";
    EXPECT_EQ(written(lines), r.out) << tag;
  }
}

// The filters write text in runs with textwrite: the bytes fputs writes
// for them, newlines at every place among the sixteen bytes it copies at
// once and across the 1024 it stages.
TEST(TextLines, TextwriteWritesWhatFputsWrites) {
  std::string every7;
  for (int i = 0; i < 3000; i++) every7.push_back(i % 7 == 6 ? '\n' : static_cast<char>('a' + i % 26));
  const std::string texts[] = {"",
                               "\n",
                               "x\n",
                               "\n\n\n",
                               std::string(15, 'a') + "\n",
                               std::string(16, 'a') + "\n",
                               std::string(17, 'a') + "\nb",
                               std::string(31, 'a') + "\n\n" + std::string(40, 'c'),
                               std::string(2000, '\n'),
                               every7,
                               "no newline at all"};
  for (Lines l : {Lines::cr_lf, Lines::lf}) {
    Under under(l);
    for (const std::string& t : texts) {
      std::string a = clibtest::temp_file("", "a.txt"), b = clibtest::temp_file("", "b.txt");
      int16_t fa = clib::fopen(a.c_str(), "w"), fb = clib::fopen(b.c_str(), "w");
      EXPECT_EQ(clib::textwrite(fa, t.data(), static_cast<uint16_t>(t.size())), static_cast<int16_t>(t.size()));
      clib::fputs(t.c_str(), fb);
      clib::fclose(fa);
      clib::fclose(fb);
      EXPECT_EQ(kittest::read_file(a), kittest::read_file(b)) << t.size() << " bytes";
    }
  }
}

}  // namespace
