#include "filters/inputs.h"

#include "clib/clib.h"

namespace filters {

namespace {

const char* current = "";
bool buffered[clib::NHANDLES];  // a handle keeps the buffer it was given when closed and opened again

// report: "PROG: NAME: what" on standard error.
void report(const char* prog, const char* name, const char* what) {
  clib::fputs(prog, clib::STDERR);
  clib::fputs(": ", clib::STDERR);
  clib::fputs(name, clib::STDERR);
  clib::fputs(what, clib::STDERR);
}

// from_stdin: take on standard input; false when its read failed.
bool from_stdin(Take take) {
  give_buffer(clib::STDIN);
  current = "(standard input)";
  take(clib::STDIN);
  if (!clib::ferror(clib::STDIN)) return true;
  clib::fputs("input error\n", clib::STDERR);
  return false;
}

// from_file: take on the file name; false when it could not be read.
bool from_file(const char* prog, const char* name, Take take) {
  int16_t fd = clib::fopen(name, "r");
  if (fd == 0) {
    report(prog, name, ": cannot open\n");
    return false;
  }
  give_buffer(fd);
  current = name;
  take(fd);
  bool ok = !clib::ferror(fd);
  clib::fclose(fd);
  if (!ok) report(prog, name, ": cannot read\n");
  return ok;
}

}  // namespace

uint16_t inbuf = 4096;

void give_buffer(int16_t fd) {
  // Where the data space has no room for another buffer of inbuf bytes
  // (standard input's took it), half as much serves nearly as well.
  for (uint16_t size = inbuf; !buffered[fd] && size >= 4096; size = static_cast<uint16_t>(size / 2))
    buffered[fd] = clib::auxbuf(fd, size) == 0;
}

bool each_input(const char* prog, int16_t first, int16_t argc, char** argv, Take take) {
  if (first >= argc) return from_stdin(take);
  bool ok = true;
  for (int16_t i = first; i < argc; i++) {
    bool read = clib::strcmp(argv[i], "-") == 0 ? from_stdin(take) : from_file(prog, argv[i], take);
    ok = ok && read;
  }
  return ok;
}

const char* input_name() { return current; }

}  // namespace filters
