// The decoder against an independent one built on ICU's converters, over
// seeded byte strings made to reach every step of the cascade.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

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

}  // namespace
}  // namespace tavrolin
