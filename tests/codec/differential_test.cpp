// The decoder against an independent one built on ICU's converters, over
// seeded byte strings made to reach every step of the cascade.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "codec/hex_codec.h"
#include "random_input.h"
#include "tests/support/reference_codec.h"

namespace tavrolin {
namespace {

using testing_support::RandomInput;

constexpr int kCases = 8000;

TEST(Differential, DecodingAgreesWithIcuOnTextAndStep) {
  RandomInput random(0xD1FF01);
  std::array<int, 5> reached{};  // by Encoding
  for (int i = 0; i < kCases && !HasFailure(); ++i) {
    const reference::Bytes bytes = random.bytes();
    const std::u16string digits = reference::upper_hex(bytes);
    const std::u16string hex = random.layout(digits);
    SCOPED_TRACE("bytes: " + std::string(digits.begin(), digits.end()));
    const DecodedText expected = reference::decode_bytes(bytes);
    const DecodedText actual = decode_hex(hex);
    EXPECT_EQ(actual.encoding, expected.encoding);
    EXPECT_EQ(actual.text, expected.text);
    EXPECT_FALSE(reference::has_unpaired_surrogate(actual.text));
    ++reached[static_cast<std::size_t>(expected.encoding)];
  }
  // Every step must have been taken often enough to count as tested.
  for (std::size_t step = 0; step < reached.size(); ++step) {
    EXPECT_GE(reached[step], step == 0 ? 20 : kCases / 20)
        << "cascade step " << step << " reached too seldom";
  }
  std::printf("cases per step (none, utf16be, utf16le, utf8, latin1):");
  for (const int count : reached) std::printf(" %d", count);
  std::printf("\n");
}

// Thousands of bytes with at most one defect, which may sit anywhere in a
// block of a block-wise inner loop, or straddle two blocks.
TEST(Differential, LongByteStringsAgreeWithIcu) {
  RandomInput random(0xD1FF03);
  std::array<int, 5> reached{};  // by Encoding
  for (int i = 0; i < 60 && !HasFailure(); ++i) {
    const reference::Bytes bytes = random.long_bytes();
    const DecodedText expected = reference::decode_bytes(bytes);
    ++reached[static_cast<std::size_t>(expected.encoding)];
    const DecodedText actual =
        decode_hex(random.layout(reference::upper_hex(bytes)));
    EXPECT_EQ(actual.encoding, expected.encoding) << "case " << i;
    // Compared as booleans: a failure would print tens of thousands of units.
    EXPECT_TRUE(actual.text == expected.text) << "case " << i;
    EXPECT_FALSE(reference::has_unpaired_surrogate(actual.text));
  }
  for (std::size_t step = 1; step < reached.size(); ++step) {
    EXPECT_GE(reached[step], 4) << "cascade step " << step << " too seldom";
  }
}

// Odd byte strings can only come from an odd number of digits, so the
// differential cases above never meet the one failure; these do.
TEST(Differential, OddDigitCountsFailWithTheOneMessage) {
  RandomInput random(0xD1FF02);
  for (int i = 0; i < 500 && !HasFailure(); ++i) {
    std::u16string digits = reference::upper_hex(random.bytes());
    digits.insert(random.below(digits.size() + 1), 1,
                  u"0123456789ABCDEFabcdef"[random.below(22)]);
    const std::u16string hex = random.layout(digits);
    ASSERT_FALSE(reference::bytes_of_hex(hex).has_value());
    try {
      (void)decode_hex(hex);
      ADD_FAILURE() << "no failure for "
                    << std::string(digits.begin(), digits.end());
    } catch (const CodecError& error) {
      EXPECT_STREQ(error.what(), "Hex length must be even.");
    }
  }
}

constexpr std::array<Encoding, 4> kChosen = {
    Encoding::utf16be, Encoding::utf16le, Encoding::utf8, Encoding::latin1};

bool is_digit(char16_t unit) {
  return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f') ||
         (unit >= u'A' && unit <= u'F');
}

// decode_hex_as(hex, encoding) against ICU reading `bytes`, the bytes of
// hex, as that encoding alone; returns whether the bytes were refused.
bool expect_read_as_icu_reads(std::u16string_view hex,
                              const reference::Bytes& bytes,
                              Encoding encoding) {
  SCOPED_TRACE("as encoding " + std::to_string(static_cast<int>(encoding)));
  const reference::StrictDecoding expected =
      reference::decode_bytes_as(bytes, encoding);
  try {
    const DecodedText actual = decode_hex_as(hex, encoding);
    EXPECT_TRUE(expected.text.has_value()) << "ICU refuses the bytes";
    EXPECT_EQ(actual.encoding, bytes.empty() ? Encoding::none : encoding);
    // Compared as booleans: a failure would print thousands of units.
    EXPECT_TRUE(expected.text && actual.text == *expected.text);
    EXPECT_EQ(actual.hex_digits, 2 * bytes.size());
    return false;
  } catch (const MalformedBytes& error) {
    EXPECT_FALSE(expected.text.has_value()) << error.what();
    EXPECT_EQ(error.encoding(), encoding);
    if (expected.error_offset) {
      EXPECT_EQ(error.byte_offset(), *expected.error_offset) << error.what();
    }
    EXPECT_LT(error.byte_offset(), bytes.size());
    // The span starts at the first digit of the byte it names and holds
    // the digits of one or two bytes.
    EXPECT_LT(error.hex_begin(), error.hex_end());
    EXPECT_LE(error.hex_end(), hex.size());
    if (error.hex_end() > hex.size()) return true;
    std::size_t before = 0;
    for (std::size_t i = 0; i < error.hex_begin(); ++i)
      before += is_digit(hex[i]);
    EXPECT_EQ(before, 2 * error.byte_offset()) << error.what();
    std::size_t inside = 0;
    for (std::size_t i = error.hex_begin(); i < error.hex_end(); ++i)
      inside += is_digit(hex[i]);
    EXPECT_TRUE(inside == 2 || inside == 4) << error.what();
    EXPECT_TRUE(is_digit(hex[error.hex_begin()]));
    EXPECT_TRUE(is_digit(hex[error.hex_end() - 1]));
    return true;
  }
}

TEST(Differential, DecodingAsOneEncodingAgreesWithIcu) {
  RandomInput random(0xD1FF04);
  // By encoding: how often the bytes were read, how often refused.
  std::array<std::array<int, 2>, kChosen.size()> outcomes{};
  for (int i = 0; i < kCases && !HasFailure(); ++i) {
    // Now and then thousands of bytes, so that a fault falls anywhere in a
    // block of the vector kernels.
    const reference::Bytes bytes =
        i % 100 == 0 ? random.long_bytes() : random.bytes();
    const std::u16string digits = reference::upper_hex(bytes);
    SCOPED_TRACE(bytes.size() < 64
                     ? "bytes: " + std::string(digits.begin(), digits.end())
                     : "long bytes, case " + std::to_string(i));
    const std::u16string hex = random.layout(digits);
    for (std::size_t k = 0; k < kChosen.size(); ++k) {
      ++outcomes[k][expect_read_as_icu_reads(hex, bytes, kChosen[k])];
    }
  }
  std::printf("read, refused by encoding (utf16be, utf16le, utf8, latin1):");
  for (const auto& [read, refused] : outcomes)
    std::printf(" %d/%d", read, refused);
  std::printf("\n");
  // Each encoding must have read and refused often enough to count, but
  // ISO-8859-1, which reads everything.
  for (std::size_t k = 0; k < kChosen.size(); ++k) {
    EXPECT_GE(outcomes[k][0], kCases / 10) << "encoding " << k;
    if (kChosen[k] != Encoding::latin1) {
      EXPECT_GE(outcomes[k][1], kCases / 10) << "encoding " << k;
    } else {
      EXPECT_EQ(outcomes[k][1], 0);
    }
  }
}

// The hint's rule once more, from ICU's readings of the bytes, as the
// header words it: the encoding offered and the bytes of a mark it takes.
struct Hint {
  Encoding encoding;
  std::size_t mark_bytes;
};

std::optional<Hint> likelier_by_the_rule(const DecodedText& automatic,
                                         const reference::Bytes& bytes) {
  if (automatic.encoding != Encoding::utf16be &&
      automatic.encoding != Encoding::utf16le)
    return std::nullopt;
  const auto code_points = [](std::u16string_view text) {
    std::vector<char32_t> result;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (is_high_surrogate(text[i]) && i + 1 < text.size()) {
        result.push_back(0x10000 + ((text[i] - 0xD800u) << 10) +
                         (text[i + 1] - 0xDC00u));
        ++i;
      } else {
        result.push_back(text[i]);
      }
    }
    return result;
  };
  const auto basic_latin = [&](std::u16string_view text) {
    std::size_t basic = 0;
    const std::vector<char32_t> characters = code_points(text);
    for (const char32_t c : characters)
      basic += (c >= 0x20 && c <= 0x7E) || c == '\t' || c == '\n' || c == '\r';
    return std::pair{basic, characters.size()};
  };
  const auto starts_with = [&](std::initializer_list<unsigned char> mark) {
    return bytes.size() >= mark.size() &&
           std::equal(mark.begin(), mark.end(), bytes.begin());
  };
  Hint mark{Encoding::none, 0};
  if (starts_with({0xFF, 0xFE})) mark = {Encoding::utf16le, 2};
  if (starts_with({0xFE, 0xFF})) mark = {Encoding::utf16be, 2};
  if (starts_with({0xEF, 0xBB, 0xBF})) mark = {Encoding::utf8, 3};
  const auto offer = [&](Encoding encoding) {
    return Hint{encoding, encoding == mark.encoding ? mark.mark_bytes : 0};
  };
  if (automatic.encoding == Encoding::utf16be) {
    if (const auto little =
            reference::decode_bytes_as(bytes, Encoding::utf16le).text) {
      const auto [basic, all] = basic_latin(*little);
      const auto [big_basic, big_all] = basic_latin(automatic.text);
      if (10 * basic >= 9 * all && 2 * big_basic < big_all)
        return offer(Encoding::utf16le);
    }
  }
  if (const auto utf8 =
          reference::decode_bytes_as(bytes, Encoding::utf8).text) {
    bool controls = false;
    for (const char32_t c : code_points(*utf8)) {
      const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
      controls |= control && c != '\t' && c != '\n' && c != '\r';
    }
    if (!controls) return offer(Encoding::utf8);
  }
  if (mark.encoding != Encoding::none &&
      (mark.encoding == Encoding::utf8 || bytes.size() >= 6) &&
      reference::decode_bytes_as(bytes, mark.encoding).text)
    return mark;
  const bool latin_text =
      std::all_of(bytes.begin(), bytes.end(), [](unsigned char b) {
        return (b >= 0x20 && b <= 0x7E) || b >= 0xA0 || b == '\t' ||
               b == '\n' || b == '\r';
      });
  std::size_t east_asian = 0;
  const std::vector<char32_t> characters = code_points(automatic.text);
  for (const char32_t c : characters) {
    east_asian +=
        (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7FF) ||
        (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF900 && c <= 0xFAFF) ||
        (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF) ||
        c >= 0xF0000;
  }
  if (latin_text && 2 * east_asian >= characters.size())
    return offer(Encoding::latin1);
  return std::nullopt;
}

// Short texts, mostly printable ASCII or not, as UTF-16 in either order, as
// UTF-8 or as ISO-8859-1, some after a byte-order mark, where the cascade's
// reading and another one often compete.
TEST(Differential, LikelierReadingFollowsTheRule) {
  RandomInput random(0xD1FF05);
  std::array<int, 5> hints{};  // by Encoding, none for no hint
  int marks_taken = 0;
  for (int i = 0; i < kCases && !HasFailure(); ++i) {
    const std::size_t others_in_20 =
        std::array<std::size_t, 5>{0, 1, 2, 4, 10}[random.below(5)];
    std::u16string text;
    const std::size_t length = 1 + random.below(40);
    const bool latin1 = random.one_in(4);
    while (text.size() < length) {
      if (random.below(20) >= others_in_20) {
        text += static_cast<char16_t>(0x20 + random.below(0x5F));
      } else if (latin1) {
        text += static_cast<char16_t>(0xA0 + random.below(0x60));
      } else {
        RandomInput::append(text, random.code_point());
      }
    }
    // A mark now and then, of the encoding or of another one.
    if (random.one_in(4)) {
      static constexpr std::array<char16_t, 2> marks = {0xFEFF, 0xFFFE};
      text.insert(0, 1, marks[random.below(2)]);
    }
    reference::Bytes bytes;
    if (latin1) {
      for (const char16_t unit : text)
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
    } else if (random.one_in(3)) {
      bytes = *reference::utf8_bytes(text);
    } else {
      const bool big_endian = random.one_in(2);
      for (const char16_t unit : text) {
        const auto high = static_cast<unsigned char>(unit >> 8);
        const auto low = static_cast<unsigned char>(unit & 0xFF);
        bytes.push_back(big_endian ? high : low);
        bytes.push_back(big_endian ? low : high);
      }
    }
    const std::u16string digits = reference::upper_hex(bytes);
    SCOPED_TRACE("bytes: " + std::string(digits.begin(), digits.end()));
    const DecodedText automatic = decode_hex(random.layout(digits));
    const std::size_t limit = random.below(30);
    const std::optional<OtherReading> other =
        likelier_reading(automatic, limit);
    const std::optional<Hint> want = likelier_by_the_rule(automatic, bytes);
    ++hints[static_cast<std::size_t>(want ? want->encoding : Encoding::none)];
    ASSERT_EQ(other.has_value(), want.has_value());
    if (!other) continue;
    EXPECT_EQ(other->encoding, want->encoding);
    ASSERT_EQ(other->mark_bytes, want->mark_bytes);
    marks_taken += other->mark_taken();
    // The preview is the start of the other reading, less a mark it takes,
    // as long as the limit lets it be without cutting a pair.
    std::u16string reading =
        *reference::decode_bytes_as(bytes, want->encoding).text;
    if (other->mark_taken()) {
      ASSERT_EQ(reading.front(), u'\uFEFF');
      reading.erase(0, 1);
    }
    const std::u16string& preview = other->preview;
    ASSERT_LE(preview.size(), limit);
    EXPECT_EQ(preview, reading.substr(0, preview.size()));
    const bool whole = preview.size() == reading.size();
    const bool pair_next = !whole && is_high_surrogate(reading[preview.size()]);
    EXPECT_TRUE(whole || preview.size() + (pair_next ? 2 : 1) > limit);
  }
  std::printf("hints (none, utf16be, utf16le, utf8, latin1): ");
  for (const int count : hints) std::printf(" %d", count);
  std::printf(", %d taking a mark\n", marks_taken);
  const auto count = [&](Encoding encoding) {
    return hints[static_cast<std::size_t>(encoding)];
  };
  EXPECT_GE(count(Encoding::none), kCases / 10);
  EXPECT_GE(count(Encoding::utf16le), kCases / 20);
  EXPECT_GE(count(Encoding::utf8), kCases / 20);
  // Only after a mark, and ISO-8859-1 only from a quarter of the texts.
  EXPECT_GE(count(Encoding::utf16be), kCases / 100);
  EXPECT_GE(count(Encoding::latin1), kCases / 100);
  EXPECT_GE(marks_taken, kCases / 100);
}

}  // namespace
}  // namespace tavrolin
