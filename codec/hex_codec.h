// Conversion between text and the uppercase hex of its UTF-16BE encoding.
//
// Text is UTF-16 code units; a code point above U+FFFF is its surrogate pair.
// Every function here is pure: no state, callable from any thread.
// The inner loops run on the fastest kernel set the processor has; the
// environment variable TAVROLIN_KERNELS (scalar, sse2, ssse3 or avx2) forces
// one, for testing and measuring each (codec/kernels.h).
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavrolin {

// Whether `unit` is the first (high) or the second (low) half of a
// surrogate pair.
[[nodiscard]] constexpr bool is_high_surrogate(char16_t unit) noexcept {
  return (unit & 0xFC00) == 0xD800;
}
[[nodiscard]] constexpr bool is_low_surrogate(char16_t unit) noexcept {
  return (unit & 0xFC00) == 0xDC00;
}

// Every unit that counts as a hex digit, values 0-15 then a-f again; every
// other unit is noise between digits.
inline constexpr std::u16string_view kHexDigitUnits = u"0123456789ABCDEFabcdef";

// Thrown for input that has no conversion; what() is a message for the user.
class CodecError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Thrown by decode_hex for an odd number of hex digits; what() is
// "Hex length must be even.", hex_digits() how many digits there were.
class OddHexDigitCount : public CodecError {
 public:
  explicit OddHexDigitCount(std::size_t hex_digits);
  [[nodiscard]] std::size_t hex_digits() const noexcept { return digits_; }

 private:
  std::size_t digits_;
};

// The decoding step that produced a text. `none`: the hex held no digit.
enum class Encoding { none, utf16be, utf16le, utf8, latin1 };

struct DecodedText {
  std::u16string text;
  Encoding encoding;
  // ASCII hex digits read, always even.
  std::size_t hex_digits = 0;
  // Characters of the input that are not hex digits and were dropped, in
  // code points: a surrogate pair counts once, an unpaired surrogate once.
  std::size_t ignored = 0;

  // Bytes the digits made, which the cascade read.
  [[nodiscard]] std::size_t bytes() const noexcept { return hex_digits / 2; }
};

// Encodes `text` (UTF-16 code units) as UTF-16BE and returns its bytes as
// uppercase hex digits, four per code unit, with no separator and no BOM.
// Throws CodecError naming the first unpaired surrogate and its position
// (in code units from 0) when `text` holds one.
[[nodiscard]] std::u16string text_to_utf16be_hex(std::u16string_view text);

// Decodes loosely written hex. Every unit that is not an ASCII hex digit is
// dropped; the digits are paired into bytes, which are read as UTF-16BE, then
// UTF-16LE (both only for 4 or more bytes in an even count), then UTF-8, all
// strict, and finally ISO-8859-1, which always succeeds. A BOM is kept as
// a character. No digit gives empty text with Encoding::none. The result
// also counts the digits and the dropped characters; the counting rides on
// the one pass over the input.
// Throws OddHexDigitCount, a CodecError, for an odd number of digits.
[[nodiscard]] DecodedText decode_hex(std::u16string_view hex);

// decode_hex(hex).text.
[[nodiscard]] std::u16string decode_hex_auto(std::u16string_view hex);

}  // namespace tavrolin
