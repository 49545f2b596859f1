// A text written as the hex other programs take: each style by a table, and
// every style read back the way this program reads hex.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "codec/hex_codec.h"

namespace tavrolin {
namespace {

// A text of exactly these units; a lone surrogate cannot be written as a
// literal.
std::u16string units(std::initializer_list<char16_t> list) {
  return std::u16string(list);
}

// A text as a test failure shows it: every unit as \uXXXX.
std::string shown(std::u16string_view text) {
  std::string out;
  for (const char16_t unit : text) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04X",
                  static_cast<unsigned>(unit));
    out += escaped;
  }
  return out;
}

struct FormatCase {
  std::u16string text;
  HexStyle style;
  std::string hex;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << hex_style_name(c.style) << " of " << shown(c.text);
}

class FormatHexAs : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatHexAs, WritesExactlyThis) {
  EXPECT_EQ(format_hex_as(GetParam().text, GetParam().style), GetParam().hex);
}

using enum HexStyle;

// Sixteen bytes, a whole line of a C array, and one unit more.
const std::u16string kEightUnits = u"ABCDEFGH";

INSTANTIATE_TEST_SUITE_P(
    SpacedBytes, FormatHexAs,
    testing::Values(FormatCase{u"Hi", spaced_bytes, "00 48 00 69"},
                    FormatCase{u"", spaced_bytes, ""},
                    FormatCase{u"\u00E9", spaced_bytes, "00 E9"},
                    FormatCase{u"\U0001F600", spaced_bytes, "D8 3D DE 00"},
                    FormatCase{units({0xD800, 0x0041}), spaced_bytes,
                               "D8 00 00 41"}));

INSTANTIATE_TEST_SUITE_P(
    CArray, FormatHexAs,
    testing::Values(
        FormatCase{u"Hi", c_array, "{0x00, 0x48, 0x00, 0x69}"},
        FormatCase{u"", c_array, "{}"},
        FormatCase{u"\uABCD", c_array, "{0xAB, 0xCD}"},
        FormatCase{kEightUnits, c_array,
                   "{0x00, 0x41, 0x00, 0x42, 0x00, 0x43, 0x00, 0x44, 0x00, "
                   "0x45, 0x00, 0x46, 0x00, 0x47, 0x00, 0x48}"},
        FormatCase{kEightUnits + u"\U0001F600", c_array,
                   "{0x00, 0x41, 0x00, 0x42, 0x00, 0x43, 0x00, 0x44, 0x00, "
                   "0x45, 0x00, 0x46, 0x00, 0x47, 0x00, 0x48,\n"
                   " 0xD8, 0x3D, 0xDE, 0x00}"},
        FormatCase{units({0xDC00}), c_array, "{0xDC, 0x00}"}));

INSTANTIATE_TEST_SUITE_P(
    XEscapes, FormatHexAs,
    testing::Values(FormatCase{u"Hi", x_escapes, "\\x00\\x48\\x00\\x69"},
                    FormatCase{u"", x_escapes, ""},
                    FormatCase{u"\U0001F600", x_escapes,
                               "\\xD8\\x3D\\xDE\\x00"},
                    FormatCase{units({0xDBFF}), x_escapes, "\\xDB\\xFF"}));

INSTANTIATE_TEST_SUITE_P(
    UEscapes, FormatHexAs,
    testing::Values(FormatCase{u"Hi\U0001F600", u_escapes,
                               "\\u0048\\u0069\\uD83D\\uDE00"},
                    FormatCase{u"", u_escapes, ""},
                    FormatCase{u"\u00FF\uFEFF", u_escapes, "\\u00FF\\uFEFF"},
                    FormatCase{units({0x0000, 0xDE00, 0xD83D}), u_escapes,
                               "\\u0000\\uDE00\\uD83D"}));

INSTANTIATE_TEST_SUITE_P(
    Utf16le, FormatHexAs,
    testing::Values(
        FormatCase{u"Hi", utf16le_hex, "48006900"},
        FormatCase{u"", utf16le_hex, ""},
        FormatCase{u"\u4E2D\U0001F600", utf16le_hex, "2D4E3DD800DE"},
        FormatCase{units({0x0041, 0xD800}), utf16le_hex, "410000D8"}));

INSTANTIATE_TEST_SUITE_P(
    Utf8, FormatHexAs,
    testing::Values(
        FormatCase{u"Hi", utf8_hex, "4869"}, FormatCase{u"", utf8_hex, ""},
        FormatCase{units({0x0000}), utf8_hex, "00"},
        // The first and last code point of every length.
        FormatCase{u"\u007F\u0080\u07FF", utf8_hex, "7FC280DFBF"},
        FormatCase{u"\u0800\uFFFF", utf8_hex, "E0A080EFBFBF"},
        FormatCase{u"\U00010000\U0010FFFF", utf8_hex, "F0908080F48FBFBF"},
        FormatCase{u"\u00E9\u4E2D\U0001F600", utf8_hex, "C3A9E4B8ADF09F9880"},
        // Units next to the surrogates are no surrogates.
        FormatCase{u"\uD7FF\uE000", utf8_hex, "ED9FBFEE8080"}));

struct LoneCase {
  std::u16string text;
  const char* message;
};

void PrintTo(const LoneCase& c, std::ostream* os) { *os << shown(c.text); }

class Utf8HexRefuses : public testing::TestWithParam<LoneCase> {};

TEST_P(Utf8HexRefuses, NamesTheFirstUnpairedSurrogate) {
  try {
    (void)format_hex_as(GetParam().text, utf8_hex);
    FAIL() << "no failure";
  } catch (const CodecError& error) {
    EXPECT_STREQ(error.what(), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8HexRefuses,
    testing::Values(
        // A high surrogate with a letter after it.
        LoneCase{units({0x0041, 0xD800, 0x0042}),
                 "Text holds an unpaired surrogate U+D800 at position 1."},
        // A low surrogate first.
        LoneCase{units({0xDC00}),
                 "Text holds an unpaired surrogate U+DC00 at position 0."},
        // A high surrogate last, after a whole pair.
        LoneCase{units({0xD83D, 0xDE00, 0xDBFF}),
                 "Text holds an unpaired surrogate U+DBFF at position 2."},
        // A pair the wrong way round: the low half comes first.
        LoneCase{units({0xDE00, 0xD83D}),
                 "Text holds an unpaired surrogate U+DE00 at position 0."}));

TEST(HexStyles, EachHasItsMenuName) {
  const std::vector<std::string_view> names = {"Spaced Bytes", "C Array",
                                               "\\x Escapes",  "\\u Escapes",
                                               "UTF-16LE Hex", "UTF-8 Hex"};
  ASSERT_EQ(kHexStyles.size(), names.size());
  for (std::size_t i = 0; i < kHexStyles.size(); ++i)
    EXPECT_EQ(hex_style_name(kHexStyles[i]), names[i]);
  EXPECT_EQ(hex_style_name(static_cast<HexStyle>(17)), "");
  EXPECT_THROW((void)format_hex_as(u"Hi", static_cast<HexStyle>(17)),
               std::invalid_argument);
}

// The encoding whose bytes a style writes.
Encoding encoding_of(HexStyle style) {
  switch (style) {
    case utf16le_hex:
      return Encoding::utf16le;
    case utf8_hex:
      return Encoding::utf8;
    default:
      return Encoding::utf16be;
  }
}

// The hex a style wrote, as the Hex box reads it: every "0x" would shift
// the digits, so it goes; backslashes, x, u, braces, commas and blanks are
// no digits and are dropped anyway.
std::u16string as_pasted(const std::string& written) {
  std::u16string hex;
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written.compare(i, 2, "0x") == 0) {
      ++i;
      continue;
    }
    hex += static_cast<char16_t>(written[i]);
  }
  return hex;
}

// Texts of every kind: ASCII, ISO-8859-1, CJK, pairs, a mark, NUL, and now
// and then a lone surrogate.
std::vector<std::u16string> mixed_texts() {
  std::vector<std::u16string> texts = {u"",
                                       u"A",
                                       u"Hi",
                                       u"\uFEFFA",
                                       u"\U0001F600",
                                       kEightUnits,
                                       units({0xD800}),
                                       units({0x0041, 0xDC00, 0x0042}),
                                       units({0x0000, 0x0000})};
  std::mt19937 random(20241216);
  for (int n = 0; n < 300; ++n) {
    std::u16string text;
    const std::size_t length = random() % 60;
    while (text.size() < length) {
      switch (random() % 6) {
        case 0:
          text += static_cast<char16_t>(0x20 + random() % 0x5F);
          break;
        case 1:
          text += static_cast<char16_t>(random() % 0x100);
          break;
        case 2:
          text += static_cast<char16_t>(0x4E00 + random() % 0x5200);
          break;
        case 3: {
          const char32_t c = 0x10000 + random() % 0x100000;
          text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
          text += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
          break;
        }
        case 4:
          text += static_cast<char16_t>(0xE000 + random() % 0x2000);
          break;
        default:
          if (random() % 8 == 0)
            text += static_cast<char16_t>(0xD800 + random() % 0x800);
          break;
      }
    }
    texts.push_back(text);
  }
  return texts;
}

bool well_formed(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_high_surrogate(text[i]) && i + 1 < text.size() &&
        is_low_surrogate(text[i + 1])) {
      ++i;
    } else if (is_high_surrogate(text[i]) || is_low_surrogate(text[i])) {
      return false;
    }
  }
  return true;
}

// Every style reads back: its digits are the bytes text_to_bytes gives in
// its encoding, and a well-formed text comes back whole when the hex is
// read as that encoding. Spaced bytes and escapes read automatically give
// what the program's own hex of the text gives.
TEST(HexStyles, EveryStyleReadsBack) {
  std::size_t refused = 0;
  for (const std::u16string& text : mixed_texts()) {
    const bool whole = well_formed(text);
    for (const HexStyle style : kHexStyles) {
      SCOPED_TRACE(std::string(hex_style_name(style)) + " of " + shown(text));
      const Encoding encoding = encoding_of(style);
      std::string written;
      try {
        written = format_hex_as(text, style);
      } catch (const CodecError&) {
        // Only UTF-8 refuses, and only a text with a lone surrogate.
        EXPECT_EQ(style, utf8_hex);
        EXPECT_FALSE(whole);
        ++refused;
        continue;
      }
      EXPECT_FALSE(style == utf8_hex && !whole);
      const std::u16string hex = as_pasted(written);
      // ISO-8859-1 reads every byte as the unit of its value.
      const std::u16string bytes = decode_hex_as(hex, Encoding::latin1).text;
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
                text_to_bytes(text, encoding));
      if (!whole) continue;
      EXPECT_EQ(decode_hex_as(hex, encoding).text, text);
      if (encoding != Encoding::utf16be) continue;
      const DecodedText ours = decode_hex(text_to_utf16be_hex(text));
      const DecodedText theirs = decode_hex(hex);
      EXPECT_EQ(theirs.text, ours.text);
      EXPECT_EQ(theirs.encoding, ours.encoding);
    }
  }
  // Enough texts held a lone surrogate to count.
  EXPECT_GE(refused, 20u);
}

// A long C array: 16 bytes on every line but the last, each after the
// first indented by one blank.
TEST(HexStyles, CArrayLinesHoldSixteenBytes) {
  const std::u16string text(100, u'\u4E2D');
  const std::string written = format_hex_as(text, c_array);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = written.find('\n', start)) != std::string::npos;
       start = end + 1)
    lines.push_back(written.substr(start, end - start));
  lines.push_back(written.substr(start));
  ASSERT_EQ(lines.size(), 13u);  // 200 bytes
  const std::string row =
      "0x4E, 0x2D, 0x4E, 0x2D, 0x4E, 0x2D, 0x4E, 0x2D, "
      "0x4E, 0x2D, 0x4E, 0x2D, 0x4E, 0x2D, 0x4E, 0x2D,";
  EXPECT_EQ(lines.front(), "{" + row);
  for (std::size_t i = 1; i + 1 < lines.size(); ++i)
    EXPECT_EQ(lines[i], " " + row) << "line " << i;
  EXPECT_EQ(lines.back(), " 0x4E, 0x2D, 0x4E, 0x2D, 0x4E, 0x2D, 0x4E, 0x2D}");
}

}  // namespace
}  // namespace tavrolin
