// Numbers written as uppercase hex in the core's messages. Internal.
#pragma once

#include <cstddef>
#include <string>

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

}  // namespace tavrolin::detail
