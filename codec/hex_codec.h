// Conversion between text and the uppercase hex of its UTF-16BE encoding.
//
// Text is UTF-16 code units; a code point above U+FFFF is its surrogate pair.
// Every function here is pure: no state, callable from any thread.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tavrolin {

// Thrown for input that has no conversion; what() is a message for the user.
class CodecError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The decoding step that produced a text. `none`: the hex held no digit.
enum class Encoding { none, utf16be, utf16le, utf8, latin1 };

struct DecodedText {
  std::u16string text;
  Encoding encoding;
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
// a character. No digit gives empty text with Encoding::none.
// Throws CodecError("Hex length must be even.") for an odd number of digits.
[[nodiscard]] DecodedText decode_hex(std::u16string_view hex);

// decode_hex(hex).text.
[[nodiscard]] std::u16string decode_hex_auto(std::u16string_view hex);

}  // namespace tavrolin
