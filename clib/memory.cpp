// The data space: static data at the bottom, the heap growing upward from
// it, the stack coming down from the top.  Allocation only raises the top
// of the heap; nothing is given back.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ARENA_POISON(p, n) __asan_poison_memory_region((p), (n))
#define ARENA_UNPOISON(p, n) __asan_unpoison_memory_region((p), (n))
#else
#define ARENA_POISON(p, n) ((void)(p), (void)(n))
#define ARENA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#include "clib/internal/runtime.h"

namespace clib {

namespace {

constexpr uint32_t SPACE = 65536;
// The program's static data, as it would sit at the bottom of a 64 KiB
// data segment (handle buffers, tables, strings).
constexpr uint32_t STATIC_DATA = 4096;
// The stack in use at any call: main's frame and the runtime's below it.
constexpr uint32_t STACK_USE = 128;

alignas(16) char arena[SPACE];
uint32_t heap_top = STATIC_DATA;
uint32_t free_space = SPACE - STATIC_DATA;  // above the static data
bool poisoned = false;

uint32_t stack_pos() { return STATIC_DATA + free_space - STACK_USE; }

void poison_free_part() {
  if (poisoned) return;
  poisoned = true;
  ARENA_POISON(arena, STATIC_DATA);
  ARENA_POISON(arena + heap_top, SPACE - heap_top);
}

}  // namespace

namespace rt {

bool enough_memory() { return free_space >= 256; }

char* carve(uint16_t n) {
  poison_free_part();
  if (heap_top + n > STATIC_DATA + free_space) return nullptr;
  char* p = arena + heap_top;
  ARENA_UNPOISON(p, n);
  heap_top += n;
  return p;
}

}  // namespace rt

void set_data_space(uint16_t bytes) {
  free_space = bytes < SPACE - STATIC_DATA ? bytes : SPACE - STATIC_DATA;
}

uint16_t avail(int16_t abort) {
  if (free_space < STACK_USE || heap_top > stack_pos()) {
    if (abort) exit(edition() == Edition::first ? EXIT_ZEMRA_MEMORY : EXIT_MEMORY);
    return 0;
  }
  return static_cast<uint16_t>(stack_pos() - heap_top);
}

char* malloc(uint16_t n) {
  if (n >= avail(1)) return nullptr;
  return rt::carve(n);
}

}  // namespace clib
