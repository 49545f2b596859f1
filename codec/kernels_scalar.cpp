#include <bit>
#include <cstdint>
#include <cstring>

#include "kernels.h"

namespace tavrolin::detail {
namespace {

constexpr char16_t hex_digits[] = u"0123456789ABCDEF";

void encode_units(const char16_t* in, std::size_t n, char16_t* out) {
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned u = in[i];
    out[4 * i + 0] = hex_digits[(u >> 12) & 0xF];
    out[4 * i + 1] = hex_digits[(u >> 8) & 0xF];
    out[4 * i + 2] = hex_digits[(u >> 4) & 0xF];
    out[4 * i + 3] = hex_digits[u & 0xF];
  }
}

std::size_t find_unpaired_surrogate(const char16_t* in, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (is_high_surrogate(in[i])) {
      if (i + 1 < n && is_low_surrogate(in[i + 1])) {
        ++i;
        continue;
      }
      return i;
    }
    if (is_low_surrogate(in[i])) return i;
  }
  return n;
}

std::size_t count_hex_digits(const char16_t* in, std::size_t n) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < n; ++i)
    count += hex_nibble(in[i]) != not_a_nibble;
  return count;
}

HexScan hex_digits_to_bytes(const char16_t* in, std::size_t n,
                            unsigned char* out) {
  HexScan scan;
  unsigned pending = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char nibble = hex_nibble(in[i]);
    if (nibble == not_a_nibble) {
      scan.surrogate_pairs +=
          i > 0 && is_low_surrogate(in[i]) && is_high_surrogate(in[i - 1]);
      continue;
    }
    if (scan.digits % 2 != 0) {
      *out++ = static_cast<unsigned char>(pending << 4 | nibble);
    } else {
      pending = nibble;
    }
    ++scan.digits;
  }
  return scan;
}

bool utf16_from_bytes(const unsigned char* in, std::size_t units,
                      bool big_endian, char16_t* out) {
  return utf16_units_from_bytes(in, units, big_endian, out, false);
}

}  // namespace

const Kernels scalar_kernels = {encode_units,        find_unpaired_surrogate,
                                count_hex_digits,    hex_digits_to_bytes,
                                utf16_from_bytes,    scalar_utf8_to_utf16,
                                scalar_read_item_run};

ItemRun scalar_read_item_run(const char16_t* in, std::size_t n,
                             const ItemForm& form, char16_t* out) {
  ItemRun run;
  run.end = read_item_run_from(in, 0, n, form, false, out, run);
  return run;
}

std::size_t scalar_utf8_to_utf16(const unsigned char* in, std::size_t n,
                                 char16_t* out) {
  constexpr auto failed = static_cast<std::size_t>(-1);
  char16_t* const start = out;
  std::size_t i = 0;
  while (i < n) {
    const unsigned char lead = in[i];
    if (lead < 0x80) {
      // Text is mostly ASCII runs; take eight bytes at once. A word that
      // ends the run still gives the ASCII bytes before its first other
      // byte in one step: all eight are written, which the room of n units
      // allows, and the output moves on by the ASCII ones only. Word by word
      // rather than byte by byte, text with an accent every few letters
      // runs several times faster.
      while (n - i >= 8) {
        std::uint64_t word;
        std::memcpy(&word, in + i, 8);
        for (std::size_t k = 0; k < 8; ++k) out[k] = in[i + k];
        const std::uint64_t high = word & 0x8080808080808080;
        if (high == 0) {
          i += 8;
          out += 8;
          continue;
        }
        const int ascii_bits = std::endian::native == std::endian::little
                                   ? std::countr_zero(high)
                                   : std::countl_zero(high);
        const auto ascii = static_cast<std::size_t>(ascii_bits / 8);
        i += ascii;
        out += ascii;
        break;
      }
      while (i < n && n - i < 8 && in[i] < 0x80) *out++ = in[i++];
      continue;
    }
    // Well-formed sequences as the Unicode standard tables them: the allowed
    // range of the second byte depends on the lead, which rules out
    // overlongs, encoded surrogates and values above U+10FFFF.
    std::size_t length;
    unsigned char second_min = 0x80;
    unsigned char second_max = 0xBF;
    std::uint32_t cp;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      cp = lead & 0x0F;
      if (lead == 0xE0) second_min = 0xA0;
      if (lead == 0xED) second_max = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      cp = lead & 0x07;
      if (lead == 0xF0) second_min = 0x90;
      if (lead == 0xF4) second_max = 0x8F;
    } else {
      return failed;
    }
    if (n - i < length) return failed;
    if (in[i + 1] < second_min || in[i + 1] > second_max) return failed;
    cp = cp << 6 | (in[i + 1] & 0x3F);
    for (std::size_t k = 2; k < length; ++k) {
      if ((in[i + k] & 0xC0) != 0x80) return failed;
      cp = cp << 6 | (in[i + k] & 0x3F);
    }
    if (cp < 0x10000) {
      *out++ = static_cast<char16_t>(cp);
    } else {
      cp -= 0x10000;
      *out++ = static_cast<char16_t>(0xD800 | cp >> 10);
      *out++ = static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
    }
    i += length;
  }
  return static_cast<std::size_t>(out - start);
}

}  // namespace tavrolin::detail
