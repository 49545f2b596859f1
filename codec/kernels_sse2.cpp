// SSE2 kernels: every x86-64 processor runs them.
#include "kernels_x86.h"

#if defined(TAVROLIN_X86_KERNELS)

#include <emmintrin.h>
#include <tmmintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace tavrolin::detail {
namespace {

inline __m128i splat8(int c) { return _mm_set1_epi8(static_cast<char>(c)); }
inline __m128i splat16(int c) { return _mm_set1_epi16(static_cast<short>(c)); }

inline __m128i load(const void* p) {
  return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
inline void store(void* p, __m128i v) {
  _mm_storeu_si128(static_cast<__m128i*>(p), v);
}
inline unsigned mask_of(__m128i v) {
  return static_cast<unsigned>(_mm_movemask_epi8(v));
}

inline __m128i swap_bytes(__m128i v) {
  return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}

// 0..15 in each byte to '0'..'9', 'A'..'F'.
inline __m128i nibbles_to_ascii(__m128i v) {
  const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(v, splat8(9)), splat8(7));
  return _mm_add_epi8(v, _mm_add_epi8(splat8('0'), letter));
}

void encode_units(const char16_t* in, std::size_t n, char16_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low_nibbles = splat8(0x0F);
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    // Bytes high first, then each byte as its two nibbles in writing order.
    const __m128i units = swap_bytes(load(in + i));
    const __m128i high = _mm_and_si128(_mm_srli_epi16(units, 4), low_nibbles);
    const __m128i low = _mm_and_si128(units, low_nibbles);
    const __m128i first = nibbles_to_ascii(_mm_unpacklo_epi8(high, low));
    const __m128i second = nibbles_to_ascii(_mm_unpackhi_epi8(high, low));
    char16_t* const dst = out + 4 * i;
    store(dst, _mm_unpacklo_epi8(first, zero));
    store(dst + 8, _mm_unpackhi_epi8(first, zero));
    store(dst + 16, _mm_unpacklo_epi8(second, zero));
    store(dst + 24, _mm_unpackhi_epi8(second, zero));
  }
  scalar_kernels.encode_units(in + i, n - i, out + 4 * i);
}

// Lanes that hold a high and a low surrogate.
struct SurrogateMasks {
  __m128i high;
  __m128i low;
};

inline SurrogateMasks surrogates_of(__m128i units) {
  const __m128i top = _mm_and_si128(units, splat16(0xFC00));
  return {_mm_cmpeq_epi16(top, splat16(0xD800)),
          _mm_cmpeq_epi16(top, splat16(0xDC00))};
}

// Lanes where a low surrogate stands without a high one before it or a high
// one is not followed by a low; `previous_high` is the last block's mask.
inline __m128i pairing_errors(SurrogateMasks m, __m128i previous_high) {
  const __m128i high_before = _mm_or_si128(_mm_slli_si128(m.high, 2),
                                           _mm_srli_si128(previous_high, 14));
  return _mm_xor_si128(m.low, high_before);
}

std::size_t find_unpaired_surrogate(const char16_t* in, std::size_t n) {
  __m128i previous_high = _mm_setzero_si128();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const SurrogateMasks m = surrogates_of(load(in + i));
    if (mask_of(pairing_errors(m, previous_high)) != 0) break;
    previous_high = m.high;
  }
  // Everything before i is well-formed; a pair may straddle i.
  const std::size_t start = i > 0 && is_high_surrogate(in[i - 1]) ? i - 1 : i;
  return start + scalar_kernels.find_unpaired_surrogate(in + start, n - start);
}

// Narrows 16 units to bytes; a unit above 0xFF saturates to a non-digit.
inline __m128i narrow(const char16_t* in) {
  return _mm_packus_epi16(load(in), load(in + 8));
}

// Each byte's hex value, and in `valid` 0xFF where the byte is a hex digit.
inline __m128i classify(__m128i bytes, __m128i& valid) {
  const __m128i digit = _mm_sub_epi8(bytes, splat8('0'));
  const __m128i is_digit =
      _mm_cmpeq_epi8(_mm_min_epu8(digit, splat8(9)), digit);
  const __m128i letter =
      _mm_sub_epi8(_mm_or_si128(bytes, splat8(0x20)), splat8('a'));
  const __m128i is_letter =
      _mm_cmpeq_epi8(_mm_min_epu8(letter, splat8(5)), letter);
  valid = _mm_or_si128(is_digit, is_letter);
  return _mm_or_si128(
      _mm_and_si128(is_digit, digit),
      _mm_and_si128(is_letter, _mm_add_epi8(letter, splat8(10))));
}

std::size_t count_hex_digits(const char16_t* in, std::size_t n) {
  const __m128i zero = _mm_setzero_si128();
  std::size_t count = 0;
  std::size_t i = 0;
  while (n - i >= 16) {
    // Byte counters take at most 255 blocks before they are summed.
    const std::size_t blocks = std::min<std::size_t>((n - i) / 16, 255);
    __m128i counters = zero;
    for (std::size_t b = 0; b < blocks; ++b, i += 16) {
      __m128i valid;
      (void)classify(narrow(in + i), valid);
      counters = _mm_sub_epi8(counters, valid);
    }
    const __m128i sums = _mm_sad_epu8(counters, zero);
    count +=
        static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
        static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
  return count + scalar_kernels.count_hex_digits(in + i, n - i);
}

// Nibbles are gathered in a small buffer and paired 32 at a time, so blocks
// with separators and an odd digit at a block end need no special pairing.
constexpr std::size_t stage_size = 2048;

// Pairs the whole 32-nibble groups of stage[0, fill) into out, keeps the
// rest at the front of stage and returns the new end of out.
unsigned char* pair_staged(unsigned char* stage, std::size_t& fill,
                           unsigned char* out) {
  const __m128i low_byte = splat16(0x00FF);
  std::size_t k = 0;
  for (; k + 32 <= fill; k += 32, out += 16) {
    const __m128i a = load(stage + k);
    const __m128i b = load(stage + k + 16);
    // Each 16-bit lane holds a pair, the high nibble in its low byte.
    const __m128i pa = _mm_or_si128(
        _mm_and_si128(_mm_slli_epi16(a, 4), low_byte), _mm_srli_epi16(a, 8));
    const __m128i pb = _mm_or_si128(
        _mm_and_si128(_mm_slli_epi16(b, 4), low_byte), _mm_srli_epi16(b, 8));
    store(out, _mm_packus_epi16(pa, pb));
  }
  fill -= k;
  std::memmove(stage, stage + k, fill);
  return out;
}

// Appends the bytes of `nibbles` chosen by `mask` to stage at fill. The
// branch per lane follows the layout of the hex, which mostly repeats.
inline void append_chosen(__m128i nibbles, unsigned mask, unsigned char* stage,
                          std::size_t& fill) {
  alignas(16) unsigned char lanes[16];
  store(lanes, nibbles);
  for (unsigned j = 0; j < 16; ++j) {
    if ((mask >> j & 1) != 0) stage[fill++] = lanes[j];
  }
}

// The same with one byte shuffle per half, its positions from a table.
TAVROLIN_TARGET("ssse3")
inline void append_chosen_ssse3(__m128i nibbles, unsigned mask,
                                unsigned char* stage, std::size_t& fill) {
  const unsigned low = mask & 0xFF;
  const unsigned high = mask >> 8;
  const __m128i positions = _mm_unpacklo_epi64(
      _mm_loadl_epi64(
          reinterpret_cast<const __m128i*>(compact_table.low[low].data())),
      _mm_loadl_epi64(
          reinterpret_cast<const __m128i*>(compact_table.high[high].data())));
  const __m128i packed = _mm_shuffle_epi8(nibbles, positions);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(stage + fill), packed);
  fill += compact_table.counts[low];
  _mm_storel_epi64(reinterpret_cast<__m128i*>(stage + fill),
                   _mm_unpackhi_epi64(packed, packed));
  fill += compact_table.counts[high];
}

// Surrogate pairs that end among the 16 units at in[i]. Narrowing saturates
// a unit from U+8000 up to 0, so only a block whose `bytes` hold a 0 can
// hold a surrogate; the rest of the blocks, nearly all, cost one compare.
inline std::size_t block_pairs(const char16_t* in, std::size_t i,
                               __m128i bytes) {
  if (mask_of(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())) == 0) return 0;
  return pairs_ending_in(in, i, i + 16);
}

// The units from i on, too few for a block, then the staged nibbles.
HexScan finish_hex_digits(const char16_t* in, std::size_t i, std::size_t n,
                          unsigned char* stage, std::size_t fill,
                          unsigned char* out, const unsigned char* start,
                          std::size_t pairs) {
  pairs += pairs_ending_in(in, i, n);
  for (; i < n; ++i) {
    const unsigned char nibble = hex_nibble(in[i]);
    if (nibble != not_a_nibble) stage[fill++] = nibble;
  }
  out = pair_staged(stage, fill, out);
  out = pair_nibbles(stage, fill, out);
  return {2 * static_cast<std::size_t>(out - start) + fill % 2, pairs};
}

// This loop and the SSSE3 one below differ only in how a block with
// separators is compacted, yet stay written out twice: made one forced-inline
// template over that step, the SSE2 copy came out laid out differently and
// decoded plain hex 4 to 18 % slower in codec_bench, about 7 % in most runs
// (grouped hex and the SSSE3 copy unchanged). A change to one belongs in the
// other.
HexScan hex_digits_to_bytes(const char16_t* in, std::size_t n,
                            unsigned char* out) {
  unsigned char* const start = out;
  alignas(16) unsigned char stage[stage_size + 32];
  std::size_t fill = 0;
  std::size_t pairs = 0;
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m128i valid;
    const __m128i bytes = narrow(in + i);
    const __m128i nibbles = classify(bytes, valid);
    const unsigned mask = mask_of(valid);
    if (mask == 0xFFFF) {
      store(stage + fill, nibbles);
      fill += 16;
    } else {
      append_chosen(nibbles, mask, stage, fill);
      pairs += block_pairs(in, i, bytes);
    }
    if (fill >= stage_size) out = pair_staged(stage, fill, out);
  }
  return finish_hex_digits(in, i, n, stage, fill, out, start, pairs);
}

TAVROLIN_TARGET("ssse3")
HexScan hex_digits_to_bytes_ssse3(const char16_t* in, std::size_t n,
                                  unsigned char* out) {
  unsigned char* const start = out;
  alignas(16) unsigned char stage[stage_size + 32];
  std::size_t fill = 0;
  std::size_t pairs = 0;
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m128i valid;
    const __m128i bytes = narrow(in + i);
    const __m128i nibbles = classify(bytes, valid);
    const unsigned mask = mask_of(valid);
    if (mask == 0xFFFF) {
      store(stage + fill, nibbles);
      fill += 16;
    } else {
      append_chosen_ssse3(nibbles, mask, stage, fill);
      pairs += block_pairs(in, i, bytes);
    }
    if (fill >= stage_size) out = pair_staged(stage, fill, out);
  }
  return finish_hex_digits(in, i, n, stage, fill, out, start, pairs);
}

template <bool big_endian>
bool utf16_from_bytes_in(const unsigned char* in, std::size_t units,
                         char16_t* out) {
  __m128i errors = _mm_setzero_si128();
  __m128i previous_high = _mm_setzero_si128();
  std::size_t i = 0;
  for (; i + 8 <= units; i += 8) {
    __m128i v = load(in + 2 * i);
    if constexpr (big_endian) v = swap_bytes(v);
    store(out + i, v);
    const SurrogateMasks m = surrogates_of(v);
    errors = _mm_or_si128(errors, pairing_errors(m, previous_high));
    previous_high = m.high;
  }
  const bool expect_low = i > 0 && is_high_surrogate(out[i - 1]);
  const bool tail_ok = utf16_units_from_bytes(in + 2 * i, units - i, big_endian,
                                              out + i, expect_low);
  return tail_ok && mask_of(errors) == 0;
}

bool utf16_from_bytes(const unsigned char* in, std::size_t units,
                      bool big_endian, char16_t* out) {
  return big_endian ? utf16_from_bytes_in<true>(in, units, out)
                    : utf16_from_bytes_in<false>(in, units, out);
}

}  // namespace

const Kernels sse2_kernels = {encode_units,        find_unpaired_surrogate,
                              count_hex_digits,    hex_digits_to_bytes,
                              utf16_from_bytes,    scalar_utf8_to_utf16,
                              scalar_read_item_run};

const Kernels ssse3_kernels = {encode_units,        find_unpaired_surrogate,
                               count_hex_digits,    hex_digits_to_bytes_ssse3,
                               utf16_from_bytes,    scalar_utf8_to_utf16,
                               scalar_read_item_run};

}  // namespace tavrolin::detail

#endif
