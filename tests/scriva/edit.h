// Running SCRIVA on a script: the starting file, the commands, and what
// came out on each stream and in the file.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "tests/support/run.h"

namespace scrivatest {

// The screen is cleared before a window of lines.
#define CLS "\x1b[2J"
// The report that ends a script in which a command line failed.
#define FAILED "\aExit Code: 7\n"

using kittest::crlf;

struct Edit {
  std::string out, err, file;  // file: t.txt afterwards, "-" when it is gone
  int code = -1;
  std::string dir;
};

// edit: SCRIVA t.txt in a fresh directory where t.txt holds start (newlines
// made CR LF; no file at all when start is "-"), commands typed as a script.
Edit edit(const std::string& start, const std::string& commands,
          const std::vector<std::string>& args = {"t.txt"},
          const kittest::RunOptions& options = {});

// Each case: starting file, commands, and the expected standard output,
// standard error and file; all with plain newlines.  An empty after means
// the file is unchanged.  The exit code is the one that the report at the
// end of err names (FAILED: 7), else 0.
struct Case {
  std::string name;
  std::string start;
  std::string commands;
  std::string out;
  std::string err;
  std::string after = "";
};

void check(const Case& c);

// names: every name in dir.  runin: SCRIVA with args in dir, the commands
// made CR LF.
std::set<std::string> names(const std::string& dir);
kittest::RunResult runin(const std::string& dir, const std::vector<std::string>& args,
                         const std::string& commands, const kittest::RunOptions& options = {});
std::string repeat(char ch, size_t n);

}  // namespace scrivatest
