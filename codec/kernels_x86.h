// Shared pieces of the x86-64 kernel sets. Internal.
//
// Each vector function carries its instruction set in a target attribute, so
// the files build with the compiler's default flags and the choice is made
// at run time. Other processors and compilers use the scalar set only.
//
// How the vector sets decode hex
// ------------------------------
// hex_digits_to_bytes takes 16 units a block (SSE2, SSSE3) or 32 (AVX2) in
// four steps. One 16-unit block of loosely written hex, lane by lane: sp is
// a blank, hi lo the surrogate pair D83D DE00 of U+1F600.
//
//   lane       0  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15
//   unit       0  0  4  8 sp  0  0  6  9  ,  e  F \n hi lo  1
//   narrow    30 30 34 38 20 30 30 36 39 2C 65 46 0A 00 00 31
//   classify   0  0  4  8  .  0  0  6  9  .  E  F  .  .  .  1
//   valid      1  1  1  1  0  1  1  1  1  0  1  1  0  0  0  1
//
// narrow   packs the units to bytes with unsigned saturation: U+0000-U+00FF
//          keep their byte, U+0100-U+7FFF become FF and U+8000 up, every
//          surrogate among them, become 00. Neither is a digit, so a unit
//          that merely ends in a digit's byte (U+0130) is never taken for
//          one. AVX2 packs within 128-bit halves and puts the quarters back
//          in order with one permute.
// classify gives each byte its value, 0 where it is no digit ('.'), and a
//          0xFF lane in `valid` for the digits: b - '0' <= 9 or
//          (b | 0x20) - 'a' <= 5, both as unsigned byte compares.
// compact  appends the digits' values to a stage buffer. A block of digits
//          only (mask 0xFFFF) is stored whole; on AVX2, when the stage
//          holds an even count, it is paired into the output directly.
//          Otherwise the movemask of `valid`, here 0x8DEF, picks the lanes:
//          SSE2 copies them one by one; SSSE3 and AVX2 shuffle each 8-lane half
//          by compact_table:
//
//            low  byte EF -> lanes 0 1 2 3 5 6 7   (7 nibbles)
//            high byte 8D -> lanes 8 10 11 15      (4 nibbles)
//            stage       += 0 0 4 8 0 0 6 9 E F 1
//
//          Each half's shuffle stores all 8 bytes but fill advances only
//          by its count; the stage's slack past stage_size takes the rest.
//          A block with a 00 byte may hold surrogates; only there are the
//          units looked at one by one for pairs (pairs_ending_in).
// pair     runs once the stage holds stage_size nibbles, and at the end,
//          over whole groups of 32 (SSE2) or 64 (AVX2) nibbles; the rest
//          moves to the front of the stage. An 11-nibble block like the one
//          above leaves the 1 to pair with the next block's first digit, so
//          no block needs to end on a byte. In each 16-bit lane (n0 n1):
//
//            SSE2  ((lane << 4) & 0x00FF) | (lane >> 8)  = n0 * 16 + n1
//            AVX2  maddubs(lane, bytes 0x10 0x01)         = n0 * 16 + n1
//
//          then packus narrows the lanes to the bytes; AVX2 permutes the
//          quarters back in order as narrow does.
//
// The units after the last whole block go through hex_nibble into the same
// stage, and pair_nibbles pairs what no whole group took. An odd last nibble
// stays unpaired; the digit count is twice the bytes plus that one.
//
// How the vector sets check UTF-16 pairing
// ----------------------------------------
// find_unpaired_surrogate and utf16_from_bytes mark each 16-bit lane that
// holds a high surrogate (H: unit & FC00 == D800) or a low one (L: DC00),
// shift H up one lane, the block before supplying lane 0, and flag every
// lane where that differs from L:
//
//   lane               0    1    2    3    4    5    6    7
//   unit             0041 D83D DE00 DC00 D800 0042 D801 DC37
//   H                  0    1    0    0    1    0    1    0
//   L                  0    0    1    1    0    0    0    1
//   H one lane up      p    0    1    0    0    1    0    1
//   L xor that         p    0    0    1    0    1    0    0
//                                     |         '-- a high one not followed
//                                     '-- a low one with no high one before
//
// p is the last lane of the previous block's H: a pair may straddle blocks.
// SSE2 shifts with pslldq and takes p from psrldq of the previous H; AVX2,
// whose byte shifts stay within 128-bit halves, first joins the previous
// block's upper half to this block's lower half (vperm2i128) and then
// aligns by one unit (vpalignr). A high surrogate in the last lane of the
// last whole block has no next lane to flag it, so the units after that
// block are read one at a time, told whether the unit before them was a high
// surrogate.
// find_unpaired_surrogate stops at the first flagged block and lets the
// scalar set find the exact position there; utf16_from_bytes ORs the flags
// of all blocks, since it must write every unit anyway.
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
// The same holds for 64-byte spills; GCC 12 and Clang 14 know the
// instructions the AVX-512 set needs, MSVC's target has no attribute.
#if defined(__GNUC__) || defined(__clang__)
#define TAVROLIN_AVX512_KERNELS 1
#endif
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
#if defined(TAVROLIN_AVX512_KERNELS)
// AVX2 with an AVX-512 (BW, VBMI2) UTF-8 step.
extern const Kernels avx512_kernels;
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

// Pairs nibbles[0, count) into bytes at out, the first of a pair being the
// high nibble, and returns the new end of out. An odd last nibble is left.
inline unsigned char* pair_nibbles(const unsigned char* nibbles,
                                   std::size_t count, unsigned char* out) {
  for (std::size_t k = 0; k + 2 <= count; k += 2)
    *out++ = static_cast<unsigned char>(nibbles[k] << 4 | nibbles[k + 1]);
  return out;
}

}  // namespace tavrolin::detail
