// Readable names for the cases of parameterized tests, so that the test
// list says what each case is instead of showing its bytes.
#pragma once

#include <cstddef>
#include <string>

namespace kittest {

// case_name: the name of the case at index, made of text: letters and
// digits stay, blanks part words, other characters become short words, a
// unit that repeats is written once and counted, and the whole is cut to
// fit a line of the test list.  The index keeps names unique.
std::string case_name(size_t index, const std::string& text);

}  // namespace kittest
