// Shared pieces of the x86-64 kernel sets. Internal.
//
// Each vector function carries its instruction set in a target attribute, so
// the files build with the compiler's default flags and the choice is made
// at run time. Other processors and compilers use the scalar set only.
#pragma once

#include <array>
#include <cstddef>

#include "kernels.h"

#if defined(__x86_64__) || defined(_M_X64)
#define TAVROLIN_X86_KERNELS 1
#if defined(__GNUC__) || defined(__clang__)
#define TAVROLIN_TARGET(isa) __attribute__((target(isa)))
#else
#define TAVROLIN_TARGET(isa)
#endif
// GCC cannot realign the stack for 32-byte spills on 64-bit Windows, so an
// AVX2 function built by MinGW GCC may fault, unless the build has the
// assembler make every vector move unaligned (codec/CMakeLists.txt).
#if !(defined(_WIN32) && defined(__GNUC__) && !defined(__clang__)) || \
    defined(TAVROLIN_UNALIGNED_VECTOR_MOVES)
#define TAVROLIN_AVX2_KERNELS 1
#endif
#endif

namespace tavrolin::detail {

#if defined(TAVROLIN_X86_KERNELS)
extern const Kernels sse2_kernels;
// SSE2 with the byte shuffle of SSSE3 for hex that holds separators.
extern const Kernels ssse3_kernels;
#endif
#if defined(TAVROLIN_AVX2_KERNELS)
extern const Kernels avx2_kernels;
#endif

// For each 8-bit mask, the positions of its set bits, lowest first, and
// their number: a shuffle by `low` packs the chosen bytes of the low half of
// a register, one by `high` those of the upper half.
struct CompactTable {
  std::array<std::array<unsigned char, 8>, 256> low;
  std::array<std::array<unsigned char, 8>, 256> high;
  std::array<unsigned char, 256> counts;
};

constexpr CompactTable make_compact_table() {
  CompactTable table{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    unsigned char count = 0;
    for (unsigned char bit = 0; bit < 8; ++bit) {
      if ((mask >> bit & 1) == 0) continue;
      table.low[mask][count] = bit;
      table.high[mask][count] = static_cast<unsigned char>(bit + 8);
      ++count;
    }
    table.counts[mask] = count;
  }
  return table;
}
inline constexpr CompactTable compact_table = make_compact_table();

inline constexpr unsigned char not_a_nibble = 0xFF;

// Value of an ASCII hex digit, or not_a_nibble.
inline unsigned char hex_nibble(char16_t c) {
  if (c >= u'0' && c <= u'9') return static_cast<unsigned char>(c - u'0');
  const auto lower = static_cast<char16_t>(c | 0x20);
  if (lower >= u'a' && lower <= u'f')
    return static_cast<unsigned char>(lower - u'a' + 10);
  return not_a_nibble;
}

// Pairs nibbles[0, count) into bytes at out, the first of a pair being the
// high nibble, and returns the new end of out. An odd last nibble is left.
inline unsigned char* pair_nibbles(const unsigned char* nibbles,
                                   std::size_t count, unsigned char* out) {
  for (std::size_t k = 0; k + 2 <= count; k += 2)
    *out++ = static_cast<unsigned char>(nibbles[k] << 4 | nibbles[k + 1]);
  return out;
}

}  // namespace tavrolin::detail
