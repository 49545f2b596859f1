// Numbers written as uppercase hex in the core's messages. Internal.
#pragma once

#include <cstddef>
#include <string>

#include "codec/hex_codec.h"

namespace tavrolin::detail {

// `value` in uppercase hex, zero-padded to at least `width` digits.
[[nodiscard]] inline std::string hex_upper(unsigned long value,
                                           std::size_t width) {
  constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  do {
    out.insert(out.begin(), digits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (out.size() < width) out.insert(0, width - out.size(), '0');
  return out;
}

// A 16-bit unit as four digits: "D800".
[[nodiscard]] inline std::string hex4(char16_t unit) {
  return hex_upper(unit, 4);
}

// What the user is told of a text that holds an unpaired surrogate `unit`
// at `position`, in code units from 0: "Text holds an unpaired surrogate
// U+D800 at position 1."
[[nodiscard]] inline std::string unpaired_surrogate_message(
    char16_t unit, std::size_t position) {
  return "Text holds an unpaired surrogate " + code_point_name(unit) +
         " at position " + std::to_string(position) + ".";
}

}  // namespace tavrolin::detail
