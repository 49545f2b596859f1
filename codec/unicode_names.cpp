// Character names: the rules of the Unicode standard (ch. 4.8, NR1 and NR2)
// for the ranges named by rule, the generated table for the rest.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "codec/hex_codec.h"
#include "codec/hex_text.h"
#include "codec/unicode_name_table.h"

namespace tavrolin {
namespace {

using detail::kUnicodeNameTable;

// Hangul syllables are every leading, vowel and trailing jamo in that order
// (ch. 3.12); their names join the jamo's short names (Jamo.txt), the
// trailing one possibly none.
constexpr char32_t kFirstSyllable = 0xAC00;
constexpr std::array<std::string_view, 19> kLeadingJamo = {
    "G",  "GG", "N", "D",  "DD", "R", "M", "B", "BB", "S",
    "SS", "",   "J", "JJ", "C",  "K", "T", "P", "H"};
constexpr std::array<std::string_view, 21> kVowelJamo = {
    "A",  "AE", "YA", "YAE", "EO", "E",  "YEO", "YE", "O",  "WA", "WAE",
    "OE", "YO", "U",  "WEO", "WE", "WI", "YU",  "EU", "YI", "I"};
constexpr std::array<std::string_view, 28> kTrailingJamo = {
    "",   "G",  "GG", "GS", "N",  "NJ", "NH", "D", "L",  "LG",
    "LM", "LB", "LS", "LT", "LP", "LH", "M",  "B", "BS", "S",
    "SS", "NG", "J",  "C",  "K",  "T",  "P",  "H"};

std::string hangul_syllable_name(char32_t code_point) {
  const std::size_t index = code_point - kFirstSyllable;
  const std::size_t per_leading = kVowelJamo.size() * kTrailingJamo.size();
  std::string name = "HANGUL SYLLABLE ";
  name += kLeadingJamo[index / per_leading];
  name += kVowelJamo[index % per_leading / kTrailingJamo.size()];
  name += kTrailingJamo[index % kTrailingJamo.size()];
  return name;
}

std::string rule_name(const detail::RuleRange& range, char32_t code_point) {
  if (range.rule == detail::NameRule::hangul_syllable)
    return hangul_syllable_name(code_point);
  return std::string(range.prefix) + detail::hex_upper(code_point, 4);
}

std::string_view word(std::size_t number) {
  const auto& ends = kUnicodeNameTable.word_ends;
  const std::size_t begin = number == 0 ? 0 : ends[number - 1];
  return kUnicodeNameTable.words.substr(begin, ends[number] - begin);
}

// Decodes the block's names up to the one `position` names in (the table's
// layout is in unicode_name_table.h).
std::string listed_name(const detail::NameBlock& block, std::size_t position) {
  const auto& bytes = kUnicodeNameTable.names;
  const unsigned one_byte_words = kUnicodeNameTable.one_byte_words;
  std::size_t at = block.offset;
  std::string name;
  // name.size() after each of its words, to cut it back to shared words.
  std::array<std::size_t, 16> word_ends{};
  for (std::size_t i = 0; i <= position; ++i) {
    const unsigned shared = bytes[at] >> 4;
    const unsigned words = shared + (bytes[at] & 0xFu);
    ++at;
    name.resize(shared == 0 ? 0 : word_ends[shared - 1]);
    for (unsigned w = shared; w < words; ++w) {
      std::size_t number = bytes[at++];
      if (number >= one_byte_words)
        number =
            ((number - one_byte_words) << 8 | bytes[at++]) + one_byte_words;
      if (w > 0) name += ' ';
      name += word(number);
      word_ends[w] = name.size();
    }
  }
  return name;
}

}  // namespace

std::string unicode_name(char32_t code_point) {
  const auto& ranges = kUnicodeNameTable.rule_ranges;
  const auto range = std::lower_bound(
      ranges.begin(), ranges.end(), code_point,
      [](const detail::RuleRange& r, char32_t c) { return r.last < c; });
  if (range != ranges.end() && range->first <= code_point)
    return rule_name(*range, code_point);

  const auto& blocks = kUnicodeNameTable.blocks;
  const auto after = std::upper_bound(
      blocks.begin(), blocks.end(), code_point,
      [](char32_t c, const detail::NameBlock& b) { return c < b.first; });
  if (after == blocks.begin()) return {};
  const detail::NameBlock& block = *(after - 1);
  if (code_point - block.first >= block.count) return {};
  return listed_name(block, code_point - block.first);
}

}  // namespace tavrolin
