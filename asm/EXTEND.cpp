#include "asm/EXTEND.h"

#include "asm/MESS.h"
#include "clib/clib.h"

namespace vasm {

// A name without an extension may take a 4-character one within 41.
constexpr int16_t BASEMAX = 37;

int16_t extend(char* name, const char* defext, const char* accext) {
  for (char* p = name; *p; ++p) *p = static_cast<char>(clib::toupper(static_cast<unsigned char>(*p)));
  char* ext = clib::strchr(name, '.');
  if (ext) {
    if (clib::lexcmp(ext, accext) == 0) return 1;
    if (clib::lexcmp(ext, defext) == 0) return 0;
    error2("- Invalid Extension: ", name);
  }
  if (clib::strlen(name) > BASEMAX) error2("- Filename Too Long: ", name);
  clib::strcat(name, defext);
  return 0;
}

}  // namespace vasm
