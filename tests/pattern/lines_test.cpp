// selectlines over whole runs of lines beside the reference walk line by
// line: under both conventions of line ends, with a 0 inside a line, lines
// too long to judge, the unfinished last line, and inverted; and with an
// automaton whose table fills, either paying its way or given up for the
// walk.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pattern/pattern.h"
#include "tests/support/refwalk.h"

namespace {

using pattern::patcell;

std::vector<patcell> compile(const std::string& text) {
  std::vector<patcell> pat(pattern::PATBUF);
  EXPECT_GE(pattern::patcomp(text.c_str(), 0, 0, pat.data()), 0) << text;
  return pat;
}

// The two ways a run's lines end: LF, with a CR before it belonging to
// the end; and CR, with an LF after it belonging to the end.
pattern::Lines lf_lines(const std::string& run, int32_t longest, bool invert) {
  return {run.data(), static_cast<int32_t>(run.size()), '\n', true, false, longest, invert};
}
pattern::Lines cr_lines(const std::string& run, int32_t longest, bool invert) {
  return {run.data(), static_cast<int32_t>(run.size()), '\r', false, true, longest, invert};
}

// What selectlines gives, one entry a line: 'w' wanted or 'l' too long,
// then the line; the unfinished line's start last.  Lines that come a run
// at a time are each an LF's line, and as such wanted: none too long, none
// holding a 0 or a CR.
std::vector<std::string> got;
int32_t longest_seen;  // the longest line allowed in the run being taken
int32_t runs_taken;
void take(const char* line, int32_t n, pattern::Kind kind) {
  if (kind != pattern::Kind::lines) {
    got.push_back((kind == pattern::Kind::wanted ? "w" : "l") + std::string(line, static_cast<size_t>(n)));
    return;
  }
  ++runs_taken;
  std::string lines(line, static_cast<size_t>(n));
  ASSERT_FALSE(lines.empty());
  ASSERT_EQ(lines.back(), '\n');
  ASSERT_EQ(lines.find_first_of(std::string("\r\0", 2)), std::string::npos);
  for (size_t at = 0; at < lines.size();) {
    size_t e = lines.find('\n', at);
    ASSERT_LE(static_cast<int32_t>(e - at), longest_seen);
    got.push_back("w" + lines.substr(at, e - at));
    at = e + 1;
  }
}

std::vector<std::string> selected(pattern::Lines run, std::vector<patcell>& pat) {
  got.clear();
  longest_seen = run.longest;
  int32_t rest = pattern::selectlines(run, 0, pat.data(), take);
  got.push_back("rest at " + std::to_string(rest));
  return got;
}

// The same, line by line: the lines split as the run's ends say, each
// judged by the reference walk up to a 0 in it, or too long.
std::vector<std::string> by_reference(const pattern::Lines& run, const std::vector<patcell>& pat) {
  std::vector<std::string> want;
  const std::string text(run.text, static_cast<size_t>(run.len));
  size_t start = 0;
  for (;;) {
    size_t e = text.find(run.end, start);
    if (e == std::string::npos) break;
    size_t next = e + 1;
    if (run.crbefore && e > start && text[e - 1] == '\r') --e;
    if (run.lfafter && next < text.size() && text[next] == '\n') ++next;
    std::string line = text.substr(start, e - start);
    if (static_cast<int32_t>(line.size()) > run.longest) {
      // A line that lacks the needle holds no match in any part of it.
      std::vector<patcell> cells = pat;
      if (run.invert || pattern::seek(line.data(), static_cast<int32_t>(line.size()), cells.data()) >= 0)
        want.push_back("l" + line);
    } else {
      std::string judged = line.substr(0, line.find('\0'));
      if ((kittest::ref_line(judged, pat.data()) == 1) != run.invert) want.push_back("w" + line);
    }
    start = next;
  }
  want.push_back("rest at " + std::to_string(start));
  return want;
}

std::string random_pattern(std::mt19937& rng) {
  static const std::vector<std::string> pieces = {"a", "b", "?", "[ab]", "[~a]", "c", ":r", "ab", "ba"};
  std::uniform_int_distribution<int> len(0, 5), pick(0, static_cast<int>(pieces.size()) - 1), coin(0, 2);
  std::string t = coin(rng) == 0 ? "\"" : "";
  for (int n = len(rng); n > 0; --n) {
    t += pieces[static_cast<size_t>(pick(rng))];
    if (coin(rng) == 0) t += '*';
  }
  return coin(rng) == 0 ? t + "'" : t;
}

// A run of lines of a, b, c, CR and now and then a 0, each ended as the
// convention has it (or, for CR ends, now and then with a lone CR), the
// last one perhaps unfinished.
std::string random_run(std::mt19937& rng, bool lf) {
  std::uniform_int_distribution<int> lines(0, 12), len(0, 40), ch(0, 19), coin(0, 3);
  std::string run;
  for (int n = lines(rng); n > 0; --n) {
    for (int k = len(rng); k > 0; --k) {
      int c = ch(rng);
      run += c < 6 ? 'a' : c < 12 ? 'b' : c < 17 ? 'c' : c < 19 ? '\r' : '\0';
    }
    if (lf) run += coin(rng) == 0 ? "\r\n" : "\n";
    else run += coin(rng) == 0 ? "\r" : "\r\n";
  }
  if (coin(rng) == 0) run += "abca";
  return run;
}

TEST(SelectLines, AgreesWithTheWalkLineByLine) {
  std::mt19937 rng(2612);
  std::uniform_int_distribution<int> longest(8, 48), coin(0, 1);
  for (int round = 0; round < 4000; ++round) {
    std::vector<patcell> pat = compile(random_pattern(rng));
    bool lf = coin(rng) == 1;
    std::string run = random_run(rng, lf);
    // A line that holds only CRs would end early under CR ends.
    if (!lf && run.find('\r') == std::string::npos) continue;
    pattern::Lines how = lf ? lf_lines(run, longest(rng), coin(rng) == 1) : cr_lines(run, longest(rng), coin(rng) == 1);
    how.runs = lf && coin(rng) == 1;
    ASSERT_EQ(selected(how, pat), by_reference(how, pat)) << round;
  }
}

// Under a tilde the lines that lack the needle come a run at a time where
// the run allows it: around lines too long, or holding a 0 or a CR, which
// come alone, and before an unfinished last line, which waits.
TEST(SelectLines, ATildeTakesTheLinesWithoutTheNeedleAtOnce) {
  const std::string plain = "alpha\nbravo charlie\n\ndelta\n";
  const std::string cases[] = {
      plain + "a zebra\n" + plain,
      plain + std::string(40, 'x') + "\n" + plain + std::string(15, 'y') + "\n" + std::string(16, 'y') + "\n",
      plain + std::string("nul\0here\n", 9) + "cr\r\n" + "lone\rcr\n" + plain + "unfinished",
      std::string(300, 'q') + "\n" + plain + "zebra",
      plain + std::string(100, ' ') + "\n" + plain + "zebra\n" + plain,
  };
  std::vector<patcell> pat = compile("zebra");
  for (const std::string& run : cases) {
    pattern::Lines how = lf_lines(run, 31, true);
    how.runs = true;
    runs_taken = 0;
    ASSERT_EQ(selected(how, pat), by_reference(how, pat)) << run;
    EXPECT_GT(runs_taken, 0) << run;
  }
  // A line just short enough, or just too long, beginning and ending at
  // each place within the sixteen bytes looked at together.
  for (size_t before = 0; before < 18; ++before) {
    for (size_t len : {15, 16, 17, 30, 31, 32, 33, 47, 48}) {
      std::string run = std::string(before, 'p') + "\n" + std::string(len, 'x') + "\n" + plain;
      pattern::Lines how = lf_lines(run, 31, true);
      how.runs = true;
      ASSERT_EQ(selected(how, pat), by_reference(how, pat)) << before << " " << len;
    }
  }
}

// Lines wanted among many that are not, found from a needle and by the
// automaton alike, however common the needle is: a run where the needle's
// lines make most of the bytes leaves the next runs to the automaton, so
// each run is searched twice.
TEST(SelectLines, FindsTheSameLinesWhateverTheNeedleCosts) {
  for (const char* text : {"zebra", "a?*zebra", "[xz]ebra", "~zebra", "e"}) {
    for (int every : {1, 2, 7, 300}) {
      std::string run;
      for (int k = 0; k < 3000; ++k) run += k % every == 0 ? "a zebra " + std::to_string(k) + "\n" : "alpha echo\n";
      bool invert = text[0] == '~';
      std::vector<patcell> pat = compile(text + (invert ? 1 : 0));
      pattern::Lines how = lf_lines(run, 191, invert);
      for (int again : {0, 1}) ASSERT_EQ(selected(how, pat), by_reference(how, pat)) << text << " every " << every << again;
    }
  }
}

// A loop that few bytes keep (the a's of a*[bc][bc]) is passed sixteen
// bytes at a time only while its passes are long: lines of long runs of
// a's, then many short ones that end that, then long ones again.  (More
// closures would make the reference walk explode on such lines.)
TEST(SelectLines, ANarrowLoopPassedOrSteppedFindsTheSameLines) {
  std::string run;
  for (int k = 0; k < 600; ++k) {
    size_t as = k < 100 || k >= 400 ? 50 + static_cast<size_t>(k % 150) : static_cast<size_t>(k % 5);
    const char* tail[] = {"cc", "bx", "cb", "", "xbc"};
    run += "x" + std::string(as, 'a') + tail[k % 5] + (k % 7 == 0 ? "aaaacc" : "") + "\n";
  }
  for (const char* text : {"a*[bc][bc]", "xa*a*[bc]'", "\"xa*[bc]"}) {
    std::vector<patcell> pat = compile(text);
    pattern::Lines how = lf_lines(run, 100000, false);
    ASSERT_EQ(selected(how, pat), by_reference(how, pat)) << text;
  }
}

// Loops whose bytes take more than four ranges: the bytes that keep a
// start inside the line in six ranges, and the bytes that leave it in
// seven far apart, or in six single bytes (and in two), over lines of all
// of them.
TEST(SelectLines, LoopsOfManyRangesFindTheSameLines) {
  const std::string alphabet = "abcxyzAQZ059 ,.;-0Pp\x90\xB0\xD0\xF0\xE9";
  std::mt19937 rng(45);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1), len(0, 120);
  std::uniform_int_distribution<int> plain(0, 59);
  std::string run;
  for (int k = 0; k < 400; ++k) {
    for (size_t n = len(rng); n > 0; --n) run += plain(rng) > 0 ? "abcxyz AQZ,."[static_cast<size_t>(k + n) % 12] : alphabet[pick(rng)];
    run += "\n";
  }
  for (const char* text : {"[~a-zA-Z0-9:s,.]", "[~a-zA-Z0-9:s,.];'", "[0Pp\x90\xB0\xD0\xF0]", "~[0Pp\x90\xB0\xD0\xF0]",
                           "[0Pp\x90\xB0\xD0]", "[pP]"}) {
    bool invert = text[0] == '~';
    std::vector<patcell> pat = compile(text + (invert ? 1 : 0));
    pattern::Lines how = lf_lines(run, 191, invert);
    ASSERT_EQ(selected(how, pat), by_reference(how, pat)) << text;
  }
}

// An a fourteen characters before the end of the line: the automaton must
// tell 2^15 sets apart.  On lines of a's and b's alone it makes a state a
// byte or so and gives up for the walk; where long runs of b's come between
// the new states its table fills and begins anew from where it was.
TEST(SelectLines, AFillingTableEitherPaysOrGivesUp) {
  std::mt19937 rng(44);
  std::uniform_int_distribution<int> ch(0, 1);
  auto lines = [&](int count, size_t tail) {
    std::string run;
    for (int k = 0; k < count; ++k) {
      std::string line;
      for (int n = 0; n < 30; ++n) line += ch(rng) ? 'a' : 'b';
      run += line + std::string(tail, 'b') + (k % 5 == 0 ? "a" + std::string(14, 'b') : "") + "\n";
    }
    return run;
  };
  const std::string text = "a" + std::string(14, '?') + "'";
  for (size_t tail : {size_t{0}, size_t{600}}) {
    // Another pattern between, so that the automaton is made anew.
    std::vector<patcell> other = compile("q");
    EXPECT_EQ(pattern::matchtext("q", 1, other.data()), 1);
    std::vector<patcell> pat = compile(text);
    std::string run = lines(2000, tail);
    int32_t before = pattern::automaton_resets();
    pattern::Lines how = lf_lines(run, 100000, false);
    ASSERT_EQ(selected(how, pat), by_reference(how, pat)) << tail;
    EXPECT_GT(pattern::automaton_resets(), before) << tail;
    EXPECT_EQ(pattern::automaton_given_up(), tail == 0) << tail;
  }
}

}  // namespace
