// Test names may hold only letters, digits and underscores.
#include "tests/support/names.h"

#include <cctype>
#include <cstdio>
#include <utility>

namespace kittest {

namespace {

// Characters a name keeps: with the longest suite and test names before
// it, a line of the test list stays within about 120 characters.
constexpr size_t NAME_TEXT = 64;

// word: a name for a character that cannot stand in a test name.
std::string word(unsigned char c) {
  static const char* const punct = "!\"#$%&'()*+,-./:;<=>?@[\\]^`{|}~";
  static const char* const words[] = {"bang", "quote", "hash", "dollar", "pct", "amp", "apos", "lpar",
                                      "rpar", "star", "plus", "comma", "dash", "dot", "slash", "colon",
                                      "semi", "lt", "eq", "gt", "qm", "at", "lbr", "bslash",
                                      "rbr", "caret", "grave", "lbrace", "bar", "rbrace", "tilde"};
  for (size_t i = 0; punct[i] != 0; ++i)
    if (punct[i] == c) return words[i];
  switch (c) {
    case '\r': return "cr";
    case '\n': return "lf";
    case '\t': return "tab";
    case 0: return "nul";
  }
  char hex[8];
  std::snprintf(hex, sizeof hex, "x%02X", c);
  return hex;
}

// repeats: the unit of at most 16 characters at text[i] that repeats most
// often there, when it covers more than a few characters; its length and
// how often it stands, or 0.
std::pair<size_t, size_t> repeats(const std::string& text, size_t i) {
  std::pair<size_t, size_t> best{0, 0};
  for (size_t len = 1; len <= 16 && i + len <= text.size(); ++len) {
    size_t times = 1;
    while (i + (times + 1) * len <= text.size() && text.compare(i + times * len, len, text, i, len) == 0)
      ++times;
    bool worth = len == 1 ? times > 3 : times > 2;
    if (worth && times * len > best.first * best.second) best = {len, times};
  }
  return best;
}

// add: text in the name; glued says whether the name ends in letters or
// digits the next ones join.
void add(std::string& name, bool& glued, const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    auto [len, times] = repeats(text, i);
    if (len != 0) {
      add(name, glued, text.substr(i, len));
      name += "_x" + std::to_string(times);
      glued = false;
      i += len * times;
      continue;
    }
    auto c = static_cast<unsigned char>(text[i++]);
    if (std::isalnum(c)) {
      name += (glued ? "" : "_") + std::string(1, static_cast<char>(c));
      glued = true;
    } else {
      if (c != ' ') name += "_" + word(c);
      glued = false;
    }
  }
}

}  // namespace

std::string case_name(size_t index, const std::string& text) {
  std::string name = std::to_string(index);
  bool glued = false;
  add(name, glued, text);
  if (name.size() > NAME_TEXT) name.resize(NAME_TEXT);
  while (name.back() == '_') name.pop_back();
  return name;
}

}  // namespace kittest
