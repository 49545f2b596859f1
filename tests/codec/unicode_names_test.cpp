// unicode_name against names checked by hand, and, where the Unicode data
// files are on the machine, against every code point they describe.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "codec/hex_codec.h"

namespace tavrolin {
namespace {

std::string hex(char32_t code_point) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04X",
                static_cast<unsigned>(code_point));
  return digits;
}

struct Named {
  char32_t code_point;
  std::string_view name;
};

TEST(UnicodeName, NamesCharacters) {
  const Named cases[] = {
      {U'A', "LATIN CAPITAL LETTER A"},
      {U'z', "LATIN SMALL LETTER Z"},
      {U' ', "SPACE"},
      {U'-', "HYPHEN-MINUS"},
      {0x00FC, "LATIN SMALL LETTER U WITH DIAERESIS"},
      {0x01A2, "LATIN CAPITAL LETTER OI"},  // as listed, not as corrected
      {0x00A0, "NO-BREAK SPACE"},
      {0x200B, "ZERO WIDTH SPACE"},
      {0xFEFF, "ZERO WIDTH NO-BREAK SPACE"},
      // Controls: the alias of type control, not the old name ("BELL" is
      // U+1F514's), else the figment alias.
      {0x0000, "NULL"},
      {0x000A, "LINE FEED"},
      {0x0007, "ALERT"},
      {0x007F, "DELETE"},
      {0x0080, "PADDING CHARACTER"},
      {0x0085, "NEXT LINE"},
      {0x009F, "APPLICATION PROGRAM COMMAND"},
      {0x1F514, "BELL"},
      {0x1F600, "GRINNING FACE"},
      // The longest names; the second shares its first eight words with the
      // name before it.
      {0xFBF9,
       "ARABIC LIGATURE UIGHUR KIRGHIZ YEH WITH HAMZA ABOVE WITH ALEF "
       "MAKSURA ISOLATED FORM"},
      {0x1FBA8,
       "BOX DRAWINGS LIGHT DIAGONAL UPPER CENTRE TO MIDDLE LEFT AND MIDDLE "
       "RIGHT TO LOWER CENTRE"},
      {0x1FBA9,
       "BOX DRAWINGS LIGHT DIAGONAL UPPER CENTRE TO MIDDLE RIGHT AND MIDDLE "
       "LEFT TO LOWER CENTRE"},
      {0x24B6, "CIRCLED LATIN CAPITAL LETTER A"},
      {0x1F22D, "SQUARED CJK UNIFIED IDEOGRAPH-4E2D"},
      {0xE01EF, "VARIATION SELECTOR-256"},  // the last name listed
      // Named by rule: prefix and code point, at the ends of their ranges.
      {0x3400, "CJK UNIFIED IDEOGRAPH-3400"},
      {0x4DBF, "CJK UNIFIED IDEOGRAPH-4DBF"},
      {0x4E00, "CJK UNIFIED IDEOGRAPH-4E00"},
      {0x4E2D, "CJK UNIFIED IDEOGRAPH-4E2D"},
      {0x9FFF, "CJK UNIFIED IDEOGRAPH-9FFF"},
      {0x20000, "CJK UNIFIED IDEOGRAPH-20000"},
      {0x2A6DF, "CJK UNIFIED IDEOGRAPH-2A6DF"},
      {0x323AF, "CJK UNIFIED IDEOGRAPH-323AF"},
      {0xF900, "CJK COMPATIBILITY IDEOGRAPH-F900"},
      {0x2FA1D, "CJK COMPATIBILITY IDEOGRAPH-2FA1D"},
      {0x17000, "TANGUT IDEOGRAPH-17000"},
      {0x187F7, "TANGUT IDEOGRAPH-187F7"},
      {0x18D08, "TANGUT IDEOGRAPH-18D08"},
      {0x18B00, "KHITAN SMALL SCRIPT CHARACTER-18B00"},
      {0x1B2FB, "NUSHU CHARACTER-1B2FB"},
      // Hangul syllables from their jamo; U+C544's leading jamo has an empty
      // short name.
      {0xAC00, "HANGUL SYLLABLE GA"},
      {0xAC01, "HANGUL SYLLABLE GAG"},
      {0xC544, "HANGUL SYLLABLE A"},
      {0xD4DB, "HANGUL SYLLABLE PWILH"},
      {0xD7A3, "HANGUL SYLLABLE HIH"},
  };
  for (const auto& [code_point, name] : cases)
    EXPECT_EQ(unicode_name(code_point), name) << "U+" << hex(code_point);
}

struct Nameless {
  char32_t code_point;
  std::string_view why;
};

TEST(UnicodeName, EmptyForWhatHasNoName) {
  const Nameless cases[] = {
      {0x0378, "unassigned, inside the Greek block"},
      {0x2FA1E, "unassigned, just after the compatibility ideographs"},
      {0xFDD0, "noncharacter"},
      {0xFFFE, "noncharacter"},
      {0xFFFF, "noncharacter"},
      {0x2FFFF, "noncharacter at a plane's end"},
      {0xE000, "private use, first"},
      {0xF8FF, "private use, last of the BMP's"},
      {0xF0000, "private use, plane 15"},
      {0x10FFFD, "private use, plane 16"},
      {0xD800, "high surrogate, first"},
      {0xDB80, "private use high surrogate"},
      {0xDC00, "low surrogate, first"},
      {0xDFFF, "low surrogate, last"},
      {0x10FFFF, "noncharacter, the last code point"},
      {0x110000, "beyond Unicode"},
      {0xFFFFFFFF, "beyond Unicode, the largest char32_t"},
  };
  for (const auto& [code_point, why] : cases)
    EXPECT_EQ(unicode_name(code_point), "")
        << "U+" << hex(code_point) << ": " << why;
}

#ifdef TAVROLIN_UNICODE_DATA_DIR

// The ';'-separated fields of each data line of a Unicode data file, or
// nothing if it cannot be read.
std::vector<std::vector<std::string>> data_lines(const std::string& file) {
  std::ifstream in(std::string(TAVROLIN_UNICODE_DATA_DIR) + "/" + file);
  std::vector<std::vector<std::string>> lines;
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find('#'));
    if (line.find(';') == std::string::npos) continue;
    std::vector<std::string> fields;
    std::size_t begin = 0;
    for (std::size_t end; (end = line.find(';', begin)) != std::string::npos;
         begin = end + 1)
      fields.push_back(line.substr(begin, end - begin));
    fields.push_back(line.substr(begin));
    for (auto& field : fields) {
      field.erase(0, field.find_first_not_of(' '));
      field.erase(field.find_last_not_of(' ') + 1);
    }
    lines.push_back(std::move(fields));
  }
  return lines;
}

char32_t code_point_of(const std::string& field) {
  return static_cast<char32_t>(std::stoul(field, nullptr, 16));
}

// Every code point against the data files the build read: the listed
// names, the ranges and their rules (with the jamo short names of
// Jamo.txt), the controls' aliases, and nothing for every code point the
// files do not name.
TEST(UnicodeName, MatchesTheUnicodeDataFiles) {
  const auto listed = data_lines("UnicodeData.txt");
  const auto aliases = data_lines("NameAliases.txt");
  const auto jamo_lines = data_lines("Jamo.txt");
  if (listed.empty() || aliases.empty() || jamo_lines.empty())
    GTEST_SKIP() << "no Unicode data files in " TAVROLIN_UNICODE_DATA_DIR;

  std::map<char32_t, std::string> control_alias;
  std::map<char32_t, std::string> figment_alias;
  for (const auto& fields : aliases) {  // emplace keeps the first of a kind
    if (fields[2] == "control")
      control_alias.emplace(code_point_of(fields[0]), fields[1]);
    else if (fields[2] == "figment")
      figment_alias.emplace(code_point_of(fields[0]), fields[1]);
  }
  std::map<char32_t, std::string> jamo;
  for (const auto& fields : jamo_lines)
    jamo.emplace(code_point_of(fields[0]), fields[1]);
  const auto syllable = [&](char32_t code_point) {
    const char32_t index = code_point - 0xAC00;
    const char32_t trailing = 0x11A7 + index % 28;
    return "HANGUL SYLLABLE " + jamo[0x1100 + index / (21 * 28)] +
           jamo[0x1161 + index % (21 * 28) / 28] +
           (trailing == 0x11A7 ? "" : jamo[trailing]);
  };

  std::vector<std::string> wrong;
  const auto expect = [&](char32_t code_point, const std::string& name) {
    const std::string got = unicode_name(code_point);
    if (got != name && wrong.size() < 20)
      wrong.push_back("U+" + hex(code_point) + ": \"" + got + "\", not \"" +
                      name + "\"");
  };
  char32_t next = 0;  // the first code point not yet checked
  char32_t range_first = 0;
  for (const auto& fields : listed) {
    const char32_t code_point = code_point_of(fields[0]);
    const std::string& name = fields[1];
    // Not between a range's First and Last, which name what they span.
    if (!name.ends_with(", Last>"))
      for (; next < code_point; ++next) expect(next, "");
    next = code_point + 1;
    if (name.ends_with(", First>")) {
      range_first = code_point;
      continue;
    }
    if (name.ends_with(", Last>")) {
      for (char32_t c = range_first; c <= code_point; ++c) {
        if (name.starts_with("<CJK Ideograph"))
          expect(c, "CJK UNIFIED IDEOGRAPH-" + hex(c));
        else if (name.starts_with("<Tangut Ideograph"))
          expect(c, "TANGUT IDEOGRAPH-" + hex(c));
        else if (name == "<Hangul Syllable, Last>")
          expect(c, syllable(c));
        else
          expect(c, "");
      }
      continue;
    }
    if (name == "<control>") {
      const auto alias = control_alias.find(code_point);
      expect(code_point, alias != control_alias.end()
                             ? alias->second
                             : figment_alias.at(code_point));
      continue;
    }
    expect(code_point, name);
  }
  for (; next <= 0x10FFFF; ++next) expect(next, "");

  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

#endif

}  // namespace
}  // namespace tavrolin
