#include "codec/hex_codec.h"

#include <algorithm>
#include <bit>
#include <string>

#include "codec/hex_bytes.h"
#include "codec/hex_text.h"
#include "codec/kernels.h"

namespace tavrolin {
namespace {

DecodedText decode_utf8_or_latin1(const unsigned char* bytes, std::size_t n) {
  std::u16string text = detail::uninitialized_u16string(n);
  const std::size_t units = detail::utf8_to_utf16(bytes, n, text.data());
  if (units != static_cast<std::size_t>(-1)) {
    text.resize(units);
    return {std::move(text), Encoding::utf8};
  }
  for (std::size_t i = 0; i < n; ++i) text[i] = bytes[i];
  return {std::move(text), Encoding::latin1};
}

}  // namespace

std::string_view encoding_name(Encoding encoding) noexcept {
  switch (encoding) {
    case Encoding::utf16be:
      return "UTF-16BE";
    case Encoding::utf16le:
      return "UTF-16LE";
    case Encoding::utf8:
      return "UTF-8";
    case Encoding::latin1:
      return "ISO-8859-1";
    case Encoding::none:
      break;
  }
  return "no encoding";
}

std::string code_point_name(char32_t value) {
  return "U+" + detail::hex_upper(value, 4);
}

std::string text_to_bytes(std::u16string_view text, Encoding encoding) {
  std::string bytes;
  const auto byte = [&bytes](char32_t value) {
    bytes += static_cast<char>(static_cast<unsigned char>(value & 0xFF));
  };
  const auto refuse = [encoding](char16_t unit) {
    throw CodecError(std::string(encoding_name(encoding)) + " cannot hold " +
                     code_point_name(unit) + ".");
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    switch (encoding) {
      case Encoding::utf16be:
        byte(unit >> 8);
        byte(unit);
        break;
      case Encoding::utf16le:
        byte(unit);
        byte(unit >> 8);
        break;
      case Encoding::latin1:
        if (unit > 0xFF) refuse(unit);
        byte(unit);
        break;
      case Encoding::utf8: {
        char32_t c = unit;
        if (is_high_surrogate(unit) && i + 1 < text.size() &&
            is_low_surrogate(text[i + 1])) {
          c = 0x10000 + ((unit - 0xD800U) << 10) + (text[++i] - 0xDC00U);
        } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
          refuse(unit);
        }
        if (c < 0x80) {
          byte(c);
        } else if (c < 0x800) {
          byte(0xC0 | c >> 6);
          byte(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
          byte(0xE0 | c >> 12);
          byte(0x80 | (c >> 6 & 0x3F));
          byte(0x80 | (c & 0x3F));
        } else {
          byte(0xF0 | c >> 18);
          byte(0x80 | (c >> 12 & 0x3F));
          byte(0x80 | (c >> 6 & 0x3F));
          byte(0x80 | (c & 0x3F));
        }
        break;
      }
      case Encoding::none:
        throw std::invalid_argument("text_to_bytes: no encoding");
    }
  }
  return bytes;
}

UnpairedSurrogate::UnpairedSurrogate(char16_t unit, std::size_t position)
    : CodecError(detail::unpaired_surrogate_message(unit, position)),
      unit_(unit),
      position_(position) {}

OddHexDigitCount::OddHexDigitCount(std::size_t hex_digits)
    : CodecError("Hex length must be even."), digits_(hex_digits) {}

std::u16string text_to_utf16be_hex(std::u16string_view text) {
  const auto& kernels = detail::active_kernels();
  const std::size_t bad =
      kernels.find_unpaired_surrogate(text.data(), text.size());
  if (bad != text.size()) {
    throw UnpairedSurrogate(text[bad], bad);
  }
  std::u16string hex = detail::uninitialized_u16string(text.size() * 4);
  kernels.encode_units(text.data(), text.size(), hex.data());
  return hex;
}

namespace detail {

HexBytes hex_to_bytes(std::u16string_view hex, const Kernels& kernels) {
  // The bytes go straight into the result's storage, so a UTF-16 result is
  // turned around in place with no second buffer. Hex that is mostly digits
  // gets room for the most digits it could hold, so counting them takes no
  // pass of its own; sparser hex (C arrays, annotated dumps) is counted
  // first, so the room never exceeds about twice the result.
  std::size_t room = (hex.size() + 3) / 4;
  const std::size_t sample = std::min(hex.size(), std::size_t{16384});
  if (2 * kernels.count_hex_digits(hex.data(), sample) < sample) {
    const std::size_t digits = kernels.count_hex_digits(hex.data(), hex.size());
    if (digits % 2 != 0) throw OddHexDigitCount(digits);
    room = (digits + 3) / 4;
  }
  HexBytes result{uninitialized_u16string(room)};
  const HexScan scan =
      kernels.hex_digits_to_bytes(hex.data(), hex.size(), result.data());
  if (scan.digits % 2 != 0) throw OddHexDigitCount(scan.digits);
  result.digits = scan.digits;
  // Digits are never surrogates, so every pair the scan met is among the
  // dropped units and makes one character of two.
  result.ignored = hex.size() - scan.digits - scan.surrogate_pairs;
  return result;
}

}  // namespace detail

DecodedText decode_hex(std::u16string_view hex) {
  const auto& kernels = detail::active_kernels();
  detail::HexBytes in = detail::hex_to_bytes(hex, kernels);
  const auto counted = [&](DecodedText decoded) {
    decoded.hex_digits = in.digits;
    decoded.ignored = in.ignored;
    return decoded;
  };
  if (in.digits == 0) return counted({std::u16string(), Encoding::none});
  const std::size_t n = in.size();
  unsigned char* const bytes = in.data();
  std::u16string& text = in.storage;

  // One 16-bit unit is never read as UTF-16: two bytes are far more often a
  // short UTF-8 or Latin-1 text than a lone character.
  if (n < 4 || n % 2 != 0) return counted(decode_utf8_or_latin1(bytes, n));

  const std::size_t units = n / 2;
  text.resize(units);
  if (kernels.utf16_from_bytes(bytes, units, true, text.data()))
    return counted({detail::fitted(std::move(text)), Encoding::utf16be});
  // The units now hold the big-endian reading in native order; reading that
  // storage in the opposite byte order gives the little-endian reading of
  // the original bytes.
  constexpr bool little_host = std::endian::native == std::endian::little;
  if (kernels.utf16_from_bytes(bytes, units, little_host, text.data()))
    return counted({detail::fitted(std::move(text)), Encoding::utf16le});
  // Two swaps restored the original bytes on a little-endian host.
  if constexpr (!little_host)
    (void)kernels.utf16_from_bytes(bytes, units, false, text.data());
  return counted(decode_utf8_or_latin1(bytes, n));
}

std::u16string decode_hex_auto(std::u16string_view hex) {
  return decode_hex(hex).text;
}

}  // namespace tavrolin
