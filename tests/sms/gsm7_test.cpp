// GSM 7-bit both ways, packing, and what a text costs to send.
#include <gtest/gtest.h>

#include <string>

#include "sms/sms.h"

namespace tavrolin::sms {
namespace {

// TS 23.038 §6.2.1, written out from the standard's table, code by code;
// U+FFFF stands at 1B, the escape.
const std::u16string kDefaultAlphabet =
    u"@\u00A3$\u00A5\u00E8\u00E9\u00F9\u00EC\u00F2\u00C7\n\u00D8\u00F8\r"
    u"\u00C5\u00E5"
    u"\u0394_\u03A6\u0393\u039B\u03A9\u03A0\u03A8\u03A3\u0398\u039E\uFFFF"
    u"\u00C6\u00E6\u00DF\u00C9"
    u" !\"#\u00A4%&'()*+,-./"
    u"0123456789:;<=>?"
    u"\u00A1ABCDEFGHIJKLMNO"
    u"PQRSTUVWXYZ\u00C4\u00D6\u00D1\u00DC\u00A7"
    u"\u00BFabcdefghijklmno"
    u"pqrstuvwxyz\u00E4\u00F6\u00F1\u00FC\u00E0";

// TS 23.038 §6.2.1.1: the extension table's characters and their codes.
const std::vector<std::pair<std::uint8_t, char16_t>> kExtensionTable = {
    {0x0A, u'\f'}, {0x14, u'^'}, {0x28, u'{'}, {0x29, u'}'}, {0x2F, u'\\'},
    {0x3C, u'['},  {0x3D, u'~'}, {0x3E, u']'}, {0x40, u'|'}, {0x65, u'\u20AC'}};

std::string hex(std::string_view bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string bytes_of(std::string_view hex_digits) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex_digits.size(); i += 2)
    out.push_back(static_cast<char>(
        std::stoi(std::string(hex_digits.substr(i, 2)), nullptr, 16)));
  return out;
}

TEST(Gsm7Alphabet, EveryDefaultCharacterBothWays) {
  ASSERT_EQ(kDefaultAlphabet.size(), 128u);
  for (unsigned code = 0; code < 128; ++code) {
    if (code == kGsm7Escape) continue;
    const char16_t c = kDefaultAlphabet[code];
    SCOPED_TRACE(code);
    EXPECT_EQ(gsm7_default_char(static_cast<std::uint8_t>(code)), c);
    const std::string septet(1, static_cast<char>(code));
    EXPECT_EQ(decode_gsm7(septet).text, std::u16string(1, c));
    EXPECT_EQ(encode_gsm7(std::u16string(1, c)), septet);
  }
  EXPECT_EQ(gsm7_default_char(kGsm7Escape), u'\uFFFF');
}

TEST(Gsm7Alphabet, EveryExtensionCharacterBothWays) {
  std::size_t filled = 0;
  for (unsigned code = 0; code < 128; ++code)
    filled += gsm7_extension_char(static_cast<std::uint8_t>(code)) != u'\uFFFF';
  EXPECT_EQ(filled, kExtensionTable.size());
  for (const auto& [code, c] : kExtensionTable) {
    SCOPED_TRACE(code);
    const std::string septets{static_cast<char>(kGsm7Escape),
                              static_cast<char>(code)};
    EXPECT_EQ(decode_gsm7(septets).text, std::u16string(1, c));
    EXPECT_TRUE(decode_gsm7(septets).unknown_escapes.empty());
    EXPECT_EQ(encode_gsm7(std::u16string(1, c)), septets);
    EXPECT_EQ(gsm7_code(c).count, 2);
  }
}

TEST(Gsm7Alphabet, EscapesTheTableLacksReadAsTheStandardSays) {
  struct Row {
    std::string septets;
    std::u16string text;
    std::vector<std::size_t> unknown;
  };
  const std::vector<Row> rows = {
      // Escape + A: the default alphabet's A, reported.
      {"\x1B\x41", u"A", {0}},
      // Escape + escape: kept for a further table, a space.
      {"a\x1B\x1B", u"a ", {1}},
      // An escape with nothing after it: a space.
      {"ab\x1B", u"ab ", {2}},
      // Escape + 65 is the euro sign, not e.
      {"\x1B\x65\x65", u"\u20ACe", {}},
  };
  for (const auto& row : rows) {
    const Gsm7Text got = decode_gsm7(row.septets);
    EXPECT_EQ(got.text, row.text);
    EXPECT_EQ(got.unknown_escapes, row.unknown);
  }
}

TEST(Gsm7Alphabet, RefusesWhatNeitherTableHas) {
  struct Row {
    std::u16string text;
    const char* message;
  };
  const std::vector<Row> rows = {
      {u"It\u2019s", "GSM 7-bit has no U+2019 (at position 2)."},
      {u"`", "GSM 7-bit has no U+0060 (at position 0)."},
      {u"ok \U0001F600", "GSM 7-bit has no U+1F600 (at position 3)."},
      {u"\u00E7", "GSM 7-bit has no U+00E7 (at position 0)."},
  };
  for (const auto& row : rows) {
    try {
      (void)encode_gsm7(row.text);
      ADD_FAILURE() << row.message;
    } catch (const CodecError& e) {
      EXPECT_STREQ(e.what(), row.message);
    }
  }
}

TEST(Gsm7Packing, TheStandardsExamplesAndPadding) {
  struct Row {
    std::string text;
    unsigned offset;
    const char* packed;
  };
  const std::vector<Row> rows = {
      {"Hello", 0, "C8329BFD06"},
      {"hellohello", 0, "E8329BFD4697D9EC37"},
      // Seven characters leave seven spare bits: CR (0D) there, not 0.
      {"1234567", 0, "31D98C56B3DD1A"},
      // After a 6-octet header, one fill bit: the first septet at bit 1.
      {"Hi", 1, "9069"},
      {"", 0, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    const std::string packed = pack_septets(row.text, row.offset);
    EXPECT_EQ(hex(packed), row.packed);
    EXPECT_EQ(unpack_septets(packed, row.text.size(), row.offset), row.text);
  }
  EXPECT_THROW((void)unpack_septets(bytes_of("C8329BFD06"), 6),
               std::out_of_range);
}

TEST(Gsm7Packing, WithoutALengthTheLastPaddingSeptetIsDropped) {
  struct Row {
    const char* packed;
    std::size_t septets;
  };
  const std::vector<Row> rows = {
      {"C8329BFD06", 5},      // 40 bits: five septets, five spare
      {"31D98C56B3DD1A", 7},  // CR padding in seven spare bits
      {"31D98C56B3DD00", 7},  // zero padding in seven spare bits
      {"31D98C56B3DD82", 8},  // a real eighth septet (A)
      {"", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.packed);
    EXPECT_EQ(septets_without_length(bytes_of(row.packed)), row.septets);
  }
}

TEST(Gsm7Packing, FastAndGeneralDecodersAgree) {
  // Every character, escapes included, at every offset and length.
  std::u16string text;
  for (unsigned code = 0; code < 128; ++code)
    if (code != kGsm7Escape) text.push_back(kDefaultAlphabet[code]);
  for (const auto& entry : kExtensionTable) text.push_back(entry.second);
  text += u"plain text after the escapes, long enough for the fast loop";
  const std::string septets = encode_gsm7(text);
  for (unsigned offset = 0; offset < 7; ++offset) {
    for (const std::size_t length :
         {std::size_t{0}, std::size_t{7}, std::size_t{8}, std::size_t{17},
          septets.size()}) {
      const std::string part = septets.substr(0, length);
      const std::string packed = pack_septets(part, offset);
      EXPECT_EQ(decode_gsm7_packed(packed, part.size(), offset).text,
                decode_gsm7(part).text)
          << offset << " " << length;
    }
  }
  // Text without escapes takes the 64-bit loop whole.
  const std::u16string plain(1000, u'x');
  const std::string packed = pack_septets(encode_gsm7(plain));
  EXPECT_EQ(decode_gsm7_packed(packed, plain.size()).text, plain);
}

TEST(Gsm7Packing, EscapesAmongWholeGroupsReadAsTheGeneralDecoder) {
  // An escape at each place in and across the 8-septet groups of the fast
  // loop, before a character of the extension table, before one it lacks,
  // and as the last septet; the groups must go on after it.
  const std::string around = encode_gsm7(std::u16string(40, u'a'));
  for (const std::string& escape :
       {std::string{kGsm7Escape, 0x65}, std::string{kGsm7Escape, 0x41},
        std::string{kGsm7Escape, kGsm7Escape}, std::string{kGsm7Escape}}) {
    for (std::size_t at = 0; at <= 24; ++at) {
      std::string septets = around.substr(0, at) + escape;
      if (escape.size() > 1) septets += around;
      const std::string packed = pack_septets(septets);
      const Gsm7Text fast = decode_gsm7_packed(packed, septets.size());
      const Gsm7Text general = decode_gsm7(septets);
      EXPECT_EQ(fast.text, general.text) << "escape at " << at;
      EXPECT_EQ(fast.unknown_escapes, general.unknown_escapes)
          << "escape at " << at;
    }
  }
}

TEST(SmsCost, PartsAtTheBoundaries) {
  const auto repeat = [](char16_t c, std::size_t n) {
    return std::u16string(n, c);
  };
  struct Row {
    std::u16string text;
    bool fits;
    std::size_t septets;
    std::size_t parts;
    std::size_t capacity;
  };
  const std::vector<Row> rows = {
      {u"", true, 0, 1, 160},
      {repeat(u'a', 160), true, 160, 1, 160},
      {repeat(u'a', 161), true, 161, 2, 153},
      {repeat(u'a', 306), true, 306, 2, 153},
      {repeat(u'a', 307), true, 307, 3, 153},
      {repeat(u'a', 308), true, 308, 3, 153},
      // 80 euro signs: 160 septets, one part.
      {repeat(u'\u20AC', 80), true, 160, 1, 160},
      // An escape and its character never straddle two parts: 152 + 2
      // moves the euro sign to part 2, which then overflows.
      {repeat(u'a', 152) + u"\u20AC" + repeat(u'a', 151), true, 305, 2, 153},
      {repeat(u'a', 152) + u"\u20AC" + repeat(u'a', 152), true, 306, 3, 153},
      {repeat(u'a', 153) + u"\u20AC" + repeat(u'a', 151), true, 306, 2, 153},
      // UCS-2: 70 units alone, 67 a part.
      {repeat(u'\u0416', 70), false, 0, 1, 70},
      {repeat(u'\u0416', 71), false, 0, 2, 67},
      {repeat(u'\u0416', 134), false, 0, 2, 67},
      {repeat(u'\u0416', 135), false, 0, 3, 67},
      // A surrogate pair at units 67-68 moves whole to part 2.
      {repeat(u'\u0416', 66) + u"\U0001F600" + repeat(u'\u0416', 66), false, 0,
       3, 67},
      {repeat(u'\u0416', 67) + u"\U0001F600" + repeat(u'\u0416', 65), false, 0,
       2, 67},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const SmsCost cost = sms_cost(rows[i].text);
    EXPECT_EQ(cost.fits_gsm7, rows[i].fits);
    if (rows[i].fits) {
      EXPECT_EQ(cost.septets, rows[i].septets);
    }
    EXPECT_EQ(cost.units, rows[i].text.size());
    EXPECT_EQ(cost.parts, rows[i].parts);
    EXPECT_EQ(cost.part_capacity, rows[i].capacity);
  }
}

TEST(SmsCost, CulpritsAndTheSentence) {
  std::u16string with_apostrophe(150, u'a');
  with_apostrophe[11] = u'\u2019';
  struct Row {
    std::u16string text;
    std::vector<std::pair<char32_t, std::size_t>> culprits;  // char, unit
    std::u16string sentence;
  };
  const std::vector<Row> rows = {
      {std::u16string(150, u'a'),
       {},
       u"GSM 7-bit: 1 part (150 of 160 septets)."},
      {std::u16string(200, u'{'),
       {},
       u"GSM 7-bit: 3 parts (400 septets, 153 a part)."},
      {with_apostrophe,
       {{0x2019, 11}},
       u"Needs UCS-2, 3 parts: \u2019 (U+2019) at 12; without them, GSM "
       u"7-bit in 1 part."},
      {u"\U0001F600 ok \u2019s \u2019",
       {{0x1F600, 0}, {0x2019, 6}, {0x2019, 9}},
       u"Needs UCS-2, 1 part (10 of 70 units): \U0001F600 (U+1F600) at 1 and "
       u"2 more; without them, GSM 7-bit in 1 part."},
      {std::u16string(161 * 255, u'a'),
       {},
       u"GSM 7-bit: 269 parts (41055 septets, 153 a part); more than the 255 "
       u"parts one concatenated message can have."},
  };
  for (const auto& row : rows) {
    const SmsCost cost = sms_cost(row.text);
    ASSERT_EQ(cost.culprits.size(), row.culprits.size());
    EXPECT_EQ(cost.culprit_count, row.culprits.size());
    for (std::size_t i = 0; i < row.culprits.size(); ++i) {
      EXPECT_EQ(cost.culprits[i].character, row.culprits[i].first);
      EXPECT_EQ(cost.culprits[i].unit, row.culprits[i].second);
    }
    EXPECT_EQ(cost_sentence(cost), row.sentence);
  }
}

// A long text in another script lists its first culprits and counts them
// all, so its cost takes no more memory than a page of them.
TEST(SmsCost, ListsTheFirstCulpritsAndCountsThemAll) {
  const std::u16string text = u"ok " + std::u16string(3000, u'\u4E2D');
  const SmsCost cost = sms_cost(text);
  EXPECT_FALSE(cost.fits_gsm7);
  EXPECT_EQ(cost.culprit_count, 3000u);
  ASSERT_EQ(cost.culprits.size(), SmsCost::kListedCulprits);
  EXPECT_EQ(cost.culprits.back().unit, 3 + SmsCost::kListedCulprits - 1);
  EXPECT_EQ(cost.culprits.back().position, 3 + SmsCost::kListedCulprits);
  const std::u16string sentence = cost_sentence(cost);
  EXPECT_NE(sentence.find(u"at 4 and 2999 more"), std::u16string::npos);
}

// The walk over the characters that force UCS-2 goes round the text either
// way and steps over a surrogate pair whole.
TEST(SmsCost, NextCulpritGoesRoundTheText) {
  const std::u16string text = u"a\u2019b \U0001F600c{";  // ’ at 1, pair at 4
  struct Row {
    std::size_t from;
    bool backward;
    std::optional<std::size_t> found;
  };
  const Row rows[] = {
      {0, false, 1}, {1, false, 1}, {2, false, 4}, {5, false, 4},
      {6, false, 1}, {8, false, 1}, {4, true, 1},  {1, true, 4},
      {0, true, 4},  {8, true, 4},  {5, true, 1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(next_culprit(text, row.from, row.backward), row.found)
        << "from " << row.from << (row.backward ? " back" : "");
  }
  EXPECT_EQ(next_culprit(u"all GSM {}", 3, false), std::nullopt);
  EXPECT_EQ(next_culprit(u"", 0, true), std::nullopt);
}

TEST(Gsm7Readings, UnpackedRefusesBytesAbove7F) {
  try {
    (void)read_gsm7_unpacked(u"48 65 6C 6C 6F 20 9a");
    FAIL();
  } catch (const CodecError& e) {
    EXPECT_STREQ(e.what(),
                 "Not GSM 7-bit unpacked: the byte 9a at byte 7 is above 7F.");
  }
  EXPECT_THROW((void)read_gsm7_unpacked(u"486"), OddHexDigitCount);
  const Gsm7Reading ok = read_gsm7_unpacked(u"00 11-1B65");
  EXPECT_EQ(ok.text, u"@_\u20AC");
  EXPECT_EQ(ok.ignored, 2u);
  EXPECT_EQ(ok.unit_digits, (std::vector<Span>{{0, 2}, {3, 5}, {6, 10}}));
}

TEST(Gsm7Readings, PackedLinksEachCharacterToItsOctets) {
  const Gsm7Reading r = read_gsm7_packed(u"C8 32 9B FD 06");
  EXPECT_EQ(r.text, u"Hello");
  // H: bits 0-6 of octet 1; e: bits 7-13, octets 1 and 2.
  EXPECT_EQ(r.unit_digits[0], (Span{0, 2}));
  EXPECT_EQ(r.unit_digits[1], (Span{0, 5}));
  EXPECT_EQ(r.unit_digits[4], (Span{9, 14}));
  const Gsm7Reading padded = read_gsm7_packed(u"31D98C56B3DD1A");
  EXPECT_EQ(padded.text, u"1234567");
  EXPECT_EQ(padded.notes.size(), 1u);
}

}  // namespace
}  // namespace tavrolin::sms
