// Reading hex in the shape of its wrapper: a table per shape with the paste
// units that made each item, pastes the tools on a developer's machine
// wrote, near-misses, refusals with their reasons, and the hint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "codec/hex_codec.h"

namespace tavrolin {
namespace {

// A paste as a test failure shows it: ASCII as it is, other units as \uXXXX.
std::string shown(std::u16string_view units) {
  std::string out = "\"";
  for (const char16_t unit : units) {
    // 0x20 to 0x7E are the printable ASCII units, which a char holds unchanged.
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

// Widens each char to one UTF-16 unit of the same value, which gives the same text only for ASCII
// input such as the tables' digit strings and snprintf output.
std::u16string ascii16(std::string_view ascii) {
  return {ascii.begin(), ascii.end()};
}

// The text a shaped reading gives, read as its hint reads it.
std::u16string shaped_text(const ShapedHex& shaped) {
  // A shaped reading that flags UTF-16BE is decoded as such; otherwise decode_hex chooses the
  // encoding for the digits as it would for a plain paste.
  return shaped.utf16be ? decode_hex_as(shaped.digits, Encoding::utf16be).text
                        : decode_hex(shaped.digits).text;
}

// A paste, what it stands for, and which of its units made what: `made`
// has one character per paste unit, the item's letter ('a' for the first
// item in the order of the digits, 'b' for the next...) in upper case for
// a digit that counts (or a character that stands for itself), in lower
// case for the item's wrapper, and '.' for a unit left out.
struct ShapeCase {
  // The shape recognise_shape must name for the paste, and the one read_shape and ShapeMap::build
  // are given.
  Shape shape;
  std::u16string paste;
  // Same length as paste, one mark per unit; the mapping test checks that with an ASSERT before
  // reading it.
  std::u16string made;
  std::u16string digits;
  // The text shaped_text gives from those digits.
  std::u16string text;
};

// gtest calls this to describe a failing parameter, so a row is named by its shape and its paste
// with non-ASCII escaped.
void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << shape_name(c.shape) << " " << shown(c.paste);
}

class ShapeExamples : public testing::TestWithParam<ShapeCase> {};

// Checks the three steps a caller chains: recognising the shape, reading its digits, and decoding
// them as the reading's UTF-16BE flag says.
TEST_P(ShapeExamples, ReadsTheDigitsAndText) {
  const ShapeCase& c = GetParam();
  EXPECT_EQ(recognise_shape(c.paste), c.shape);
  const ShapedHex shaped = read_shape(c.paste, c.shape);
  EXPECT_EQ(shaped.digits, c.digits);
  EXPECT_EQ(shaped_text(shaped), c.text);
}

// Rebuilds each item's span of paste units from the marks and checks ShapeMap both ways: a unit
// maps to its item's digits, and the digits map back to the item's span from first to last unit.
TEST_P(ShapeExamples, MapsEachItemToTheUnitsThatMadeIt) {
  const ShapeCase& c = GetParam();
  ASSERT_EQ(c.made.size(), c.paste.size()) << "the table's own row";
  const ShapeMap map = ShapeMap::build(c.paste, c.shape);
  EXPECT_EQ(map.digit_count(), c.digits.size());
  // units[k] is item k's span from its first marked unit to one past its last; counting[i] is
  // whether unit i is marked upper case.
  std::vector<ShapeMap::Span> units;  // per item, from the table
  std::vector<bool> counting;
  for (std::size_t i = 0; i < c.made.size(); ++i) {
    const char16_t mark = c.made[i];
    counting.push_back(mark >= u'A' && mark <= u'Z');
    if (mark == u'.') {
      // A unit left out belongs to no item, so it maps to no digits.
      EXPECT_EQ(map.digits_of(i, c.paste), std::nullopt) << "unit " << i;
      continue;
    }
    // OR-ing 0x20 lowers an ASCII capital, so 'B' (0x42) and 'b' both become 0x62 and give item 1.
    const std::size_t item = (mark | 0x20) - u'a';
    // A new item starts with begin at paste.size() and end at 0, so the min below takes its first
    // unit and end keeps moving to its last.
    if (units.size() <= item) units.resize(item + 1, {c.paste.size(), 0});
    units[item].begin = std::min(units[item].begin, i);
    units[item].end = i + 1;
  }
  // Over the whole paste, counting_units must flag exactly the upper-case units: digits and
  // characters that stand for themselves, not prefixes, quotes or braces.
  EXPECT_EQ(map.counting_units({0, c.paste.size()}, c.paste), counting);
  // The items' digits follow one another from the first to the last digit.
  std::size_t digit = 0;
  for (std::size_t item = 0; item < units.size(); ++item) {
    // The item's first unit must map to its digit span, which starts where the previous item's
    // span ended.
    const auto digits = map.digits_of(units[item].begin, c.paste);
    ASSERT_TRUE(digits.has_value()) << "item " << item;
    EXPECT_EQ(digits->begin, digit) << "item " << item;
    EXPECT_EQ(map.digits_of(units[item].end - 1, c.paste), digits);
    // Mapping the digits back must give the whole item, wrapper included, not only its counting
    // units.
    EXPECT_EQ(map.paste_of(*digits, c.paste), units[item]) << "item " << item;
    digit = digits->end;
  }
  // The items together must cover every digit, with no gap and nothing left over.
  EXPECT_EQ(digit, c.digits.size());
}

// Second row: the declaration "u8 m[] = {" and the newlines are left out, and an upper-case 0X
// prefix reads like 0x. Last row: two 16-bit units form one surrogate pair, so the text is a
// single emoji.
INSTANTIATE_TEST_SUITE_P(
    BytesAndUnits0x, ShapeExamples,
    testing::Values(ShapeCase{Shape::bytes_0x, u"{0x00, 0x48, 0x00, 0x69};",
                              u".aaAA..bbBB..ccCC..ddDD..", u"00480069", u"Hi"},
                    ShapeCase{Shape::bytes_0x, u"u8 m[] = {\n  0x48,0X69\n}",
                              u".............aaAA.bbBB..", u"4869", u"Hi"},
                    ShapeCase{Shape::units_0x, u"{0x0048, 0x0069}",
                              u".aaAAAA..bbBBBB.", u"00480069", u"Hi"},
                    ShapeCase{Shape::units_0x, u"0xd83d 0xde00",
                              u"aaAAAA.bbBBBB", u"D83DDE00", u"\U0001F600"}));

INSTANTIATE_TEST_SUITE_P(
    Escapes, ShapeExamples,
    testing::Values(ShapeCase{Shape::x_escapes, u"b'\\xe4\\xb8\\xad'",
                              u"..aaAAbbBBccCC.", u"E4B8AD", u"\u4E2D"},
                    ShapeCase{Shape::x_escapes, u"\\xE4\\xB8\\xAD",
                              u"aaAAbbBBccCC", u"E4B8AD", u"\u4E2D"},
                    ShapeCase{Shape::x_escapes, u"char s[] = \"Hi\\x21\\n.\";",
                              u"............ABccCCdDE..", u"4869210A2E",
                              u"Hi!\n."},
                    ShapeCase{Shape::x_escapes, u"\"\\xE4\" \"\\xB8\\xAD\"",
                              u".aaAA...bbBBccCC.", u"E4B8AD", u"\u4E2D"},
                    ShapeCase{Shape::u_escapes, u"\\u0048\\u0069\\U0001F600",
                              u"aaAAAAbbBBBBccCCCCCCCC", u"00480069D83DDE00",
                              u"Hi\U0001F600"},
                    ShapeCase{Shape::u_escapes, u"\\u{1F600}", u"aaaAAAAAa",
                              u"D83DDE00", u"\U0001F600"},
                    ShapeCase{Shape::u_escapes, u"\\uD83D\\uDE00",
                              u"aaAAAAaaAAAA", u"D83DDE00", u"\U0001F600"},
                    ShapeCase{Shape::u_escapes, u"'H\\xe9\\u00e9\U0001F600'",
                              u".AbbBBccCCCCDD.", u"004800E900E9D83DDE00",
                              u"H\u00E9\u00E9\U0001F600"},
                    ShapeCase{Shape::percent, u"%E4%B8%AD", u"aAAbBBcCC",
                              u"E4B8AD", u"\u4E2D"},
                    ShapeCase{Shape::percent, u"caf%C3%A9", u"ABCdDDeEE",
                              u"636166C3A9", u"caf\u00E9"},
                    ShapeCase{Shape::code_points, u"U+0048 U+0069 U+1F600",
                              u"aaAAAA.bbBBBB.ccCCCCC", u"00480069D83DDE00",
                              u"Hi\U0001F600"},
                    ShapeCase{Shape::code_points, u"u+00e9,U+10FFFD",
                              u"aaAAAA.bbBBBBBB", u"00E9DBFFDFFD",
                              u"\u00E9\U0010FFFD"}));

// The od row marks each group BBAA: od -t x2 prints a little-endian pair high byte first, so
// "4800" holds the bytes 00 then 48, and its last two digits are item a. The AT rows leave out
// echo, header, blank and OK lines and take only the payload hex, found inside quotes for +CUSD.
INSTANTIATE_TEST_SUITE_P(
    LinesLeftOut, ShapeExamples,
    testing::Values(
        // xxd: offsets and the character column left out.
        ShapeCase{Shape::hex_dump, u"00000000: 0048 0069 0021 000a  .H.i.!..\n",
                  u"..........AABB.CCDD.EEFF.GGHH.........."
                  u".",
                  u"004800690021000A", u"Hi!\n"},
        // hexdump -C, with the length after the last line.
        ShapeCase{Shape::hex_dump, u"00000000  48 69 0a  |Hi.|\n00000003\n",
                  u"..........AA.BB.CC"
                  u".................",
                  u"48690A", u"Hi\n"},
        // od -t x2: each group a little-endian number.
        ShapeCase{Shape::hex_dump, u"0000000 4800 6900\n0000004\n",
                  u"........BBAA.DDCC."
                  u"........",
                  u"00480069", u"Hi"},
        ShapeCase{Shape::at_reply,
                  u"+CMGR: \"REC UNREAD\",\"+316\"\r\n0048 0069\r\n\r\nOK\r\n",
                  u"............................"
                  u"AABB.CCDD.."
                  u".."
                  u"....",
                  u"00480069", u"Hi"},
        ShapeCase{Shape::at_reply,
                  u"AT+CUSD=1,\"*100#\",15\r\n+CUSD: 0,\"00480069\",72\r\nOK",
                  u"......................"
                  u"..........AABBCCDD......"
                  u"..",
                  u"00480069", u"Hi"}));

// The reference tools' own pastes (tests/codec/make_shape_references.py).
struct ReferencePaste {
  Shape shape;
  // The digits read_shape must give, as ASCII.
  const char* digits;
  // The paste itself as hex of its UTF-8 bytes. It is decoded to UTF-16 before use, so a non-ASCII
  // character reaches the reader whole.
  const char* utf8_hex;
};

// Rows come from the generated include; each is a brace initialiser of the three fields in order.
constexpr ReferencePaste kReferencePastes[] = {
#include "tests/codec/shape_references.inc"
};

// Each tool's paste must be recognised as its shape, read to the listed digits, and mapped with a
// matching digit count.
TEST(ShapeReferences, ReadsWhatTheToolsWrote) {
  for (const ReferencePaste& reference : kReferencePastes) {
    const std::u16string paste =
        decode_hex_as(ascii16(reference.utf8_hex), Encoding::utf8).text;
    SCOPED_TRACE(shown(paste));
    EXPECT_EQ(recognise_shape(paste), reference.shape);
    EXPECT_EQ(read_shape(paste, reference.shape).digits,
              ascii16(reference.digits));
    EXPECT_EQ(ShapeMap::build(paste, reference.shape).digit_count(),
              std::string_view(reference.digits).size());
  }
}

// Pastes no shape fits: decode_hex's reading stands, with no hint.
struct NearMiss {
  std::u16string paste;
  // Shown after the paste when a row fails.
  const char* why;
};

void PrintTo(const NearMiss& c, std::ostream* os) {
  *os << shown(c.paste) << ": " << c.why;
}

class ShapeNearMisses : public testing::TestWithParam<NearMiss> {};

// The automatic reading may throw CodecError on such a paste. Then shape_hint gets nullptr instead
// of a reading and must still give no hint.
TEST_P(ShapeNearMisses, AreNotRecognised) {
  EXPECT_EQ(recognise_shape(GetParam().paste), Shape::plain);
  std::optional<DecodedText> automatic;
  try {
    automatic = decode_hex(GetParam().paste);
  } catch (const CodecError&) {
  }
  EXPECT_EQ(shape_hint(GetParam().paste, automatic ? &*automatic : nullptr),
            std::nullopt);
}

// Each row breaks one rule a shape keeps, such as mixed widths, a missing prefix, a skipped offset
// or a short escape, so no shape may claim it.
INSTANTIATE_TEST_SUITE_P(
    Table, ShapeNearMisses,
    testing::Values(
        NearMiss{u"0048 0069 0x0021", "plain digits before the first 0x"},
        NearMiss{u"00480x690021", "a 0x inside grouped digits"},
        NearMiss{u"0x48 0x69 0021", "an item without its prefix"},
        NearMiss{u"0x48, 0x4869", "items of two widths"},
        NearMiss{u"00000000: 4869 0a  Hi.\n00000004: 21  !\n",
                 "an offset that skips a byte"},
        NearMiss{u"00000000: 4869  Hi!\n", "a column of 3 for 2 bytes"},
        NearMiss{u"00000000  41 41  |AA|\n*\n00000004\n",
                 "repeated lines left out"},
        NearMiss{u"0000000 48 69 0a\n0000004\n", "a length that is wrong"},
        NearMiss{u"+CMGR: 1\r\n0048 zz69\r\nOK", "junk in a payload line"},
        NearMiss{u"OK\r\n00480069", "no echo or header first"},
        NearMiss{u"U+48 U+69", "code points of 2 digits"},
        NearMiss{u"\\x4", "an escape of 1 digit"},
        NearMiss{u"50 % 48", "a % without digits"},
        NearMiss{u"b'\\xe4", "a string that does not close"}));

// Plain hex with no hint, though some of it fits a shape: the shape reads
// the same text.
class PlainHexNoHint : public testing::TestWithParam<std::u16string> {};

// shape_hint is given the automatic reading and must stay silent on these pastes, some of which a
// shape would also read.
TEST_P(PlainHexNoHint, KeepsTheAutomaticReading) {
  const DecodedText automatic = decode_hex(GetParam());
  EXPECT_EQ(shape_hint(GetParam(), &automatic), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Table, PlainHexNoHint,
                         testing::Values(u"00480069", u"0048 0069",
                                         u"U+0048 U+0069", u"48 65 6C 6C 6F",
                                         u"0048,0069\n0065\n", u"%E4%B8%AD",
                                         u"\"\\xE4\\xB8\\xAD\"",
                                         u"'\\xe4\\xb8'", u"\\uD83D\\uDE00"));

// The hint on every kind of paste that motivated the shapes.
struct HintCase {
  std::u16string paste;
  // The shape the hint must name.
  Shape shape;
  // The encoding the hint reads the shape's digits in. The bytes_0x rows show both: UTF-16BE for
  // 0x00 0x48 0x00 0x69 and UTF-8 for 0x41 0x42 0x43 0x44.
  Encoding encoding;
  // The text the hint shows first; shape_hint's third argument, used further down, limits its
  // length.
  std::u16string preview;
};

void PrintTo(const HintCase& c, std::ostream* os) { *os << shown(c.paste); }

class ShapeHints : public testing::TestWithParam<HintCase> {};

// Besides the hint's own fields, its counts must equal those read_shape gives for the same shape.
// The automatic reading passed by pointer must come back unchanged.
TEST_P(ShapeHints, NameTheShapeAndItsText) {
  const HintCase& c = GetParam();
  std::optional<DecodedText> automatic;
  try {
    automatic = decode_hex(c.paste);
  } catch (const CodecError&) {
  }
  // A copy taken before the call, so any change shape_hint made through the pointer would show in
  // the comparison below.
  const std::optional<DecodedText> before = automatic;
  const auto hint = shape_hint(c.paste, automatic ? &*automatic : nullptr);
  ASSERT_TRUE(hint.has_value());
  EXPECT_EQ(hint->shape, c.shape);
  EXPECT_EQ(hint->encoding, c.encoding);
  EXPECT_EQ(hint->preview, c.preview);
  EXPECT_EQ(hint->counts, read_shape(c.paste, c.shape).counts);
  // The automatic reading is untouched.
  if (before) {
    EXPECT_EQ(automatic->text, before->text);
  }
}

// The hex dump rows cover xxd with byte groups and with four-byte groups, hexdump -C with its
// length line, and od with seven- and six-digit offsets. The +CMGR row leaves out a header that
// holds quotes, commas and a date-like field.
INSTANTIATE_TEST_SUITE_P(
    Table, ShapeHints,
    testing::Values(
        HintCase{u"static const uint8_t msg[] = {0x00, 0x48, 0x00, 0x65, "
                 u"0x00, 0x6C, 0x00, 0x6C, 0x00, 0x6F};",
                 Shape::bytes_0x, Encoding::utf16be, u"Hello"},
        HintCase{u"0x00 0x48 0x00 0x69", Shape::bytes_0x, Encoding::utf16be,
                 u"Hi"},
        HintCase{u"0x41 0x42 0x43 0x44", Shape::bytes_0x, Encoding::utf8,
                 u"ABCD"},
        HintCase{u"{0x0048, 0x0069, 0x0021}", Shape::units_0x,
                 Encoding::utf16be, u"Hi!"},
        HintCase{u"b'\\xe4\\xb8\\xad'", Shape::x_escapes, Encoding::utf8,
                 u"\u4E2D"},
        HintCase{u"caf%C3%A9", Shape::percent, Encoding::utf8, u"caf\u00E9"},
        HintCase{u"\\u0048\\u0069\\U0001F600", Shape::u_escapes,
                 Encoding::utf16be, u"Hi\U0001F600"},
        HintCase{u"\\u{1F600}", Shape::u_escapes, Encoding::utf16be,
                 u"\U0001F600"},
        HintCase{u"U+0048 U+0069 U+1F600", Shape::code_points,
                 Encoding::utf16be, u"Hi\U0001F600"},
        HintCase{u"00000000: 0048 0069 0021 000a  .H.i.!..", Shape::hex_dump,
                 Encoding::utf16be, u"Hi!\n"},
        HintCase{u"00000000: 48 65 6c 6c 6f 0a                   Hello.",
                 Shape::hex_dump, Encoding::utf8, u"Hello\n"},
        HintCase{u"00000000: 48656c6c 6f0a           Hello.", Shape::hex_dump,
                 Encoding::utf8, u"Hello\n"},
        HintCase{u"00000000  48 65 6c 6c 6f 0a                               "
                 u"  |Hello.|\n00000006\n",
                 Shape::hex_dump, Encoding::utf8, u"Hello\n"},
        HintCase{u"0000000 48 65 6c 6c 6f 0a\n0000006\n", Shape::hex_dump,
                 Encoding::utf8, u"Hello\n"},
        HintCase{u"000000 48 65 6c 6c 6f 0a                                "
                 u">Hello.<\n000006\n",
                 Shape::hex_dump, Encoding::utf8, u"Hello\n"},
        HintCase{u"+CMGR: \"REC UNREAD\",\"+31612345678\",,\"24/01/01,"
                 u"12:00:00+04\"\r\n00480065006C006C006F\r\n\r\nOK\r\n",
                 Shape::at_reply, Encoding::utf16be, u"Hello"},
        HintCase{u"+CUSD: 0,\"00480069\",72\r\n", Shape::at_reply,
                 Encoding::utf16be, u"Hi"}));

// The limit counts UTF-16 units. "Hi" takes two, and the emoji's pair would make four, so with 3
// the preview stops at "Hi" rather than split the pair. With 4 the pair fits, and the "!" after it
// is left out.
TEST(ShapeHint, PreviewStopsBeforeAPairItCannotHoldWhole) {
  const std::u16string paste = u"U+0048 U+0069 U+1F600 U+0021";
  EXPECT_EQ(shape_hint(paste, nullptr, 3)->preview, u"Hi");
  EXPECT_EQ(shape_hint(paste, nullptr, 4)->preview, u"Hi\U0001F600");
}

// Each block states the counts one reading must give and compares the whole struct, so every field
// it does not set must come out at its default.
TEST(ShapeHint, CountsWhatWasReadAndLeftOut) {
  ShapeCounts dump;
  dump.items = 6;
  dump.dump_lines = 1;
  // Two offsets: the line's own offset and the length line after it.
  dump.offsets = 2;
  dump.character_columns = 1;
  EXPECT_EQ(read_shape(u"00000000  48 65 6c 6c 6f 0a  |Hello.|\n00000006\n",
                       Shape::hex_dump)
                .counts,
            dump);
  ShapeCounts array;
  // Two items, 48 and 69, each with its 0x prefix, and the "char m[] = {" declaration left out.
  array.items = 2;
  array.prefixes = 2;
  array.declaration = true;
  EXPECT_EQ(read_shape(u"char m[] = {0x48, 0x69};", Shape::bytes_0x).counts,
            array);
  ShapeCounts reply;
  // The payload 00480069 is four bytes on one line; the echo, the +CMGR header and the OK make up
  // the three lines left out.
  reply.items = 4;
  reply.payload_lines = 1;
  reply.header_lines = 3;
  EXPECT_EQ(read_shape(u"AT+CMGR=1\r\n+CMGR: 1\r\n00480069\r\nOK\r\n",
                       Shape::at_reply)
                .counts,
            reply);
  ShapeCounts string;
  // Three items: H, i and \x21.
  string.items = 3;
  string.literals = 2;
  string.prefixes = 2;  // the b and the \x
  EXPECT_EQ(read_shape(u"b'Hi\\x21'", Shape::x_escapes).counts, string);
}

// A shape asked for that the paste does not fit.
struct Refusal {
  Shape shape;
  std::u16string paste;
  const char* message;
  // The span NotInShape must report, as zero-based UTF-16 unit indexes with end one past the last;
  // the message counts characters from 1 instead.
  std::size_t begin;
  std::size_t end;
};

void PrintTo(const Refusal& c, std::ostream* os) {
  *os << shape_name(c.shape) << " " << shown(c.paste);
}

class ShapeRefusals : public testing::TestWithParam<Refusal> {};

// read_shape must throw NotInShape with the exact message, the shape asked for and the span, and
// ShapeMap::build must refuse the same paste.
TEST_P(ShapeRefusals, NameWhereAndWhy) {
  const Refusal& c = GetParam();
  try {
    (void)read_shape(c.paste, c.shape);
    // Reached only if read_shape returns, which is itself the failure.
    ADD_FAILURE() << "read without a failure";
  } catch (const NotInShape& error) {
    EXPECT_STREQ(error.what(), c.message);
    EXPECT_EQ(error.shape(), c.shape);
    EXPECT_EQ(error.begin(), c.begin);
    EXPECT_EQ(error.end(), c.end);
  }
  EXPECT_THROW((void)ShapeMap::build(c.paste, c.shape), NotInShape);
}

// "0x123" starts at unit 7, which the message calls character 8, and its five units end at 12. In
// the emoji row the pair is units 0 and 1 but only one character, so "0x69" starts at unit 13 and
// is still character 13. A paste with no payload reports the empty span at its end: 14, 14.
INSTANTIATE_TEST_SUITE_P(
    Table, ShapeRefusals,
    testing::Values(
        // An item one digit too long.
        Refusal{Shape::bytes_0x, u"{0x48, 0x123, 0x45}",
                "Not 0x bytes: \"0x123\" at character 8 has 3 digits.", 7, 12},
        // A prefix with no digits at the end.
        Refusal{Shape::bytes_0x, u"0x48 0x",
                "Not 0x bytes: \"0x\" at character 6 has 0 digits.", 5, 7},
        // Something between items that is no separator.
        Refusal{Shape::bytes_0x, u"0x48; 0x69",
                "Not 0x bytes: \";\" at character 5 is not a 0x item, a comma "
                "or a blank.",
                4, 5},
        // Plain digits, with no declaration to leave out.
        Refusal{Shape::bytes_0x, u"0048 0x69",
                "Not 0x bytes: \"0048\" at character 1 is neither a 0x item "
                "nor a declaration.",
                0, 4},
        // A byte among 16-bit units; positions count characters, so the
        // emoji before it counts once.
        Refusal{Shape::units_0x, u"\U0001F600 = {0x0048 0x69}",
                "Not 0x 16-bit units: \"0x69\" at character 13 has 2 digits.",
                13, 17},
        Refusal{Shape::x_escapes, u"b'\\xe4\\xb8",
                "Not \\x escapes: \"b'\\xe4\\xb8\" at character 1 opens a "
                "string that does not close on its line.",
                0, 10},
        Refusal{Shape::x_escapes, u"\\xe4\\q",
                "Not \\x escapes: \"\\q\" at character 5 is not an escape this "
                "shape reads outside a string.",
                4, 6},
        Refusal{Shape::x_escapes, u"'caf\u00E9'",
                "Not \\x escapes: \"\u00E9\" at character 5 is not printable "
                "ASCII, as a character in a bytes string must be.",
                4, 5},
        Refusal{Shape::percent, u"50%4",
                "Not %XX: \"%4\" at character 3 has 1 digit.", 2, 4},
        Refusal{Shape::u_escapes, u"\\uD83D x",
                "Not \\u escapes: \"\\uD83D\" at character 1 has no low "
                "surrogate after it.",
                0, 6},
        Refusal{Shape::u_escapes, u"\\uDE00",
                "Not \\u escapes: \"\\uDE00\" at character 1 has no high "
                "surrogate before it.",
                0, 6},
        Refusal{Shape::u_escapes, u"\\U00110000",
                "Not \\u escapes: \"\\U00110000\" at character 1 is above "
                "U+10FFFF.",
                0, 10},
        Refusal{Shape::code_points, u"U+0048 U+D800",
                "Not U+ code points: \"U+D800\" at character 8 is a "
                "surrogate, not a character.",
                7, 13},
        Refusal{Shape::code_points, u"U+0048 U+48",
                "Not U+ code points: \"U+48\" at character 8 has 2 digits, "
                "not 4 to 6.",
                7, 11},
        Refusal{Shape::hex_dump, u"00000000: 4869  Hi\n00000003: 21  !\n",
                "Not a hex dump: \"00000003\" at character 20 does not follow "
                "on from the line before, which ends at 00000002.",
                19, 27},
        Refusal{Shape::hex_dump, u"00000000: 4869  Hi!\n",
                "Not a hex dump: \"Hi!\" at character 17 is not a character "
                "column of the line's 2 bytes.",
                16, 19},
        Refusal{Shape::hex_dump, u"00000000  41 41  |AA|\n*\n00000010\n",
                "Not a hex dump: \"*\" at character 23 stands for repeated "
                "lines left out; dump them with -v.",
                22, 23},
        Refusal{Shape::hex_dump, u"0000000 48 69 0a\n0000009\n",
                "Not a hex dump: \"0000009\" at character 18 is not an octal "
                "offset.",
                17, 24},
        Refusal{Shape::at_reply, u"+CMGR: 1\r\n0048 zz69\r\nOK",
                "Not an AT reply: \"zz69\" at character 16 is neither payload "
                "hex nor in an echo, header or status line.",
                15, 19},
        Refusal{Shape::at_reply, u"+CMT: x\n004\n",
                "Not an AT reply: \"004\" at character 9 has an odd number of "
                "digits.",
                8, 11},
        Refusal{Shape::at_reply, u"+CMGR: 1\r\nOK\r\n",
                "Not an AT reply: the paste holds no payload.", 14, 14}));

// The plain reading keeps decode_hex's digits. In "0x48 69-6a0" the x is dropped but its 0 counts,
// giving 048696A0 in upper case. Without the last 0 there are seven digits, an odd count, and the
// read throws.
TEST(PlainShape, IsDecodeHexsOwnDigitsUppercased) {
  const ShapedHex plain = read_shape(u"0x48 69-6a0", Shape::plain);
  EXPECT_EQ(plain.digits, u"048696A0");
  EXPECT_FALSE(plain.utf16be);
  EXPECT_THROW((void)read_shape(u"0x48 69-6a", Shape::plain), OddHexDigitCount);
}

// Pastes long enough to need many checkpoints, each read back from one in
// the middle.
std::u16string long_paste(Shape shape, std::size_t bytes) {
  // Builds `bytes` items of one shape in a layout that shape reads; for shapes other than the four
  // handled below it returns an empty paste.
  std::u16string paste;
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  for (std::size_t i = 0; i < bytes; ++i) {
    // 7 is odd, so i*7 mod 256 runs through all 256 byte values in every 256 items: item 1 is 07
    // and item 37 is 03.
    const auto byte = static_cast<unsigned>(i * 7 % 256);
    const char16_t high = kDigits[byte >> 4];
    const char16_t low = kDigits[byte & 0xF];
    // Each byte is its own "0xHH," item, with a comma after the last one too.
    if (shape == Shape::bytes_0x) paste += {u'0', u'x', high, low, u','};
    if (shape == Shape::percent) {
      paste += {u'%', high, low};
      // A newline after every 50 escapes spreads the paste over many lines.
      if (i % 50 == 49) paste += u'\n';
    }
    if (shape == Shape::x_escapes) {
      // Each quoted string holds 10 escapes. The closing test also closes the last string when
      // bytes is not a multiple of 10, so every string closes.
      if (i % 10 == 0) paste += u"\"";
      paste += {u'\\', u'x', high, low};
      if (i % 10 == 9 || i + 1 == bytes) paste += u"\" ";
    }
    if (shape == Shape::hex_dump) {
      // Sixteen bytes per line, each line opened by an xxd-style hex offset such as "00000010:"
      // and given no character column.
      if (i % 16 == 0) {
        if (i != 0) paste += u'\n';
        char offset[32];
        std::snprintf(offset, sizeof offset, "%08zx:", i);
        paste += ascii16(offset);
      }
      paste += {u' ', high, low};
    }
  }
  return paste;
}

class LongPastes : public testing::TestWithParam<Shape> {};

TEST_P(LongPastes, MapFromCheckpointsAsFromTheStart) {
  const std::size_t bytes = 5000;
  const std::u16string paste = long_paste(GetParam(), bytes);
  const ShapedHex shaped = read_shape(paste, GetParam());
  // Two digits per byte, so 10000 digits for 5000 bytes.
  ASSERT_EQ(shaped.digits.size(), 2 * bytes);
  const ShapeMap map = ShapeMap::build(paste, GetParam());
  // Bytes at the start, at the end and on both sides of 1023/1024, all read through the one map.
  for (const std::size_t byte :
       {std::size_t{0}, std::size_t{1023}, std::size_t{1024}, std::size_t{3333},
        bytes - 1}) {
    SCOPED_TRACE(byte);
    // Asks for the byte's two digits; the answer is the span of the item that wrote them.
    const ShapeMap::Span units = map.paste_of({2 * byte, 2 * byte + 2}, paste);
    // The item's last two units are its digits, which wrote the byte.
    ASSERT_GE(units.end, units.begin + 2);
    EXPECT_EQ(paste.substr(units.end - 2, 2),
              shaped.digits.substr(2 * byte, 2));
    EXPECT_EQ(map.digits_of(units.end - 1, paste),
              (ShapeMap::Span{2 * byte, 2 * byte + 2}));
    const std::vector<bool> counting = map.counting_units(units, paste);
    // The byte's last digit counts. In the three wrapped shapes the span starts at a prefix (0x, %
    // or \x), which must not count, while a dump item starts with its first digit.
    EXPECT_TRUE(counting.back());
    EXPECT_FALSE(counting.front() && GetParam() != Shape::hex_dump);
  }
}

// One read for many spans gives what a read for each gives: spans of a
// text's characters in order, some overlapping (an escape and its
// character), empty ones, and now and then one that goes back.
TEST_P(LongPastes, EachSpanAsAlone) {
  // 2500 bytes give 5000 digits, and the spans below reach a few digits past that end.
  const std::size_t bytes = 2500;  // past two checkpoints
  const std::u16string paste = long_paste(GetParam(), bytes);
  const ShapeMap map = ShapeMap::build(paste, GetParam());
  // A fixed seed, so every run builds the same spans.
  std::mt19937 random(20261217);
  std::vector<ShapeMap::Span> spans;
  std::size_t at = 0;
  while (at < 2 * bytes + 4) {
    // Lengths from 0 to 4, so some spans are empty.
    const std::size_t length = random() % 5;
    spans.push_back({at, at + length});
    // About one step in 200 moves back by up to 999 digits, never below 0, so the spans are not
    // always in order.
    if (random() % 200 == 0) at -= std::min<std::size_t>(at, random() % 1000);
    at += 1 + random() % 4;
  }
  // One call for all the spans must match a separate paste_of call for each span, in the same
  // order.
  const std::vector<ShapeMap::Span> each = map.paste_of_each(spans, paste);
  ASSERT_EQ(each.size(), spans.size());
  for (std::size_t k = 0; k < spans.size(); ++k) {
    ASSERT_EQ(each[k], map.paste_of(spans[k], paste))
        << "span " << k << ": digits " << spans[k].begin << " to "
        << spans[k].end;
  }
}

// A dump line of 16 bytes as `style` writes it, at `offset`.
enum class DumpStyle { xxd, hexdump_c, od_x1z, od_x2 };
std::u16string dump_line(DumpStyle style, std::size_t offset,
                         const unsigned char (&bytes)[16]) {
  char head[32];
  // The offset heads are xxd "%08zx:", hexdump -C "%08zx " and od "%06zx", all in hex.
  std::snprintf(head, sizeof head,
                style == DumpStyle::xxd         ? "%08zx:"
                : style == DumpStyle::hexdump_c ? "%08zx "
                                                : "%06zx",
                offset);
  std::string line = head;
  for (int i = 0; i < 16; ++i) {
    char digits[4];
    // od -t x2 prints each byte pair as one little-endian 16-bit group, bytes[i+1] first and then
    // bytes[i], so 'H','e' gives "6548".
    if (style == DumpStyle::od_x2) {
      if (i % 2 == 1) continue;
      std::snprintf(digits, sizeof digits, "%02x", bytes[i + 1]);
      line += ' ';
      line += digits;
      std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
      line += digits;
      continue;
    }
    std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
    // xxd puts a blank only before each pair of bytes, as in "4865 6c6c". The other styles put one
    // before each byte, and hexdump -C adds one more before the ninth.
    if (style != DumpStyle::xxd || i % 2 == 0) line += ' ';
    if (style == DumpStyle::hexdump_c && i == 8) line += ' ';
    line += digits;
  }
  std::string column;
  // The character column shows printable ASCII and '.' for everything else; od -t x2 lines get no
  // column.
  for (const unsigned char byte : bytes)
    column += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
  if (style == DumpStyle::xxd) line += "  " + column;
  if (style == DumpStyle::hexdump_c) line += "  |" + column + "|";
  if (style == DumpStyle::od_x1z) line += "  >" + column + "<";
  return ascii16(line + "\n");
}

// A line laid out like the line before is read by matching it with that
// line; it must read as the rules read it alone. Each unit of a middle line
// past its offset is swapped for units that are digits, blanks, column
// marks or none of these, and for a surrogate pair; read after a line of the
// same layout, and as the first line, where no layout is kept, it gives the
// same digits or fails alike.
TEST(DumpLines, ALineLikeTheOneBeforeReadsAsTheRulesReadIt) {
  // The first line's bytes put the column marks |, < and > and non-printables into its column. The
  // middle line's bytes are hex digits, a blank and a colon, so its column looks like digits.
  const unsigned char first[16] = {'H',  'e', 'l', 'l', 'o', ' ',  0, 0x0A,
                                   0xE9, 'Z', '|', '<', '>', 0x7F, 1, 'a'};
  const unsigned char middle[16] = {'0', '1', 'f', 'F', ' ', ':', 0x20, 0xFF,
                                    'a', 'b', 'c', 'd', 'e', 'f', 'g',  '.'};
  const unsigned char last[16] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60,
                                  0x70, 0x80, 0x90, 0xA0, 0xB0, 0xC0,
                                  0xD0, 0xE0, 0xF0, 0x00};
  // Replacements for one unit: digits, blanks, column marks, control characters, a lone high
  // surrogate, a lone low surrogate, and U+0000, which stands for a whole surrogate pair.
  constexpr char16_t kSwaps[] = {u' ',    u'0',   u'a',    u'F',    u'g',
                                 u'.',    u'\t',  u'\r',   u'|',    u'>',
                                 u'<',    u':',   u'\x01', u'\x02', u'\n',
                                 u'\xE9', 0xD800, 0xDC00,  u'\x7F', u'\0'};
  for (const DumpStyle style : {DumpStyle::xxd, DumpStyle::hexdump_c,
                                DumpStyle::od_x1z, DumpStyle::od_x2}) {
    const std::u16string head = dump_line(style, 0, first);
    const std::u16string line = dump_line(style, 16, middle);
    const std::u16string tail = dump_line(style, 32, last);
    // The three unchanged lines give 48 bytes, which is 96 digits.
    const ShapedHex whole = read_shape(head + line + tail, Shape::hex_dump);
    ASSERT_EQ(whole.digits.size(), 96u) << shown(head + line + tail);
    // The width of each style's offset head as dump_line writes it, so swaps begin at the unit
    // right after the offset digits (after the colon for xxd).
    const std::size_t offset_width = style == DumpStyle::xxd         ? 9
                                     : style == DumpStyle::hexdump_c ? 8
                                                                     : 6;
    // at + 1 < line.size() leaves the line's final newline in place.
    for (std::size_t at = offset_width; at + 1 < line.size(); ++at) {
      for (const char16_t swap : kSwaps) {
        std::u16string changed = line;
        changed[at] = swap;
        // And U+0000 for a surrogate pair there, which a column counts as
        // one character.
        if (swap == u'\0') changed.replace(at, 2, u"\xD83D\xDE00");
        const auto read =
            [](const std::u16string& paste) -> std::optional<std::u16string> {
          try {
            return read_shape(paste, Shape::hex_dump).digits;
          } catch (const NotInShape&) {
            return std::nullopt;
          }
        };
        // The same changed line, read once after a line of its layout and once as the paste's
        // first line.
        const auto after_a_line = read(head + changed + tail);
        const auto alone = read(changed + tail);
        SCOPED_TRACE(shown(changed));
        // Both reads must fail together or succeed together. On success, the head's 32 digits
        // followed by the alone reading must equal the reading after a line.
        ASSERT_EQ(after_a_line.has_value(), alone.has_value());
        if (after_a_line) {
          EXPECT_EQ(*after_a_line, whole.digits.substr(0, 32) + *alone);
        }
      }
    }
  }
}

// Runs the long-paste tests for each of the four shapes long_paste can build.
INSTANTIATE_TEST_SUITE_P(Shapes, LongPastes,
                         testing::Values(Shape::bytes_0x, Shape::x_escapes,
                                         Shape::percent, Shape::hex_dump));

}  // namespace
}  // namespace tavrolin
