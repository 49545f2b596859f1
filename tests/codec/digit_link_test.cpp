// DigitLink against hand-worked examples, and against a map built by
// walking the whole text and hex on random input long enough to cross many
// checkpoints.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "codec/hex_codec.h"
#include "tests/codec/random_input.h"

namespace tavrolin {
namespace {

using Made = DigitLink::Made;
using Span = DigitLink::Span;

// A reader over a string that counts what it was asked for.
struct CountingReader {
  // Points at the string it serves and does not own it, so that string must outlive every reader
  // handed out.
  const std::u16string* source;
  // Counts calls and the units actually returned after clamping, so the property test can bound
  // how much of the text and hex each query reads.
  std::size_t calls = 0;
  std::size_t units = 0;

  // The lambda captures `this`, so the CountingReader must stay where it is for as long as the
  // reader is in use, and its counts keep growing across all calls.
  DigitLink::Reader reader() {
    return [this](std::size_t begin, std::size_t end) {
      // Clamping keeps substr from throwing and turns a reversed or out-of-range request into an
      // empty string. For example, on a 10-unit source, (12, 5) becomes (10, 10): one call, zero
      // units.
      begin = std::min(begin, source->size());
      end = std::clamp(end, begin, source->size());
      ++calls;
      units += end - begin;
      return source->substr(begin, end - begin);
    };
  }
};

// Chooses which side the span is measured on, and so whether from_text or from_hex is asked.
enum class Direction { from_text, from_hex };

// One hand-worked case: a source, how it is read, a span and the units, bytes and digits the link
// must answer with.
struct Example {
  const char* name;
  std::u16string source;  // the hex, or the text for `encoded`
  // How the hex was read: nothing for decode_hex, Encoding::none for the
  // text encoded with text_to_utf16be_hex.
  std::optional<Encoding> read;
  Direction direction;
  // In text units when asked from the text, in hex units when asked from the hex; it may reach
  // past the end.
  Span span;
  // Three half-open ranges, namely units of text, bytes, and hex positions from the first digit to
  // one past the last. An empty Made is expected when the hex has no digit.
  Made expected;
};

// Built once in a function-local static, so the reference given to ValuesIn stays valid for the
// whole run.
const std::vector<Example>& examples() {
  // Positions in the hex are noted under each string.
  static const std::vector<Example> all = {
      // "0041 D83D DE00 0042": A, U+1F600, B. Digits at 0-3, 5-8, 10-13,
      // 15-18.
      {"caret on the low half",
       u"0041 D83D DE00 0042",
       {},
       Direction::from_text,
       {2, 2},
       {{1, 3}, {2, 6}, {5, 14}}},
      {"selection ending inside a pair",
       u"0041 D83D DE00 0042",
       {},
       Direction::from_text,
       {0, 2},
       {{0, 3}, {0, 6}, {0, 14}}},
      {"caret at the start of the text",
       u"0041 D83D DE00 0042",
       {},
       Direction::from_text,
       {0, 0},
       {{0, 1}, {0, 2}, {0, 4}}},
      {"caret at the end of the text",
       u"0041 D83D DE00 0042",
       {},
       Direction::from_text,
       {4, 4},
       {{3, 4}, {6, 8}, {15, 19}}},
      {"span past the end is clamped",
       u"0041 D83D DE00 0042",
       {},
       Direction::from_text,
       {3, 99},
       {{3, 4}, {6, 8}, {15, 19}}},
      {"digit of a low surrogate",
       u"0041 D83D DE00 0042",
       {},
       Direction::from_hex,
       {11, 12},
       {{1, 3}, {2, 6}, {5, 14}}},
      {"caret in a blank",
       u"0041 D83D DE00 0042",
       {},
       Direction::from_hex,
       {14, 14},
       {{3, 4}, {6, 8}, {15, 19}}},
      {"caret at the end of the hex",
       u"0041 D83D DE00 0042",
       {},
       Direction::from_hex,
       {19, 19},
       {{3, 4}, {6, 8}, {15, 19}}},
      // "41 C3A9 E282AC F09F9880" as UTF-8: A, é, €, U+1F600. Digits at 0-1,
      // 3-6, 8-13, 15-22.
      {"UTF-8 of three bytes",
       u"41 C3A9 E282AC F09F9880",
       Encoding::utf8,
       Direction::from_text,
       {2, 3},
       {{2, 3}, {3, 6}, {8, 14}}},
      {"UTF-8 of four bytes from its low half",
       u"41 C3A9 E282AC F09F9880",
       Encoding::utf8,
       Direction::from_text,
       {4, 5},
       {{3, 5}, {6, 10}, {15, 23}}},
      {"UTF-8 of one byte",
       u"41 C3A9 E282AC F09F9880",
       Encoding::utf8,
       Direction::from_text,
       {0, 1},
       {{0, 1}, {0, 1}, {0, 2}}},
      {"UTF-8 continuation byte",
       u"41 C3A9 E282AC F09F9880",
       Encoding::utf8,
       Direction::from_hex,
       {5, 6},
       {{1, 2}, {1, 3}, {3, 7}}},
      {"digits cutting two UTF-8 sequences",
       u"41 C3A9 E282AC F09F9880",
       Encoding::utf8,
       Direction::from_hex,
       {12, 18},
       {{2, 5}, {3, 10}, {8, 23}}},
      // "48 E9 FF": three bytes, not UTF-8, so ISO-8859-1.
      {"ISO-8859-1",
       u"48 E9 FF",
       {},
       Direction::from_text,
       {1, 2},
       {{1, 2}, {1, 2}, {3, 5}}},
      {"ISO-8859-1 caret in a blank",
       u"48 E9 FF",
       {},
       Direction::from_hex,
       {5, 5},
       {{2, 3}, {2, 3}, {6, 8}}},
      // "D800 4100 3DD8 00DE": not UTF-16BE, so UTF-16LE: Ø, A, U+1F600.
      {"UTF-16LE pair from its high byte",
       u"D800 4100 3DD8 00DE",
       {},
       Direction::from_hex,
       {12, 13},
       {{2, 4}, {4, 8}, {10, 19}}},
      {"UTF-16BE byte-order mark",
       u"FEFF0041",
       {},
       Direction::from_text,
       {0, 0},
       {{0, 1}, {0, 2}, {0, 4}}},
      {"after a UTF-16BE byte-order mark",
       u"FEFF0041",
       {},
       Direction::from_hex,
       {4, 8},
       {{1, 2}, {2, 4}, {4, 8}}},
      // "EF BB BF 41" as UTF-8: U+FEFF, A. Digits at 0-1, 3-4, 6-7, 9-10.
      {"after a UTF-8 byte-order mark",
       u"EF BB BF 41",
       Encoding::utf8,
       Direction::from_text,
       {1, 2},
       {{1, 2}, {3, 4}, {9, 11}}},
      {"UTF-8 byte-order mark",
       u"EF BB BF 41",
       Encoding::utf8,
       Direction::from_hex,
       {3, 4},
       {{0, 1}, {0, 3}, {0, 8}}},
      // "U+0048\r\nU+00 6\n9": H, i. Digits at 2-5, 10, 11, 13, 15.
      {"noise inside a byte",
       u"U+0048\r\nU+00 6\n9",
       {},
       Direction::from_text,
       {1, 2},
       {{1, 2}, {2, 4}, {10, 16}}},
      {"line break between the digits of a byte",
       u"U+0048\r\nU+00 6\n9",
       {},
       Direction::from_hex,
       {14, 15},
       {{1, 2}, {2, 4}, {10, 16}}},
      {"caret before a prefix",
       u"U+0048\r\nU+00 6\n9",
       {},
       Direction::from_hex,
       {0, 0},
       {{0, 1}, {0, 2}, {2, 6}}},
      {"digits of two characters across a line break",
       u"U+0048\r\nU+00 6\n9",
       {},
       Direction::from_hex,
       {5, 11},
       {{0, 2}, {0, 4}, {2, 16}}},
      // Encoded "a", U+1F600, "b": four digits a unit.
      {"encoded pair from its high half",
       u"a\U0001F600b",
       Encoding::none,
       Direction::from_text,
       {1, 2},
       {{1, 3}, {2, 6}, {4, 12}}},
      {"encoded caret before the last digit",
       u"a\U0001F600b",
       Encoding::none,
       Direction::from_hex,
       {15, 15},
       {{3, 4}, {6, 8}, {12, 16}}},
      {"no digit", u"xyz", {}, Direction::from_hex, {1, 2}, {}},
      {"no digit, from the text", u"xyz", {}, Direction::from_text, {0, 0}, {}},
  };
  return all;
}

class DigitLinkExample : public ::testing::TestWithParam<Example> {};

TEST_P(DigitLinkExample, Made) {
  const Example& example = GetParam();
  std::u16string text;
  std::u16string hex;
  DigitLink link;
  // An empty optional compares unequal to Encoding::none, so examples without a reading take the
  // decoding branch below.
  if (example.read == Encoding::none) {
    text = example.source;
    // Encoded hex is four digits a unit with nothing between, so the link needs only the text's
    // length.
    hex = text_to_utf16be_hex(text);
    link = DigitLink::encoded(text.size());
  } else {
    hex = example.source;
    // A set reading decodes as that encoding alone; otherwise the cascade chooses, as in the
    // ISO-8859-1 and UTF-16LE examples.
    const DecodedText decoded =
        example.read ? decode_hex_as(hex, *example.read) : decode_hex(hex);
    text = decoded.text;
    link = DigitLink::decoded(hex, decoded);
  }
  // The readers are made after text and hex are filled, since they keep pointers to these strings.
  CountingReader text_reader{&text};
  CountingReader hex_reader{&hex};
  const Made made = example.direction == Direction::from_text
                        ? link.from_text(example.span, text_reader.reader(),
                                         hex_reader.reader())
                        : link.from_hex(example.span, text_reader.reader(),
                                        hex_reader.reader());
  EXPECT_EQ(made, example.expected)
      << "units " << made.units.begin << "-" << made.units.end << ", bytes "
      << made.bytes.begin << "-" << made.bytes.end << ", digits "
      << made.digits.begin << "-" << made.digits.end;
}

// ValuesIn copies each Example into the parameter, and the generator below names each case after
// its description.
INSTANTIATE_TEST_SUITE_P(Examples, DigitLinkExample,
                         ::testing::ValuesIn(examples()),
                         [](const ::testing::TestParamInfo<Example>& param) {
                           // gtest accepts only letters, digits and underscores in parameter
                           // names, so "caret in a blank" becomes "caret_in_a_blank". The
                           // descriptions must stay distinct after this mapping.
                           std::string name = param.param.name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c)))
                               c = '_';
                           }
                           return name;
                         });

// ---------------------------------------------------------------------------
// Random input against a map of everything

struct Character {
  // Half-open ranges of one character's text units and of its bytes.
  std::size_t unit_begin, unit_end, byte_begin, byte_end;
};

// Every character, its units and bytes, and every digit's position.
struct BruteMap {
  // One entry per character in text order; character_of_unit and character_of_byte hold indexes
  // into it, one entry per text unit and one per byte.
  std::vector<Character> characters;
  std::vector<std::size_t> character_of_unit;
  std::vector<std::size_t> character_of_byte;
  // Hex position of each digit, two per byte, high nibble first, so byte b's digits sit at entries
  // 2b and 2b+1.
  std::vector<std::size_t> digit_position;
  std::vector<std::size_t> digits_before;  // for each hex unit and the end

  // Widens to whole characters: the units and bytes run from the start of `first` to the end of
  // `last`, and the digits from the high digit of the first byte to just past the low digit of the
  // last. In "0041 D83D DE00 0042", characters A through U+1F600 give bytes 0-6, and digit entries
  // 0 and 11 sit at 0 and 13, so the digits are 0-14.
  [[nodiscard]] Made made(std::size_t first, std::size_t last) const {
    const Character& a = characters[first];
    const Character& b = characters[last];
    return {{a.unit_begin, b.unit_end},
            {a.byte_begin, b.byte_end},
            {digit_position[2 * a.byte_begin],
             digit_position[2 * b.byte_end - 1] + 1}};
  }

  // An empty span means the character under the caret, or the last one when the caret is at or
  // past the end. For caret {4,4} on the 4-unit text "A, U+1F600, B", begin drops to 3, so B is
  // chosen: units 3-4, bytes 6-8, digits 15-19.
  [[nodiscard]] Made from_text(Span span) const {
    const std::size_t size = character_of_unit.size();
    std::size_t begin = std::min(span.begin, size);
    std::size_t end = std::max(begin, std::min(span.end, size));
    if (begin == end) {
      if (begin == size) --begin;
      end = begin + 1;
    }
    return made(character_of_unit[begin], character_of_unit[end - 1]);
  }

  // A span holding digits covers the bytes of its first and last digit. For {11,12} in "0041 D83D
  // DE00 0042", nine digits come before and ten through, so byte 4 is chosen, which lies inside
  // U+1F600. A span without digits takes the byte whose digit comes next, or the last byte when no
  // digit follows.
  [[nodiscard]] Made from_hex(Span span) const {
    const std::size_t size = digits_before.size() - 1;
    const std::size_t begin = std::min(span.begin, size);
    const std::size_t end = std::max(begin, std::min(span.end, size));
    const std::size_t before = digits_before[begin];
    const std::size_t through = digits_before[end];
    std::size_t first = 0;
    std::size_t last = 0;
    if (through > before) {
      first = before / 2;
      last = (through - 1) / 2;
    } else {
      first = last = before < digit_position.size()
                         ? before / 2
                         : character_of_byte.size() - 1;
    }
    return made(character_of_byte[first], character_of_byte[last]);
  }
};

using Bytes = std::vector<unsigned char>;

// `text` in `encoding`, and the map of its characters to their bytes.
Bytes bytes_of(const std::u16string& text, Encoding encoding, BruteMap& map) {
  Bytes bytes;
  for (std::size_t i = 0; i < text.size();) {
    // Only a high surrogate followed by a low one forms a pair; a lone surrogate is a character of
    // one unit.
    const bool pair = i + 1 < text.size() && is_high_surrogate(text[i]) &&
                      is_low_surrogate(text[i + 1]);
    const std::size_t end = i + (pair ? 2 : 1);
    const std::size_t first_byte = bytes.size();
    char32_t code_point = text[i];
    // For D83D DE00 this gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (pair)
      code_point = 0x10000 + ((char32_t{text[i]} - 0xD800) << 10) +
                   (char32_t{text[i + 1]} - 0xDC00);
    // The cast keeps the low eight bits, which the UTF-16 branch relies on when it passes `text[k]
    // & 0xFF`.
    const auto add = [&](unsigned value) {
      bytes.push_back(static_cast<unsigned char>(value));
    };
    switch (encoding) {
      case Encoding::latin1:
        // One byte a character; long_text keeps every code point below 256 in ISO-8859-1 rounds,
        // so nothing is cut.
        add(code_point);
        break;
      case Encoding::utf8:
        if (code_point < 0x80) {
          add(code_point);
        } else if (code_point < 0x800) {
          add(0xC0 | code_point >> 6);
          add(0x80 | (code_point & 0x3F));
        } else if (code_point < 0x10000) {
          // For U+20AC this gives E2, 82, AC.
          add(0xE0 | code_point >> 12);
          add(0x80 | (code_point >> 6 & 0x3F));
          add(0x80 | (code_point & 0x3F));
        } else {
          add(0xF0 | code_point >> 18);
          add(0x80 | (code_point >> 12 & 0x3F));
          add(0x80 | (code_point >> 6 & 0x3F));
          add(0x80 | (code_point & 0x3F));
        }
        break;
      // UTF-16 in either order: two bytes per unit, four for a pair, high byte first unless
      // little-endian.
      default:
        for (std::size_t k = i; k < end; ++k) {
          const bool big = encoding != Encoding::utf16le;
          add(big ? text[k] >> 8 : text[k] & 0xFF);
          add(big ? text[k] & 0xFF : text[k] >> 8);
        }
        break;
    }
    // Each unit and byte just added points back to this character, so the lookups stay one entry
    // per unit and per byte.
    const std::size_t index = map.characters.size();
    map.characters.push_back({i, end, first_byte, bytes.size()});
    for (std::size_t k = i; k < end; ++k)
      map.character_of_unit.push_back(index);
    for (std::size_t k = first_byte; k < bytes.size(); ++k)
      map.character_of_byte.push_back(index);
    i = end;
  }
  return bytes;
}

// `bytes` as hex digits with noise of one kind, now and then or everywhere,
// between any two digits; the map gets every digit's position.
std::u16string noisy_hex(const Bytes& bytes,
                         testing_support::RandomInput& random, BruteMap& map) {
  // One kind of noise is chosen for the whole string, some of it several units long or outside the
  // BMP.
  static constexpr std::array<std::u16string_view, 8> noises = {
      u" ", u",", u"\r\n", u"U+", u"g", u"\u00A0", u"\U0001F600", u"\\x"};
  const std::u16string_view noise = noises[random.below(noises.size())];
  // The chance of noise before each digit is one in this count: before every digit, often, seldom,
  // or about once in the string.
  const std::size_t one_in = std::array<std::size_t, 4>{
      1, 4, 50, bytes.size() * 2 + 1}[random.below(4)];
  static constexpr char16_t digits[] = u"0123456789ABCDEFabcdef";
  std::u16string hex;
  const auto maybe_noise = [&] {
    if (random.one_in(one_in)) hex += noise;
  };
  for (const unsigned char byte : bytes) {
    for (const unsigned nibble : {unsigned{byte} >> 4, unsigned{byte} & 0xFu}) {
      maybe_noise();
      // Recorded before the digit is appended, so the entry is the digit's own position after any
      // noise.
      map.digit_position.push_back(hex.size());
      // Nibbles 10 to 15 sometimes take the lowercase letters at index +6. For example, 0xC maps
      // to index 18, which is 'c'.
      hex += nibble >= 10 && random.one_in(2) ? digits[nibble + 6]
                                              : digits[nibble];
    }
  }
  // Noise may also trail the last digit, so a caret at the end of the hex can sit in a blank.
  maybe_noise();
  // digits_before[i] counts the digits before position i, with one extra entry for the end. This
  // lets from_hex turn hex positions into digit counts.
  map.digits_before.assign(hex.size() + 1, 0);
  std::size_t seen = 0;
  for (std::size_t i = 0; i < hex.size(); ++i) {
    map.digits_before[i] = seen;
    seen += kHexDigitUnits.find(hex[i]) != std::u16string_view::npos;
  }
  map.digits_before[hex.size()] = seen;
  return hex;
}

// At least twelve checkpoints' worth of units, so queries fall between, on and across many
// checkpoints.
std::u16string long_text(testing_support::RandomInput& random, bool latin1) {
  std::u16string text;
  while (text.size() < 12 * DigitLink::kCheckpointCharacters) {
    testing_support::RandomInput::append(
        text, latin1 ? static_cast<char32_t>(random.below(256))
                     : random.code_point());
  }
  return text;
}

// A span of mostly a few units, now and then empty or long.
Span random_span(testing_support::RandomInput& random, std::size_t size) {
  // A begin up to size+1 lets spans start past the end; a quarter of the spans are carets.
  const std::size_t begin = random.below(size + 2);
  const std::size_t length = random.one_in(4)    ? 0
                             : random.one_in(10) ? random.below(size + 1)
                                                 : random.below(40);
  return {begin, begin + length};
}

TEST(DigitLinkProperty, MatchesAWalkOverEverything) {
  // The empty reading stands for text encoded with text_to_utf16be_hex rather than hex that is
  // decoded.
  constexpr std::array<std::optional<Encoding>, 5> readings = {
      std::nullopt, Encoding::utf16be, Encoding::utf16le, Encoding::utf8,
      Encoding::latin1};
  testing_support::RandomInput random(20240612);
  for (std::size_t round = 0; round < 40; ++round) {
    // The five readings take turns, eight rounds each.
    const std::optional<Encoding> reading = readings[round % readings.size()];
    const bool latin1 = reading == Encoding::latin1;
    std::u16string text = long_text(random, latin1);
    BruteMap map;
    const Bytes bytes =
        bytes_of(text, reading.value_or(Encoding::utf16be), map);
    std::u16string hex;
    DigitLink link;
    if (!reading) {
      hex = text_to_utf16be_hex(text);
      // Encoded hex is all digits, so each digit's position is its index and digits_before[i] = i.
      for (std::size_t i = 0; i < hex.size(); ++i)
        map.digit_position.push_back(i);
      map.digits_before.resize(hex.size() + 1);
      for (std::size_t i = 0; i <= hex.size(); ++i) map.digits_before[i] = i;
      link = DigitLink::encoded(text.size());
    } else {
      hex = noisy_hex(bytes, random, map);
      const DecodedText decoded = decode_hex_as(hex, *reading);
      // The map describes `text`, so decoding must give it back exactly, or every comparison below
      // would be meaningless.
      ASSERT_EQ(decoded.text, text);
      link = DigitLink::decoded(hex, decoded);
    }
    ASSERT_EQ(link.text_units(), text.size());
    ASSERT_EQ(link.hex_units(), hex.size());

    // The most hex one checkpoint's stretch of text can take.
    std::size_t stretch = 0;
    // For each checkpoint, this is the hex taken by the characters covering its stretch plus two
    // units, so that pairs at either edge count. The largest of these bounds the hex reads below.
    for (std::size_t u = 0; u < text.size();
         u += DigitLink::kCheckpointCharacters) {
      const std::size_t end =
          std::min(text.size(), u + DigitLink::kCheckpointCharacters + 2);
      const Made around = map.from_text({u, end});
      stretch = std::max(stretch, around.digits.end - around.digits.begin);
    }
    for (int query = 0; query < 60; ++query) {
      const bool from_text = random.one_in(2);
      const Span span =
          random_span(random, from_text ? text.size() : hex.size());
      // Fresh readers for each query, so the counts bound a single question.
      CountingReader text_reader{&text};
      CountingReader hex_reader{&hex};
      const Made made =
          from_text
              ? link.from_text(span, text_reader.reader(), hex_reader.reader())
              : link.from_hex(span, text_reader.reader(), hex_reader.reader());
      const Made expected =
          from_text ? map.from_text(span) : map.from_hex(span);
      ASSERT_EQ(made, expected)
          << "round " << round << (from_text ? ", text " : ", hex ")
          << span.begin << "-" << span.end << ": got units " << made.units.begin
          << "-" << made.units.end << ", digits " << made.digits.begin << "-"
          << made.digits.end << "; expected " << expected.units.begin << "-"
          << expected.units.end << ", digits " << expected.digits.begin << "-"
          << expected.digits.end;
      // A question reads near its checkpoints and its answer, never all.
      const std::size_t span_units =
          std::min(span.end, from_text ? text.size() : hex.size()) -
          std::min(span.begin, span.end);
      // The text read may cover about three checkpoint stretches near the span, plus the answer,
      // the span itself and a small slack.
      EXPECT_LE(text_reader.units, 3 * DigitLink::kCheckpointCharacters +
                                       (made.units.end - made.units.begin) +
                                       span_units + 8)
          << "round " << round;
      // The same bound counted in hex units, with the widest stretch standing in for a checkpoint
      // and a wider slack for noise.
      EXPECT_LE(
          hex_reader.units,
          3 * stretch + (made.digits.end - made.digits.begin) + span_units + 64)
          << "round " << round;
      // Reads must come in a few large calls rather than one per unit.
      EXPECT_LE(text_reader.calls + hex_reader.calls, 10u)
          << "round " << round << ": " << text_reader.calls << " + "
          << hex_reader.calls;
    }
  }
}

}  // namespace
}  // namespace tavrolin
