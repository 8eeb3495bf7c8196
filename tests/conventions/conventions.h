// The two conventions side by side: each row runs one program under its
// upper-case name and under its lower-case name, on the same arguments,
// files and input, and says what each must give.  Text in a row is written
// with plain newlines: under the upper-case name the files, the input and
// every expected text are taken CR LF, under the lower-case name as they
// stand.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace conventions {

// What a run must give.
struct Want {
  std::string out, err;
  int code = 0;
};

struct Row {
  std::string name;
  std::string program;  // the upper-case name
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> files;  // made in the run's directory
  std::string input;
  Want upper, lower;
  bool raw = false;  // files, input and output are bytes, never made CR LF (VEXA)
};

// run_rows: every row under both names; a failure names the row and the name.
void run_rows(const std::vector<Row>& rows);

}  // namespace conventions
