// Properties of both conversions over thousands of seeded random texts, with
// ICU as the judge of what is well-formed.
#include <gtest/gtest.h>

#include <string>

#include "codec/hex_codec.h"
#include "random_input.h"
#include "tests/support/reference_codec.h"

namespace tavrolin {
namespace {

using testing_support::RandomInput;

constexpr int kCases = 3000;

// The units of a text in hex, for failure messages.
std::string units_of(std::u16string_view text) {
  std::string result;
  for (const char16_t unit : text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) {
      result.push_back(digits[(unit >> shift) & 0xF]);
    }
    result.push_back(' ');
  }
  return result;
}

TEST(Properties, TextComesBackWhenItHasTwoUnitsOrNone) {
  RandomInput random(0x7A5A01);
  for (int i = 0; i < kCases && !HasFailure(); ++i) {
    const std::u16string text = random.text();
    SCOPED_TRACE("text units: " + units_of(text));
    const std::u16string back = decode_hex_auto(text_to_utf16be_hex(text));
    if (text.size() == 1) {
      // Two bytes are read as UTF-8 or Latin-1, never as one UTF-16 unit.
      EXPECT_NE(back, text);
    } else {
      EXPECT_EQ(back, text);
    }
  }
}

TEST(Properties, EncodingFailsExactlyOnUnpairedSurrogatesElseMatchesIcu) {
  RandomInput random(0x7A5A02);
  int failures = 0;
  for (int i = 0; i < kCases && !HasFailure(); ++i) {
    const std::u16string text = random.text_maybe_broken(random.text());
    SCOPED_TRACE("text units: " + units_of(text));
    const auto expected = reference::utf16be_bytes(text);
    ASSERT_EQ(expected.has_value(), !reference::has_unpaired_surrogate(text));
    if (expected) {
      EXPECT_EQ(text_to_utf16be_hex(text), reference::upper_hex(*expected));
    } else {
      ++failures;
      EXPECT_THROW((void)text_to_utf16be_hex(text), CodecError);
    }
  }
  // The generator must give both kinds in fair numbers to prove anything.
  EXPECT_GT(failures, kCases / 4);
  EXPECT_LT(failures, kCases * 3 / 4);
}

TEST(Properties, LayoutOfTheDigitsChangesNothing) {
  RandomInput random(0x7A5A03);
  for (int i = 0; i < kCases && !HasFailure(); ++i) {
    // Digits of any bytes, not only of encoded text, so every step of the
    // cascade is laid out.
    const std::u16string digits = i % 2 == 0
                                      ? text_to_utf16be_hex(random.text())
                                      : reference::upper_hex(random.bytes());
    const std::u16string laid_out = random.layout(digits);
    SCOPED_TRACE("digits: " + units_of(digits) +
                 "\nlaid out: " + units_of(laid_out));
    if (digits.size() % 2 != 0) {
      EXPECT_THROW((void)decode_hex(laid_out), CodecError);
      continue;
    }
    const DecodedText plain = decode_hex(digits);
    const DecodedText loose = decode_hex(laid_out);
    EXPECT_EQ(loose.text, plain.text);
    EXPECT_EQ(loose.encoding, plain.encoding);
  }
}

// Inner loops work in blocks, and count in lanes that must be emptied before
// they overflow; texts of thousands of units cross all of those edges.
TEST(Properties, LongTextsComeBackThroughAnyLayout) {
  RandomInput random(0x7A5A04);
  for (int i = 0; i < 30 && !HasFailure(); ++i) {
    const std::u16string text = random.long_text();
    const std::u16string hex = text_to_utf16be_hex(text);
    // Compared as booleans: a failure would print tens of thousands of units.
    EXPECT_TRUE(hex == reference::upper_hex(*reference::utf16be_bytes(text)));
    const DecodedText back = decode_hex(random.layout(hex));
    EXPECT_EQ(back.encoding, Encoding::utf16be);
    EXPECT_TRUE(back.text == text) << "text of " << text.size() << " units";
  }
}

}  // namespace
}  // namespace tavrolin
