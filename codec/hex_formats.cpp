// A text written as the hex that another program takes: spaced bytes, a C
// array, \x or \u escapes, UTF-16LE or UTF-8 hex.
#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "codec/hex_codec.h"
#include "codec/hex_text.h"
#include "codec/kernels.h"

namespace tavrolin {
namespace {

// The two uppercase digits of every byte, looked up rather than computed:
// the loops below do little else.
constexpr std::array<std::array<char, 2>, 256> kByteDigits = [] {
  constexpr char digits[] = "0123456789ABCDEF";
  std::array<std::array<char, 2>, 256> table{};
  for (std::size_t byte = 0; byte < table.size(); ++byte)
    table[byte] = {digits[byte >> 4], digits[byte & 0xF]};
  return table;
}();

// Writes `text` at `out`, returns the end.
char* put(char* out, std::string_view text) {
  for (const char c : text) *out++ = c;
  return out;
}

char* put_byte(char* out, unsigned byte) {
  out[0] = kByteDigits[byte][0];
  out[1] = kByteDigits[byte][1];
  return out + 2;
}

// The high byte of a unit, and the low one.
unsigned high(char16_t unit) { return unsigned{unit} >> 8; }
unsigned low(char16_t unit) { return unsigned{unit} & 0xFF; }

// Bytes a C array holds on one line.
constexpr std::size_t kBytesPerLine = 16;

// The output is sized once, exactly, then filled; `fill` returns its end,
// which must be the end of the room it was given.
template <class Fill>
std::string written(std::size_t size, Fill fill) {
  std::string out(size, '\0');
  char* const end = fill(out.data());
  if (end != out.data() + out.size())
    throw std::logic_error("format_hex_as: output size miscounted");
  return out;
}

std::string spaced_bytes(std::u16string_view text) {
  if (text.empty()) return {};
  // "HH HH " for every unit, less the last blank.
  return written(6 * text.size() - 1, [&](char* out) {
    for (const char16_t unit : text) {
      out = put_byte(out, high(unit));
      *out++ = ' ';
      out = put_byte(out, low(unit));
      *out++ = ' ';
    }
    return out - 1;
  });
}

std::string c_array(std::u16string_view text) {
  const std::size_t bytes = 2 * text.size();
  // "0xHH" a byte, ", " between two, one more character where a line ends,
  // and the braces.
  const std::size_t breaks = bytes == 0 ? 0 : (bytes - 1) / kBytesPerLine;
  const std::size_t separators = bytes == 0 ? 0 : bytes - 1;
  return written(2 + 4 * bytes + 2 * separators + breaks, [&](char* out) {
    *out++ = '{';
    for (std::size_t k = 0; k < bytes; ++k) {
      const char16_t unit = text[k / 2];
      out = put(out, "0x");
      out = put_byte(out, k % 2 == 0 ? high(unit) : low(unit));
      if (k + 1 == bytes) break;
      out = put(out, (k + 1) % kBytesPerLine == 0 ? ",\n " : ", ");
    }
    *out++ = '}';
    return out;
  });
}

std::string x_escapes(std::u16string_view text) {
  return written(8 * text.size(), [&](char* out) {
    for (const char16_t unit : text) {
      out = put_byte(put(out, "\\x"), high(unit));
      out = put_byte(put(out, "\\x"), low(unit));
    }
    return out;
  });
}

std::string u_escapes(std::u16string_view text) {
  return written(6 * text.size(), [&](char* out) {
    for (const char16_t unit : text)
      out = put_byte(put_byte(put(out, "\\u"), high(unit)), low(unit));
    return out;
  });
}

std::string utf16le_hex(std::u16string_view text) {
  return written(4 * text.size(), [&](char* out) {
    for (const char16_t unit : text) {
      out = put_byte(out, low(unit));
      out = put_byte(out, high(unit));
    }
    return out;
  });
}

std::string utf8_hex(std::u16string_view text) {
  const std::size_t bad = detail::active_kernels().find_unpaired_surrogate(
      text.data(), text.size());
  if (bad != text.size())
    throw CodecError(detail::unpaired_surrogate_message(text[bad], bad));
  // Bytes a unit makes: 1 to 3, and 2 for each half of a pair, 4 in all.
  std::size_t bytes = 0;
  for (const char16_t unit : text) {
    bytes += 1 + std::size_t{unit >= 0x80} + std::size_t{unit >= 0x800} -
             std::size_t{(unit & 0xF800) == 0xD800};
  }
  return written(2 * bytes, [&](char* out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char32_t unit = text[i];
      if (unit < 0x80) {
        out = put_byte(out, unit);
      } else if (unit < 0x800) {
        out = put_byte(out, 0xC0 | unit >> 6);
        out = put_byte(out, 0x80 | (unit & 0x3F));
      } else if (!is_high_surrogate(text[i])) {
        out = put_byte(out, 0xE0 | unit >> 12);
        out = put_byte(out, 0x80 | (unit >> 6 & 0x3F));
        out = put_byte(out, 0x80 | (unit & 0x3F));
      } else {
        // Paired: the scan above found no unpaired one.
        const char32_t c =
            0x10000 + ((unit - 0xD800) << 10) + text[++i] - 0xDC00;
        out = put_byte(out, 0xF0 | c >> 18);
        out = put_byte(out, 0x80 | (c >> 12 & 0x3F));
        out = put_byte(out, 0x80 | (c >> 6 & 0x3F));
        out = put_byte(out, 0x80 | (c & 0x3F));
      }
    }
    return out;
  });
}

}  // namespace

std::string_view hex_style_name(HexStyle style) noexcept {
  switch (style) {
    case HexStyle::spaced_bytes:
      return "Spaced Bytes";
    case HexStyle::c_array:
      return "C Array";
    case HexStyle::x_escapes:
      return "\\x Escapes";
    case HexStyle::u_escapes:
      return "\\u Escapes";
    case HexStyle::utf16le_hex:
      return "UTF-16LE Hex";
    case HexStyle::utf8_hex:
      return "UTF-8 Hex";
  }
  return {};
}

std::string format_hex_as(std::u16string_view text, HexStyle style) {
  switch (style) {
    case HexStyle::spaced_bytes:
      return spaced_bytes(text);
    case HexStyle::c_array:
      return c_array(text);
    case HexStyle::x_escapes:
      return x_escapes(text);
    case HexStyle::u_escapes:
      return u_escapes(text);
    case HexStyle::utf16le_hex:
      return utf16le_hex(text);
    case HexStyle::utf8_hex:
      return utf8_hex(text);
  }
  throw std::invalid_argument("format_hex_as needs a style to write in");
}

}  // namespace tavrolin
