// The two conventions side by side: each row runs one program under its
// upper-case name and under its lower-case name, on the same arguments,
// files and input, and says what each must give.  Text in a row is written
// with plain newlines: under the upper-case name the files, the input and
// every expected text are taken CR LF, under the lower-case name as they
// stand.  A row may also name a directory to run in, paths made read-only
// for the run, and files the run must leave or must not leave.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace conventions {

// What a run must give.
struct Want {
  std::string out, err;
  int code = 0;
  // Files the run must leave, paths from the top of the run's directory,
  // bytes as they stand (never made CR LF); and files it must not leave.
  std::vector<std::pair<std::string, std::string>> made = {};
  std::vector<std::string> absent = {};
};

struct Row {
  std::string name;
  std::string program;  // the upper-case name
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> files;  // made in the run's directory, with their directories
  std::string input;
  Want upper, lower;
  bool raw = false;  // files, input and output are bytes, never made CR LF (VEXA)
  std::string cwd = "";  // a directory of the run's, made, to run in; empty: the top
  std::vector<std::string> readonly = {};  // files and directories without write permission for the run
};

// run_rows: every row under both names; a failure names the row and the name.
void run_rows(const std::vector<Row>& rows);

}  // namespace conventions
