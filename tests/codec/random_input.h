// Seeded generators of texts, byte strings and hex layouts for the property
// and differential tests. Each family aims at one part of the cascade.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "tests/support/reference_codec.h"

namespace tavrolin::testing_support {

using reference::Bytes;

class RandomInput {
 public:
  explicit RandomInput(std::uint32_t seed) : engine_(seed) {}

  // A number in [0, n).
  [[nodiscard]] std::size_t below(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(engine_);
  }
  [[nodiscard]] bool one_in(std::size_t n) { return below(n) == 0; }

  // A code point that is not a surrogate, from a mix of scripts and of the
  // units a codec is most likely to get wrong.
  [[nodiscard]] char32_t code_point() {
    static constexpr std::array<char32_t, 8> specials = {
        0xFEFF, 0xFFFE, 0xFFFF, 0x0000, 0xD7FF, 0xE000, 0x000A, 0x0080};
    switch (below(8)) {
      case 0:
      case 1:
        return static_cast<char32_t>(0x20 + below(0x5F));  // printable ASCII
      case 2:
        return static_cast<char32_t>(below(0x100));  // Latin-1 and controls
      case 3:
        return static_cast<char32_t>(0x4E00 + below(0x5200));  // CJK
      case 4:
        // Hebrew and Arabic: their UTF-8 leads D6..DF look like surrogates.
        return static_cast<char32_t>(0x0590 + below(0x270));
      case 5:
        return specials[below(specials.size())];
      case 6: {
        const auto unit = static_cast<char32_t>(below(0x10000 - 0x800));
        return unit < 0xD800 ? unit : unit + 0x800;  // any BMP non-surrogate
      }
      default:
        return static_cast<char32_t>(0x10000 + below(0x100000));
    }
  }

  // A text without unpaired surrogates, of about 0..max_units units; short
  // lengths (0, 1, 2) come up often.
  [[nodiscard]] std::u16string text(std::size_t max_units = 200) {
    return text_of_about(one_in(4) ? below(3) : below(max_units + 1));
  }

  // A text of thousands of units: inner loops that work in blocks cross
  // many block edges, and a defect can fall anywhere in a block.
  [[nodiscard]] std::u16string long_text() {
    return text_of_about(4000 + below(60000));
  }

  // `base`, half of the time with one surrogate inserted, a pair cut or a
  // pair swapped, so that it may hold an unpaired surrogate.
  [[nodiscard]] std::u16string text_maybe_broken(std::u16string base) {
    std::u16string result = std::move(base);
    if (one_in(2)) return result;
    switch (below(4)) {
      case 0:  // any surrogate unit anywhere
        result.insert(below(result.size() + 1), 1,
                      static_cast<char16_t>(0xD800 + below(0x800)));
        return result;
      case 1:  // a pair cut after its high half, at the end
        append(result, static_cast<char32_t>(0x10000 + below(0x100000)));
        result.pop_back();
        return result;
      case 2: {  // a pair whose halves stand the wrong way round
        const std::size_t at = below(result.size() + 1);
        result.insert(at, {static_cast<char16_t>(0xDC00 + below(0x400)),
                           static_cast<char16_t>(0xD800 + below(0x400))});
        return result;
      }
      default:  // a low half on its own
        result.insert(below(result.size() + 1), 1,
                      static_cast<char16_t>(0xDC00 + below(0x400)));
        return result;
    }
  }

  // A byte string from one of the families, sometimes behind a byte-order
  // mark and sometimes one byte longer or shorter.
  [[nodiscard]] Bytes bytes() {
    Bytes result = short_bytes_of_family();
    if (one_in(5)) {
      static constexpr std::array<std::pair<const char*, std::size_t>, 3> boms =
          {{{"\xFE\xFF", 2}, {"\xFF\xFE", 2}, {"\xEF\xBB\xBF", 3}}};
      const auto& [bom, size] = boms[below(boms.size())];
      result.insert(result.begin(), bom, bom + size);
    }
    if (one_in(6)) {
      if (!result.empty() && one_in(2)) {
        result.pop_back();
      } else {
        result.push_back(interesting_byte());
      }
    }
    return result;
  }

  // A byte string of thousands of bytes: UTF-16 in either order or UTF-8,
  // each well-formed or with one defect anywhere.
  [[nodiscard]] Bytes long_bytes() {
    switch (below(3)) {
      case 0:
        return raw_units(text_maybe_broken(long_text()), one_in(2));
      case 1:
        return *reference::utf8_bytes(long_text());
      default:
        return broken_utf8(long_text());
    }
  }

  // `digits` laid out the way people paste hex: in groups behind prefixes,
  // between separators, in either case. Only the digits carry meaning.
  [[nodiscard]] std::u16string layout(std::u16string_view digits) {
    static constexpr std::array<std::u16string_view, 14> separators = {
        u"", u" ", u",", u", ", u"\t", u"\r\n", u"\n", u"  \n ", u"\u00A0",
        // Letters and non-ASCII units whose low byte is an ASCII digit or
        // letter: a filter that looks at one byte only takes them for digits.
        u"g", u"\uFF10", u"\u0141", u"\u3030", u"\u0660"};
    static constexpr std::array<std::u16string_view, 3> prefixes = {u"", u"U+",
                                                                    u"\\x"};
    const std::size_t group = std::array<std::size_t, 4>{2, 4, 8, 1}[below(4)];
    const std::u16string_view separator = separators[below(separators.size())];
    // U+ goes before code units and \x before bytes, as people write them.
    const std::u16string_view prefix =
        group == 4 ? prefixes[below(2)]
                   : (group == 2 ? prefixes[2 * below(2)] : prefixes[0]);
    const std::size_t letter_case = below(3);  // upper, lower, mixed
    std::u16string result;
    if (one_in(4)) result += u" \r\n";
    for (std::size_t i = 0; i < digits.size(); ++i) {
      if (i % group == 0) {
        if (i != 0) result += separator;
        result += prefix;
      }
      char16_t digit = digits[i];
      const bool lower = letter_case == 1 || (letter_case == 2 && one_in(2));
      if (lower && digit >= u'A' && digit <= u'F') digit += u'a' - u'A';
      result.push_back(digit);
    }
    if (one_in(4)) result += u"\n";
    return result;
  }

  static void append(std::u16string& text, char32_t code_point) {
    if (code_point < 0x10000) {
      text.push_back(static_cast<char16_t>(code_point));
    } else {
      code_point -= 0x10000;
      text.push_back(static_cast<char16_t>(0xD800 + (code_point >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
    }
  }

 private:
  [[nodiscard]] unsigned char interesting_byte() {
    static constexpr std::array<unsigned char, 20> bytes = {
        0x00, 0x41, 0x7F, 0x80, 0xBF, 0xC0, 0xC2, 0xD8, 0xDB, 0xDC,
        0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFE, 0xFF, 0xA0};
    return one_in(3) ? static_cast<unsigned char>(below(256))
                     : bytes[below(bytes.size())];
  }

  // The units of `text` as bytes in the given order, whatever they hold.
  static Bytes raw_units(std::u16string_view text, bool big_endian) {
    Bytes result;
    for (const char16_t unit : text) {
      const auto high = static_cast<unsigned char>(unit >> 8);
      const auto low = static_cast<unsigned char>(unit & 0xFF);
      result.push_back(big_endian ? high : low);
      result.push_back(big_endian ? low : high);
    }
    return result;
  }

  [[nodiscard]] std::u16string text_of_about(std::size_t units) {
    std::u16string result;
    while (result.size() < units) append(result, code_point());
    return result;
  }

  [[nodiscard]] Bytes short_bytes_of_family() {
    switch (below(5)) {
      case 0:  // UTF-16 in either order, well-formed or not
        return raw_units(text_maybe_broken(text()), one_in(2));
      case 1:  // well-formed UTF-8
        return *reference::utf8_bytes(text());
      case 2:
        return broken_utf8(text(40));
      case 3: {  // a few bytes: 0 to 8, around the 4-byte threshold
        Bytes result(below(9));
        for (auto& byte : result) byte = interesting_byte();
        return result;
      }
      default: {  // anything
        Bytes result(below(64));
        for (auto& byte : result) byte = static_cast<unsigned char>(below(256));
        return result;
      }
    }
  }

  // `source` in UTF-8 with one ill-formed piece put in or cut off.
  [[nodiscard]] Bytes broken_utf8(std::u16string_view source) {
    static constexpr std::array<std::string_view, 22> pieces = {
        "\xC0\x80",                  // overlong NUL
        "\xC1\xBF",                  // overlong 2-byte
        "\xE0\x80\x80",              // overlong 3-byte
        "\xE0\x9F\xBF",              // overlong 3-byte, highest
        "\xF0\x80\x80\x80",          // overlong 4-byte
        "\xF0\x8F\xBF\xBF",          // overlong 4-byte, highest
        "\xED\xA0\x80",              // encoded high surrogate
        "\xED\xBF\xBF",              // encoded low surrogate
        "\xED\xA0\xBD\xED\xB8\x80",  // an encoded surrogate pair (CESU-8)
        "\xF4\x90\x80\x80",          // above U+10FFFF
        "\xF5\x80\x80\x80",          // lead F5
        "\xF8\x88\x80\x80\x80",      // old 5-byte form
        "\xFE",                      // never a UTF-8 byte
        "\xFF",                      // never a UTF-8 byte
        "\x80",                      // stray continuation
        "\xBF\xBF",                  // stray continuations
        "\xC2",                      // lead without its continuation
        "\xE4\xB8",                  // 3-byte sequence cut short
        "\xF0\x9F\x98",              // 4-byte sequence cut short
        "\xC2\x41",                  // continuation replaced by ASCII
        "\xE4\xC0\x80",              // continuation replaced by a lead
        "\xEF\xBB"};                 // cut BOM
    Bytes result = *reference::utf8_bytes(source);
    if (one_in(4) && !result.empty()) {
      // Cut off at a random point, often inside a multi-byte sequence.
      result.resize(below(result.size()));
      return result;
    }
    const std::string_view piece = pieces[below(pieces.size())];
    const auto at = static_cast<std::ptrdiff_t>(below(result.size() + 1));
    result.insert(result.begin() + at, piece.begin(), piece.end());
    return result;
  }

  std::mt19937 engine_;
};

}  // namespace tavrolin::testing_support
