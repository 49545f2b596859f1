// Which hex digits made which characters. The link holds only checkpoints;
// a question reads the text and the hex near its answer through readers.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <iterator>
#include <string>
#include <string_view>

#include "codec/hex_codec.h"
#include "codec/kernels.h"

namespace tavrolin {
namespace {

// UTF-8 bytes of one unit; a surrogate is half of a 4-byte sequence. Summed
// over a character's units, this gives the character's bytes.
constexpr std::size_t utf8_bytes_of(char16_t unit) {
  return std::size_t{1} + (unit >= 0x80) + (unit >= 0x800) -
         ((unit & 0xF800) == 0xD800);
}

// UTF-8 bytes of n units; a sum in 32 bits over 16-bit lanes, so that the
// compiler vectorizes it.
std::size_t utf8_bytes_in(const char16_t* in, std::size_t n) {
  std::uint32_t extra = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint16_t unit = in[i];
    extra += static_cast<std::uint16_t>((unit >= 0x80) + (unit >= 0x800) -
                                        ((unit & 0xF800) == 0xD800));
  }
  return n + extra;
}

// The position of digit number `target` in `hex`, scanning on from
// `position`, where `seen` digits lie before. Whole blocks are counted on
// the fast kernels, the block that holds the digit in smaller ones, and only
// the last few units one by one.
class DigitFinder {
 public:
  DigitFinder(std::u16string_view hex, const detail::Kernels& kernels)
      : hex_(hex), count_(kernels.count_hex_digits) {}

  std::size_t find(std::size_t target) {
    for (const std::size_t block : {std::size_t{512}, std::size_t{32}}) {
      while (hex_.size() - position_ >= block) {
        const std::size_t digits = count_(hex_.data() + position_, block);
        if (seen_ + digits > target) break;
        seen_ += digits;
        position_ += block;
      }
    }
    for (; position_ < hex_.size(); ++position_) {
      if (!is_hex_digit(hex_[position_])) continue;
      if (seen_ == target) return position_;
      ++seen_;
    }
    return hex_.size();
  }

 private:
  std::u16string_view hex_;
  std::size_t (*count_)(const char16_t*, std::size_t);
  std::size_t position_ = 0;
  std::size_t seen_ = 0;
};

// Units of a text or a hex from `begin` on, read through a reader in
// slices that double, as far as a question needs them.
class Window {
 public:
  Window(const DigitLink::Reader& read, std::size_t size, std::size_t begin)
      : read_(&read), size_(size), begin_(begin) {}

  [[nodiscard]] std::size_t begin() const { return begin_; }
  [[nodiscard]] std::size_t end() const { return begin_ + units_.size(); }

  // Reads up to `end` (exclusive) in one slice, where a question knows how
  // far it goes.
  void need(std::size_t end) {
    if (end <= this->end()) return;
    slice_ = std::max<std::size_t>(64, end - this->end());
    (void)read_to(end);
  }

  // Whether unit `i` (at or after begin()) exists; a scan that runs past
  // what was read reads on in slices that double.
  bool has(std::size_t i) {
    while (i >= end()) {
      if (!read_to(std::max(i + 1, end() + slice_))) return false;
      slice_ *= 2;
    }
    return true;
  }

  // Unit `i`, once has(i).
  [[nodiscard]] char16_t operator[](std::size_t i) const {
    return units_[i - begin_];
  }

 private:
  bool read_to(std::size_t to) {
    const std::size_t from = end();
    to = std::min(size_, to);
    if (from >= to) return false;
    const std::u16string more = (*read_)(from, to);
    // A reader that gives less than asked marks the end of what exists.
    if (more.empty()) {
      size_ = from;
      return false;
    }
    units_.append(more, 0, to - from);
    return true;
  }

  const DigitLink::Reader* read_;
  std::size_t size_;
  std::size_t begin_;
  std::size_t slice_ = 64;
  std::u16string units_;
};

}  // namespace

// One question: the windows it has read, so that its steps share them.
class DigitLink::Query {
 public:
  Query(const DigitLink& link, const Reader& text, const Reader& hex)
      : link_(link), text_(text), hex_(hex) {}

  // A character: its units and its bytes.
  struct Character {
    std::size_t unit_begin = 0;
    std::size_t unit_end = 0;
    std::size_t byte_begin = 0;
    std::size_t byte_end = 0;
  };

  Made made(const Character& first, const Character& last) {
    return {{first.unit_begin, last.unit_end},
            {first.byte_begin, last.byte_end},
            {position_of_digit(2 * first.byte_begin),
             std::min(position_of_digit(2 * last.byte_end - 1) + 1,
                      link_.hex_size_)}};
  }

  // The character that holds text unit `unit` (< text units).
  Character character_at_unit(std::size_t unit) {
    // Both edges of a pair in one read; UTF-8 reads from the checkpoint
    // anyway, and the edges come with it.
    const std::size_t width = fixed_width();
    (void)text_window(width == 0 ? checkpoint_by_unit(unit).unit
                                 : std::max<std::size_t>(unit, 1) - 1,
                      unit + 2);
    const std::size_t begin = starts_character(unit) ? unit : unit - 1;
    const std::size_t end = character_end(begin);
    if (width != 0) return {begin, end, width * begin, width * end};
    const std::size_t byte = utf8_byte_of_unit(begin);
    std::size_t bytes = 0;
    Window& window = text_window(begin, end);
    for (std::size_t i = begin; i < end && window.has(i); ++i)
      bytes += utf8_bytes_of(window[i]);
    return {begin, end, byte, byte + bytes};
  }

  // The character that holds byte `byte` (< bytes).
  Character character_at_byte(std::size_t byte) {
    const std::size_t width = fixed_width();
    if (width != 0)
      return character_at_unit(std::min(byte / width, link_.units_ - 1));
    // UTF-8: walk the characters from the checkpoint before the byte.
    const auto after = std::upper_bound(
        link_.checkpoints_.begin(), link_.checkpoints_.end(), byte,
        [](std::size_t b, const Checkpoint& c) { return b < c.byte; });
    const Checkpoint& from = *std::prev(after);
    // A unit makes at least one byte, so the character starts within this.
    Window& window = text_window(from.unit, from.unit + (byte - from.byte) + 2);
    Character character{from.unit, from.unit, from.byte, from.byte};
    for (std::size_t unit = from.unit;
         unit < link_.units_ && window.has(unit);) {
      std::size_t bytes = utf8_bytes_of(window[unit]);
      std::size_t end = unit + 1;
      if (is_high_surrogate(window[unit]) && window.has(end) &&
          is_low_surrogate(window[end])) {
        bytes += utf8_bytes_of(window[end]);
        ++end;
      }
      character = {unit, end, character.byte_end, character.byte_end + bytes};
      if (character.byte_end > byte) break;
      unit = end;
    }
    return character;
  }

  // Digits in hex units [0, position).
  std::size_t digits_before(std::size_t position) {
    if (link_.plain_) return position;
    const auto after = std::upper_bound(
        link_.checkpoints_.begin(), link_.checkpoints_.end(), position,
        [](std::size_t p, const Checkpoint& c) { return p < c.digit; });
    if (after == link_.checkpoints_.begin()) return 0;
    const Checkpoint& from = *std::prev(after);
    std::size_t digits = 2 * from.byte;
    Window& window = hex_window(from.digit, position);
    for (std::size_t i = from.digit; i < position && window.has(i); ++i)
      digits += is_hex_digit(window[i]);
    return digits;
  }

  // Hex unit of digit number `digit`; the end of the hex if there is none.
  std::size_t position_of_digit(std::size_t digit) {
    if (link_.plain_) return std::min(digit, link_.hex_size_);
    const auto after = std::upper_bound(
        link_.checkpoints_.begin(), link_.checkpoints_.end(), digit,
        [](std::size_t d, const Checkpoint& c) { return d < 2 * c.byte; });
    const Checkpoint& from = *std::prev(after);
    std::size_t seen = 2 * from.byte;
    // Noise may lie anywhere, so the first slice guesses from the noise of
    // the whole hex, with a margin; further slices double.
    const std::size_t digits = 2 * link_.bytes_;
    const std::size_t guess =
        (digit - seen + 1) * (link_.hex_size_ + digits / 4) / digits + 16;
    Window& window = hex_window(from.digit, from.digit + guess);
    for (std::size_t i = from.digit; window.has(i); ++i) {
      if (!is_hex_digit(window[i])) continue;
      if (seen == digit) return i;
      ++seen;
    }
    return link_.hex_size_;
  }

 private:
  // Bytes per text unit, or 0 for UTF-8.
  [[nodiscard]] std::size_t fixed_width() const {
    switch (link_.encoding_) {
      case Encoding::utf8:
        return 0;
      case Encoding::latin1:
        return 1;
      default:
        return 2;
    }
  }

  bool starts_character(std::size_t unit) {
    if (unit == 0) return true;
    Window& window = text_window(unit - 1, unit + 1);
    return !(window.has(unit) && is_low_surrogate(window[unit]) &&
             is_high_surrogate(window[unit - 1]));
  }

  // The end of the character that starts at `begin`.
  std::size_t character_end(std::size_t begin) {
    Window& window = text_window(begin, begin + 2);
    const bool pair = window.has(begin + 1) &&
                      is_high_surrogate(window[begin]) &&
                      is_low_surrogate(window[begin + 1]);
    return begin + (pair ? 2 : 1);
  }

  // The first UTF-8 byte of the character that starts at `unit`.
  const Checkpoint& checkpoint_by_unit(std::size_t unit) const {
    const auto after = std::upper_bound(
        link_.checkpoints_.begin(), link_.checkpoints_.end(), unit,
        [](std::size_t u, const Checkpoint& c) { return u < c.unit; });
    return *std::prev(after);
  }

  std::size_t utf8_byte_of_unit(std::size_t unit) {
    const Checkpoint& from = checkpoint_by_unit(unit);
    std::size_t byte = from.byte;
    Window& window = text_window(from.unit, unit);
    for (std::size_t i = from.unit; i < unit && window.has(i); ++i)
      byte += utf8_bytes_of(window[i]);
    return byte;
  }

  // A window that holds or goes on to `begin`, else a new one from there,
  // read up to `end` (exclusive) at once.
  static Window& window_for(std::deque<Window>& windows, const Reader& read,
                            std::size_t size, std::size_t begin,
                            std::size_t end) {
    for (Window& window : windows) {
      if (window.begin() <= begin && begin <= window.end()) {
        window.need(end);
        return window;
      }
    }
    Window& window = windows.emplace_back(read, size, begin);
    window.need(end);
    return window;
  }
  Window& text_window(std::size_t begin, std::size_t end) {
    return window_for(texts_, text_, link_.units_, begin, end);
  }
  Window& hex_window(std::size_t begin, std::size_t end) {
    return window_for(hexes_, hex_, link_.hex_size_, begin, end);
  }

  const DigitLink& link_;
  const Reader& text_;
  const Reader& hex_;
  std::deque<Window> texts_;
  std::deque<Window> hexes_;
};

DigitLink DigitLink::encoded(std::size_t text_units) {
  DigitLink link;
  link.encoding_ = Encoding::utf16be;
  link.units_ = text_units;
  link.bytes_ = 2 * text_units;
  link.hex_size_ = 4 * text_units;
  link.plain_ = true;
  return link;
}

DigitLink DigitLink::decoded(std::u16string_view hex,
                             const DecodedText& decoded) {
  DigitLink link;
  link.hex_size_ = hex.size();
  if (decoded.encoding == Encoding::none || decoded.text.empty()) return link;
  link.encoding_ = decoded.encoding;
  const std::u16string_view text = decoded.text;
  link.units_ = text.size();
  link.bytes_ = decoded.bytes();
  const bool noise_free = decoded.hex_digits == hex.size();
  const std::size_t width = decoded.encoding == Encoding::utf8     ? 0
                            : decoded.encoding == Encoding::latin1 ? 1
                                                                   : 2;
  link.plain_ = width != 0 && noise_free;
  if (link.plain_) return link;

  DigitFinder finder(hex, detail::active_kernels());
  std::size_t byte = 0;
  std::size_t unit = 0;
  link.checkpoints_.reserve(text.size() / kCheckpointCharacters + 1);
  while (unit < text.size()) {
    link.checkpoints_.push_back(
        {unit, byte, noise_free ? 2 * byte : finder.find(2 * byte)});
    std::size_t next = unit + kCheckpointCharacters;
    if (next >= text.size()) break;
    if (is_low_surrogate(text[next]) && is_high_surrogate(text[next - 1]))
      ++next;
    if (width != 0) {
      byte = width * next;
    } else {
      byte += utf8_bytes_in(text.data() + unit, next - unit);
    }
    unit = next;
  }
  link.checkpoints_.shrink_to_fit();
  return link;
}

DigitLink::Made DigitLink::from_text(Span units, const Reader& text,
                                     const Reader& hex) const {
  if (units_ == 0) return {};
  std::size_t begin = std::min(units.begin, units_);
  std::size_t end = std::max(begin, std::min(units.end, units_));
  if (begin == end) {
    if (begin == units_) --begin;
    end = begin + 1;
  }
  Query query(*this, text, hex);
  const Query::Character first = query.character_at_unit(begin);
  const Query::Character last =
      end - 1 < first.unit_end ? first : query.character_at_unit(end - 1);
  return query.made(first, last);
}

DigitLink::Made DigitLink::from_hex(Span hex_span, const Reader& text,
                                    const Reader& hex) const {
  if (units_ == 0 || bytes_ == 0) return {};
  const std::size_t begin = std::min(hex_span.begin, hex_size_);
  const std::size_t end = std::max(begin, std::min(hex_span.end, hex_size_));
  Query query(*this, text, hex);
  const std::size_t digits = 2 * bytes_;
  const std::size_t before = std::min(query.digits_before(begin), digits);
  const std::size_t through =
      end == begin ? before : std::min(query.digits_before(end), digits);
  std::size_t first_byte = 0;
  std::size_t last_byte = 0;
  if (through > before) {
    first_byte = before / 2;
    last_byte = (through - 1) / 2;
  } else {
    first_byte = last_byte = before < digits ? before / 2 : bytes_ - 1;
  }
  const Query::Character first = query.character_at_byte(first_byte);
  const Query::Character last =
      last_byte < first.byte_end ? first : query.character_at_byte(last_byte);
  return query.made(first, last);
}

}  // namespace tavrolin
