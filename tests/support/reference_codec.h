// An independent model of the codec, built on ICU's converters, against which
// tests and fuzz targets check the real one. Slow and simple on purpose.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/hex_codec.h"

namespace tavrolin::reference {

using Bytes = std::vector<unsigned char>;

// The bytes that the ASCII hex digits of `hex` stand for, or nothing when
// their count is odd. Every other unit is ignored.
[[nodiscard]] std::optional<Bytes> bytes_of_hex(std::u16string_view hex);

// The text that `bytes` decode to and the step of the cascade that takes them:
// strict UTF-16BE and UTF-16LE (only for an even count of at least 4 bytes),
// strict UTF-8, ISO-8859-1. No bytes give Encoding::none.
[[nodiscard]] DecodedText decode_bytes(const Bytes& bytes);

// Strict decoding in one ICU charset ("UTF-16BE", "UTF-16LE", "UTF-8",
// "ISO-8859-1"); nothing when ICU finds the bytes ill-formed.
[[nodiscard]] std::optional<std::u16string> strict_decode(const char* charset,
                                                          const Bytes& bytes);

// What a strict decoding in one charset made of some bytes.
struct StrictDecoding {
  // Nothing when ICU finds the bytes ill-formed.
  std::optional<std::u16string> text;
  // Where the first ill-formed sequence starts, in bytes from 0, when ICU
  // tells.
  std::optional<std::size_t> error_offset;
};

// Strict decoding of `bytes` as `encoding` alone, with no threshold and no
// other step; a BOM stays a character. `encoding` must not be none.
[[nodiscard]] StrictDecoding decode_bytes_as(const Bytes& bytes,
                                             Encoding encoding);

// The UTF-16BE bytes of `text`, or nothing when it holds an unpaired
// surrogate.
[[nodiscard]] std::optional<Bytes> utf16be_bytes(std::u16string_view text);

// The UTF-8 bytes of `text`, or nothing when it holds an unpaired surrogate.
[[nodiscard]] std::optional<Bytes> utf8_bytes(std::u16string_view text);

// Whether `text` holds a surrogate unit that is not part of a pair.
[[nodiscard]] bool has_unpaired_surrogate(std::u16string_view text);

// `bytes` as uppercase hex digits, two per byte, nothing in between.
[[nodiscard]] std::u16string upper_hex(const Bytes& bytes);

}  // namespace tavrolin::reference
