// Small text helpers the SMS sources share. Internal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "codec/hex_codec.h"

namespace tavrolin::sms::detail {

struct CharacterAt {
  char32_t character;
  std::size_t units;
};

// The character at unit `i` of `text`: a surrogate pair as one code point,
// an unpaired surrogate as itself.
[[nodiscard]] inline CharacterAt character_at(std::u16string_view text,
                                              std::size_t i) {
  const char16_t unit = text[i];
  if (is_high_surrogate(unit) && i + 1 < text.size() &&
      is_low_surrogate(text[i + 1])) {
    const char32_t value = 0x10000 + ((char32_t{unit} - 0xD800) << 10) +
                           (char32_t{text[i + 1]} - 0xDC00);
    return {value, 2};
  }
  return {unit, 1};
}

// ASCII to UTF-16.
[[nodiscard]] inline std::u16string widen(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// Appends `character` in UTF-16.
inline void append_character(std::u16string& text, char32_t character) {
  if (character >= 0x10000) {
    text.push_back(
        static_cast<char16_t>(0xD800 + ((character - 0x10000) >> 10)));
    text.push_back(
        static_cast<char16_t>(0xDC00 + ((character - 0x10000) & 0x3FF)));
  } else {
    text.push_back(static_cast<char16_t>(character));
  }
}

}  // namespace tavrolin::sms::detail
