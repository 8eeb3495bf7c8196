// Sixteen bytes at a time: where the first byte of a stretch that meets a
// test stands, and which bytes of a 64-byte block meet it.  The test is a
// lambda over a vector of 16 bytes that sets the bytes it finds to 0xFF.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace clib::scan {

using bytes16 = unsigned char __attribute__((vector_size(16)));

inline bytes16 load(const char* b) {
  bytes16 x;
  std::memcpy(&x, b, 16);
  return x;
}

// bits16: bit k set when byte k of a test's result is set.
template <class V>
inline uint32_t bits16(V hit) {
#if defined(__SSE2__)
  return static_cast<uint32_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(hit)));
#else
  uint64_t half[2];
  std::memcpy(half, &hit, 16);
  uint32_t bits = 0;
  for (int h = 0; h < 2; h++) {
    // The top bit of each byte, gathered into the top byte in memory order.
    uint64_t w = half[h];
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    bits |= static_cast<uint32_t>(((w & 0x8080808080808080ULL) * 0x0002040810204081ULL) >> 56) << (8 * h);
  }
  return bits;
#endif
}

// first: the index of the first byte of b[0..n) that test finds, n when
// none; one at a time is test on a single byte.
template <class Test, class One>
inline uint16_t first(const char* b, uint16_t n, Test test, One one) {
  uint16_t k = 0;
  for (; k + 16 <= n; k = static_cast<uint16_t>(k + 16)) {
    if (uint32_t m = bits16(test(load(b + k)))) return static_cast<uint16_t>(k + std::countr_zero(m));
  }
  for (; k < n; k++)
    if (one(static_cast<unsigned char>(b[k]))) break;
  return k;
}

// mask64: bit k set when test finds byte k of the 64 bytes at b.
template <class Test>
inline uint64_t mask64(const char* b, Test test) {
  uint64_t bits = 0;
  for (int k = 0; k < 64; k += 16) bits |= uint64_t{bits16(test(load(b + k)))} << k;
  return bits;
}

}  // namespace clib::scan
