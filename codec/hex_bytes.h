// The one filtering and pairing of hex digits that decode_hex and
// decode_hex_as share. Internal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "codec/kernels.h"

namespace tavrolin::detail {

// A string of n units that the caller overwrites right away: no fill where
// the standard library allows that, zeros where it does not.
[[nodiscard]] std::u16string uninitialized_u16string(std::size_t n);
// Lengthens s by n units that the caller overwrites right away, keeping
// what s holds, with the same fill rule.
void append_uninitialized(std::u16string& s, std::size_t n);

// Hex with many separators leaves the result far below its reserved size;
// give the room back then, at the price of one copy.
inline std::u16string fitted(std::u16string text) {
  if (text.capacity() / 2 > text.size()) text.shrink_to_fit();
  return text;
}

// The bytes the digits of loosely written hex stand for. They sit at the
// start of `storage`, which has room for at least digits / 4 units (rounded
// up), so a UTF-16 reading can turn them into the result in place.
struct HexBytes {
  std::u16string storage;
  std::size_t digits = 0;
  // Dropped characters, in code points.
  std::size_t ignored = 0;

  [[nodiscard]] std::size_t size() const noexcept { return digits / 2; }
  [[nodiscard]] unsigned char* data() noexcept {
    return reinterpret_cast<unsigned char*>(storage.data());
  }
};

// Pairs the digits of `hex` into bytes; throws OddHexDigitCount for an odd
// number of them.
[[nodiscard]] HexBytes hex_to_bytes(std::u16string_view hex,
                                    const Kernels& kernels);

}  // namespace tavrolin::detail
