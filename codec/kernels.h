// Inner loops of the codec, one set per instruction-set level. Internal.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "codec/hex_codec.h"

namespace tavrolin::detail {

// What one pass over loosely written hex found.
struct HexScan {
  // ASCII hex digits, an odd last one included.
  std::size_t digits = 0;
  // Surrogate pairs (a low surrogate right after a high one), all of them
  // among the units that are not digits, so the caller can count those in
  // code points.
  std::size_t surrogate_pairs = 0;
};

// How the items of a run are written: a prefix of one or two units (the
// first, then the marker; either in either case when folded), exactly
// `digits` hex digits and no more, and, when `separated`, any commas,
// blanks and line feeds after each. Where `no_surrogates`, an item whose
// four digits name a surrogate (D800-DFFF) ends the run, for the general
// rules to pair or refuse.
struct ItemForm {
  char16_t prefix;  // lowercase where folded
  char16_t marker;  // none: 0
  bool fold_prefix;
  bool fold_marker;
  unsigned digits;  // 2 or 4 for the vector sets
  bool separated;
  bool no_surrogates;

  // Units before an item's digits.
  [[nodiscard]] constexpr std::size_t prefix_length() const {
    return marker == 0 ? 1 : 2;
  }
  // Units an item takes: its prefix and digits.
  [[nodiscard]] constexpr std::size_t length() const {
    return prefix_length() + digits;
  }
};
// "0x48, ": bytes in a C, C# or Java array, a Python list.
inline constexpr ItemForm kBytes0x{u'0', u'x', false, true, 2, true, false};
// "0x0048, ": 16-bit units in a uint16_t or wchar_t array.
inline constexpr ItemForm kUnits0x{u'0', u'x', false, true, 4, true, false};
// "\x48\x65": escapes one after another, bare or in a string.
inline constexpr ItemForm kByteEscapes{u'\\', u'x',  false, false,
                                       2,     false, false};
// "%48%65": URL encoding without literal characters.
inline constexpr ItemForm kPercentBytes{u'%', 0, false, false, 2, false, false};
// "\u0048\u0065": UTF-16 escapes of characters outside the surrogates.
inline constexpr ItemForm kUnitEscapes{u'\\', u'u',  false, false,
                                       4,     false, true};
// "U+0048 U+0065": code points of four digits outside the surrogates.
inline constexpr ItemForm kCodePoints{u'u', u'+', true, false, 4, true, true};

// What one run of items gave.
struct ItemRun {
  // Where the run stopped: after the last item and the separators after it.
  std::size_t end = 0;
  // Items read.
  std::size_t items = 0;
};

struct Kernels {
  // Writes four uppercase hex digits per unit of in[0, n) to out[0, 4n).
  void (*encode_units)(const char16_t* in, std::size_t n, char16_t* out);
  // Position of the first unpaired surrogate in in[0, n), or n if none.
  std::size_t (*find_unpaired_surrogate)(const char16_t* in, std::size_t n);
  // Number of ASCII hex digits in in[0, n).
  std::size_t (*count_hex_digits)(const char16_t* in, std::size_t n);
  // Pairs the ASCII hex digits of in[0, n) into bytes, high nibble first,
  // writes them to out and returns the digits and surrogate pairs it met.
  // An odd last digit is left out. out must hold n / 2 bytes, or digits / 2
  // when known.
  HexScan (*hex_digits_to_bytes)(const char16_t* in, std::size_t n,
                                 unsigned char* out);
  // Reads in[0, 2 * units) as UTF-16 in the given byte order into out and
  // returns whether the result is well-formed (every surrogate paired). Every
  // unit is written either way. `in` may be the storage of `out` itself, so
  // a string can be turned around in place.
  bool (*utf16_from_bytes)(const unsigned char* in, std::size_t units,
                           bool big_endian, char16_t* out);
  // Strict UTF-8 in[0, n) to UTF-16 at out, which must hold n units. Returns
  // the number of units written, or static_cast<std::size_t>(-1) if the
  // bytes are not well-formed; out then holds anything.
  std::size_t (*utf8_to_utf16)(const unsigned char* in, std::size_t n,
                               char16_t* out);
  // Reads the run of items written as `form` at in[0, n) and writes their
  // digits, in uppercase, to out, which must hold 2 * n / 3 + 64 units. The
  // run stops at the first unit that neither starts an item nor separates
  // two, and where too few units are left to start one and see past its
  // digits; in[0] must start an item for any to be read. The common cases
  // of a C array or a bytes string, read before the shape reader's general
  // rules take over.
  ItemRun (*read_item_run)(const char16_t* in, std::size_t n,
                           const ItemForm& form, char16_t* out);
};

inline constexpr unsigned char not_a_nibble = 0xFF;

constexpr std::array<unsigned char, 128> make_nibble_table() {
  std::array<unsigned char, 128> table{};
  for (auto& entry : table) entry = not_a_nibble;
  for (std::size_t i = 0; i < kHexDigitUnits.size(); ++i) {
    table[kHexDigitUnits[i]] = static_cast<unsigned char>(i < 16 ? i : i - 6);
  }
  return table;
}
inline constexpr auto nibble_table = make_nibble_table();

// Value of an ASCII hex digit, or not_a_nibble. A table, because the
// portable set runs it on every unit; the vector sets only on tails.
inline unsigned char hex_nibble(char16_t c) {
  return c < nibble_table.size() ? nibble_table[c] : not_a_nibble;
}

// Surrogate pairs that end in in[first, last); a pair may start at
// in[first - 1]. The vector sets use it only on the rare blocks of hex that
// may hold a surrogate.
inline std::size_t pairs_ending_in(const char16_t* in, std::size_t first,
                                   std::size_t last) {
  std::size_t pairs = 0;
  for (std::size_t i = first == 0 ? 1 : first; i < last; ++i)
    pairs += is_low_surrogate(in[i]) && is_high_surrogate(in[i - 1]);
  return pairs;
}

// Reads in[0, 2 * units) as UTF-16 in the given byte order into out, one unit
// at a time, and returns whether it is well-formed; `expect_low` tells
// whether the unit before in[0] is a high surrogate. The portable set uses it
// whole, the vector sets for what is left after their last full vector.
inline bool utf16_units_from_bytes(const unsigned char* in, std::size_t units,
                                   bool big_endian, char16_t* out,
                                   bool expect_low) {
  const std::size_t first = big_endian ? 0 : 1;
  bool ok = true;
  for (std::size_t i = 0; i < units; ++i) {
    const auto u =
        static_cast<char16_t>(in[2 * i + first] << 8 | in[2 * i + 1 - first]);
    out[i] = u;
    // A low surrogate must stand exactly where one is expected.
    ok &= is_low_surrogate(u) == expect_low;
    expect_low = is_high_surrogate(u);
  }
  return ok && !expect_low;
}

// The uppercase of an ASCII hex digit: a-f lose their 0x20 bit, which the
// digits and A-F keep or lack alike, so no table is needed.
inline char16_t upper_hex_digit(char16_t digit) {
  return static_cast<char16_t>(digit - ((digit >> 1) & digit & 0x20));
}

// The portable read_item_run from in[i], which starts an item unless
// `after_item`, when in[i] follows one and its separators come first.
// Appends to out and adds to run.items; returns where the run stopped. The
// vector sets use it for the first item and after their last whole block.
inline std::size_t read_item_run_from(const char16_t* in, std::size_t i,
                                      std::size_t n, const ItemForm& form,
                                      bool after_item, char16_t*& out,
                                      ItemRun& run) {
  const auto separates = [&](char16_t c) {
    return form.separated && (c == u',' || c == u' ' || c == u'\n');
  };
  const auto is = [](char16_t c, char16_t want, bool fold) {
    return (fold ? c | 0x20 : c) == want;
  };
  const std::size_t first = form.prefix_length();
  const std::size_t length = form.length();
  if (after_item)
    while (i < n && separates(in[i])) ++i;
  while (i + length < n) {
    if (!is(in[i], form.prefix, form.fold_prefix) ||
        (first == 2 && !is(in[i + 1], form.marker, form.fold_marker)) ||
        is_hex_digit(in[i + length]))
      break;
    bool digits = true;
    for (std::size_t k = first; k < length; ++k)
      digits &= is_hex_digit(in[i + k]);
    if (!digits) break;
    if (form.no_surrogates && (in[i + first] | 0x20) == u'd' &&
        hex_nibble(in[i + first + 1]) >= 8)
      break;
    for (std::size_t k = first; k < length; ++k)
      *out++ = upper_hex_digit(in[i + k]);
    ++run.items;
    i += length;
    while (i < n && separates(in[i])) ++i;
  }
  return i;
}

// Portable implementations; every other set must give identical results.
extern const Kernels scalar_kernels;

// The portable UTF-8 decoder on its own, for the sets that have none of
// their own and for what a vector decoder leaves after its last block.
[[nodiscard]] std::size_t scalar_utf8_to_utf16(const unsigned char* in,
                                               std::size_t n, char16_t* out);
// The portable read_item_run, for the sets that have none of their own.
[[nodiscard]] ItemRun scalar_read_item_run(const char16_t* in, std::size_t n,
                                           const ItemForm& form, char16_t* out);

struct KernelSet {
  std::string_view name;
  const Kernels* kernels;
};

// Every set any build knows, in the order runnable_kernel_sets lists them.
inline constexpr std::array<std::string_view, 5> kernel_set_names = {
    "scalar", "sse2", "ssse3", "avx2", "avx512"};

// Every set this processor can run: scalar first, the fastest last. The list
// ignores kernel_set_variable, so the kernel tests always compare them all.
[[nodiscard]] std::span<const KernelSet> runnable_kernel_sets();

// Environment variable that forces the codec onto one kernel set by its
// name, so the tests, the fuzz targets and the benchmark can run each set a
// processor has. A name that is unknown, or of a set this processor or build
// cannot run, leaves the fastest set in use, and kernel_set_refusal says
// why.
inline constexpr char kernel_set_variable[] = "TAVROLIN_KERNELS";

struct KernelChoice {
  KernelSet set;
  // Why the request was not met, one line for the user; empty if it was.
  std::string refusal;
};

// The set named `requested` among `runnable`, or the last of them when
// `requested` is empty or names none of them. `runnable` must not be empty.
[[nodiscard]] KernelChoice choose_kernel_set(
    std::span<const KernelSet> runnable, std::string_view requested);

// The set the codec runs on, chosen by kernel_set_variable once per process,
// and why the variable was not met, if it was not.
[[nodiscard]] const KernelChoice& active_kernel_choice();
[[nodiscard]] const KernelSet& active_kernel_set();
[[nodiscard]] const Kernels& active_kernels();

// Strict UTF-8 to UTF-16 on the active set. out must hold n units. Returns
// the number of units written, or static_cast<std::size_t>(-1) if in[0, n)
// is not well-formed.
[[nodiscard]] std::size_t utf8_to_utf16(const unsigned char* in, std::size_t n,
                                        char16_t* out);

}  // namespace tavrolin::detail
