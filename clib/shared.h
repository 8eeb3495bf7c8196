// What the runtime and its host layer share: the number of handles, and
// what stands under a name, as they tell a program that replaces files
// (one kind in the low bits, and facts).
#pragma once

#include <cstdint>

namespace clib {

constexpr int16_t NHANDLES = 20;  // handles 0..19

constexpr int16_t NAME_NONE = 0;    // nothing by that name (yet)
constexpr int16_t NAME_FILE = 1;    // a regular file
constexpr int16_t NAME_DEVICE = 2;  // a FIFO, a socket or a device
constexpr int16_t NAME_DIR = 3;     // a directory
constexpr int16_t NAME_KIND = 0x0F;
constexpr int16_t NAME_WRITABLE = 0x20;     // the user may write it
constexpr int16_t NAME_DIRWRITABLE = 0x40;  // the user may add and remove names beside it

}  // namespace clib
