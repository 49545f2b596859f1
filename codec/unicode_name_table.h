// The character names table: the layout shared by the build's generator
// (codec/unicode_name_table.py, which writes the table into the build tree
// from the Unicode Character Database) and the lookup in unicode_names.cpp.
// Internal.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tavrolin::detail {

// How the characters of a RuleRange are named.
enum class NameRule : std::uint8_t {
  // The prefix, then the code point in uppercase hex, at least four digits:
  // "CJK UNIFIED IDEOGRAPH-4E00".
  prefix_and_hex,
  // Built from the syllable's jamo, as the Unicode standard says.
  hangul_syllable,
};

// Code points [first, last] whose names follow a rule instead of being
// listed.
struct RuleRange {
  char32_t first;
  char32_t last;
  NameRule rule;
  std::string_view prefix;
};

// `count` consecutive code points from `first` whose names are listed,
// starting at byte `offset` of Table::names.
struct NameBlock {
  char32_t first;
  std::uint32_t offset;
  std::uint8_t count;
};

// Listed names are runs of words, each word separated by one space. A name
// is one byte, how many words it shares with the name before it in its
// block (high nibble) and how many follow (low nibble), then those words'
// numbers: below `one_byte_words`, one byte; otherwise two, the first at
// least one_byte_words, giving ((first - one_byte_words) << 8 | second) +
// one_byte_words. Words are numbered most frequent first.
struct Table {
  std::span<const RuleRange> rule_ranges;  // sorted, disjoint
  std::span<const NameBlock> blocks;       // sorted, disjoint
  std::span<const std::uint8_t> names;
  // Word i is words[word_ends[i - 1], word_ends[i]), word 0 starts at 0.
  std::span<const std::uint32_t> word_ends;
  std::string_view words;
  unsigned one_byte_words;
};

// Generated at build time.
extern const Table kUnicodeNameTable;

}  // namespace tavrolin::detail
