// Decoding as one chosen encoding, its failures, and the hint of a likelier
// reading, as tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "codec/hex_codec.h"
#include "codec/kernels.h"

namespace tavrolin {
namespace {

using namespace std::string_literals;

// Hex as a test failure shows it: ASCII as it is, other units as \uXXXX.
std::string shown(std::u16string_view hex) {
  std::string out = "\"";
  for (const char16_t unit : hex) {
    if (unit >= 0x20 && unit < 0x7F) {
      out += static_cast<char>(unit);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X",
                    static_cast<unsigned>(unit));
      out += escaped;
    }
  }
  return out + "\"";
}

struct AsCase {
  std::u16string hex;
  Encoding encoding;
  std::u16string text;
};

void PrintTo(const AsCase& c, std::ostream* os) {
  *os << shown(c.hex) << " as " << static_cast<int>(c.encoding);
}

class DecodeAsExamples : public testing::TestWithParam<AsCase> {};

TEST_P(DecodeAsExamples, ReadsOnlyTheChosenEncoding) {
  const DecodedText decoded =
      decode_hex_as(GetParam().hex, GetParam().encoding);
  EXPECT_EQ(decoded.text, GetParam().text);
  EXPECT_EQ(decoded.encoding, GetParam().encoding);
  // The digits and the dropped characters count as decode_hex counts them.
  const DecodedText automatic = decode_hex(GetParam().hex);
  EXPECT_EQ(decoded.hex_digits, automatic.hex_digits);
  EXPECT_EQ(decoded.ignored, automatic.ignored);
}

INSTANTIATE_TEST_SUITE_P(
    Utf16be, DecodeAsExamples,
    testing::Values(AsCase{u"00 48 00 69", Encoding::utf16be, u"Hi"},
                    AsCase{u"U+0048 U+0069", Encoding::utf16be, u"Hi"},
                    AsCase{u"d83d,de00", Encoding::utf16be, u"\U0001F600"},
                    // A BOM stays a character.
                    AsCase{u"FEFF 0041", Encoding::utf16be, u"\uFEFFA"},
                    // Two bytes make a unit: no threshold as in the cascade.
                    AsCase{u"4869", Encoding::utf16be, u"\u4869"},
                    AsCase{u"\\x00\\xE9\r\n\\x4E\\x2D", Encoding::utf16be,
                           u"\u00E9\u4E2D"},
                    AsCase{u"0000 FFFF", Encoding::utf16be, u"\0\uFFFF"s}));

INSTANTIATE_TEST_SUITE_P(
    Utf16le, DecodeAsExamples,
    testing::Values(AsCase{u"48 00 69 00", Encoding::utf16le, u"Hi"},
                    AsCase{u"3dd8 00de", Encoding::utf16le, u"\U0001F600"},
                    AsCase{u"FFFE 4100", Encoding::utf16le, u"\uFEFFA"},
                    AsCase{u"0041", Encoding::utf16le, u"\u4100"},
                    // Bytes the cascade reads as UTF-16BE.
                    AsCase{u"00480069", Encoding::utf16le, u"\u4800\u6900"}));

INSTANTIATE_TEST_SUITE_P(
    Utf8, DecodeAsExamples,
    testing::Values(
        AsCase{u"48 65 6c 6c 6f", Encoding::utf8, u"Hello"},
        AsCase{u"EF BB BF 41", Encoding::utf8, u"\uFEFFA"},
        AsCase{u"00", Encoding::utf8, u"\0"s},
        // The edges of the well-formed table, each first and last.
        AsCase{u"7F C2 80 DF BF", Encoding::utf8, u"\u007F\u0080\u07FF"},
        AsCase{u"E0 A0 80 EC BF BF", Encoding::utf8, u"\u0800\uCFFF"},
        AsCase{u"ED 80 80 ED 9F BF", Encoding::utf8, u"\uD000\uD7FF"},
        AsCase{u"EE 80 80 EF BF BF", Encoding::utf8, u"\uE000\uFFFF"},
        AsCase{u"F0 90 80 80 F3 BF BF BF", Encoding::utf8,
               u"\U00010000\U000FFFFF"},
        AsCase{u"F4 80 80 80 F4 8F BF BF", Encoding::utf8,
               u"\U00100000\U0010FFFF"},
        // Bytes the cascade reads as UTF-16BE.
        AsCase{u"E4B8ADE69687", Encoding::utf8, u"\u4E2D\u6587"}));

INSTANTIATE_TEST_SUITE_P(
    Latin1, DecodeAsExamples,
    testing::Values(AsCase{u"FF e9 00 41", Encoding::latin1,
                           u"\u00FF\u00E9\0A"s},
                    AsCase{u"80 9F", Encoding::latin1, u"\u0080\u009F"},
                    // Well-formed UTF-8 is still read byte by byte.
                    AsCase{u"C3A9", Encoding::latin1, u"\u00C3\u00A9"},
                    AsCase{u"0x41 0x42", Encoding::latin1, u"\u0004\u0010B"}));

constexpr std::array<Encoding, 4> kEncodings = {
    Encoding::utf16be, Encoding::utf16le, Encoding::utf8, Encoding::latin1};

TEST(DecodeAs, NoDigitGivesNoTextInAnyEncoding) {
  for (const Encoding encoding : kEncodings) {
    for (const std::u16string& hex : {u""s, u" ,\tU+ xyz\U0001F600"s}) {
      const DecodedText decoded = decode_hex_as(hex, encoding);
      EXPECT_EQ(decoded.text, u"");
      EXPECT_EQ(decoded.encoding, Encoding::none);
      EXPECT_EQ(decoded.hex_digits, 0u);
      EXPECT_EQ(decoded.ignored, decode_hex(hex).ignored);
    }
  }
}

TEST(DecodeAs, OddDigitCountFailsAsInTheCascade) {
  for (const Encoding encoding : kEncodings) {
    // Few digits among much noise are counted before they are paired.
    for (const auto& [hex, digits] :
         {std::pair{u"0048 006"s, 7u},
          std::pair{std::u16string(40000, u' ') + u"123", 3u}}) {
      try {
        (void)decode_hex_as(hex, encoding);
        ADD_FAILURE() << "no failure for " << digits << " digits";
      } catch (const OddHexDigitCount& error) {
        EXPECT_STREQ(error.what(), "Hex length must be even.");
        EXPECT_EQ(error.hex_digits(), digits);
      }
    }
  }
}

TEST(DecodeAs, NoEncodingIsAnArgumentError) {
  EXPECT_THROW((void)decode_hex_as(u"41", Encoding::none),
               std::invalid_argument);
  EXPECT_THROW((void)decode_hex_as(u"", Encoding::none), std::invalid_argument);
  EXPECT_THROW((void)decode_hex_as(u"41", static_cast<Encoding>(17)),
               std::invalid_argument);
}

struct BadCase {
  std::u16string hex;
  Encoding encoding;
  Malformation reason;
  std::size_t byte_offset;
  std::size_t hex_begin;
  std::size_t hex_end;
  const char* message;
};

void PrintTo(const BadCase& c, std::ostream* os) {
  *os << shown(c.hex) << " as " << static_cast<int>(c.encoding);
}

class DecodeAsRejects : public testing::TestWithParam<BadCase> {};

TEST_P(DecodeAsRejects, NamesTheFirstFault) {
  const BadCase& bad = GetParam();
  try {
    (void)decode_hex_as(bad.hex, bad.encoding);
    FAIL() << "no failure";
  } catch (const MalformedBytes& error) {
    EXPECT_STREQ(error.what(), bad.message);
    EXPECT_EQ(error.encoding(), bad.encoding);
    EXPECT_EQ(error.reason(), bad.reason);
    EXPECT_EQ(error.byte_offset(), bad.byte_offset);
    EXPECT_EQ(error.hex_begin(), bad.hex_begin);
    EXPECT_EQ(error.hex_end(), bad.hex_end);
  }
}

using enum Malformation;

INSTANTIATE_TEST_SUITE_P(
    Utf8, DecodeAsRejects,
    testing::Values(
        // A 2-byte lead last: cut by the end.
        BadCase{u"41 42 43 44 45 46 C3", Encoding::utf8, truncated_sequence, 6,
                18, 20,
                "Not UTF-8: the byte C3 at byte 7 starts a 2-byte sequence "
                "that ends early."},
        // A 3-byte sequence cut by ASCII in the middle.
        BadCase{u"E4B84142", Encoding::utf8, truncated_sequence, 0, 0, 2,
                "Not UTF-8: the byte E4 at byte 1 starts a 3-byte sequence "
                "that ends early."},
        // A 4-byte sequence cut by the lead of the next one.
        BadCase{u"41 f0 9f 98 c3 a9", Encoding::utf8, truncated_sequence, 1, 3,
                5,
                "Not UTF-8: the byte f0 at byte 2 starts a 4-byte sequence "
                "that ends early."},
        // E0 A0 is a good start, but the end comes first.
        BadCase{u"E0A0", Encoding::utf8, truncated_sequence, 0, 0, 2,
                "Not UTF-8: the byte E0 at byte 1 starts a 3-byte sequence "
                "that ends early."},
        // Overlong 3-byte form; commas and lower case, so the span is not
        // twice the offset.
        BadCase{u"41,e0,80,80", Encoding::utf8, overlong, 1, 3, 8,
                "Not UTF-8: the bytes e0 80 at byte 2 start an overlong form."},
        // Overlong 4-byte form at the end, the digits of one byte split by
        // a line break.
        BadCase{u"41 F\n0 8F BF BF", Encoding::utf8, overlong, 1, 3, 9,
                "Not UTF-8: the bytes F0 8F at byte 2 start an overlong form."},
        // An encoded surrogate in the middle.
        BadCase{u"41 ED A0 80 42", Encoding::utf8, encoded_surrogate, 1, 3, 8,
                "Not UTF-8: the bytes ED A0 at byte 2 start an encoded "
                "surrogate."},
        // The first value above U+10FFFF.
        BadCase{u"F4908080", Encoding::utf8, above_unicode, 0, 0, 4,
                "Not UTF-8: the bytes F4 90 at byte 1 start a sequence above "
                "U+10FFFF."},
        // A continuation byte with no lead, last and first.
        BadCase{u"41 42 BF", Encoding::utf8, stray_continuation, 2, 6, 8,
                "Not UTF-8: the byte BF at byte 3 continues no sequence."},
        BadCase{u"80 41", Encoding::utf8, stray_continuation, 0, 0, 2,
                "Not UTF-8: the byte 80 at byte 1 continues no sequence."},
        // One continuation too many after a whole sequence.
        BadCase{u"C3 A9 A9", Encoding::utf8, stray_continuation, 2, 6, 8,
                "Not UTF-8: the byte A9 at byte 3 continues no sequence."},
        // C0 and C1 could only start overlong forms; F5 and up go past
        // U+10FFFF; FF is no UTF-8 byte at all.
        BadCase{u"C0 80", Encoding::utf8, invalid_lead, 0, 0, 2,
                "Not UTF-8: the byte C0 at byte 1 never occurs in UTF-8."},
        BadCase{u"41 c1 bf", Encoding::utf8, invalid_lead, 1, 3, 5,
                "Not UTF-8: the byte c1 at byte 2 never occurs in UTF-8."},
        BadCase{u"F5808080", Encoding::utf8, invalid_lead, 0, 0, 2,
                "Not UTF-8: the byte F5 at byte 1 never occurs in UTF-8."},
        BadCase{u"U+41 U+42 U+FF", Encoding::utf8, invalid_lead, 2, 12, 14,
                "Not UTF-8: the byte FF at byte 3 never occurs in UTF-8."},
        // Only the first of two faults is named.
        BadCase{u"41 80 FF", Encoding::utf8, stray_continuation, 1, 3, 5,
                "Not UTF-8: the byte 80 at byte 2 continues no sequence."}));

INSTANTIATE_TEST_SUITE_P(
    Utf16, DecodeAsRejects,
    testing::Values(
        // A high surrogate followed by a letter.
        BadCase{u"0041 D83D 0042", Encoding::utf16be, unpaired_high_surrogate,
                2, 5, 9,
                "Not UTF-16BE: the unit D83D at byte 3 has no low surrogate "
                "after it."},
        // A high surrogate last.
        BadCase{u"U+0041 U+D83D", Encoding::utf16be, unpaired_high_surrogate, 2,
                9, 13,
                "Not UTF-16BE: the unit D83D at byte 3 has no low surrogate "
                "after it."},
        // A low surrogate first, typed in lower case.
        BadCase{u"dc00 0041", Encoding::utf16be, unpaired_low_surrogate, 0, 0,
                4,
                "Not UTF-16BE: the unit DC00 (typed dc00) at byte 1 has no "
                "high surrogate before it."},
        // A pair the wrong way round: the low half comes first.
        BadCase{u"DE00D83D", Encoding::utf16be, unpaired_low_surrogate, 0, 0, 4,
                "Not UTF-16BE: the unit DE00 at byte 1 has no high surrogate "
                "before it."},
        // Little-endian units are named by value and quoted as typed.
        BadCase{u"00d8 4100", Encoding::utf16le, unpaired_high_surrogate, 0, 0,
                4,
                "Not UTF-16LE: the unit D800 (typed 00d8) at byte 1 has no "
                "low surrogate after it."},
        BadCase{u"41 00 00 DC", Encoding::utf16le, unpaired_low_surrogate, 2, 6,
                11,
                "Not UTF-16LE: the unit DC00 (typed 00DC) at byte 3 has no "
                "high surrogate before it."},
        // A pair the wrong way round in little-endian order.
        BadCase{u"00DC00D8", Encoding::utf16le, unpaired_low_surrogate, 0, 0, 4,
                "Not UTF-16LE: the unit DC00 (typed 00DC) at byte 1 has no "
                "high surrogate before it."},
        // An odd byte count: the last byte is the fault.
        BadCase{u"00 48 00 69 00", Encoding::utf16be, odd_byte_count, 4, 12, 14,
                "Not UTF-16BE: 5 bytes do not make whole 2-byte units."},
        BadCase{u"41", Encoding::utf16le, odd_byte_count, 0, 0, 2,
                "Not UTF-16LE: 1 byte does not make a whole 2-byte unit."},
        // An unpaired surrogate before the odd byte comes first.
        BadCase{u"DC00 41", Encoding::utf16be, unpaired_low_surrogate, 0, 0, 4,
                "Not UTF-16BE: the unit DC00 at byte 1 has no high surrogate "
                "before it."},
        // A high surrogate whose low half lost a byte has no low half.
        BadCase{u"D83D DE", Encoding::utf16be, unpaired_high_surrogate, 0, 0, 4,
                "Not UTF-16BE: the unit D83D at byte 1 has no low surrogate "
                "after it."}));

// A lone surrogate deep in a long text: the vector kernels find that the
// bytes fail, the fault is then located at its place.
TEST(DecodeAs, FaultDeepInALongTextIsLocated) {
  for (const std::size_t at : {0u, 1u, 15u, 16u, 31u, 4095u, 4096u, 70001u}) {
    std::u16string hex;
    for (std::size_t i = 0; i < 80000; ++i)
      hex += i == at ? u"DC00 " : u"0041 ";
    try {
      (void)decode_hex_as(hex, Encoding::utf16be);
      ADD_FAILURE() << "no failure at " << at;
    } catch (const MalformedBytes& error) {
      EXPECT_EQ(error.reason(), unpaired_low_surrogate);
      EXPECT_EQ(error.byte_offset(), 2 * at);
      EXPECT_EQ(error.hex_begin(), 5 * at);
      EXPECT_EQ(error.hex_end(), 5 * at + 4);
    }
  }
}

// Table 3-7 of the Unicode standard: each well-formed sequence is a lead in
// a range followed by bytes each in its range.
struct WellFormedRow {
  unsigned char lead_min;
  unsigned char lead_max;
  std::vector<std::pair<unsigned char, unsigned char>> next;
};

const std::vector<WellFormedRow>& well_formed_table() {
  static const std::vector<WellFormedRow> table = {
      {0x00, 0x7F, {}},
      {0xC2, 0xDF, {{0x80, 0xBF}}},
      {0xE0, 0xE0, {{0xA0, 0xBF}, {0x80, 0xBF}}},
      {0xE1, 0xEC, {{0x80, 0xBF}, {0x80, 0xBF}}},
      {0xED, 0xED, {{0x80, 0x9F}, {0x80, 0xBF}}},
      {0xEE, 0xEF, {{0x80, 0xBF}, {0x80, 0xBF}}},
      {0xF0, 0xF0, {{0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},
      {0xF1, 0xF3, {{0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},
      {0xF4, 0xF4, {{0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}}}};
  return table;
}

// Where the first byte string that the table does not cover starts, or
// nothing when the table covers all of them.
std::optional<std::size_t> first_uncovered(
    const std::vector<unsigned char>& b) {
  for (std::size_t i = 0; i < b.size();) {
    std::size_t length = 0;
    for (const WellFormedRow& row : well_formed_table()) {
      if (b[i] < row.lead_min || b[i] > row.lead_max) continue;
      bool covered = i + row.next.size() < b.size();
      for (std::size_t k = 0; covered && k < row.next.size(); ++k) {
        const unsigned char next = b[i + 1 + k];
        covered = next >= row.next[k].first && next <= row.next[k].second;
      }
      if (covered) length = 1 + row.next.size();
    }
    if (length == 0) return i;
    i += length;
  }
  return std::nullopt;
}

// Every lead with second bytes at and around every edge of the table, and
// third and fourth bytes in and out of 80-BF, at every length up to four,
// after an ASCII byte: the strict decoder and decode_hex_as must agree with
// the table, and the fault must be where the table stops.
TEST(DecodeAs, Utf8AgreesWithTheWellFormedTable) {
  const std::vector<unsigned char> edges = {
      0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0,
      0xC1, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  const std::vector<unsigned char> tails = {0x41, 0x80, 0xBF, 0xC0};
  std::vector<std::vector<unsigned char>> cases;
  for (unsigned lead = 0; lead < 256; ++lead) {
    const auto first = static_cast<unsigned char>(lead);
    cases.push_back({0x41, first});
    for (const unsigned char second : edges) {
      cases.push_back({0x41, first, second});
      for (const unsigned char third : tails) {
        cases.push_back({0x41, first, second, third});
        for (const unsigned char fourth : tails)
          cases.push_back({0x41, first, second, third, fourth});
      }
    }
  }
  std::size_t faults = 0;
  for (const std::vector<unsigned char>& bytes : cases) {
    std::u16string hex;
    for (const unsigned char byte : bytes) {
      hex += u"0123456789ABCDEF"[byte >> 4];
      hex += u"0123456789ABCDEF"[byte & 0xF];
    }
    const std::string shown(hex.begin(), hex.end());
    const std::optional<std::size_t> want = first_uncovered(bytes);
    std::u16string units(bytes.size(), u'\0');
    ASSERT_EQ(detail::utf8_to_utf16(bytes.data(), bytes.size(), units.data()) ==
                  static_cast<std::size_t>(-1),
              want.has_value())
        << shown;
    try {
      (void)decode_hex_as(hex, Encoding::utf8);
      ASSERT_FALSE(want) << shown;
    } catch (const MalformedBytes& error) {
      ASSERT_TRUE(want) << shown;
      ASSERT_EQ(error.byte_offset(), *want) << shown;
      ++faults;
    }
  }
  // Most of these strings are malformed, but far from all.
  EXPECT_GT(faults, cases.size() / 2);
  EXPECT_LT(faults, cases.size() - 1000);
}

// ---------------------------------------------------------------------------

struct HintCase {
  std::u16string hex;
  // What the cascade read, which the hint is about.
  Encoding automatic;
  // Encoding::none: no hint.
  Encoding hint;
  std::u16string preview;
  // Bytes of a leading byte-order mark the hint takes as one.
  std::size_t mark_bytes = 0;
};

void PrintTo(const HintCase& c, std::ostream* os) { *os << shown(c.hex); }

class LikelierReadingExamples : public testing::TestWithParam<HintCase> {};

TEST_P(LikelierReadingExamples, OffersExactlyThisHint) {
  const DecodedText automatic = decode_hex(GetParam().hex);
  ASSERT_EQ(automatic.encoding, GetParam().automatic);
  const std::optional<OtherReading> other = likelier_reading(automatic);
  if (GetParam().hint == Encoding::none) {
    EXPECT_FALSE(other.has_value())
        << "hint " << static_cast<int>(other->encoding);
    return;
  }
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other->encoding, GetParam().hint);
  EXPECT_EQ(other->preview, GetParam().preview);
  EXPECT_EQ(other->mark_bytes, GetParam().mark_bytes);
  // Taken as the header says, the reading starts with the preview.
  std::u16string reading = decode_hex_as(GetParam().hex, other->encoding).text;
  if (other->mark_taken()) {
    ASSERT_EQ(reading.substr(0, 1), u"\uFEFF");
    reading.erase(0, 1);
  }
  EXPECT_EQ(reading.substr(0, other->preview.size()), other->preview);
}

constexpr Encoding be = Encoding::utf16be;
constexpr Encoding le = Encoding::utf16le;
constexpr Encoding utf8 = Encoding::utf8;
constexpr Encoding no_hint = Encoding::none;

INSTANTIATE_TEST_SUITE_P(
    Table, LikelierReadingExamples,
    testing::Values(
        // Rule 1: the little-endian reading is Basic Latin.
        HintCase{u"48 00 69 00 21 00 0A 00", be, le, u"Hi!\n"},
        // Rule 2: UTF-8 with no control but tab, line feed and carriage
        // return: multi-byte sequences, or printable ASCII.
        HintCase{u"E4 B8 AD E6 96 87", be, utf8, u"\u4E2D\u6587"},
        HintCase{u"48 65 6C 6C 6F 21", be, utf8, u"Hello!"},
        HintCase{u"4E2D4E2D", be, utf8, u"N-N-"},
        HintCase{u"48692121", be, utf8, u"Hi!!"},
        // The cascade's reading is the likely one.
        HintCase{u"00 48 00 69", be, no_hint, u""},
        HintCase{u"U+0048 U+0069", be, no_hint, u""},
        HintCase{u"00480069000A", be, no_hint, u""},
        HintCase{u"D83DDE00", be, no_hint, u""},
        HintCase{u"FEFF0041", be, no_hint, u""},
        HintCase{u"DE00D83D", le, no_hint, u""},
        // Rule 2 after UTF-16LE too: Arabic in UTF-8, whose leads D8-DF
        // make no big-endian reading.
        HintCase{u"D8 A7 D8 A8", le, utf8, u"\u0627\u0628"},
        // A line of ASCII with its line feed, and a tab beside a
        // multi-byte sequence.
        HintCase{u"48 65 6C 6C 6F 0A", be, utf8, u"Hello\n"},
        HintCase{u"09 C3 A9 21", be, utf8, u"\t\u00E9!"},
        // NUL and ESC are no text.
        HintCase{u"48 69 00 21", be, no_hint, u""},
        HintCase{u"1B 5B 33 6D", be, no_hint, u""},
        // U+0085 is a control character, in UTF-8 C2 85.
        HintCase{u"C2 85 C3 A9", be, no_hint, u""},
        // Rule 1 needs 90 % Basic Latin: 9 of 10 is enough, 8 of 9 is not.
        HintCase{u"410041004100410041004100410041004100 E900", be, le,
                 u"AAAAAAAAA\u00E9"},
        HintCase{u"41004100410041004100410041004100 E900", be, no_hint, u""},
        // ...and a reading: here the last unit is a lone surrogate.
        HintCase{u"410041004100410041004100410041004100 00D8", be, no_hint,
                 u""},
        // Readings other than UTF-16 get no hint.
        HintCase{u"D8D8D8D8", Encoding::latin1, no_hint, u""},
        HintCase{u"48656C6C6F", utf8, no_hint, u""},
        HintCase{u"4869", utf8, no_hint, u""},
        HintCase{u"4E2D", utf8, no_hint, u""},
        HintCase{u"0041", utf8, no_hint, u""},
        HintCase{u"00E9", Encoding::latin1, no_hint, u""},
        HintCase{u"0x41 0x42", utf8, no_hint, u""},
        HintCase{u"", Encoding::none, no_hint, u""}));

constexpr Encoding latin1 = Encoding::latin1;

INSTANTIATE_TEST_SUITE_P(
    ByteOrderMarks, LikelierReadingExamples,
    testing::Values(
        // Rule 3: the encoding the mark names reads the bytes, and the mark
        // is taken as one.
        HintCase{u"FF FE 48 00 69 00 21 00", be, le, u"Hi!", 2},
        HintCase{u"FF FE 3D D8 00 DE 21 00", be, le, u"\U0001F600!", 2},
        // The cascade's own encoding: the reading differs by the mark.
        HintCase{u"FE FF 00 48 00 69", be, be, u"Hi", 2},
        HintCase{u"FF FE DC 00 62 00 65 00 72 00", le, le, u"\u00DCber", 2},
        HintCase{u"EF BB BF 41 00 42", be, utf8, u"A\0B"s, 3},
        // Rules 1 and 2 come first, and take a mark of their encoding...
        HintCase{u"FF FE 61 00 62 00 63 00 64 00 65 00 66 00 67 00 68 00 69 00"
                 u"6A 00",
                 be, le, u"abcdefghij", 2},
        HintCase{u"EF BB BF 41 42 43", be, utf8, u"ABC", 3},
        // ...but no other one.
        HintCase{u"FE FF 61 00 62 00 63 00 64 00 65 00 66 00 67 00 68 00 69 00"
                 u"6A 00",
                 be, le, u"\uFFFEabcdefghij", 0}));

INSTANTIATE_TEST_SUITE_P(
    Latin1, LikelierReadingExamples,
    testing::Values(
        // Rule 4: Latin text in ISO-8859-1, which UTF-16 reads as CJK.
        HintCase{u"43 61 66 E9", be, latin1, u"Caf\u00E9"},
        HintCase{u"47 72 FC DF 65 21", be, latin1, u"Gr\u00FC\u00DFe!"},
        HintCase{u"43 61 66 E9 0D 0A", be, latin1, u"Caf\u00E9\r\n"},
        // Half of the characters east Asian is enough.
        HintCase{u"43 61 20 E9", be, latin1, u"Ca \u00E9"},
        // After UTF-16LE, where a capital \u00DC first made UTF-16BE fail.
        HintCase{u"DC 6D 6C 61 75 74", le, latin1, u"\u00DCmlaut"},
        // Four bytes that UTF-16BE reads as one pair, in CJK extension B.
        HintCase{u"D8 41 DC 2E", be, latin1, u"\u00D8A\u00DC."},
        // The same letters in UTF-8 get rule 2.
        HintCase{u"43 61 66 C3 A9 21", be, utf8, u"Caf\u00E9!"}));

struct NoHintCase {
  std::u16string hex;
  Encoding automatic;
  const char* why;
};

void PrintTo(const NoHintCase& c, std::ostream* os) {
  *os << shown(c.hex) << ": " << c.why;
}

class NoLikelierReading : public testing::TestWithParam<NoHintCase> {};

TEST_P(NoLikelierReading, OffersNone) {
  const DecodedText automatic = decode_hex(GetParam().hex);
  ASSERT_EQ(automatic.encoding, GetParam().automatic);
  const std::optional<OtherReading> other = likelier_reading(automatic);
  EXPECT_FALSE(other.has_value())
      << "hint " << static_cast<int>(other->encoding) << " for "
      << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NoLikelierReading,
    testing::Values(
        NoHintCase{u"FE FF 00 41", be,
                   "one unit after the mark: never read as UTF-16"},
        NoHintCase{u"FF FE 41 00", be,
                   "one unit after the mark: never read as UTF-16"},
        NoHintCase{u"FF FE 00 D8 41 00", be,
                   "UTF-16LE, which the mark names, meets a lone surrogate"},
        NoHintCase{u"FE FF D8 00 00 41", le,
                   "UTF-16BE, which the mark names, meets a lone surrogate"},
        NoHintCase{u"EF BB BF 80 41 42", be,
                   "a stray continuation byte after the UTF-8 mark"},
        NoHintCase{u"00 41 FE FF 00 42", be,
                   "a mark that does not stand first is a character"},
        NoHintCase{u"00 48 00 69", be, "UTF-16BE ASCII: NUL is no Latin text"},
        NoHintCase{u"00 48 00 E9", be,
                   "UTF-16BE of ISO-8859-1 letters: NUL again"},
        NoHintCase{u"4E 2D 65 87", be, "Chinese: 87 is a C1 control"},
        NoHintCase{u"43 61 66 E9 00 21", be, "a NUL among Latin letters"},
        NoHintCase{u"43 61 7F E9", be, "DEL is no Latin text"},
        NoHintCase{u"43 61 66 85", be, "85 is a C1 control"},
        NoHintCase{u"43 61 20 E9 20 E8", be,
                   "a third of the reading east Asian: less than half"},
        NoHintCase{u"20 E9 20 E8", be,
                   "no character of the reading east Asian"},
        NoHintCase{u"D8D8D8D8", latin1, "read as ISO-8859-1 already"}));

// The hex of `bytes`, two digits a byte.
std::u16string hex_of(const std::string& bytes) {
  std::u16string hex;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    hex += u"0123456789ABCDEF"[byte >> 4];
    hex += u"0123456789ABCDEF"[byte & 0xF];
  }
  return hex;
}

// The UTF-16LE bytes of ASCII text.
std::string little_endian(const std::string& ascii) {
  std::string bytes;
  for (const char c : ascii) bytes += std::string{c, '\0'};
  return bytes;
}

std::optional<OtherReading> hint_for(const std::string& bytes) {
  return likelier_reading(decode_hex(hex_of(bytes)));
}

TEST(LikelierReading, PreviewEndsOnAWholeCharacter) {
  // U+1F600 twice, as UTF-8: a pair would be cut by a limit of 1 or 3.
  const std::string emoji = "\xF0\x9F\x98\x80\xF0\x9F\x98\x80";
  const std::u16string one = u"\U0001F600";
  using Limit = std::pair<std::size_t, std::u16string>;
  for (const auto& [limit, preview] :
       {Limit{0, u""}, Limit{1, u""}, Limit{2, one}, Limit{3, one},
        Limit{4, one + one}, Limit{24, one + one},
        Limit{std::numeric_limits<std::size_t>::max(), one + one}}) {
    const DecodedText automatic = decode_hex(hex_of(emoji));
    ASSERT_EQ(automatic.encoding, be);
    const auto other = likelier_reading(automatic, limit);
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->preview, preview) << "limit " << limit;
  }
  // The same in UTF-16LE, after nine letters so that it is 90 % Basic Latin.
  const std::string letters = little_endian("abcdefghi") + "\x3D\xD8\x00\xDE"s;
  for (const auto& [limit, preview] :
       {std::pair{9u, u"abcdefghi"s}, std::pair{10u, u"abcdefghi"s},
        std::pair{11u, u"abcdefghi\U0001F600"s}}) {
    const auto other = likelier_reading(decode_hex(hex_of(letters)), limit);
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->encoding, le);
    EXPECT_EQ(other->preview, preview) << "limit " << limit;
  }
}

// Prose in ASCII, `bytes` long.
std::string prose(std::size_t bytes) {
  const std::string words = "The quick brown fox jumps over the lazy dog.\n";
  std::string text;
  while (text.size() < bytes) text += words;
  text.resize(bytes);
  return text;
}

// Long texts are judged on a leading sample first and then as a whole; each
// case here fits or misses by what lies after the first 64 KiB.
TEST(LikelierReading, LongTexts) {
  const std::size_t size = 300'000;
  {
    // Ordinary UTF-16BE: no hint.
    std::string bytes;
    for (const char c : prose(size / 2)) bytes += std::string{'\0', c};
    EXPECT_FALSE(hint_for(bytes).has_value());
  }
  {
    // ASCII in UTF-16LE: the hint, previewed from the start.
    const auto other = hint_for(little_endian(prose(size / 2)));
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->encoding, le);
    EXPECT_EQ(other->preview, u"The quick brown fox jump");
  }
  {
    // The same with a lone surrogate far past the sample: no hint.
    std::string bytes = little_endian(prose(size / 2));
    bytes[size - 1000 + 1] = '\xDC';
    EXPECT_FALSE(hint_for(bytes).has_value());
  }
  {
    // ASCII for the sample, then mostly CJK in UTF-16LE: under 90 %.
    std::string bytes = little_endian(prose(80'000));
    for (std::size_t i = 0; i < 100'000; ++i) bytes += "\x2D\x4E";
    EXPECT_FALSE(hint_for(bytes).has_value());
  }
  {
    // UTF-8 of CJK after 0 to 5 ASCII bytes, so the sample's end falls on
    // every byte of a sequence and must not make the UTF-8 look cut.
    for (std::size_t lead = 0; lead < 6; ++lead) {
      std::string bytes = prose(lead);
      while (bytes.size() < size) bytes += "\xE4\xB8\xAD";
      if (bytes.size() % 2 != 0) bytes += ' ';
      const DecodedText automatic = decode_hex(hex_of(bytes));
      ASSERT_EQ(automatic.encoding, be);
      const auto other = likelier_reading(automatic, 3);
      ASSERT_TRUE(other.has_value()) << "lead " << lead;
      EXPECT_EQ(other->encoding, utf8);
      std::u16string preview;
      for (const char c : prose(std::min<std::size_t>(lead, 3)))
        preview += static_cast<char16_t>(c);
      preview.resize(3, u'\u4E2D');
      EXPECT_EQ(other->preview, preview) << "lead " << lead;
    }
  }
  {
    // Printable ASCII with line feeds, its first multi-byte sequence past
    // the sample: the hint stands; a control character there instead: not.
    const std::string text = prose(size - 2);
    EXPECT_TRUE(hint_for(text + "\xC3\xA9").has_value());
    EXPECT_FALSE(hint_for(text + "\x01!").has_value());
  }
}

// The same for a mark and for ISO-8859-1: the sample must fit, then the
// whole.
TEST(LikelierReading, LongTextsByMarkAndLatin1) {
  const std::size_t size = 300'000;
  // Prose in ISO-8859-1 with an accented letter in every line.
  std::string latin = prose(size);
  for (std::size_t i = 30; i < size; i += 45) latin[i] = '\xE9';
  {
    const auto other = hint_for(latin);
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->encoding, latin1);
    EXPECT_EQ(other->preview, u"The quick brown fox jump");
  }
  {
    // A NUL far past the sample: no hint.
    std::string bytes = latin;
    bytes[size - 1000] = '\0';
    EXPECT_FALSE(hint_for(bytes).has_value());
  }
  {
    // ASCII for the sample, which UTF-8 fits; the first accent after it.
    std::string bytes = prose(size);
    bytes[size - 1000] = '\xE9';
    const auto other = hint_for(bytes);
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->encoding, latin1);
  }
  {
    // A UTF-16LE mark before Chinese, which no other rule reads.
    std::string bytes = "\xFF\xFE";
    while (bytes.size() < size) bytes += "\x2D\x4E";
    const auto other = hint_for(bytes);
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->encoding, le);
    EXPECT_EQ(other->mark_bytes, 2u);
    EXPECT_EQ(other->preview, std::u16string(24, u'\u4E2D'));
    // A lone surrogate far past the sample: no hint.
    bytes.replace(size - 1000, 2, "\0\xDC"s);
    EXPECT_FALSE(hint_for(bytes).has_value());
  }
}

}  // namespace
}  // namespace tavrolin
