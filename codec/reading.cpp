// Reading hex as one chosen encoding, and the hint of a likelier reading than
// the cascade's.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codec/hex_bytes.h"
#include "codec/hex_codec.h"
#include "codec/hex_text.h"
#include "codec/kernels.h"

namespace tavrolin {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The UTF-8 sequence that starts at the non-ASCII byte in[i], judged by the
// Unicode standard's table of well-formed sequences: the allowed range of
// the second byte depends on the lead, the others are 80-BF.
struct Utf8Sequence {
  // Bytes of the sequence; 0 when it is malformed.
  std::size_t length = 0;
  Malformation reason{};
  // Bytes the lead promises, for a sequence that ends early.
  std::size_t promised = 0;
};

Utf8Sequence utf8_sequence_at(const unsigned char* in, std::size_t n,
                              std::size_t i) {
  const unsigned char lead = in[i];
  if (lead < 0xC0) return {0, Malformation::stray_continuation};
  if (lead < 0xC2 || lead > 0xF4) return {0, Malformation::invalid_lead};
  const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  unsigned char second_min = 0x80;
  unsigned char second_max = 0xBF;
  Malformation outside = Malformation::truncated_sequence;
  switch (lead) {
    case 0xE0:
      second_min = 0xA0;
      outside = Malformation::overlong;
      break;
    case 0xED:
      second_max = 0x9F;
      outside = Malformation::encoded_surrogate;
      break;
    case 0xF0:
      second_min = 0x90;
      outside = Malformation::overlong;
      break;
    case 0xF4:
      second_max = 0x8F;
      outside = Malformation::above_unicode;
      break;
    default:
      break;
  }
  // A continuation byte outside the lead's range makes a sequence that is
  // whole but names no character; anything else that is not a continuation
  // cuts the sequence short.
  if (i + 1 < n && is_continuation(in[i + 1]) &&
      (in[i + 1] < second_min || in[i + 1] > second_max)) {
    return {0, outside, length};
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (i + k >= n || !is_continuation(in[i + k]))
      return {0, Malformation::truncated_sequence, length};
  }
  return {length};
}

// ---------------------------------------------------------------------------
// Where bytes stop being well-formed

struct Fault {
  Malformation reason;
  std::size_t offset;
  // Bytes from `offset` that the message names and the hex span covers.
  std::size_t named;
  // For a UTF-8 sequence that ends early, the bytes its lead promises.
  std::size_t promised = 0;
};

Fault first_utf8_fault(const unsigned char* in, std::size_t n) {
  for (std::size_t i = 0; i < n;) {
    if (in[i] < 0x80) {
      ++i;
      continue;
    }
    const Utf8Sequence sequence = utf8_sequence_at(in, n, i);
    if (sequence.length == 0) {
      const bool two = sequence.reason == Malformation::overlong ||
                       sequence.reason == Malformation::encoded_surrogate ||
                       sequence.reason == Malformation::above_unicode;
      return {sequence.reason, i, two ? 2u : 1u, sequence.promised};
    }
    i += sequence.length;
  }
  // Only called once the strict decoder refused the bytes.
  throw std::logic_error("UTF-8 refused without a fault");
}

// `units` hold the whole units as read; `bytes` counts an odd last byte too.
Fault first_utf16_fault(std::u16string_view units, std::size_t bytes) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (is_high_surrogate(units[i])) {
      if (i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
        ++i;
        continue;
      }
      return {Malformation::unpaired_high_surrogate, 2 * i, 2};
    }
    if (is_low_surrogate(units[i]))
      return {Malformation::unpaired_low_surrogate, 2 * i, 2};
  }
  if (bytes % 2 != 0) return {Malformation::odd_byte_count, bytes - 1, 1};
  throw std::logic_error("UTF-16 refused without a fault");
}

// The input units that spell digits [first, first + count), as typed.
struct TypedDigits {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string typed;
};

TypedDigits typed_digits(std::u16string_view hex, std::size_t first,
                         std::size_t count, const detail::Kernels& kernels) {
  // Whole blocks before the digits are only counted, on the vector kernels.
  constexpr std::size_t block = 4096;
  std::size_t seen = 0;
  std::size_t i = 0;
  while (hex.size() - i > block) {
    const std::size_t digits = kernels.count_hex_digits(hex.data() + i, block);
    if (seen + digits > first) break;
    seen += digits;
    i += block;
  }
  TypedDigits result;
  for (; i < hex.size(); ++i) {
    if (detail::hex_nibble(hex[i]) == detail::not_a_nibble) continue;
    if (seen == first) result.begin = i;
    if (seen >= first) {
      result.typed += static_cast<char>(hex[i]);
      if (result.typed.size() == count) {
        result.end = i + 1;
        break;
      }
    }
    ++seen;
  }
  return result;
}

// The typed digits two by two, one space between bytes: "e0 80".
std::string spaced_bytes(const std::string& typed) {
  std::string out;
  for (std::size_t i = 0; i < typed.size(); i += 2) {
    if (i != 0) out += ' ';
    out += typed.substr(i, 2);
  }
  return out;
}

std::string message_of(Encoding encoding, const Fault& fault,
                       const std::string& typed, char16_t unit,
                       std::size_t bytes) {
  std::string message = "Not " + std::string(encoding_name(encoding)) + ": ";
  const std::string at = " at byte " + std::to_string(fault.offset + 1);
  switch (fault.reason) {
    case Malformation::odd_byte_count:
      return message + std::to_string(bytes) +
             (bytes == 1 ? " byte does not make a whole 2-byte unit."
                         : " bytes do not make whole 2-byte units.");
    case Malformation::unpaired_high_surrogate:
    case Malformation::unpaired_low_surrogate: {
      const std::string value = detail::hex4(unit);
      message += "the unit " + value;
      if (typed != value) message += " (typed " + typed + ")";
      return message + at +
             (fault.reason == Malformation::unpaired_high_surrogate
                  ? " has no low surrogate after it."
                  : " has no high surrogate before it.");
    }
    case Malformation::stray_continuation:
      return message + "the byte " + typed + at + " continues no sequence.";
    case Malformation::invalid_lead:
      return message + "the byte " + typed + at + " never occurs in UTF-8.";
    case Malformation::truncated_sequence:
      return message + "the byte " + typed + at + " starts a " +
             std::to_string(fault.promised) + "-byte sequence that ends early.";
    case Malformation::overlong:
      return message + "the bytes " + spaced_bytes(typed) + at +
             " start an overlong form.";
    case Malformation::encoded_surrogate:
      return message + "the bytes " + spaced_bytes(typed) + at +
             " start an encoded surrogate.";
    case Malformation::above_unicode:
      return message + "the bytes " + spaced_bytes(typed) + at +
             " start a sequence above U+10FFFF.";
  }
  return message;
}

[[noreturn]] void throw_malformed(std::u16string_view hex, Encoding encoding,
                                  const Fault& fault, char16_t unit,
                                  std::size_t bytes,
                                  const detail::Kernels& kernels) {
  const TypedDigits digits =
      typed_digits(hex, 2 * fault.offset, 2 * fault.named, kernels);
  throw MalformedBytes(encoding, fault.reason, fault.offset, digits.begin,
                       digits.end,
                       message_of(encoding, fault, digits.typed, unit, bytes));
}

// ---------------------------------------------------------------------------
// The likelier reading

// The bytes behind a UTF-16 reading: each unit in the order it was read.
class UnitBytes {
 public:
  UnitBytes(std::u16string_view units, bool big_endian)
      : units_(units), high_first_(big_endian ? 0u : 1u) {}

  unsigned char operator[](std::size_t i) const {
    const char16_t unit = units_[i / 2];
    return static_cast<unsigned char>(i % 2 == high_first_ ? unit >> 8
                                                           : unit & 0xFF);
  }
  [[nodiscard]] std::size_t size() const { return 2 * units_.size(); }

 private:
  std::u16string_view units_;
  std::size_t high_first_;
};

// A share of characters, as a fraction.
struct Share {
  std::size_t numerator;
  std::size_t denominator;
};
// The other UTF-16 order is likelier when at least this much of it is Basic
// Latin...
constexpr Share kMostly{9, 10};
// ...and less than this much of the order the cascade took.
constexpr Share kHalf{1, 2};

bool at_least(std::size_t part, std::size_t whole, Share share) {
  return part * share.denominator >= whole * share.numerator;
}

// Leading bytes the rule is tried on before it is confirmed over the whole
// text: enough for a fair count, little enough to cost nothing next to the
// decoding that came before.
constexpr std::size_t kSampleBytes = 64 * 1024;

enum class Scope { sample, whole };

// Printable ASCII, tab, line feed and carriage return.
bool is_basic_latin(char16_t unit) {
  constexpr unsigned breaks = 1u << '\t' | 1u << '\n' | 1u << '\r';
  return unit < 0x7F && (unit >= 0x20 || (breaks >> unit & 1) != 0);
}

char16_t swapped(char16_t unit) {
  return static_cast<char16_t>(unit << 8 | unit >> 8);
}

struct Census {
  std::size_t characters = 0;
  std::size_t basic_latin = 0;
  bool well_formed = true;
  // Stopped short: too many characters are not Basic Latin.
  bool gave_up = false;
};

// Characters of `units` read with each unit's bytes swapped or not, and how
// many are Basic Latin. With `open_end` a high surrogate last is taken as
// paired beyond the end, as in a sample. Stops early, short of the count,
// once more than `give_up` characters are not Basic Latin.
Census census(std::u16string_view units, bool swap, bool open_end,
              std::size_t give_up) {
  Census result;
  std::size_t others = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = swap ? swapped(units[i]) : units[i];
    ++result.characters;
    if (!is_surrogate(unit)) {
      const bool basic = is_basic_latin(unit);
      result.basic_latin += basic;
      others += !basic;
      if (others > give_up) {
        result.gave_up = true;
        return result;
      }
      continue;
    }
    ++others;
    if (is_high_surrogate(unit) && i + 1 == units.size()) {
      result.well_formed &= open_end;
    } else if (is_high_surrogate(unit) &&
               is_low_surrogate(swap ? swapped(units[i + 1]) : units[i + 1])) {
      ++i;
    } else {
      result.well_formed = false;
      return result;
    }
  }
  return result;
}

// Rule 1: the byte-swapped units read as UTF-16LE, mostly Basic Latin, where
// the big-endian reading is mostly not.
bool fits_little_endian(std::u16string_view units, Scope scope) {
  const bool sample = scope == Scope::sample;
  if (sample) units = units.substr(0, kSampleBytes / 2);
  // There are at most as many characters as units, so once more than a
  // tenth of the units are other characters the share cannot be reached.
  const std::size_t give_up = units.size() *
                              (kMostly.denominator - kMostly.numerator) /
                              kMostly.denominator;
  const Census little = census(units, true, sample, give_up);
  if (!little.well_formed || little.gave_up ||
      !at_least(little.basic_latin, little.characters, kMostly))
    return false;
  const Census big = census(units, false, sample, units.size());
  return !at_least(big.basic_latin, big.characters, kHalf);
}

// Copies bytes [from, to) of the reading to `out`.
void copy_bytes(std::u16string_view units, bool big_endian, std::size_t from,
                std::size_t to, unsigned char* out) {
  const UnitBytes in(units, big_endian);
  std::size_t at = from;
  if (at % 2 != 0 && at < to) *out++ = in[at++];
  const std::size_t whole = (to - at) / 2;
  const char16_t* const unit = units.data() + at / 2;
  const int first_shift = big_endian ? 8 : 0;
  for (std::size_t k = 0; k < whole; ++k) {
    out[2 * k] = static_cast<unsigned char>(unit[k] >> first_shift);
    out[2 * k + 1] = static_cast<unsigned char>(unit[k] >> (8 - first_shift));
  }
  at += 2 * whole;
  if (at < to) out[2 * whole] = in[at];
}

// Where the UTF-8 sequence that byte `at` of the reading falls into starts,
// if the bytes are UTF-8: a block that ends there leaves valid UTF-8 valid.
// At least 3 bytes must come before `at`.
std::size_t utf8_sequence_start(std::u16string_view units, bool big_endian,
                                std::size_t at) {
  const UnitBytes in(units, big_endian);
  // More than three continuation bytes in a row are malformed anyway.
  for (int k = 0; k < 3 && is_continuation(in[at]); ++k) --at;
  return at;
}

// Whether `text` holds a control character (U+0000-U+001F, U+007F-U+009F)
// other than tab, line feed and carriage return.
bool holds_control(std::u16string_view text) {
  // Without a branch in the loop, so that it runs on vectors.
  unsigned refused = 0;
  for (const char16_t c : text) {
    refused |=
        (unsigned{c < 0x20} & (c != u'\t') & (c != u'\n') & (c != u'\r')) |
        (static_cast<char16_t>(c - 0x7F) <= 0x9F - 0x7F);
  }
  return refused != 0;
}

// Whether the bytes of the reading from byte `from` on are UTF-8, and with
// `printable` also hold no control character but tab, line feed and carriage
// return. The strict decoder judges the bytes a block at a time, each block
// cut where a sequence starts, so that valid UTF-8 stays valid; the sample
// and the whole text are held to the same test.
bool reads_utf8(std::u16string_view units, bool big_endian, std::size_t from,
                bool printable, Scope scope) {
  const auto sequence_start = [&](std::size_t at) {
    return utf8_sequence_start(units, big_endian, at);
  };
  std::size_t end = 2 * units.size();
  if (scope == Scope::sample && end > kSampleBytes)
    end = sequence_start(kSampleBytes);
  constexpr std::size_t block = 16 * 1024;
  std::vector<unsigned char> bytes(block);
  std::u16string text(block, u'\0');
  for (std::size_t at = from; at < end;) {
    const std::size_t stop =
        end - at > block ? sequence_start(at + block) : end;
    copy_bytes(units, big_endian, at, stop, bytes.data());
    const std::size_t length =
        detail::utf8_to_utf16(bytes.data(), stop - at, text.data());
    if (length == static_cast<std::size_t>(-1)) return false;
    if (printable && holds_control(std::u16string_view(text).substr(0, length)))
      return false;
    at = stop;
  }
  return true;
}

// Rule 2: the bytes read as UTF-8 with no control character but tab, line
// feed and carriage return. What is left is printable ASCII, or text with
// multi-byte sequences, both far likelier as UTF-8 than as the UTF-16 the
// cascade read.
bool fits_utf8(std::u16string_view units, bool big_endian, Scope scope) {
  return reads_utf8(units, big_endian, 0, true, scope);
}

// A byte-order mark at the start of the bytes: the encoding it names and
// its length.
struct Mark {
  Encoding encoding = Encoding::none;
  std::size_t bytes = 0;
};

Mark leading_mark(std::u16string_view units, bool big_endian) {
  const UnitBytes in(units, big_endian);
  if (in.size() >= 2 && in[0] == 0xFF && in[1] == 0xFE)
    return {Encoding::utf16le, 2};
  if (in.size() >= 2 && in[0] == 0xFE && in[1] == 0xFF)
    return {Encoding::utf16be, 2};
  if (in.size() >= 3 && in[0] == 0xEF && in[1] == 0xBB && in[2] == 0xBF)
    return {Encoding::utf8, 3};
  return {};
}

// Rule 3: the encoding the mark names reads the bytes. In UTF-16 two units
// must follow the mark, as the cascade reads no fewer than four bytes as
// UTF-16; the cascade's own order reads them already.
bool fits_mark(std::u16string_view units, bool big_endian, const Mark& mark,
               Scope scope) {
  if (mark.encoding == Encoding::utf8)
    return reads_utf8(units, big_endian, mark.bytes, false, scope);
  if (units.size() < 3) return false;
  if ((mark.encoding == Encoding::utf16be) == big_endian) return true;
  const bool sample = scope == Scope::sample;
  if (sample) units = units.substr(0, kSampleBytes / 2);
  return census(units, true, sample, units.size()).well_formed;
}

// The bytes of Latin text in ISO-8859-1: printable (20-7E, A0-FF), tab, line
// feed, carriage return.
constexpr std::array<bool, 256> kLatinTextBytes = [] {
  std::array<bool, 256> table{};
  for (std::size_t byte = 0; byte < table.size(); ++byte)
    table[byte] = (byte >= 0x20 && byte < 0x7F) || byte >= 0xA0 ||
                  byte == '\t' || byte == '\n' || byte == '\r';
  return table;
}();

// Whether the character that starts with `unit` (a high surrogate for one
// above U+FFFF: its plane follows from it alone) is east Asian or private
// use: what Latin letters, digits and accented letters make, read two at a
// time as UTF-16.
bool is_east_asian_or_private(char16_t unit) {
  if (is_high_surrogate(unit)) {
    const unsigned plane = ((unit - 0xD800u) >> 6) + 1;
    return plane == 2 || plane == 3 || plane >= 15;
  }
  return (unit >= 0x2E80 && unit <= 0xA4CF) ||
         (unit >= 0xAC00 && unit <= 0xD7FF) ||
         (unit >= 0xE000 && unit <= 0xFAFF) ||
         (unit >= 0xFF00 && unit <= 0xFFEF);
}

// Rule 4: every byte is one of Latin text in ISO-8859-1, and the UTF-16 the
// cascade read is at least half east Asian or private use, as Latin text
// read two bytes at a time is. Printable bytes that are also UTF-8 fit rule
// 2 first, so what reaches this rule is not UTF-8.
bool fits_latin1(std::u16string_view units, Scope scope) {
  if (scope == Scope::sample) units = units.substr(0, kSampleBytes / 2);
  // Ordinary UTF-16 fails at its first NUL or C1 byte, so stop there.
  for (const char16_t unit : units) {
    if (!kLatinTextBytes[unit >> 8] || !kLatinTextBytes[unit & 0xFF])
      return false;
  }
  // The reading is well-formed: every low surrogate ends a pair that its
  // high one counts for. A sample may end on a high surrogate.
  std::size_t characters = 0;
  std::size_t east_asian = 0;
  for (const char16_t unit : units) {
    const bool counts = !is_low_surrogate(unit);
    characters += counts;
    east_asian += counts && is_east_asian_or_private(unit);
  }
  return at_least(east_asian, characters, kHalf);
}

// At most `limit` units of the other reading's text, whole characters only,
// after `from` bytes of a mark it takes.
std::u16string preview_of(std::u16string_view units, bool big_endian,
                          Encoding other, std::size_t from, std::size_t limit) {
  std::u16string preview;
  if (other == Encoding::utf16be || other == Encoding::utf16le) {
    const bool swap = (other == Encoding::utf16be) != big_endian;
    const auto unit_at = [&](std::size_t i) {
      return swap ? swapped(units[i]) : units[i];
    };
    for (std::size_t i = from / 2; i < units.size(); ++i) {
      const char16_t unit = unit_at(i);
      const bool pair = is_high_surrogate(unit) && i + 1 < units.size();
      if (preview.size() + (pair ? 2 : 1) > limit) break;
      preview += unit;
      if (pair) preview += unit_at(++i);
    }
    return preview;
  }
  const std::size_t total = 2 * units.size();
  if (other == Encoding::latin1) {
    const UnitBytes in(units, big_endian);
    for (std::size_t i = 0; i < total && i < limit; ++i) preview += in[i];
    return preview;
  }
  // Three bytes make at least one unit, unless the bytes run out.
  std::size_t end = limit >= (total - from) / 3 ? total : from + 3 * limit + 3;
  if (end < total) end = utf8_sequence_start(units, big_endian, end);
  std::vector<unsigned char> bytes(end - from);
  copy_bytes(units, big_endian, from, end, bytes.data());
  preview.resize(bytes.size());
  preview.resize(
      detail::utf8_to_utf16(bytes.data(), bytes.size(), preview.data()));
  if (preview.size() > limit) {
    preview.resize(limit);
    if (limit > 0 && is_high_surrogate(preview.back())) preview.pop_back();
  }
  return preview;
}

}  // namespace

MalformedBytes::MalformedBytes(Encoding encoding, Malformation reason,
                               std::size_t byte_offset, std::size_t hex_begin,
                               std::size_t hex_end, const std::string& message)
    : CodecError(message),
      encoding_(encoding),
      reason_(reason),
      offset_(byte_offset),
      hex_begin_(hex_begin),
      hex_end_(hex_end) {}

DecodedText decode_hex_as(std::u16string_view hex, Encoding encoding) {
  if (encoding != Encoding::utf16be && encoding != Encoding::utf16le &&
      encoding != Encoding::utf8 && encoding != Encoding::latin1) {
    throw std::invalid_argument("decode_hex_as needs an encoding to read as");
  }
  const auto& kernels = detail::active_kernels();
  detail::HexBytes in = detail::hex_to_bytes(hex, kernels);
  DecodedText result{{}, Encoding::none, in.digits, in.ignored};
  if (in.digits == 0) return result;
  result.encoding = encoding;
  const std::size_t n = in.size();
  const unsigned char* const bytes = in.data();

  if (encoding == Encoding::utf16be || encoding == Encoding::utf16le) {
    // As decode_hex does it: the units replace the bytes in place.
    const std::size_t units = n / 2;
    std::u16string& text = in.storage;
    text.resize(units);
    const bool read = kernels.utf16_from_bytes(
        bytes, units, encoding == Encoding::utf16be, text.data());
    if (!read || n % 2 != 0) {
      const Fault fault = first_utf16_fault(text, n);
      const char16_t unit = fault.reason == Malformation::odd_byte_count
                                ? 0
                                : text[fault.offset / 2];
      throw_malformed(hex, encoding, fault, unit, n, kernels);
    }
    result.text = detail::fitted(std::move(text));
    return result;
  }

  result.text = detail::uninitialized_u16string(n);
  if (encoding == Encoding::latin1) {
    for (std::size_t i = 0; i < n; ++i) result.text[i] = bytes[i];
    return result;
  }
  const std::size_t units = detail::utf8_to_utf16(bytes, n, result.text.data());
  if (units == static_cast<std::size_t>(-1)) {
    throw_malformed(hex, encoding, first_utf8_fault(bytes, n), 0, n, kernels);
  }
  result.text.resize(units);
  return result;
}

std::optional<OtherReading> likelier_reading(const DecodedText& automatic,
                                             std::size_t preview_units) {
  const bool big_endian = automatic.encoding == Encoding::utf16be;
  if ((!big_endian && automatic.encoding != Encoding::utf16le) ||
      automatic.text.empty())
    return std::nullopt;
  const std::u16string_view units = automatic.text;
  const bool sampled = 2 * units.size() > kSampleBytes;
  const Mark mark = leading_mark(units, big_endian);
  enum class Rule { little_endian, utf8, byte_order_mark, latin1 };
  // A rule counts if it fits the whole text, which a text longer than the
  // sample must first let it fit the sample; the first rule that does wins.
  const auto fits = [&](Rule rule, Scope scope) {
    switch (rule) {
      case Rule::little_endian:
        return fits_little_endian(units, scope);
      case Rule::utf8:
        return fits_utf8(units, big_endian, scope);
      case Rule::byte_order_mark:
        return fits_mark(units, big_endian, mark, scope);
      case Rule::latin1:
        return fits_latin1(units, scope);
    }
    return false;
  };
  for (const auto& [rule, other] :
       {std::pair{Rule::little_endian, Encoding::utf16le},
        std::pair{Rule::utf8, Encoding::utf8},
        std::pair{Rule::byte_order_mark, mark.encoding},
        std::pair{Rule::latin1, Encoding::latin1}}) {
    if (rule == Rule::little_endian && !big_endian) continue;
    if (rule == Rule::byte_order_mark && mark.encoding == Encoding::none)
      continue;
    if (sampled && !fits(rule, Scope::sample)) continue;
    if (!fits(rule, Scope::whole)) continue;
    const std::size_t mark_bytes = other == mark.encoding ? mark.bytes : 0;
    return OtherReading{
        other, preview_of(units, big_endian, other, mark_bytes, preview_units),
        mark_bytes};
  }
  return std::nullopt;
}

}  // namespace tavrolin
