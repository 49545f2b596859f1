// The GSM 7-bit alphabet both ways, packed septets, and what a text costs.
#include <algorithm>
#include <array>
#include <stdexcept>

#include "sms/sms.h"
#include "sms/sms_text.h"

namespace tavrolin::sms {
namespace {

constexpr char16_t kNone = 0xFFFF;

// TS 23.038 §6.2.1: the default alphabet, code by code. 0x09 is the capital
// C with cedilla the standard's table shows (some mappings read it small).
// 0x1B is the escape to the extension table and stands for no character.
constexpr std::array<char16_t, 128> kDefault = {
    u'@',      u'\u00A3', u'$',      u'\u00A5', u'\u00E8', u'\u00E9', u'\u00F9',
    u'\u00EC', u'\u00F2', u'\u00C7', u'\n',     u'\u00D8', u'\u00F8', u'\r',
    u'\u00C5', u'\u00E5', u'\u0394', u'_',      u'\u03A6', u'\u0393', u'\u039B',
    u'\u03A9', u'\u03A0', u'\u03A8', u'\u03A3', u'\u0398', u'\u039E', kNone,
    u'\u00C6', u'\u00E6', u'\u00DF', u'\u00C9', u' ',      u'!',      u'"',
    u'#',      u'\u00A4', u'%',      u'&',      u'\'',     u'(',      u')',
    u'*',      u'+',      u',',      u'-',      u'.',      u'/',      u'0',
    u'1',      u'2',      u'3',      u'4',      u'5',      u'6',      u'7',
    u'8',      u'9',      u':',      u';',      u'<',      u'=',      u'>',
    u'?',      u'\u00A1', u'A',      u'B',      u'C',      u'D',      u'E',
    u'F',      u'G',      u'H',      u'I',      u'J',      u'K',      u'L',
    u'M',      u'N',      u'O',      u'P',      u'Q',      u'R',      u'S',
    u'T',      u'U',      u'V',      u'W',      u'X',      u'Y',      u'Z',
    u'\u00C4', u'\u00D6', u'\u00D1', u'\u00DC', u'\u00A7', u'\u00BF', u'a',
    u'b',      u'c',      u'd',      u'e',      u'f',      u'g',      u'h',
    u'i',      u'j',      u'k',      u'l',      u'm',      u'n',      u'o',
    u'p',      u'q',      u'r',      u's',      u't',      u'u',      u'v',
    u'w',      u'x',      u'y',      u'z',      u'\u00E4', u'\u00F6', u'\u00F1',
    u'\u00FC', u'\u00E0'};

// TS 23.038 §6.2.1.1: the extension table, the ten codes it fills.
struct Extension {
  std::uint8_t code;
  char16_t character;
};
constexpr std::array<Extension, 10> kExtension = {{{0x0A, u'\f'},
                                                   {0x14, u'^'},
                                                   {0x28, u'{'},
                                                   {0x29, u'}'},
                                                   {0x2F, u'\\'},
                                                   {0x3C, u'['},
                                                   {0x3D, u'~'},
                                                   {0x3E, u']'},
                                                   {0x40, u'|'},
                                                   {0x65, u'\u20AC'}}};

constexpr std::array<char16_t, 128> make_extension_table() {
  std::array<char16_t, 128> table{};
  for (auto& c : table) c = kNone;
  for (const auto& e : kExtension) table[e.code] = e.character;
  return table;
}
constexpr std::array<char16_t, 128> kExtensionTable = make_extension_table();

// Basic Latin to septets: the default code, 0x80 | the extension code, or
// 0xFF where neither table has the character.
constexpr std::array<std::uint8_t, 128> make_ascii_codes() {
  std::array<std::uint8_t, 128> codes{};
  for (auto& c : codes) c = 0xFF;
  for (std::size_t i = 0; i < 128; ++i)
    if (kDefault[i] < 128) codes[kDefault[i]] = static_cast<std::uint8_t>(i);
  for (const auto& e : kExtension)
    if (e.character < 128)
      codes[e.character] = static_cast<std::uint8_t>(0x80 | e.code);
  return codes;
}
constexpr std::array<std::uint8_t, 128> kAsciiCodes = make_ascii_codes();

// Reads septet `index` of `octets` from bit `bit_offset`.
inline std::uint8_t septet_at(std::string_view octets, std::size_t index,
                              unsigned bit_offset) {
  const std::size_t bit = bit_offset + 7 * index;
  const std::size_t byte = bit / 8;
  const unsigned shift = bit % 8;
  unsigned value =
      static_cast<unsigned>(static_cast<unsigned char>(octets[byte])) >> shift;
  if (shift > 1 && byte + 1 < octets.size())
    value |= static_cast<unsigned>(static_cast<unsigned char>(octets[byte + 1]))
             << (8 - shift);
  return static_cast<std::uint8_t>(value & 0x7F);
}

// The escape rule of TS 23.038 §6.2.1.1: escape + a code the extension
// table lacks reads as the default alphabet's character for that code;
// escape + escape (kept for a further table) and a last escape read as a
// space.
// The character that septet `i` of `count` starts, `i` moved past it (an
// escape takes the septet after it too); an escape the extension table
// lacks is noted in `unknown`.
template <typename SeptetAt>
char16_t character_at(SeptetAt&& septet, std::size_t& i, std::size_t count,
                      std::vector<std::size_t>& unknown) {
  const std::uint8_t code = septet(i);
  if (code != kGsm7Escape) {
    ++i;
    return kDefault[code];
  }
  if (i + 1 == count) {
    unknown.push_back(i++);
    return u' ';
  }
  const std::uint8_t next = septet(i + 1);
  const char16_t extended = kExtensionTable[next];
  if (extended == kNone) unknown.push_back(i);
  i += 2;
  if (extended != kNone) return extended;
  return next == kGsm7Escape ? u' ' : kDefault[next];
}

template <typename SeptetAt>
Gsm7Text decode_septets(std::size_t count, SeptetAt&& septet) {
  Gsm7Text result;
  result.text.reserve(count);
  for (std::size_t i = 0; i < count;)
    result.text.push_back(
        character_at(septet, i, count, result.unknown_escapes));
  return result;
}

}  // namespace

char16_t gsm7_default_char(std::uint8_t code) noexcept {
  return code < 128 ? kDefault[code] : kNone;
}

char16_t gsm7_extension_char(std::uint8_t code) noexcept {
  return code < 128 ? kExtensionTable[code] : kNone;
}

Gsm7Code gsm7_code(char32_t character) noexcept {
  Gsm7Code result;
  if (character < 128) {
    const std::uint8_t code = kAsciiCodes[character];
    if (code == 0xFF) return result;
    if (code & 0x80) {
      result.count = 2;
      result.septets[0] = kGsm7Escape;
      result.septets[1] = code & 0x7F;
    } else {
      result.count = 1;
      result.septets[0] = code;
    }
    return result;
  }
  for (std::size_t i = 0; i < kDefault.size(); ++i) {
    if (kDefault[i] == character && kDefault[i] != kNone) {
      result.count = 1;
      result.septets[0] = static_cast<std::uint8_t>(i);
      return result;
    }
  }
  for (const auto& e : kExtension) {
    if (e.character == character) {
      result.count = 2;
      result.septets[0] = kGsm7Escape;
      result.septets[1] = e.code;
      return result;
    }
  }
  return result;
}

std::string encode_gsm7(std::u16string_view text) {
  std::string septets;
  septets.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto [character, units] = detail::character_at(text, i);
    const Gsm7Code code = gsm7_code(character);
    if (code.count == 0)
      throw CodecError("GSM 7-bit has no " + code_point_name(character) +
                       " (at position " + std::to_string(i) + ").");
    for (std::uint8_t k = 0; k < code.count; ++k)
      septets.push_back(static_cast<char>(code.septets[k]));
    i += units;
  }
  return septets;
}

Gsm7Text decode_gsm7(std::string_view septets) {
  return decode_septets(septets.size(), [&](std::size_t i) {
    return static_cast<std::uint8_t>(septets[i] & 0x7F);
  });
}

// TS 23.038 §6.1.2.1.1: septets follow one another from the low bits of
// each octet up; §6.1.2.3.1 (the CR padding of seven spare bits).
std::string pack_septets(std::string_view septets, unsigned bit_offset) {
  if (bit_offset > 6) throw std::invalid_argument("bit offset above 6");
  const std::size_t bits = bit_offset + 7 * septets.size();
  std::string octets((bits + 7) / 8, '\0');
  for (std::size_t i = 0; i < septets.size(); ++i) {
    const unsigned value = static_cast<unsigned char>(septets[i]) & 0x7Fu;
    const std::size_t bit = bit_offset + 7 * i;
    const std::size_t byte = bit / 8;
    const unsigned shift = bit % 8;
    octets[byte] = static_cast<char>(static_cast<unsigned char>(octets[byte]) |
                                     ((value << shift) & 0xFF));
    if (shift > 1) octets[byte + 1] = static_cast<char>(value >> (8 - shift));
  }
  if (!septets.empty() && bits % 8 == 1) {
    // Seven spare bits: CR there, which a reader without a length drops.
    octets.back() = static_cast<char>(
        static_cast<unsigned char>(octets.back()) | (0x0D << 1));
  }
  return octets;
}

std::string unpack_septets(std::string_view octets, std::size_t count,
                           unsigned bit_offset) {
  if (bit_offset > 6) throw std::invalid_argument("bit offset above 6");
  if (count > 0 && bit_offset + 7 * count > 8 * octets.size())
    throw std::out_of_range("fewer septets than asked for");
  std::string septets(count, '\0');
  for (std::size_t i = 0; i < count; ++i)
    septets[i] = static_cast<char>(septet_at(octets, i, bit_offset));
  return septets;
}

Gsm7Text decode_gsm7_packed(std::string_view octets, std::size_t count,
                            unsigned bit_offset) {
  if (bit_offset > 6) throw std::invalid_argument("bit offset above 6");
  if (count > 0 && bit_offset + 7 * count > 8 * octets.size())
    throw std::out_of_range("fewer septets than asked for");
  if (bit_offset == 0) {
    // Seven octets make eight septets: one 64-bit load, eight table reads.
    // A group that holds an escape is read septet by septet, as the
    // general loop does, and the groups go on at the next whole one.
    Gsm7Text result;
#if defined(__cpp_lib_string_resize_and_overwrite)
    // Every unit up to the last one kept is written below; skip the zero
    // fill.
    result.text.resize_and_overwrite(
        count, [](char16_t*, std::size_t n) { return n; });
#else
    result.text.resize(count);
#endif
    char16_t* const out = result.text.data();
    const auto* in = reinterpret_cast<const unsigned char*>(octets.data());
    // Whole groups whose 64-bit load stays inside the octets.
    const std::size_t loads =
        octets.size() >= 8 ? (octets.size() - 8) / 7 + 1 : 0;
    const std::size_t groups = std::min(count / 8, loads);
    std::size_t i = 0;
    std::size_t o = 0;
    // One character from septet i on, as the general loop reads it.
    const auto septet = [&](std::size_t k) { return septet_at(octets, k, 0); };
    const auto step = [&] {
      out[o++] = character_at(septet, i, count, result.unknown_escapes);
    };
    while (i < count) {
      if (i % 8 != 0 || i / 8 >= groups) {
        step();
        continue;
      }
      // Whole groups up to the first that holds an escape, with the output
      // position in a local of its own, which step() never sees.
      std::size_t g = i / 8;
      char16_t* lane = out + o;
      for (; g < groups; ++g, lane += 8) {
        // Little-endian whatever the processor: compilers make this one
        // load.
        const unsigned char* group = in + 7 * g;
        std::uint64_t word = 0;
        for (unsigned k = 0; k < 8; ++k)
          word |= std::uint64_t{group[k]} << (8 * k);
        unsigned found = 0;
        for (unsigned k = 0; k < 8; ++k) {
          const auto code = static_cast<std::uint8_t>((word >> (7 * k)) & 0x7F);
          found |= code == kGsm7Escape;
          lane[k] = kDefault[code];
        }
        if (found != 0) break;
      }
      o = static_cast<std::size_t>(lane - out);
      i = 8 * g;
      // The lanes written are written again, one character at a time.
      if (g < groups) {
        const std::size_t end = i + 8;
        while (i < end) step();
      }
    }
    result.text.resize(o);
    return result;
  }
  return decode_septets(
      count, [&](std::size_t i) { return septet_at(octets, i, bit_offset); });
}

std::size_t septets_without_length(std::string_view octets,
                                   unsigned bit_offset) {
  const std::size_t bits = 8 * octets.size();
  if (bits < bit_offset + 7) return 0;
  std::size_t count = (bits - bit_offset) / 7;
  // A whole number of septets: the last one fills the last octet's seven
  // spare bits.
  if ((bits - bit_offset) % 7 == 0) {
    const std::uint8_t last = septet_at(octets, count - 1, bit_offset);
    if (last == 0x0D || last == 0) --count;
  }
  return count;
}

// ---------------------------------------------------------------------------

namespace {

constexpr std::size_t kGsm7Single = 160;
constexpr std::size_t kGsm7Part = 153;
constexpr std::size_t kUcs2Single = 70;
constexpr std::size_t kUcs2Part = 67;

// Parts for items of 1 or 2 (escape + code, surrogate pair) that are never
// split: one part up to `single`, else greedily `per_part` a part.
template <typename Sizes>
std::size_t count_parts(std::size_t total, std::size_t single,
                        std::size_t per_part, Sizes&& sizes) {
  if (total <= single) return 1;
  std::size_t parts = 1;
  std::size_t used = 0;
  sizes([&](std::size_t size) {
    if (used + size > per_part) {
      ++parts;
      used = 0;
    }
    used += size;
  });
  return parts;
}

}  // namespace

SmsCost sms_cost(std::u16string_view text) {
  SmsCost cost;
  cost.units = text.size();
  std::size_t position = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto [character, units] = detail::character_at(text, i);
    ++position;
    const Gsm7Code code = gsm7_code(character);
    if (code.count == 0) {
      if (cost.culprit_count++ < SmsCost::kListedCulprits)
        cost.culprits.push_back({character, i, position});
    } else {
      cost.septets += code.count;
    }
    i += units;
  }
  cost.fits_gsm7 = cost.culprits.empty();
  const auto gsm7_sizes = [&](auto&& take) {
    for (std::size_t i = 0; i < text.size();) {
      const auto [character, units] = detail::character_at(text, i);
      const Gsm7Code code = gsm7_code(character);
      if (code.count != 0) take(code.count);
      i += units;
    }
  };
  const std::size_t gsm7_parts =
      count_parts(cost.septets, kGsm7Single, kGsm7Part, gsm7_sizes);
  cost.parts_without_culprits = gsm7_parts;
  if (cost.fits_gsm7) {
    cost.parts = gsm7_parts;
    cost.part_capacity = gsm7_parts == 1 ? kGsm7Single : kGsm7Part;
    return cost;
  }
  cost.parts =
      count_parts(cost.units, kUcs2Single, kUcs2Part, [&](auto&& take) {
        for (std::size_t i = 0; i < text.size();) {
          const std::size_t units = detail::character_at(text, i).units;
          take(units);
          i += units;
        }
      });
  cost.part_capacity = cost.parts == 1 ? kUcs2Single : kUcs2Part;
  return cost;
}

std::optional<std::size_t> next_culprit(std::u16string_view text,
                                        std::size_t from, bool backward) {
  const std::size_t size = text.size();
  if (size == 0) return std::nullopt;
  from = std::min(from, size);
  if (from > 0 && from < size && is_low_surrogate(text[from]) &&
      is_high_surrogate(text[from - 1])) {
    --from;
  }
  // The character that starts at `at`, or nothing for the low half of a
  // pair, which its high half stands for.
  const auto culprit_at = [&](std::size_t at) {
    if (at > 0 && is_low_surrogate(text[at]) && is_high_surrogate(text[at - 1]))
      return false;
    return gsm7_code(detail::character_at(text, at).character).count == 0;
  };
  for (std::size_t step = 0; step < size; ++step) {
    // Round the text once, starting at `from` or just before it.
    const std::size_t at =
        backward ? (from + 2 * size - 1 - step) % size : (from + step) % size;
    if (culprit_at(at)) return at;
  }
  return std::nullopt;
}

std::u16string cost_sentence(const SmsCost& cost) {
  const auto parts = [](std::size_t n) {
    return std::to_string(n) + (n == 1 ? " part" : " parts");
  };
  std::string head;
  std::u16string sentence;
  if (cost.fits_gsm7) {
    head = "GSM 7-bit: " + parts(cost.parts);
    if (cost.parts == 1)
      head += " (" + std::to_string(cost.septets) + " of 160 septets)";
    else
      head += " (" + std::to_string(cost.septets) + " septets, 153 a part)";
    sentence = detail::widen(head);
  } else {
    head = "Needs UCS-2, " + parts(cost.parts);
    if (cost.parts == 1)
      head += " (" + std::to_string(cost.units) + " of 70 units)";
    sentence = detail::widen(head + ": ");
    const Culprit& first = cost.culprits.front();
    detail::append_character(sentence, first.character);
    sentence += detail::widen(" (" + code_point_name(first.character) +
                              ") at " + std::to_string(first.position));
    if (cost.culprit_count > 1)
      sentence += detail::widen(
          " and " + std::to_string(cost.culprit_count - 1) + " more");
    sentence += detail::widen("; without them, GSM 7-bit in " +
                              parts(cost.parts_without_culprits));
  }
  if (cost.parts > kMaxParts)
    sentence += detail::widen(
        "; more than the 255 parts one concatenated message can have");
  sentence += u'.';
  return sentence;
}

}  // namespace tavrolin::sms
