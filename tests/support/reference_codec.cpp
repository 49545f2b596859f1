/*
 * Implements the ICU-backed reference: hex parsing, strict decoding in one charset or through the
 * UTF-16BE, UTF-16LE, UTF-8, ISO-8859-1 cascade, strict encoding, surrogate detection and
 * uppercase hex. Every conversion gets its converter from strict_converter, which keeps one
 * stop-on-error converter per charset and thread and resets it before each use, so a sequence left
 * half-read by an earlier call cannot affect the next one. Output buffers are sized from the input
 * before the ICU call and then trimmed to the length ICU reports. checked_length guards the
 * int32_t lengths ICU takes.
 */
#include "tests/support/reference_codec.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavrolin::reference {
namespace {

// Lets std::unique_ptr release converters with ucnv_close.
struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// A converter that stops at the first ill-formed or unmappable sequence,
// both ways, instead of substituting.
Converter open_strict(const char* charset) {
  UErrorCode status = U_ZERO_ERROR;
  // ICU calls return at once when handed a failed status, so an open failure passes untouched
  // through both callback settings and is reported once below.
  Converter converter(ucnv_open(charset, &status));
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr,
                      nullptr, nullptr, &status);
  ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr,
                        nullptr, nullptr, &status);
  if (U_FAILURE(status)) {
    throw std::runtime_error(std::string("ICU cannot open ") + charset + ": " +
                             u_errorName(status));
  }
  return converter;
}

// Opening a converter costs far more than a short conversion, and the fuzz
// targets convert millions of short strings: keep one per charset and thread.
UConverter* strict_converter(const char* charset) {
  // std::less<> allows the lookup by string_view without building a std::string; a charset ICU
  // cannot open throws before anything is inserted.
  thread_local std::map<std::string, Converter, std::less<>> converters;
  auto found = converters.find(std::string_view(charset));
  if (found == converters.end()) {
    found = converters.emplace(charset, open_strict(charset)).first;
  }
  // Clears any partial sequence or error state a previous conversion left in the cached converter.
  ucnv_reset(found->second.get());
  return found->second.get();
}

int32_t checked_length(std::size_t n) {
  // INT32_MAX / 2 is 1073741823, so a size of 1073741824 throws instead of wrapping when cast to
  // int32_t.
  if (n > static_cast<std::size_t>(INT32_MAX / 2)) {
    throw std::length_error("too long for the ICU reference");
  }
  return static_cast<int32_t>(n);
}

int hex_value(char16_t unit) {
  if (unit >= u'0' && unit <= u'9') return unit - u'0';
  if (unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
  if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
  return -1;
}

}  // namespace

std::optional<Bytes> bytes_of_hex(std::u16string_view hex) {
  std::vector<int> nibbles;
  // Non-hex units are skipped rather than rejected: "0a b1" gives nibbles 0, 10, 11, 1 and then
  // bytes 0x0A and 0xB1, while "abc" leaves three nibbles and yields nothing; empty input gives
  // empty bytes.
  for (const char16_t unit : hex) {
    if (const int value = hex_value(unit); value >= 0) nibbles.push_back(value);
  }
  if (nibbles.size() % 2 != 0) return std::nullopt;
  Bytes bytes;
  for (std::size_t i = 0; i < nibbles.size(); i += 2) {
    bytes.push_back(
        static_cast<unsigned char>(nibbles[i] * 16 + nibbles[i + 1]));
  }
  return bytes;
}

std::optional<std::u16string> strict_decode(const char* charset,
                                            const Bytes& bytes) {
  UConverter* const converter = strict_converter(charset);
  // No charset here gives more UTF-16 units than bytes; one more for the
  // terminator ICU likes to write.
  std::u16string text(bytes.size() + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  // The whole input goes in one call, so a sequence cut off at the end counts as a failure rather
  // than pending state.
  const int32_t length = ucnv_toUChars(
      converter, reinterpret_cast<UChar*>(text.data()),
      checked_length(text.size()), reinterpret_cast<const char*>(bytes.data()),
      checked_length(bytes.size()), &status);
  // Overflow cannot be the cause, because the buffer was sized for the worst case, so a failure
  // here comes from the stop callbacks.
  if (U_FAILURE(status)) return std::nullopt;
  text.resize(static_cast<std::size_t>(length));
  return text;
}

StrictDecoding decode_bytes_as(const Bytes& bytes, Encoding encoding) {
  const char* charset = nullptr;
  switch (encoding) {
    case Encoding::utf16be:
      charset = "UTF-16BE";
      break;
    case Encoding::utf16le:
      charset = "UTF-16LE";
      break;
    case Encoding::utf8:
      charset = "UTF-8";
      break;
    case Encoding::latin1:
      charset = "ISO-8859-1";
      break;
    case Encoding::none:
      throw std::invalid_argument("no charset for Encoding::none");
  }
  UConverter* const converter = strict_converter(charset);
  std::u16string text(bytes.size() + 1, u'\0');
  const auto* const begin = reinterpret_cast<const char*>(bytes.data());
  const char* source = begin;
  auto* target = reinterpret_cast<UChar*>(text.data());
  UErrorCode status = U_ZERO_ERROR;
  // One call with flush set: the whole input, and a sequence cut off by its
  // end counts as an error too.
  ucnv_toUnicode(converter, &target, target + checked_length(text.size()),
                 &source, begin + checked_length(bytes.size()), nullptr, true,
                 &status);
  if (U_SUCCESS(status)) {
    text.resize(static_cast<std::size_t>(
        target - reinterpret_cast<UChar*>(text.data())));
    return {std::move(text), std::nullopt};
  }
  // The source stops just past the bytes ICU refused, which it keeps.
  char invalid[32];
  int8_t invalid_length = sizeof invalid;
  UErrorCode query = U_ZERO_ERROR;
  // invalid_length goes in as the buffer capacity and comes back as the count of refused bytes.
  ucnv_getInvalidChars(converter, invalid, &invalid_length, &query);
  StrictDecoding result;
  const auto consumed = static_cast<std::size_t>(source - begin);
  // Example: source stopped 5 bytes in and 2 bytes were refused, so error_offset is 3; with no
  // usable count the offset stays empty, and text stays empty in every failing case.
  if (U_SUCCESS(query) && invalid_length > 0 &&
      static_cast<std::size_t>(invalid_length) <= consumed) {
    result.error_offset = consumed - static_cast<std::size_t>(invalid_length);
  }
  return result;
}

DecodedText decode_bytes(const Bytes& bytes) {
  // Empty input makes no ICU call and names no encoding.
  if (bytes.empty()) return {std::u16string(), Encoding::none};
  // With 3 bytes, or any odd count, the cascade starts at UTF-8; the 4 bytes 00 41 00 42 decode as
  // UTF-16BE to "AB" before UTF-16LE is tried.
  if (bytes.size() >= 4 && bytes.size() % 2 == 0) {
    if (auto text = strict_decode("UTF-16BE", bytes)) {
      return {std::move(*text), Encoding::utf16be};
    }
    if (auto text = strict_decode("UTF-16LE", bytes)) {
      return {std::move(*text), Encoding::utf16le};
    }
  }
  if (auto text = strict_decode("UTF-8", bytes)) {
    return {std::move(*text), Encoding::utf8};
  }
  if (auto text = strict_decode("ISO-8859-1", bytes)) {
    return {std::move(*text), Encoding::latin1};
  }
  // ISO-8859-1 maps every byte value, so this is reached only if ICU refuses that mapping.
  throw std::logic_error("ISO-8859-1 refused bytes");
}

namespace {

std::optional<Bytes> encode_strict(const char* charset,
                                   std::u16string_view text) {
  UConverter* const converter = strict_converter(charset);
  // UTF-8 takes at most 3 bytes per UTF-16 unit, UTF-16 exactly 2.
  Bytes bytes(text.size() * 3 + 1);
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = ucnv_fromUChars(
      converter, reinterpret_cast<char*>(bytes.data()),
      checked_length(bytes.size()), reinterpret_cast<const UChar*>(text.data()),
      checked_length(text.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(length));
  return bytes;
}

}  // namespace

std::optional<Bytes> utf16be_bytes(std::u16string_view text) {
  return encode_strict("UTF-16BE", text);
}

std::optional<Bytes> utf8_bytes(std::u16string_view text) {
  return encode_strict("UTF-8", text);
}

bool has_unpaired_surrogate(std::u16string_view text) {
  // ICU's own UTF-8 transform refuses exactly the unpaired surrogates.
  std::string utf8(text.size() * 3 + 1, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strToUTF8(utf8.data(), checked_length(utf8.size()), &length,
              reinterpret_cast<const UChar*>(text.data()),
              checked_length(text.size()), &status);
  // This status marks an unpaired surrogate; any other failure is unexpected and throws.
  if (status == U_INVALID_CHAR_FOUND) return true;
  if (U_FAILURE(status)) {
    throw std::runtime_error(std::string("ICU: ") + u_errorName(status));
  }
  return false;
}

std::u16string upper_hex(const Bytes& bytes) {
  static constexpr char16_t digits[] = u"0123456789ABCDEF";
  std::u16string hex;
  hex.reserve(bytes.size() * 2);
  for (const unsigned char byte : bytes) {
    // High nibble first: 0xB1 gives "B" then "1".
    hex.push_back(digits[byte / 16]);
    hex.push_back(digits[byte % 16]);
  }
  return hex;
}

}  // namespace tavrolin::reference
