// The documented examples of both conversions, as tables.
#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
#include <string>

#include "codec/hex_codec.h"

namespace tavrolin {
namespace {

struct EncodeCase {
  std::u16string text;
  std::u16string hex;
};

class EncodeExamples : public testing::TestWithParam<EncodeCase> {};

// Equality on the whole string, so a lowercase digit, a separator or a byte order mark added by
// the encoder would fail every row.
TEST_P(EncodeExamples, WritesUppercaseUtf16beHex) {
  EXPECT_EQ(text_to_utf16be_hex(GetParam().text), GetParam().hex);
}

// Each UTF-16 unit becomes four digits, so U+1F600, a surrogate pair, gives D83DDE00. The NUL row
// uses std::u16string(1, u'\0') because u"\0" would convert to an empty string.
INSTANTIATE_TEST_SUITE_P(
    Table, EncodeExamples,
    testing::Values(EncodeCase{u"Hi", u"00480069"},
                    EncodeCase{u"Hello", u"00480065006C006C006F"},
                    EncodeCase{u"\u00E9", u"00E9"},
                    EncodeCase{u"\u4E2D", u"4E2D"},
                    EncodeCase{u"\U0001F600", u"D83DDE00"},
                    EncodeCase{u"A\n", u"0041000A"}, EncodeCase{u"", u""},
                    // A BOM in the text is a character like any other.
                    EncodeCase{u"\uFEFFA", u"FEFF0041"},
                    EncodeCase{std::u16string(1, u'\0'), u"0000"},
                    EncodeCase{u"\uFFFF\uABCD", u"FFFFABCD"}));

// The reached field is the Encoding that decode_hex reports for the case, with Encoding::none for
// input that holds no digits.
struct DecodeCase {
  std::u16string hex;
  std::u16string text;
  Encoding reached;
};

class DecodeExamples : public testing::TestWithParam<DecodeCase> {};

// decode_hex_auto is held to the same text as decode_hex, so the two entry points cannot give
// different results.
TEST_P(DecodeExamples, FollowsTheCascade) {
  const DecodedText decoded = decode_hex(GetParam().hex);
  EXPECT_EQ(decoded.text, GetParam().text);
  EXPECT_EQ(decoded.encoding, GetParam().reached);
  EXPECT_EQ(decode_hex_auto(GetParam().hex), GetParam().text);
}

using namespace std::string_literals;

// Worked cases: "48692121" is expected as U+4869 U+2121 and not as "Hi!!", but "4869" is expected
// as "Hi". In "0x41 0x42" the 0 of each 0x counts as a digit and x is noise, leaving 041042, the
// bytes 04 10 42, which give U+0004 U+0010 B. The s suffix keeps a leading NUL in the expected
// text.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeExamples,
    testing::Values(
        DecodeCase{u"00 48 00 69", u"Hi", Encoding::utf16be},
        DecodeCase{u"U+0048 U+0069", u"Hi", Encoding::utf16be},
        DecodeCase{u"00480069000A", u"Hi\n", Encoding::utf16be},
        DecodeCase{u"D83DDE00", u"\U0001F600", Encoding::utf16be},
        DecodeCase{u"4E2D4E2D", u"\u4E2D\u4E2D", Encoding::utf16be},
        DecodeCase{u"48692121", u"\u4869\u2121", Encoding::utf16be},
        DecodeCase{u"FEFF0041", u"\uFEFFA", Encoding::utf16be},
        DecodeCase{u"DE00D83D", u"\u00DE\u3DD8", Encoding::utf16le},
        DecodeCase{u"D8D8D8D8", u"\u00D8\u00D8\u00D8\u00D8", Encoding::latin1},
        DecodeCase{u"48656C6C6F", u"Hello", Encoding::utf8},
        DecodeCase{u"4869", u"Hi", Encoding::utf8},
        DecodeCase{u"4E2D", u"N-", Encoding::utf8},
        DecodeCase{u"0041", u"\0A"s, Encoding::utf8},
        DecodeCase{u"00E9", u"\0\u00E9"s, Encoding::latin1},
        DecodeCase{u"0x41 0x42", u"\u0004\u0010B", Encoding::utf8},
        DecodeCase{u"", u"", Encoding::none},
        DecodeCase{u" \t\r\n,;xyz U+ \uFF10\uFF11", u"", Encoding::none},
        // Lower case, line breaks, commas and \x prefixes are all noise.
        DecodeCase{u"\\x00\\x48,\r\n00\t69", u"Hi", Encoding::utf16be},
        DecodeCase{u"d83dde00", u"\U0001F600", Encoding::utf16be},
        DecodeCase{u"EFBBBF41", u"\uEFBB\uBF41", Encoding::utf16be},
        // UTF-8 with a BOM keeps it as a character.
        DecodeCase{u"EFBBBF4142", u"\uFEFFAB", Encoding::utf8},
        DecodeCase{u"FFFE4100", u"\uFFFE\u4100", Encoding::utf16be}));

// ignored counts code points, so a surrogate pair in the input adds one and not two.
struct CountCase {
  std::u16string hex;
  std::size_t digits;
  std::size_t ignored;  // in code points
};

class DecodeCounts : public testing::TestWithParam<CountCase> {};

// bytes() is expected to be exactly half of hex_digits for every even count.
TEST_P(DecodeCounts, DigitsBytesAndIgnoredCharacters) {
  const DecodedText decoded = decode_hex(GetParam().hex);
  EXPECT_EQ(decoded.hex_digits, GetParam().digits);
  EXPECT_EQ(decoded.bytes(), GetParam().digits / 2);
  EXPECT_EQ(decoded.ignored, GetParam().ignored);
}

// Hex digits with one astral character after each pair of them, long enough
// that the pairs fall on every block edge of the vector kernels.
std::u16string digits_between_emoji(std::size_t pairs) {
  std::u16string hex;
  // Each pass adds 4 units: two digits and one two-unit emoji. So 1000 passes give 4000 units,
  // 2000 digits and 1000 ignored characters.
  for (std::size_t k = 0; k < pairs; ++k) hex += u"4\U0001F6001";
  return hex;
}

// Traces: "U+0048 U+0069" ignores U, + and the blank between the groups, 5 in all. " ,\n\tU+ xyz"
// ignores all 10 of its units. Adjacent literals such as u"\xDE00\xD83D" u"0041" are split because
// a \x escape would otherwise swallow the hex digits after it. Two unpaired surrogates count as
// two characters.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeCounts,
    testing::Values(
        CountCase{u"00480069", 8, 0}, CountCase{u"00 48 00 69", 8, 3},
        CountCase{u"U+0048 U+0069", 8, 5}, CountCase{u"0x41 0x42", 6, 3},
        CountCase{u"", 0, 0}, CountCase{u" ,\n\tU+ xyz", 0, 10},
        // Full-width digits and NUL are not hex digits.
        CountCase{u"\uFF10\uFF11" + u"00"s + std::u16string(1, u'\0'), 2, 3},
        // A surrogate pair is one character, an unpaired surrogate too.
        CountCase{u"\U0001F600 0041 \U0001F600", 4, 4},
        CountCase{u"\xD83D 0041", 4, 2},
        CountCase{u"\xDE00\xD83D"
                  u"0041",
                  4, 2},
        CountCase{u"\xD83D"
                  u"41"
                  u"\xDE00",
                  2, 2},
        CountCase{digits_between_emoji(1000), 2000, 1000},
        CountCase{digits_between_emoji(1000) + u"\xD83D", 2000, 1001}));

// Every unit the decoder counts as a digit is one the window calls a digit,
// and no other.
TEST(HexDigits, EveryUnitIsADigitExactlyWhenListed) {
  // The counter is unsigned and not char16_t, because a char16_t would wrap after 0xFFFF and the
  // loop would never end.
  for (unsigned unit = 0; unit <= 0xFFFF; ++unit) {
    const char16_t u = static_cast<char16_t>(unit);
    const bool listed = kHexDigitUnits.find(u) != std::u16string_view::npos;
    ASSERT_EQ(is_hex_digit(u), listed) << "U+" << std::hex << unit;
    // Two copies of the unit give an even digit count for a listed unit, so decode_hex does not
    // throw and the test can expect 2; any other unit gives 0.
    ASSERT_EQ(decode_hex(std::u16string(2, u)).hex_digits, listed ? 2U : 0U)
        << "U+" << std::hex << unit;
  }
}

struct BadHexCase {
  std::u16string hex;
  std::size_t digits;
  const char* why;
};

class OddDigitCount : public testing::TestWithParam<BadHexCase> {};

// If decode_hex returns, FAIL marks the test failed. An exception of any other type escapes the
// catch, and googletest reports it as a failure.
TEST_P(OddDigitCount, FailsWithTheOneMessageAndTheCount) {
  try {
    (void)decode_hex(GetParam().hex);
    FAIL() << "no failure for " << GetParam().why;
  } catch (const OddHexDigitCount& error) {
    EXPECT_STREQ(error.what(), "Hex length must be even.") << GetParam().why;
    EXPECT_EQ(error.hex_digits(), GetParam().digits) << GetParam().why;
  }
}

// "0x0041" keeps the 0 of 0x, making 0,0,0,4,1, five digits. The two 40000-unit rows keep the
// count exact whether digits or blanks fill nearly all of the input.
INSTANTIATE_TEST_SUITE_P(
    Table, OddDigitCount,
    testing::Values(BadHexCase{u"0x0041", 5, "the 0 of 0x stays: five digits"},
                    BadHexCase{u"ABC", 3, "three digits"},
                    BadHexCase{u"A", 1, "a single digit"},
                    BadHexCase{u"0048 006", 7, "a group cut short"},
                    BadHexCase{u"zz f", 1,
                               "one digit among noise, counted first"},
                    BadHexCase{std::u16string(40001, u'0'), 40001,
                               "mostly digits, counted while paired"},
                    BadHexCase{std::u16string(40000, u' ') + u"123", 3,
                               "mostly blanks, counted before pairing"}));

struct UnpairedCase {
  std::u16string text;
  const char* message;
};

class UnpairedSurrogate : public testing::TestWithParam<UnpairedCase> {};

// The position is an index in UTF-16 units. In "\U0001F600\xDC00" the emoji fills units 0 and 1,
// so the lone low surrogate is reported at 2. In "\xD83D\xD83D\xDE00" the second high surrogate
// pairs with the low one, so only unit 0 is named.
TEST_P(UnpairedSurrogate, EncodingNamesTheUnitAndItsPosition) {
  try {
    (void)text_to_utf16be_hex(GetParam().text);
    FAIL() << "no failure";
  } catch (const CodecError& error) {
    EXPECT_STREQ(error.what(), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnpairedSurrogate,
    testing::Values(
        UnpairedCase{u"abcde\xD83D",
                     "Text holds an unpaired surrogate U+D83D at position 5."},
        UnpairedCase{u"\xDE00x",
                     "Text holds an unpaired surrogate U+DE00 at position 0."},
        UnpairedCase{u"\xD83D\xD83D\xDE00",
                     "Text holds an unpaired surrogate U+D83D at position 0."},
        UnpairedCase{
            u"\U0001F600\xDC00",
            "Text holds an unpaired surrogate U+DC00 at position 2."}));

struct BytesCase {
  std::u16string text;
  Encoding encoding;
  std::string bytes;
};

class TextToBytes : public testing::TestWithParam<BytesCase> {};

// Each result is also read back by the decoder of the same encoding, so the
// two directions cannot drift apart.
TEST_P(TextToBytes, WritesTheEncodingsBytesAndReadsBack) {
  const auto& [text, encoding, bytes] = GetParam();
  EXPECT_EQ(text_to_bytes(text, encoding), bytes);
  std::u16string hex;
  for (const char byte : bytes) {
    // The byte goes through unsigned char first; a plain char can be negative on some platforms,
    // and then value >> 4 would not give an index from 0 to 15.
    const auto value = static_cast<unsigned char>(byte);
    hex += kHexDigitUnits[value >> 4];
    hex += kHexDigitUnits[value & 0xF];
  }
  EXPECT_EQ(decode_hex_as(hex, encoding).text, text);
}

// Byte strings holding NUL pass an explicit length, since the const char* constructor stops at the
// first NUL. The UTF-8 rows sit on length edges: U+007F is one byte, U+0080 is C2 80, and U+0800
// is the first three-byte value.
INSTANTIATE_TEST_SUITE_P(
    Table, TextToBytes,
    testing::Values(
        BytesCase{u"Hi", Encoding::utf16be, std::string("\0H\0i", 4)},
        BytesCase{u"Hi", Encoding::utf16le, std::string("H\0i\0", 4)},
        BytesCase{u"\U0001F600", Encoding::utf16be,
                  std::string("\xD8\x3D\xDE\x00", 4)},
        BytesCase{u"\U0001F600", Encoding::utf16le,
                  std::string("\x3D\xD8\x00\xDE", 4)},
        // The edges of each UTF-8 length.
        BytesCase{u"\x7F\x80", Encoding::utf8, "\x7F\xC2\x80"},
        BytesCase{u"\u07FF\u0800", Encoding::utf8, "\xDF\xBF\xE0\xA0\x80"},
        BytesCase{u"\uFFFF", Encoding::utf8, "\xEF\xBF\xBF"},
        BytesCase{u"\U00010000\U0010FFFF", Encoding::utf8,
                  "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        BytesCase{u"\u4E2D", Encoding::utf8, "\xE4\xB8\xAD"},
        BytesCase{u"Caf\u00E9\u00FF", Encoding::latin1, "Caf\xE9\xFF"},
        BytesCase{u"", Encoding::utf8, ""}));

struct UnencodableCase {
  std::u16string text;
  Encoding encoding;
  const char* message;
  const char* why;
};

class TextToBytesRefuses : public testing::TestWithParam<UnencodableCase> {};

TEST_P(TextToBytesRefuses, NamesTheEncodingAndTheUnit) {
  try {
    (void)text_to_bytes(GetParam().text, GetParam().encoding);
    FAIL() << "no failure: " << GetParam().why;
  } catch (const CodecError& error) {
    EXPECT_STREQ(error.what(), GetParam().message) << GetParam().why;
  }
}

// ISO-8859-1 refuses the first unit above U+00FF, and UTF-8 refuses any surrogate that is not
// followed by its low half. The message names the unit with code_point_name.
INSTANTIATE_TEST_SUITE_P(
    Table, TextToBytesRefuses,
    testing::Values(UnencodableCase{u"\u0100", Encoding::latin1,
                                    "ISO-8859-1 cannot hold U+0100.",
                                    "the first unit past one byte"},
                    UnencodableCase{u"a\xD83D", Encoding::utf8,
                                    "UTF-8 cannot hold U+D83D.",
                                    "a high surrogate at the end"},
                    UnencodableCase{u"\xDE00\xD83D", Encoding::utf8,
                                    "UTF-8 cannot hold U+DE00.",
                                    "a pair in the wrong order"}));

// An Encoding of none is reported as std::invalid_argument and not as CodecError, so the
// CodecError handlers used for bad text do not catch it.
TEST(TextToBytesRefuses, NoEncodingIsAProgrammingError) {
  EXPECT_THROW((void)text_to_bytes(u"a", Encoding::none),
               std::invalid_argument);
}

// Values below 0x1000 are zero-padded to four digits; larger values, such as 0x1F600, take as many
// digits as they need.
TEST(CodePointName, FourDigitsAtLeastUppercase) {
  EXPECT_EQ(code_point_name(0), "U+0000");
  EXPECT_EQ(code_point_name(0xE9), "U+00E9");
  EXPECT_EQ(code_point_name(0xFFFF), "U+FFFF");
  EXPECT_EQ(code_point_name(0x1F600), "U+1F600");
  EXPECT_EQ(code_point_name(0x10FFFF), "U+10FFFF");
}

}  // namespace
}  // namespace tavrolin
