// Every vector kernel set this processor runs must give exactly what the
// scalar kernels give, at every length and start alignment, so block ends,
// tails and carries across blocks are all crossed.
#include "codec/kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tavrolin::detail {

void PrintTo(const KernelSet& set, std::ostream* os) { *os << set.name; }

namespace {

constexpr std::size_t max_length = 300;
// Start offsets in units: 16 of them cover every 32-byte alignment.
constexpr std::size_t offsets = 16;
constexpr char16_t sentinel = 0xA5A5;

std::vector<KernelSet> vector_sets() {
  const auto sets = runnable_kernel_sets();
  return {sets.begin() + 1, sets.end()};
}

// The UTF-8 decoder is judged against code points encoded here by hand.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void append_utf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

class KernelSetTest : public testing::TestWithParam<KernelSet> {
 protected:
  const Kernels& scalar = scalar_kernels;
  const Kernels& tested = *GetParam().kernels;
  std::mt19937 random{12345};

  char16_t pick(const std::u16string& pool) {
    return pool[random() % pool.size()];
  }

  // Mostly well-formed text: BMP units and surrogate pairs, with `lone`
  // unpaired surrogates in the first max_length + offsets units.
  std::u16string surrogate_text(int lone) {
    std::u16string text;
    while (text.size() < max_length + offsets) {
      if (random() % 2 == 0) {
        text += static_cast<char16_t>(0xD800 + random() % 0x400);
        text += static_cast<char16_t>(0xDC00 + random() % 0x400);
      } else {
        text += pick(u"A\u00E9\u4E2D\uD7FF\uE000\uFFFF\u0000");
      }
    }
    text.resize(max_length + offsets);
    for (int k = 0; k < lone; ++k) {
      text[random() % text.size()] = static_cast<char16_t>(
          (random() % 2 == 0 ? 0xD800 : 0xDC00) + random() % 0x400);
    }
    return text;
  }

  // Hex digits only, or digits among separators and characters that look
  // like digits: units whose low byte is a digit (U+0130, U+0161, U+FF10),
  // full-width letters, letters next to a-f and A-F, NUL, U+00FF, and
  // surrogates, paired or not, which the scan counts.
  std::u16string hex_text(bool separators) {
    const std::u16string digits = u"0123456789abcdefABCDEF";
    const std::u16string noise =
        u" \n\t,x+U/:@G`g\u0000\u0130\u0161\uFF10\uFF41\u0241\u8030\u00C1"
        u"\u00FF\xD83D\xDE00\u4E2D";
    std::u16string text;
    while (text.size() < max_length + offsets) {
      if (!separators || random() % 4 != 0) {
        text += pick(digits);
      } else if (random() % 4 == 0) {
        text += u"\U0001F600";
      } else {
        text += pick(noise);
      }
    }
    return text;
  }
};

TEST_P(KernelSetTest, EncodeUnitsMatchesScalar) {
  std::u16string in;
  for (std::size_t i = 0; i < max_length + offsets; ++i)
    in += static_cast<char16_t>(random());
  for (std::size_t offset = 0; offset < offsets; ++offset) {
    for (std::size_t n = 0; n <= max_length; ++n) {
      std::u16string want(4 * max_length + 8, sentinel);
      std::u16string got = want;
      scalar.encode_units(in.data() + offset, n, want.data());
      tested.encode_units(in.data() + offset, n, got.data());
      ASSERT_EQ(got, want) << "offset " << offset << " length " << n;
    }
  }
}

TEST_P(KernelSetTest, FindUnpairedSurrogateMatchesScalar) {
  // Many texts, so a lone surrogate lands at each block position.
  for (int round = 0; round < 32; ++round) {
    const int lone = round % 4;
    const std::u16string in = surrogate_text(lone);
    for (std::size_t offset = 0; offset < offsets; ++offset) {
      for (std::size_t n = 0; n <= max_length; ++n) {
        ASSERT_EQ(tested.find_unpaired_surrogate(in.data() + offset, n),
                  scalar.find_unpaired_surrogate(in.data() + offset, n))
            << "lone " << lone << " offset " << offset << " length " << n;
      }
    }
  }
}

TEST_P(KernelSetTest, HexDigitsMatchScalar) {
  for (const bool separators : {false, true}) {
    const std::u16string in = hex_text(separators);
    for (std::size_t offset = 0; offset < offsets; ++offset) {
      for (std::size_t n = 0; n <= max_length; ++n) {
        const char16_t* const hex = in.data() + offset;
        const std::size_t digits = scalar.count_hex_digits(hex, n);
        ASSERT_EQ(tested.count_hex_digits(hex, n), digits)
            << "separators " << separators << " offset " << offset << " length "
            << n;
        // An odd last digit is left out.
        std::vector<unsigned char> want(max_length / 2 + 8, 0xA5);
        std::vector<unsigned char> got = want;
        const HexScan want_scan =
            scalar.hex_digits_to_bytes(hex, n, want.data());
        const HexScan got_scan = tested.hex_digits_to_bytes(hex, n, got.data());
        ASSERT_EQ(want_scan.digits, digits);
        ASSERT_EQ(got_scan.digits, digits);
        ASSERT_EQ(got_scan.surrogate_pairs, want_scan.surrogate_pairs)
            << "separators " << separators << " offset " << offset << " length "
            << n;
        ASSERT_EQ(got, want) << "separators " << separators << " offset "
                             << offset << " length " << n;
      }
    }
  }
}

TEST_P(KernelSetTest, Utf16FromBytesMatchesScalar) {
  for (int lone = 0; lone <= 2; ++lone) {
    // Bytes of mostly well-formed text, so whole blocks pass and the
    // pairing across block ends is what decides.
    const std::u16string text = surrogate_text(lone);
    std::vector<unsigned char> bytes;
    for (const char16_t u : text) {
      bytes.push_back(static_cast<unsigned char>(u >> 8));
      bytes.push_back(static_cast<unsigned char>(u & 0xFF));
    }
    for (const bool big_endian : {true, false}) {
      for (std::size_t offset = 0; offset < offsets; ++offset) {
        for (std::size_t units = 0; units <= max_length; ++units) {
          const unsigned char* const in = bytes.data() + 2 * offset;
          std::u16string want(max_length + 8, sentinel);
          std::u16string got = want;
          const bool want_ok =
              scalar.utf16_from_bytes(in, units, big_endian, want.data());
          const bool got_ok =
              tested.utf16_from_bytes(in, units, big_endian, got.data());
          ASSERT_EQ(got_ok, want_ok)
              << "big endian " << big_endian << " offset " << offset
              << " units " << units;
          ASSERT_EQ(got, want);
          // In place, as the decoder calls it.
          std::u16string in_place(max_length + 8, sentinel);
          std::memcpy(in_place.data(), in, 2 * units);
          ASSERT_EQ(tested.utf16_from_bytes(
                        reinterpret_cast<unsigned char*>(in_place.data()),
                        units, big_endian, in_place.data()),
                    want_ok);
          ASSERT_EQ(in_place, want);
        }
      }
    }
  }
}

// Characters of each kind of text the UTF-8 decoder meets: runs of ASCII,
// accented Latin (two bytes), CJK (three), emoji (four) and all of them
// mixed, with the edges of each length's range.
const std::vector<std::u32string>& utf8_pools() {
  static const std::vector<std::u32string> pools = {
      U"abc XYZ 019\n\t~\x7F",
      U"abc e\u00E9\u00E8\u00FC\u00DF\u0080\u07FF\u03A9\u0416",
      U"\u4E2D\u6587\u3042\u0800\uFFFF\uD7FF\uE000\uAC00",
      U"\U0001F600\U0001F4A9\U00010000\U0010FFFF\U0001F1E6",
      U"a \u00E9\u4E2D\U0001F600\u07FF\u0800\U00010000z",
  };
  return pools;
}

// Bytes of text of `pool` characters, at least `size` of them.
std::string utf8_text(std::mt19937& random, const std::u32string& pool,
                      std::size_t size) {
  std::string bytes;
  while (bytes.size() < size) {
    // Runs of one character, as real text has, then single ones.
    const char32_t c = pool[random() % pool.size()];
    for (std::size_t k = random() % 4 == 0 ? random() % 20 : 1; k > 0; --k)
      append_utf8(bytes, c);
  }
  return bytes;
}

// The set's decoder gives what the scalar one gives: the same verdict and,
// on success, the same units. Input and room are exactly n long, so the
// sanitizer build sees any access past them.
void expect_utf8_as_scalar(const Kernels& tested, const std::string& bytes,
                           std::size_t offset, std::size_t n,
                           const std::string& what) {
  const auto* first = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::vector<unsigned char> in(first + offset, first + offset + n);
  std::vector<char16_t> want(n, sentinel);
  std::vector<char16_t> got(n, sentinel);
  const std::size_t want_units =
      scalar_utf8_to_utf16(in.data(), n, want.data());
  const std::size_t got_units = tested.utf8_to_utf16(in.data(), n, got.data());
  ASSERT_EQ(got_units, want_units)
      << what << ", offset " << offset << ", length " << n;
  if (want_units == static_cast<std::size_t>(-1)) return;
  // Past the result the room holds anything.
  want.resize(want_units);
  got.resize(got_units);
  ASSERT_EQ(got, want) << what << ", offset " << offset << ", length " << n;
}

TEST_P(KernelSetTest, Utf8ToUtf16MatchesScalar) {
  // Every length cuts the text somewhere, inside a character too, and every
  // start offset shifts it against the blocks.
  for (const std::u32string& pool : utf8_pools()) {
    const std::string bytes = utf8_text(random, pool, max_length + 32);
    for (std::size_t offset = 0; offset < 32; ++offset) {
      for (std::size_t n = 0; n <= max_length; ++n)
        expect_utf8_as_scalar(tested, bytes, offset, n, "well-formed text");
    }
  }
}

struct Utf8Malformation {
  std::string bytes;
  const char* why;
};

TEST_P(KernelSetTest, Utf8ToUtf16RejectsAsScalarAtEveryPosition) {
  const Utf8Malformation bad[] = {
      {"\x80", "a continuation byte with no lead"},
      {"\xBF\xBF", "two continuations with no lead"},
      {"\xC0\xAF", "an overlong two-byte form (C0)"},
      {"\xC1\xBF", "an overlong two-byte form (C1)"},
      {"\xE0\x9F\xBF", "an overlong three-byte form"},
      {"\xF0\x8F\xBF\xBF", "an overlong four-byte form"},
      {"\xED\xA0\x80", "an encoded high surrogate"},
      {"\xED\xBF\xBF", "an encoded low surrogate"},
      {"\xF4\x90\x80\x80", "a value above U+10FFFF"},
      {"\xF5\x80\x80\x80", "a lead above F4"},
      {"\xF8\x88\x80\x80\x80", "a five-byte form"},
      {"\xFF", "a byte that never occurs"},
      {"\xC3", "a two-byte sequence cut short"},
      {"\xE4\xB8", "a three-byte sequence cut short"},
      {"\xF0\x9F\x98", "a four-byte sequence cut short"},
      {"\xC3\xA9\x80", "a continuation too many after two bytes"},
      {"\xE4\xB8\xAD\x80", "a continuation too many after three bytes"},
      {"\xF0\x9F\x98\x80\x80", "a continuation too many after four bytes"},
  };
  // The fault lands at every position of the first three blocks and the
  // bytes after the last, after and before text of each kind.
  for (const std::u32string& pool : utf8_pools()) {
    for (const Utf8Malformation& fault : bad) {
      for (std::size_t at = 0; at < 100; ++at) {
        std::string bytes = utf8_text(random, pool, at);
        bytes.resize(at);
        // Cut back to a character boundary, so only the fault is wrong.
        while (!bytes.empty() &&
               (static_cast<unsigned char>(bytes.back()) & 0xC0) == 0x80)
          bytes.pop_back();
        if (!bytes.empty() && static_cast<unsigned char>(bytes.back()) >= 0xC0)
          bytes.pop_back();
        bytes += fault.bytes;
        bytes += utf8_text(random, pool, 160 - std::min<std::size_t>(160, at));
        for (const std::size_t n : {bytes.size(), bytes.size() - 1,
                                    bytes.size() - bytes.size() / 3}) {
          expect_utf8_as_scalar(tested, bytes, 0, n, fault.why);
        }
        ASSERT_EQ(scalar_utf8_to_utf16(
                      reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), std::u16string(bytes.size(), 0).data()),
                  static_cast<std::size_t>(-1))
            << fault.why << " is no fault";
      }
    }
  }
}

// Items in each form with every separator the run takes (none for escapes),
// digits and markers in both cases, and a unit that breaks the run put at
// each position of the first blocks: the vector sets must stop, and hand
// out the same digits, exactly where the scalar loop does.
TEST_P(KernelSetTest, ItemRunsStopAsScalar) {
  const char16_t* const separators[] = {u", ",    u",",  u" ", u"\n",
                                        u",\n  ", u" ,", u",,"};
  const struct {
    std::u16string units;
    const char* why;
  } breaks[] = {
      {u"", "nothing breaks the run"},
      {u"0x489", "a 0x item with a digit too many"},
      {u"0x4,", "a 0x item with one digit"},
      {u"\\x4A4", "an escape with a digit too many"},
      {u"\\X48", "an escape with an uppercase marker"},
      {u"%4", "a percent item with one digit"},
      {u"U+1F600", "a code point of five digits"},
      {u"\\uD83D", "a high surrogate"},
      {u"\t", "a tab, left to the general rules"},
      {u"0x480x49", "two items with no separator"},
      {u"};", "the end of an array"},
      {u"0x", "a prefix with no digits"},
      {u"\u0130x48", "a unit whose low byte is '0'"},
      {u"0\u0178", "a unit whose low byte is 'x'"},
      {u"\u015Cx48", "a unit whose low byte is '\\'"},
      {u"0x4\uFF10", "a full-width digit"},
      {u"\xD83D\xDE00", "a surrogate pair"},
  };
  const std::u16string digits = u"0123456789abcdefABCDEF";
  for (const ItemForm& form : {kBytes0x, kUnits0x, kByteEscapes, kPercentBytes,
                               kUnitEscapes, kCodePoints}) {
    for (const auto& fault : breaks) {
      for (std::size_t at = 0; at < 160; ++at) {
        std::u16string paste;
        while (paste.size() < max_length) {
          const auto folded = [&](bool fold, char16_t c) {
            return fold && random() % 2 == 0 ? static_cast<char16_t>(c - 0x20)
                                             : c;
          };
          paste += folded(form.fold_prefix, form.prefix);
          if (form.marker != 0) paste += folded(form.fold_marker, form.marker);
          // Surrogates, which some forms leave to the general rules, at
          // times.
          const bool surrogate = random() % 8 == 0;
          for (unsigned k = 0; k < form.digits; ++k)
            paste += surrogate && k == 0   ? u'd'
                     : surrogate && k == 1 ? pick(u"89aAbBcCdDeEfF")
                                           : pick(digits);
          if (form.separated)
            paste += separators[random() % std::size(separators)];
        }
        paste.insert(std::min(at, paste.size()), fault.units);
        const std::string where = std::string(fault.why) + " at " +
                                  std::to_string(at) + ", " +
                                  std::to_string(form.digits) + " digits";
        for (std::size_t n = 0; n <= paste.size(); n += n < 40 ? 1 : 13) {
          std::u16string want(2 * n / 3 + 64, sentinel);
          std::u16string got = want;
          const ItemRun want_run =
              scalar.read_item_run(paste.data(), n, form, want.data());
          const ItemRun got_run =
              tested.read_item_run(paste.data(), n, form, got.data());
          ASSERT_EQ(got_run.end, want_run.end) << where << ", length " << n;
          ASSERT_EQ(got_run.items, want_run.items) << where << ", length " << n;
          // Past the digits a vector set may leave anything in the room.
          const std::size_t kept = form.digits * want_run.items;
          ASSERT_EQ(got.substr(0, kept), want.substr(0, kept))
              << where << ", length " << n;
        }
        if (fault.units.empty()) break;
      }
    }
  }
}

std::string set_name(const testing::TestParamInfo<KernelSet>& set) {
  return std::string(set.param.name);
}

INSTANTIATE_TEST_SUITE_P(Runnable, KernelSetTest,
                         testing::ValuesIn(vector_sets()), set_name);
// On processors without vector sets only the scalar set runs.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(KernelSetTest);

// The set a name forces: a runnable set by its name, anything else the
// fastest, with the reason the request was not met.
TEST(ChooseKernelSet, NoRequestTakesTheFastest) {
  const auto runnable = runnable_kernel_sets();
  const KernelChoice choice = choose_kernel_set(runnable, "");
  EXPECT_EQ(choice.set.kernels, runnable.back().kernels);
  EXPECT_EQ(choice.refusal, "");
}

TEST(ChooseKernelSet, EachRunnableSetByItsName) {
  const auto runnable = runnable_kernel_sets();
  for (const KernelSet& set : runnable) {
    const KernelChoice choice = choose_kernel_set(runnable, set.name);
    EXPECT_EQ(choice.set.kernels, set.kernels) << set.name;
    EXPECT_EQ(choice.set.name, set.name);
    EXPECT_EQ(choice.refusal, "") << set.name;
  }
}

TEST(ChooseKernelSet, SetNotRunnableFallsBackToTheFastest) {
  const KernelSet only_scalar[] = {{"scalar", &scalar_kernels}};
  for (const std::string name : {"sse2", "ssse3", "avx2", "avx512"}) {
    const KernelChoice choice = choose_kernel_set(only_scalar, name);
    EXPECT_EQ(choice.set.kernels, &scalar_kernels) << name;
    EXPECT_EQ(choice.refusal,
              "TAVROLIN_KERNELS=" + name +
                  ": this processor or build does not run that set; using "
                  "scalar.");
  }
}

TEST(ChooseKernelSet, UnknownNameFallsBackToTheFastest) {
  const auto runnable = runnable_kernel_sets();
  const std::string fastest(runnable.back().name);
  for (const std::string name : {"AVX2", "neon", "sse2 ", "scalar,sse2"}) {
    const KernelChoice choice = choose_kernel_set(runnable, name);
    EXPECT_EQ(choice.set.kernels, runnable.back().kernels) << name;
    EXPECT_EQ(choice.refusal,
              "TAVROLIN_KERNELS=" + name +
                  ": no such kernel set (scalar, sse2, ssse3, avx2, avx512); "
                  "using " +
                  fastest + ".");
  }
}

// The codec runs on the set TAVROLIN_KERNELS names, so a run that forces one
// really tests it; without the variable it runs on the fastest.
TEST(ActiveKernelSet, IsTheForcedSetOrTheFastest) {
  const auto runnable = runnable_kernel_sets();
  const char* const forced = std::getenv("TAVROLIN_KERNELS");
  std::string_view want = runnable.back().name;
  for (const KernelSet& set : runnable) {
    if (forced != nullptr && set.name == forced) want = set.name;
  }
  EXPECT_EQ(active_kernel_set().name, want);
  EXPECT_EQ(&active_kernels(), active_kernel_set().kernels);
}

std::u16string decode_utf8(const std::string& bytes) {
  std::u16string out(bytes.size(), sentinel);
  const std::size_t units =
      utf8_to_utf16(reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), out.data());
  if (units == static_cast<std::size_t>(-1)) return u"(failed)";
  out.resize(units);
  return out;
}

// ASCII runs of every length up to 40, each followed by one non-ASCII
// character, so the eight-byte ASCII steps end at every position.
TEST(Utf8ToUtf16, AsciiRunsThenNonAscii) {
  std::mt19937 random(777);
  const char32_t others[] = {0xE9,   0x7FF,   0x800,   0x4E2D,
                             0xFFFF, 0x10000, 0x1F600, 0x10FFFF};
  for (std::size_t run = 0; run <= 40; ++run) {
    for (const char32_t other : others) {
      std::string bytes;
      std::u16string want;
      for (int piece = 0; piece < 3; ++piece) {
        for (std::size_t k = 0; k < run; ++k) {
          const auto c = static_cast<char32_t>(random() % 0x80);
          append_utf8(bytes, c);
          append_utf16(want, c);
        }
        append_utf8(bytes, other);
        append_utf16(want, other);
      }
      ASSERT_EQ(decode_utf8(bytes), want) << "run " << run;
    }
  }
}

struct BadUtf8Case {
  std::string sequence;
  const char* why;
};

class Utf8ToUtf16Rejects : public testing::TestWithParam<BadUtf8Case> {};

// Each bad sequence stands after ASCII runs of every length up to 24, so it
// falls right after a block of ASCII as well as inside one.
TEST_P(Utf8ToUtf16Rejects, AfterAnyAsciiRun) {
  for (std::size_t run = 0; run <= 24; ++run) {
    const std::string bytes = std::string(run, 'a') + GetParam().sequence;
    EXPECT_EQ(decode_utf8(bytes), u"(failed)")
        << GetParam().why << " after " << run << " ASCII bytes";
    EXPECT_EQ(decode_utf8(bytes + "abcdefgh"), u"(failed)")
        << GetParam().why << " after " << run << " ASCII bytes, then more";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8ToUtf16Rejects,
    testing::Values(BadUtf8Case{"\x80", "a stray continuation byte"},
                    BadUtf8Case{"\xC0\x80", "an overlong two-byte form"},
                    BadUtf8Case{"\xE0\x9F\xBF", "an overlong three-byte form"},
                    BadUtf8Case{"\xED\xA0\x80", "an encoded high surrogate"},
                    BadUtf8Case{"\xF4\x90\x80\x80", "a value above U+10FFFF"},
                    BadUtf8Case{"\xE4\xB8", "a sequence cut short"},
                    BadUtf8Case{"\xFF", "a byte that never occurs"}));

}  // namespace
}  // namespace tavrolin::detail
