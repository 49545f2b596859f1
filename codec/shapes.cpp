// Reading hex in the wrappers programs and tools write it in: the rules are
// stated once, in codec/hex_codec.h; ShapeReader is their one reading.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/hex_bytes.h"
#include "codec/hex_codec.h"
#include "codec/hex_text.h"
#include "codec/kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavrolin {
namespace {

constexpr std::size_t kNoOffset = std::numeric_limits<std::size_t>::max();
// How far before its first item a declaration may reach, and how far into
// the paste the first "%" item must come: plain hex is turned down after a
// look at this much of it.
constexpr std::size_t kLeadLimit = 256;
// A dump line holds at most this many bytes, and an offset this many
// digits, so a line that is not one is turned down early.
constexpr std::size_t kDumpLineBytes = 256;
constexpr std::size_t kOffsetDigits = 16;

enum DumpStyle { kXxd = 1, kHexdumpC = 2, kOd = 3 };

bool is_blank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}
bool is_space(char16_t c) { return c == u' ' || c == u'\t'; }
bool is_printable_ascii(char16_t c) { return c >= 0x20 && c <= 0x7E; }

unsigned nibble(char16_t c) {
  if (c <= u'9') return c - u'0';
  if (c <= u'F') return c - u'A' + 10;
  return c - u'a' + 10;
}

constexpr std::array<char16_t, 16> kUpperDigits = {
    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7',
    u'8', u'9', u'A', u'B', u'C', u'D', u'E', u'F'};

std::string utf8_of(std::u16string_view units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (is_high_surrogate(units[i]) && i + 1 < units.size() &&
        is_low_surrogate(units[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (is_surrogate(units[i])) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string what_is_not(Shape shape) {
  switch (shape) {
    case Shape::hex_dump:
      return "Not a hex dump: ";
    case Shape::at_reply:
      return "Not an AT reply: ";
    default:
      return "Not " + std::string(shape_name(shape)) + ": ";
  }
}

std::string digit_count(std::size_t digits) {
  return std::to_string(digits) + (digits == 1 ? " digit" : " digits");
}

}  // namespace

// One unit of data in the paste and the canonical digits it makes.
struct ShapeItem {
  // The whole item, wrapper included.
  std::size_t begin = 0;
  std::size_t end = 0;
  // Its digits, or the character that stands for itself.
  std::size_t data_begin = 0;
  std::size_t data_end = 0;
  bool literal = false;
  // Canonical digits before it, and those it makes.
  std::size_t digit = 0;
  std::size_t digits = 0;
};

// Reads a paste in one shape, an item at a time, from its start or from a
// map's checkpoint; throws NotInShape at the first misfit.
class ShapeReader {
 public:
  // From the start: `out` receives the canonical digits (nullptr: they are
  // only counted); a dump's offsets are read in `dump_radix`, or with 0 in
  // the one their width implies.
  ShapeReader(std::u16string_view paste, Shape shape, std::u16string* out,
              int dump_radix)
      : paste_(paste), shape_(shape), out_(out), radix_(dump_radix) {
    start();
  }
  // From a checkpoint of `map`, counting the digits only.
  ShapeReader(std::u16string_view paste, const ShapeMap& map,
              const ShapeMap::Checkpoint& from)
      : paste_(paste),
        shape_(map.shape_),
        radix_(map.dump_radix_),
        style_(map.dump_style_),
        pos_(from.position),
        digit_(from.digit),
        expected_(from.offset),
        quote_(from.quote),
        quote_open_(from.position) {}

  // The next item, or false after the last one.
  bool next(ShapeItem& item) {
    if (pending_next_ < pending_.size()) {
      item = pending_[pending_next_++];
      return true;
    }
    pending_.clear();
    pending_next_ = 0;
    const std::size_t before = digit_;
    item = ShapeItem{};
    if (!read_item(item)) return false;
    // Line shapes hand out items they set up themselves.
    if (pending_.empty()) {
      item.digit = before;
      item.digits = digit_ - before;
    }
    ++counts.items;
    return true;
  }

  // Whether reading may start again here, between items.
  [[nodiscard]] bool at_checkpoint() const {
    return pending_next_ == pending_.size();
  }
  [[nodiscard]] ShapeMap::Checkpoint checkpoint() const {
    return {pos_, digit_, expected_, quote_};
  }
  [[nodiscard]] std::size_t position() const { return pos_; }
  [[nodiscard]] std::size_t digit() const { return digit_; }
  [[nodiscard]] int dump_style() const { return style_; }
  [[nodiscard]] int dump_radix() const { return radix_; }

  // Reads every item, then checks what was read.
  void read_all(bool need_prefix) {
    // Only the digits and counts are wanted: a line's items are counted,
    // not set up one by one.
    itemize_ = false;
    ShapeItem item;
    do {
      read_item_run();
    } while (next(item));
    check_read(need_prefix);
  }
  // After the last item: throws NotInShape for a paste with none, or, when
  // `need_prefix`, with no prefixed one.
  void check_read(bool need_prefix) const {
    if (shape_ == Shape::plain) return;
    // \u escapes must hold a \u or \U, or \x escapes alone would be
    // read as code points.
    const bool prefixed =
        shape_ == Shape::u_escapes ? wide_escapes_ != 0
        : shape_ == Shape::hex_dump || shape_ == Shape::at_reply
            ? true
            : counts.prefixes != 0;
    if (counts.items == 0 || (need_prefix && !prefixed)) {
      fail(paste_.size(), paste_.size(),
           std::string(what_is_not(shape_)) + "the paste holds no " +
               (shape_ == Shape::at_reply   ? "payload"
                : shape_ == Shape::hex_dump ? "dump line"
                                            : "item") +
               ".");
    }
  }

  // The run of items at pos_ that this shape writes in one fixed form,
  // read by the kernel set in one pass: the common case of 0x arrays,
  // escapes, %XX and U+ code points, which the general rules take over
  // from at anything else. Reads within the next `max_units` units, so at
  // most max_units / item_length() items, and returns how many it read;
  // none for a shape without such a form.
  std::size_t read_item_run(
      std::size_t max_units = std::numeric_limits<std::size_t>::max()) {
    const detail::ItemForm* const form = item_form();
    if (form == nullptr || !at_checkpoint()) return 0;
    const auto& read = detail::active_kernels().read_item_run;
    const char16_t* const start = paste_.data() + pos_;
    const std::size_t span = std::min(paste_.size() - pos_, max_units);
    std::size_t items = 0;
    std::size_t end = 0;
    if (out_ != nullptr) {
      const std::size_t before = out_->size();
      detail::append_uninitialized(*out_, 2 * span / 3 + 64);
      const detail::ItemRun run =
          read(start, span, *form, out_->data() + before);
      out_->resize(before + form->digits * run.items);
      items = run.items;
      end = run.end;
    } else {
      // Counted only: the digits go to a small room a piece at a time. A
      // piece ends before a unit that may continue the run, so the next one
      // starts where its last item's separators end.
      constexpr std::size_t kPiece = 6144;
      char16_t room[2 * kPiece / 3 + 64];
      for (;;) {
        const std::size_t piece = std::min(span - end, kPiece);
        const detail::ItemRun run = read(start + end, piece, *form, room);
        items += run.items;
        end += run.end;
        if (run.items == 0 || piece < kPiece) break;
      }
    }
    digit_ += form->digits * items;
    counts.items += items;
    counts.prefixes += items;
    if (shape_ == Shape::u_escapes) wide_escapes_ += items;
    pos_ += end;
    return items;
  }
  // Units an item of the shape's fixed form takes at least; 1 for a
  // shape without one.
  [[nodiscard]] std::size_t item_length() const {
    const detail::ItemForm* const form = item_form();
    return form == nullptr ? 1 : form->length();
  }

  ShapeCounts counts;

 private:
  // The one form a run of this shape's items may take, if any.
  [[nodiscard]] const detail::ItemForm* item_form() const {
    switch (shape_) {
      case Shape::bytes_0x:
        return &detail::kBytes0x;
      case Shape::units_0x:
        return &detail::kUnits0x;
      case Shape::x_escapes:
        return &detail::kByteEscapes;
      case Shape::percent:
        return &detail::kPercentBytes;
      case Shape::u_escapes:
        return &detail::kUnitEscapes;
      case Shape::code_points:
        return &detail::kCodePoints;
      default:
        return nullptr;
    }
  }

  // --- output ---
  void emit_byte(unsigned byte) {
    if (out_ != nullptr) {
      out_->push_back(kUpperDigits[byte >> 4 & 0xF]);
      out_->push_back(kUpperDigits[byte & 0xF]);
    }
    digit_ += 2;
  }
  void emit_unit(char16_t unit) {
    emit_byte(unit >> 8);
    emit_byte(unit & 0xFF);
  }
  void emit_code_point(char32_t c) {
    if (c < 0x10000) {
      emit_unit(static_cast<char16_t>(c));
      return;
    }
    c -= 0x10000;
    emit_unit(static_cast<char16_t>(0xD800 + (c >> 10)));
    emit_unit(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }

  // --- failure ---
  [[noreturn]] void fail(std::size_t begin, std::size_t end,
                         const std::string& message) const {
    throw NotInShape(shape_, begin, end, message);
  }
  [[nodiscard]] std::string at(std::size_t begin, std::size_t end) const {
    // Appended, not prepended: GCC 12 warns of an overlap that cannot be
    // in the string that a literal + a string builds at -O3.
    std::string out(1, '"');
    out += utf8_of(paste_.substr(begin, end - begin));
    out += "\" at character ";
    out += std::to_string(count_code_points(paste_.substr(0, begin)) + 1);
    return out;
  }
  // Fails on the run of units from `begin` up to a blank or a comma.
  [[noreturn]] void fail_token(std::size_t begin, const char* why) const {
    std::size_t end = begin + 1;
    while (end < paste_.size() && end - begin < 16 && !is_blank(paste_[end]) &&
           paste_[end] != u',')
      ++end;
    if (end < paste_.size() && is_low_surrogate(paste_[end])) ++end;
    fail(begin, end, what_is_not(shape_) + at(begin, end) + why);
  }
  [[noreturn]] void fail_span(std::size_t begin, std::size_t end,
                              const std::string& why) const {
    fail(begin, end, what_is_not(shape_) + at(begin, end) + why);
  }

  // --- scanning ---
  [[nodiscard]] std::size_t digits_from(std::size_t i,
                                        std::size_t limit = 64) const {
    std::size_t e = i;
    while (e < paste_.size() && e - i < limit && is_hex_digit(paste_[e])) ++e;
    return e - i;
  }
  [[nodiscard]] std::size_t skip_blanks(std::size_t i) const {
    while (i < paste_.size() && is_blank(paste_[i])) ++i;
    return i;
  }
  [[nodiscard]] bool unit_is(std::size_t i, char16_t c) const {
    return i < paste_.size() && paste_[i] == c;
  }
  [[nodiscard]] char32_t value_of(std::size_t i, std::size_t digits) const {
    char32_t v = 0;
    for (std::size_t k = 0; k < digits; ++k) v = v << 4 | nibble(paste_[i + k]);
    return v;
  }
  [[nodiscard]] bool is_quote(std::size_t i) const {
    return unit_is(i, u'"') || unit_is(i, u'\'');
  }

  // Where the items begin: a 0x item, an escape or a string may follow
  // a declaration; the line shapes look at their first line.
  [[nodiscard]] bool opens_item(std::size_t i) const {
    switch (shape_) {
      case Shape::bytes_0x:
      case Shape::units_0x:
        return unit_is(i, u'0') &&
               (unit_is(i + 1, u'x') || unit_is(i + 1, u'X'));
      case Shape::x_escapes:
        return unit_is(i, u'\\') || is_quote(i) ||
               ((unit_is(i, u'b') || unit_is(i, u'B')) && is_quote(i + 1));
      case Shape::u_escapes:
        return unit_is(i, u'\\') || is_quote(i);
      default:
        return true;
    }
  }

  void start() {
    pos_ = skip_blanks(0);
    switch (shape_) {
      case Shape::bytes_0x:
      case Shape::units_0x:
      case Shape::x_escapes:
      case Shape::u_escapes: {
        if (pos_ == paste_.size() || opens_item(pos_)) return;
        const std::size_t limit = std::min(paste_.size(), pos_ + kLeadLimit);
        for (std::size_t i = pos_; i < limit; ++i) {
          const char16_t c = paste_[i];
          if (c != u'{' && c != u'[' && c != u'(' && c != u'=') continue;
          const std::size_t j = skip_blanks(i + 1);
          if (j < paste_.size() && opens_item(j)) {
            counts.declaration = true;
            pos_ = j;
            return;
          }
        }
        fail_token(pos_, shape_ == Shape::bytes_0x || shape_ == Shape::units_0x
                             ? " is neither a 0x item nor a declaration."
                             : " is neither an escape, a string nor a "
                               "declaration.");
      }
      case Shape::percent: {
        const std::size_t limit = std::min(paste_.size(), kLeadLimit);
        for (std::size_t i = 0; i < limit; ++i)
          if (paste_[i] == u'%') return;
        if (pos_ < paste_.size())
          fail_token(pos_,
                     " is not followed by a % item within 256 "
                     "characters.");
        return;
      }
      case Shape::hex_dump:
        start_dump();
        return;
      case Shape::at_reply:
        if (pos_ < paste_.size() &&
            !is_left_out_line(pos_, line_end_within(pos_, kLeadLimit)))
          fail_token(pos_, " starts no echo or header line.");
        return;
      default:
        return;
    }
  }

  bool read_item(ShapeItem& item) {
    switch (shape_) {
      case Shape::plain:
        return read_plain(item);
      case Shape::bytes_0x:
      case Shape::units_0x:
        return read_0x(item);
      case Shape::x_escapes:
      case Shape::u_escapes:
        return read_string_item(item);
      case Shape::percent:
        return read_percent(item);
      case Shape::code_points:
        return read_code_point(item);
      case Shape::hex_dump:
        return read_dump_line(item);
      case Shape::at_reply:
        return read_at_line(item);
    }
    return false;
  }

  // --- plain: two digits a byte, whatever lies between ---
  bool read_plain(ShapeItem& item) {
    while (pos_ < paste_.size() && !is_hex_digit(paste_[pos_])) ++pos_;
    if (pos_ == paste_.size()) return false;
    std::size_t second = pos_ + 1;
    while (second < paste_.size() && !is_hex_digit(paste_[second])) ++second;
    if (second == paste_.size()) throw OddHexDigitCount(digit_ + 1);
    item = {pos_, second + 1, pos_, second + 1};
    emit_byte(nibble(paste_[pos_]) << 4 | nibble(paste_[second]));
    pos_ = second + 1;
    return true;
  }

  // What may follow the last item: "," "}" "]" ")" ";" and blanks.
  bool rest_closes(std::size_t i) {
    bool closes = false;
    for (; i < paste_.size(); ++i) {
      const char16_t c = paste_[i];
      if (c == u'}' || c == u']' || c == u')' || c == u';') {
        closes = true;
      } else if (!is_blank(c) && c != u',') {
        return false;
      }
    }
    counts.declaration |= closes;
    pos_ = paste_.size();
    return true;
  }

  // --- 0x bytes and units ---
  bool read_0x(ShapeItem& item) {
    const std::size_t n = paste_.size();
    while (pos_ < n && (is_blank(paste_[pos_]) || paste_[pos_] == u',')) ++pos_;
    if (pos_ == n) return false;
    if (!opens_item(pos_)) {
      if (rest_closes(pos_)) return false;
      fail_token(pos_, " is not a 0x item, a comma or a blank.");
    }
    const std::size_t want = shape_ == Shape::bytes_0x ? 2 : 4;
    const std::size_t digits = digits_from(pos_ + 2);
    const std::size_t end = pos_ + 2 + digits;
    if (digits != want)
      fail_span(pos_, end, " has " + digit_count(digits) + ".");
    const char32_t value = value_of(pos_ + 2, digits);
    if (want == 2) {
      emit_byte(value);
    } else {
      emit_unit(static_cast<char16_t>(value));
    }
    item = {pos_, end, pos_ + 2, end};
    ++counts.prefixes;
    pos_ = end;
    return true;
  }

  // --- %XX ---
  bool read_percent(ShapeItem& item) {
    pos_ = skip_blanks(pos_);
    if (pos_ == paste_.size()) return false;
    const char16_t c = paste_[pos_];
    if (c == u'%') {
      const std::size_t digits = digits_from(pos_ + 1, 2);
      if (digits != 2)
        fail_span(pos_, pos_ + 1 + digits, " has " + digit_count(digits) + ".");
      emit_byte(value_of(pos_ + 1, 2));
      item = {pos_, pos_ + 3, pos_ + 1, pos_ + 3};
      ++counts.prefixes;
      pos_ += 3;
      return true;
    }
    if (!is_printable_ascii(c))
      fail_token(pos_, " is not %XX, printable ASCII or a blank.");
    emit_byte(c);
    item = {pos_, pos_ + 1, pos_, pos_ + 1, true};
    ++counts.literals;
    ++pos_;
    return true;
  }

  // --- U+ code points ---
  bool read_code_point(ShapeItem& item) {
    const std::size_t n = paste_.size();
    while (pos_ < n && (is_blank(paste_[pos_]) || paste_[pos_] == u',')) ++pos_;
    if (pos_ == n) return false;
    if (!((unit_is(pos_, u'U') || unit_is(pos_, u'u')) &&
          unit_is(pos_ + 1, u'+')))
      fail_token(pos_, " is not a U+ code point, a comma or a blank.");
    const std::size_t digits = digits_from(pos_ + 2);
    const std::size_t end = pos_ + 2 + digits;
    if (digits < 4 || digits > 6)
      fail_span(pos_, end, " has " + digit_count(digits) + ", not 4 to 6.");
    emit_checked_code_point(pos_, end, value_of(pos_ + 2, digits));
    item = {pos_, end, pos_ + 2, end};
    ++counts.prefixes;
    pos_ = end;
    return true;
  }

  void emit_checked_code_point(std::size_t begin, std::size_t end,
                               char32_t value) {
    if (value > 0x10FFFF) fail_span(begin, end, " is above U+10FFFF.");
    if (value >= 0xD800 && value <= 0xDFFF)
      fail_span(begin, end, " is a surrogate, not a character.");
    emit_code_point(value);
  }

  // --- \x and \u escapes, bare or in strings ---
  bool read_string_item(ShapeItem& item) {
    const std::size_t n = paste_.size();
    for (;;) {
      if (quote_ == 0) {
        pos_ = skip_blanks(pos_);
        if (pos_ == n) return false;
        if (unit_is(pos_, u'\\')) return read_escape(item, false);
        std::size_t quote_at = pos_;
        if (shape_ == Shape::x_escapes &&
            (unit_is(pos_, u'b') || unit_is(pos_, u'B')) && is_quote(pos_ + 1))
          ++quote_at;
        if (is_quote(quote_at)) {
          counts.prefixes += quote_at - pos_;  // a bytes string's "b"
          quote_ = paste_[quote_at];
          quote_open_ = pos_;
          pos_ = quote_at + 1;
          continue;
        }
        if (rest_closes(pos_)) return false;
        fail_token(pos_, " is not an escape, a string or a blank.");
      }
      if (pos_ == n || paste_[pos_] == u'\n' || paste_[pos_] == u'\r')
        fail_span(quote_open_, pos_,
                  " opens a string that does not close on its line.");
      const char16_t c = paste_[pos_];
      if (c == quote_) {
        quote_ = 0;
        ++pos_;
        continue;
      }
      if (c == u'\\') return read_escape(item, true);
      return read_literal(item);
    }
  }

  bool read_literal(ShapeItem& item) {
    const char16_t c = paste_[pos_];
    std::size_t end = pos_ + 1;
    if (shape_ == Shape::x_escapes) {
      if (!is_printable_ascii(c))
        fail_span(pos_, end,
                  " is not printable ASCII, as a character in a bytes string "
                  "must be.");
      emit_byte(c);
    } else {
      if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        fail_span(pos_, end, " is a control character.");
      if (is_high_surrogate(c) && end < paste_.size() &&
          is_low_surrogate(paste_[end])) {
        emit_unit(c);
        emit_unit(paste_[end++]);
      } else if (is_surrogate(c)) {
        fail_span(pos_, end, " is an unpaired surrogate.");
      } else {
        emit_unit(c);
      }
    }
    item = {pos_, end, pos_, end, true};
    ++counts.literals;
    pos_ = end;
    return true;
  }

  // An escape at pos_; in a string, digits after the escape's own stand
  // for themselves, bare they must not follow.
  bool read_escape(ShapeItem& item, bool quoted) {
    const std::size_t begin = pos_;
    if (begin + 1 == paste_.size())
      fail_span(begin, begin + 1, " ends the paste.");
    const char16_t kind = paste_[begin + 1];
    const bool x = shape_ == Shape::x_escapes;
    // Fixed-width escapes: \xHH, \uHHHH, \UHHHHHHHH.
    std::size_t width = 0;
    if (kind == u'x') width = 2;
    if (!x && kind == u'u' && !unit_is(begin + 2, u'{')) width = 4;
    if (!x && kind == u'U') width = 8;
    if (width != 0) {
      const std::size_t digits = digits_from(begin + 2, quoted ? width : 64);
      const std::size_t end = begin + 2 + digits;
      if (digits != width)
        fail_span(begin, end, " has " + digit_count(digits) + ".");
      const char32_t value = value_of(begin + 2, digits);
      item = {begin, end, begin + 2, end};
      ++counts.prefixes;
      pos_ = end;
      if (x) {
        emit_byte(value);
      } else if (width == 2) {
        emit_unit(static_cast<char16_t>(value));
      } else if (width == 8) {
        ++wide_escapes_;
        emit_checked_code_point(begin, end, value);
      } else {
        ++wide_escapes_;
        read_unit_escape(item, static_cast<char16_t>(value), quoted);
      }
      return true;
    }
    if (!x && kind == u'u') {  // \u{…}
      const std::size_t digits = digits_from(begin + 3);
      const std::size_t end = begin + 3 + digits;
      if (digits < 1 || digits > 6 || !unit_is(end, u'}'))
        fail_span(begin, std::min(end + 1, paste_.size()),
                  " is not 1 to 6 digits in braces.");
      emit_checked_code_point(begin, end + 1, value_of(begin + 3, digits));
      ++wide_escapes_;
      item = {begin, end + 1, begin + 3, end};
      ++counts.prefixes;
      pos_ = end + 1;
      return true;
    }
    // The escapes a string spells its own characters with.
    char16_t stands_for = 0xFFFF;
    switch (kind) {
      case u'\\':
      case u'\'':
      case u'"':
        stands_for = kind;
        break;
      case u'n':
        stands_for = u'\n';
        break;
      case u'r':
        stands_for = u'\r';
        break;
      case u't':
        stands_for = u'\t';
        break;
      case u'0':
        stands_for = 0;
        break;
      default:
        break;
    }
    if (!quoted || stands_for == 0xFFFF)
      fail_span(begin, begin + 2,
                quoted ? " is not an escape this shape reads."
                       : " is not an escape this shape reads outside a "
                         "string.");
    if (x) {
      emit_byte(stands_for);
    } else {
      emit_unit(stands_for);
    }
    item = {begin, begin + 2, begin + 1, begin + 2, true};
    ++counts.literals;
    pos_ = begin + 2;
    return true;
  }

  // A \uHHHH just read into `item`: a high surrogate takes the escaped low
  // one after it into the same item.
  void read_unit_escape(ShapeItem& item, char16_t unit, bool quoted) {
    if (is_low_surrogate(unit))
      fail_span(item.begin, item.end, " has no high surrogate before it.");
    if (!is_high_surrogate(unit)) {
      emit_unit(unit);
      return;
    }
    const std::size_t next = item.end;
    const bool escaped = unit_is(next, u'\\') && unit_is(next + 1, u'u') &&
                         digits_from(next + 2, quoted ? 4 : 64) == 4;
    if (!escaped ||
        !is_low_surrogate(static_cast<char16_t>(value_of(next + 2, 4))))
      fail_span(item.begin, item.end, " has no low surrogate after it.");
    emit_unit(unit);
    emit_unit(static_cast<char16_t>(value_of(next + 2, 4)));
    item.end = next + 6;
    item.data_end = item.end;
    ++counts.prefixes;
    pos_ = item.end;
  }

  // --- lines ---
  [[nodiscard]] std::size_t line_end(std::size_t i) const {
    const std::size_t n = paste_.size();
    const char16_t* const units = paste_.data();
#if defined(__SSE2__)
    // Sixteen units a step: a line of payload is hundreds of units long.
    const __m128i feed = _mm_set1_epi16(u'\n');
    while (i + 16 <= n) {
      const auto* at = reinterpret_cast<const __m128i*>(units + i);
      const __m128i feeds =
          _mm_or_si128(_mm_cmpeq_epi16(_mm_loadu_si128(at), feed),
                       _mm_cmpeq_epi16(_mm_loadu_si128(at + 1), feed));
      if (_mm_movemask_epi8(feeds) != 0) break;
      i += 16;
    }
#endif
    while (i < n && units[i] != u'\n') ++i;
    return i;
  }
  // The line's end, or `i` + `limit` if the line is longer.
  [[nodiscard]] std::size_t line_end_within(std::size_t i,
                                            std::size_t limit) const {
    const std::size_t stop = std::min(paste_.size(), i + limit);
    while (i < stop && paste_[i] != u'\n') ++i;
    return i;
  }
  // The line's end without a carriage return and blanks after the text.
  [[nodiscard]] std::size_t content_end(std::size_t begin,
                                        std::size_t end) const {
    while (end > begin && is_blank(paste_[end - 1])) --end;
    return end;
  }

  // --- AT replies ---
  [[nodiscard]] bool starts_with(std::size_t i, std::size_t end,
                                 std::u16string_view word) const {
    if (end - i < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
      char16_t c = paste_[i + k];
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 0x20);
      if (c != word[k]) return false;
    }
    return true;
  }
  // The length of "+NAME:" or "+NAME ERROR:" at `i`, or 0.
  [[nodiscard]] std::size_t header_at(std::size_t i, std::size_t end) const {
    if (!unit_is(i, u'+')) return 0;
    std::size_t k = i + 1;
    while (k < end && ((paste_[k] >= u'A' && paste_[k] <= u'Z') ||
                       (paste_[k] >= u'a' && paste_[k] <= u'z')))
      ++k;
    if (k == i + 1) return 0;
    if (unit_is(k, u':')) return k + 1 - i;
    if (starts_with(k, end, u" ERROR:")) return k + 7 - i;
    return 0;
  }
  [[nodiscard]] bool is_left_out_line(std::size_t begin,
                                      std::size_t end) const {
    end = content_end(begin, end);
    return starts_with(begin, end, u"AT") || header_at(begin, end) != 0;
  }

  // Byte items of the `digits` digits in [begin, end), two digits a byte,
  // blanks between; false for an odd count.
  bool push_payload(std::size_t begin, std::size_t end, std::size_t digits) {
    if (!itemize_) {
      // The payload's digits are the canonical ones, in uppercase.
      if (digits % 2 != 0) return false;
      if (out_ != nullptr) {
        const std::size_t before = out_->size();
        detail::append_uninitialized(*out_, digits);
        char16_t* to = out_->data() + before;
        const char16_t* from = paste_.data() + begin;
        if (digits == end - begin) {
          for (std::size_t k = 0; k < digits; ++k)
            to[k] = detail::upper_hex_digit(from[k]);
        } else {
          for (std::size_t k = 0; k < end - begin; ++k)
            if (is_hex_digit(from[k])) *to++ = detail::upper_hex_digit(from[k]);
        }
      }
      digit_ += digits;
      line_items_ += digits / 2;
      return true;
    }
    std::size_t first = 0;
    bool have_first = false;
    const std::size_t before = pending_.size();
    for (std::size_t i = begin; i < end; ++i) {
      if (!is_hex_digit(paste_[i])) continue;
      if (!have_first) {
        first = i;
        have_first = true;
        continue;
      }
      push_byte_item(first, i + 1,
                     nibble(paste_[first]) << 4 | nibble(paste_[i]));
      have_first = false;
    }
    if (have_first) {
      pending_.resize(before);
      return false;
    }
    return true;
  }
  void push_byte_item(std::size_t begin, std::size_t end, unsigned byte) {
    if (!itemize_) {
      emit_byte(byte);
      ++line_items_;
      return;
    }
    ShapeItem item{begin, end, begin, end};
    item.digit = digit_;
    emit_byte(byte);
    item.digits = 2;
    pending_.push_back(item);
  }
  // Hands out the first pending item, counting them all.
  bool take_pending(ShapeItem& item) {
    if (!itemize_) {
      // next() counts the one it returns.
      counts.items += line_items_ - std::min<std::size_t>(line_items_, 1);
      line_items_ = 0;
      return true;
    }
    counts.items += pending_.size() - 1;  // next() counts the one it returns
    item = pending_[0];
    pending_next_ = 1;
    return true;
  }

  bool read_at_line(ShapeItem& item) {
    const std::size_t n = paste_.size();
    for (;;) {
      pos_ = skip_blanks(pos_);
      if (pos_ == n) return false;
      const std::size_t begin = pos_;
      const std::size_t end = line_end(begin);
      const std::size_t stop = content_end(begin, end);
      pos_ = end;
      const std::size_t header = header_at(begin, stop);
      if (header != 0 && starts_with(begin, stop, u"+CUSD:") &&
          read_quoted_payload(begin + header, stop))
        return take_pending(item);
      if (header != 0 || starts_with(begin, stop, u"AT") ||
          (stop - begin == 2 && starts_with(begin, stop, u"OK")) ||
          (stop - begin == 5 && starts_with(begin, stop, u"ERROR"))) {
        ++counts.header_lines;
        continue;
      }
      // A payload line is mostly digits alone: counted by the kernel set,
      // looked at unit by unit only when something else is in it.
      const std::size_t digits = detail::active_kernels().count_hex_digits(
          paste_.data() + begin, stop - begin);
      if (digits != stop - begin) {
        for (std::size_t i = begin; i < stop; ++i) {
          if (!is_hex_digit(paste_[i]) && !is_space(paste_[i]))
            fail_token(i,
                       " is neither payload hex nor in an echo, header or "
                       "status line.");
        }
      }
      if (!push_payload(begin, stop, digits))
        fail_span(begin, stop, " has an odd number of digits.");
      ++counts.payload_lines;
      return take_pending(item);
    }
  }
  // The payload in a +CUSD: line's quoted string, if it holds only an even
  // count of digits.
  bool read_quoted_payload(std::size_t from, std::size_t stop) {
    while (from < stop && paste_[from] != u'"') ++from;
    std::size_t close = from + 1;
    while (close < stop && paste_[close] != u'"') ++close;
    if (from >= stop || close >= stop || close == from + 1) return false;
    for (std::size_t i = from + 1; i < close; ++i)
      if (!is_hex_digit(paste_[i])) return false;
    if ((close - from - 1) % 2 != 0) return false;
    (void)push_payload(from + 1, close, close - from - 1);
    ++counts.payload_lines;
    return true;
  }

  // --- dumps ---
  void start_dump() {
    if (pos_ == paste_.size()) return;
    const std::size_t digits = digits_from(pos_, kOffsetDigits + 1);
    const std::size_t after = pos_ + digits;
    if (digits >= 4 && digits <= kOffsetDigits && unit_is(after, u':')) {
      style_ = kXxd;
    } else if (digits == 8 && unit_is(after, u' ') &&
               unit_is(after + 1, u' ')) {
      style_ = kHexdumpC;
    } else if ((digits == 6 || digits == 7) && unit_is(after, u' ') &&
               is_hex_digit(after + 1 < paste_.size() ? paste_[after + 1]
                                                      : u' ')) {
      style_ = kOd;
      // od writes offsets in octal unless told -A x, which gives 6 digits.
      if (radix_ == 0) radix_ = digits == 7 ? 8 : 16;
    } else {
      fail_token(pos_, " starts no line of xxd, hexdump -C or od.");
    }
    if (radix_ == 0) radix_ = 16;
    // A line that is not a dump line is turned down before the rest is read.
    const std::size_t end = line_end_within(pos_, 16 * kDumpLineBytes + 1);
    if (end - pos_ > 16 * kDumpLineBytes)
      fail_span(pos_, pos_ + kOffsetDigits,
                " starts a line too long for a dump.");
  }

  [[nodiscard]] std::string offset_text(std::size_t value,
                                        std::size_t width) const {
    const auto radix = static_cast<std::size_t>(radix_);
    std::string out;
    do {
      out.insert(out.begin(), "0123456789abcdef"[value % radix]);
      value /= radix;
    } while (value != 0);
    if (out.size() < width) out.insert(0, width - out.size(), '0');
    return out;
  }

  bool read_dump_line(ShapeItem& item) {
    const std::size_t n = paste_.size();
    for (;;) {
      pos_ = skip_blanks(pos_);
      if (pos_ == n) return false;
      if (!done_ && read_line_as_before()) {
        // When lines are only counted, the lines after it that match too
        // are read with it.
        while (!itemize_) {
          const std::size_t after = pos_;
          pos_ = skip_blanks(pos_);
          if (pos_ == n || !read_line_as_before()) {
            pos_ = after;
            break;
          }
        }
        return take_pending(item);
      }
      if (done_) fail_token(pos_, " follows the dump's last offset.");
      const std::size_t begin = pos_;
      const std::size_t end = line_end(begin);
      const std::size_t stop = content_end(begin, end);
      if (stop - begin == 1 && paste_[begin] == u'*')
        fail_span(begin, stop,
                  " stands for repeated lines left out; dump them with -v.");
      if (end - begin > 16 * kDumpLineBytes)
        fail_span(begin, begin + 1, " starts a line too long for a dump.");
      pos_ = end;
      raw_end_ = end > begin && paste_[end - 1] == u'\r' ? end - 1 : end;
      if (read_dump_bytes(begin, stop)) return take_pending(item);
    }
  }

  // The offset written in [begin, end) in the dump's radix; none if a unit
  // is no digit of it.
  [[nodiscard]] std::optional<std::size_t> offset_at(std::size_t begin,
                                                     std::size_t end) const {
    std::size_t offset = 0;
    for (std::size_t k = begin; k < end; ++k) {
      const unsigned d = nibble(paste_[k]);
      if (!is_hex_digit(paste_[k]) || d >= static_cast<unsigned>(radix_))
        return std::nullopt;
      offset = offset * static_cast<std::size_t>(radix_) + d;
    }
    return offset;
  }

  // One dump line [begin, stop): its offset, groups and character column.
  // False for a last line of the offset alone.
  bool read_dump_bytes(std::size_t begin, std::size_t stop) {
    const std::size_t width = digits_from(begin, kOffsetDigits + 1);
    std::size_t i = begin + width;
    const bool offset_ok = width >= 4 && width <= kOffsetDigits &&
                           (style_ == kXxd        ? unit_is(i, u':')
                            : style_ == kHexdumpC ? width == 8
                                                  : width == 6 || width == 7);
    if (!offset_ok) fail_token(begin, " is not an offset.");
    const std::optional<std::size_t> read_offset = offset_at(begin, i);
    if (!read_offset) fail_span(begin, i, " is not an octal offset.");
    const std::size_t offset = *read_offset;
    if (expected_ != kNoOffset && offset != expected_)
      fail_span(begin, i,
                " does not follow on from the line before, which "
                "ends at " +
                    offset_text(expected_, width) + ".");
    ++counts.offsets;
    if (style_ == kXxd) ++i;
    if (i == stop) {
      // The length, after the last line: hexdump -C and od write it.
      if (style_ == kXxd || expected_ == kNoOffset)
        fail_span(begin, stop, " is an offset with no bytes.");
      done_ = true;
      return false;
    }
    // Groups: one blank before each (two after the eighth byte in
    // hexdump -C); a wider gap ends them.
    std::size_t bytes = 0;
    std::size_t group = 0;
    bool short_group = false;
    for (;;) {
      std::size_t gap = 0;
      while (i + gap < stop && paste_[i + gap] == u' ') ++gap;
      const bool next_group =
          i + gap < stop && is_hex_digit(paste_[i + gap]) &&
          (style_ == kHexdumpC ? gap == (bytes == 0 || bytes == 8 ? 2u : 1u)
                               : gap == 1);
      if (!next_group) break;
      const std::size_t from = i + gap;
      const std::size_t digits = digits_from(from, 2 * kDumpLineBytes + 1);
      const bool fits =
          digits % 2 == 0 && !short_group &&
          (group == 0 ? (style_ != kHexdumpC || digits == 2)
                      : digits == group || (style_ == kXxd && digits < group));
      if (!fits)
        fail_span(from, from + digits, " is not a group of the line's size.");
      if (group == 0) group = digits;
      short_group = digits < group;
      push_group(from, digits);
      bytes += digits / 2;
      if (bytes > kDumpLineBytes)
        fail_span(begin, stop, " holds more bytes than a dump line.");
      i = from + digits;
    }
    if (bytes == 0) {
      while (i < stop && paste_[i] == u' ') ++i;
      fail_token(i < stop ? i : begin, " is not a group of hex digits.");
    }
    if (i < stop) read_character_column(i, stop, raw_end_, bytes);
    expected_ = offset + bytes;
    ++counts.dump_lines;
    keep_layout(begin, begin + width + (style_ == kXxd ? 1 : 0), stop, bytes,
                i < stop);
    return true;
  }

  // --- dump lines like the one before ---
  // The lines of a dump but its last are laid out alike: the offset, each
  // digit and blank of the groups, the character column. The layout of the
  // last line the rules above read whole is kept, and a line that matches
  // it unit for unit, and whose offset follows on, is read by that match
  // alone. It is the line the rules would read, with the same groups: they
  // decide by which units are digits and which blanks, and the column by
  // its length in code points, which a column without surrogates keeps.
  static constexpr char16_t kDigitKind = 1;
  static constexpr char16_t kColumnKind = 2;
  struct DumpLayout {
    // The offset's digits; 0 for no layout kept.
    std::size_t offset_width = 0;
    std::size_t bytes = 0;
    bool column = false;
    // From after the offset (and xxd's colon) to the line's end: a digit,
    // a column character (any unit but a surrogate), or the unit itself.
    std::u16string kinds;
    // Each group's start, from after the offset, and its digits.
    std::vector<std::pair<std::size_t, std::size_t>> groups;
  };

  void keep_layout(std::size_t begin, std::size_t groups_begin,
                   std::size_t stop, std::size_t bytes, bool column) {
    layout_.offset_width = 0;
    // Only a whole line of groups and column, without blanks after it,
    // whose column the rules took as `bytes` units after a gap of blanks,
    // not as one an editor trimmed.
    if (style_ == kXxd && raw_end_ != stop) return;
    std::size_t column_end = stop;
    std::size_t gap_end = stop;
    if (column) {
      column_end = style_ == kXxd ? stop : stop - 1;
      if (column_end - groups_begin < bytes + 2) return;
      for (std::size_t k = column_end - bytes; k < column_end; ++k)
        if (is_surrogate(paste_[k])) return;
      gap_end = column_end - bytes - (style_ == kXxd ? 0 : 1);
    }
    std::size_t digits = 0;
    std::size_t last_digit_end = groups_begin;
    for (std::size_t k = groups_begin; k < gap_end; ++k) {
      if (is_hex_digit(paste_[k])) {
        ++digits;
        last_digit_end = k + 1;
      } else if (paste_[k] != u' ') {
        return;
      }
    }
    const std::size_t least_gap = !column ? 0 : style_ == kXxd ? 2 : 1;
    if (digits != 2 * bytes || gap_end - last_digit_end < least_gap) return;
    layout_.kinds.assign(paste_.substr(groups_begin, stop - groups_begin));
    layout_.groups.clear();
    for (std::size_t k = 0; k < gap_end - groups_begin;) {
      if (!is_hex_digit(layout_.kinds[k])) {
        ++k;
        continue;
      }
      const std::size_t first = k;
      while (k < gap_end - groups_begin && is_hex_digit(layout_.kinds[k]))
        layout_.kinds[k++] = kDigitKind;
      layout_.groups.emplace_back(first, k - first);
    }
    if (column) {
      for (std::size_t k = column_end - bytes - groups_begin;
           k < column_end - groups_begin; ++k)
        layout_.kinds[k] = kColumnKind;
    }
    layout_.bytes = bytes;
    layout_.column = column;
    layout_.offset_width = groups_begin - begin - (style_ == kXxd ? 1 : 0);
  }

  // Reads the line at pos_ by the layout kept, if it matches it and its
  // offset follows on, and moves past it; false, having read nothing,
  // otherwise.
  bool read_line_as_before() {
    const DumpLayout& layout = layout_;
    const std::size_t width = layout.offset_width;
    if (width == 0 || expected_ == kNoOffset) return false;
    const std::size_t n = paste_.size();
    const std::size_t begin = pos_;
    const std::size_t groups_begin = begin + width + (style_ == kXxd ? 1 : 0);
    const std::size_t length = layout.kinds.size();
    const std::size_t stop = groups_begin + length;
    // The line ends where the layout's does, as the rules find its end: a
    // line feed or the paste's end, a carriage return before it, and no
    // blank before that.
    if (stop > n || is_blank(paste_[stop - 1])) return false;
    std::size_t end = stop;
    if (end < n && paste_[end] == u'\r') ++end;
    if (end < n && paste_[end] != u'\n') return false;
    if (style_ == kXxd && paste_[groups_begin - 1] != u':') return false;
    const std::optional<std::size_t> offset = offset_at(begin, begin + width);
    if (offset != expected_) return false;
    // Each unit as the layout has it, without a branch per unit, so the
    // loop goes in vectors: a digit, a column character (no surrogate, no
    // line feed), or the unit itself.
    const char16_t* const line = paste_.data() + groups_begin;
    const char16_t* const kinds = layout.kinds.data();
    // In 16-bit lanes throughout, so a vector holds as many units as it can.
    std::uint16_t misfits = 0;
    for (std::size_t k = 0; k < length; ++k) {
      const std::uint16_t c = line[k];
      const std::uint16_t kind = kinds[k];
      const auto below = [](std::uint16_t value, std::uint16_t limit) {
        return static_cast<std::uint16_t>(value < limit);
      };
      const auto equal = [](std::uint16_t a, std::uint16_t b) {
        return static_cast<std::uint16_t>(a == b);
      };
      const std::uint16_t digit =
          below(static_cast<std::uint16_t>(c - u'0'), 10) |
          below(static_cast<std::uint16_t>((c | 0x20) - u'a'), 6);
      const std::uint16_t character =
          static_cast<std::uint16_t>(
              equal(static_cast<std::uint16_t>(c & 0xF800), 0xD800) |
              equal(c, u'\n')) ^
          1;
      const std::uint16_t fits =
          (equal(kind, kDigitKind) & digit) |
          (equal(kind, kColumnKind) & character) |
          (static_cast<std::uint16_t>(kind > kColumnKind) & equal(c, kind));
      misfits |= static_cast<std::uint16_t>(fits ^ 1);
    }
    if (misfits != 0) return false;
    ++counts.offsets;
    if (!itemize_ && style_ != kOd) {
      // The line's digits in one piece, in uppercase.
      const std::size_t digits = 2 * layout.bytes;
      if (out_ != nullptr) {
        const std::size_t before = out_->size();
        detail::append_uninitialized(*out_, digits);
        char16_t* to = out_->data() + before;
        for (const auto& [start, count] : layout.groups)
          for (std::size_t k = 0; k < count; ++k)
            *to++ = detail::upper_hex_digit(line[start + k]);
      }
      digit_ += digits;
      line_items_ += layout.bytes;
    } else {
      for (const auto& [start, digits] : layout.groups)
        push_group(groups_begin + start, digits);
    }
    if (layout.column) ++counts.character_columns;
    expected_ = *offset + layout.bytes;
    ++counts.dump_lines;
    pos_ = end;
    raw_end_ = stop;
    return true;
  }

  // The group of `digits` digits at `from`: bytes in order, or for od's
  // groups of 2 or more bytes, last to first.
  void push_group(std::size_t from, std::size_t digits) {
    const std::size_t count = digits / 2;
    const bool reversed = style_ == kOd && count > 1;
    if (!itemize_ && !reversed) {
      // The group's digits are the canonical ones, in uppercase.
      if (out_ != nullptr) {
        const std::size_t before = out_->size();
        detail::append_uninitialized(*out_, digits);
        char16_t* const to = out_->data() + before;
        for (std::size_t k = 0; k < digits; ++k)
          to[k] = detail::upper_hex_digit(paste_[from + k]);
      }
      digit_ += digits;
      line_items_ += count;
      return;
    }
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t at = from + 2 * (reversed ? count - 1 - k : k);
      push_byte_item(at, at + 2,
                     nibble(paste_[at]) << 4 | nibble(paste_[at + 1]));
    }
  }

  // The character column after the groups, from `i` to `stop` (`raw_end`
  // with the blanks after it): one character for each of the line's bytes,
  // after blanks; hexdump -C brackets it in "|", od in ">" and "<". xxd's
  // column may end in blanks, which an editor may have trimmed.
  void read_character_column(std::size_t i, std::size_t stop,
                             std::size_t raw_end, std::size_t bytes) {
    char16_t open = 0;
    std::size_t end = raw_end;
    if (style_ != kXxd) {
      open = style_ == kHexdumpC ? u'|' : u'>';
      const char16_t close = style_ == kHexdumpC ? u'|' : u'<';
      if (paste_[stop - 1] != close) {
        while (i < stop && paste_[i] == u' ') ++i;
        fail_token(i, " is neither a group nor a character column.");
      }
      end = stop - 1;
    }
    if (!column_fits(i, end, open, bytes, false) &&
        !(style_ == kXxd && column_fits(i, stop, open, bytes, true))) {
      std::size_t from = i;
      while (from < stop && paste_[from] == u' ') ++from;
      fail_span(from, stop,
                " is not a character column of the line's " +
                    std::to_string(bytes) + " bytes.");
    }
    ++counts.character_columns;
  }

  // Whether [i, end) is blanks (at least one; two in xxd), `open` if not 0,
  // then one character for each of `bytes`; with `trimmed`, blanks then
  // from one to `bytes` characters.
  [[nodiscard]] bool column_fits(std::size_t i, std::size_t end, char16_t open,
                                 std::size_t bytes, bool trimmed) const {
    const std::size_t least_gap = open == 0 ? 2 : 1;
    std::size_t column = end;
    if (trimmed) {
      column = i;
      while (column < end && paste_[column] == u' ') ++column;
      const std::size_t characters =
          count_code_points(paste_.substr(column, end - column));
      return column - i >= least_gap && characters >= 1 && characters <= bytes;
    }
    // Counted back from its end, so that blanks in it count as characters.
    for (std::size_t characters = 0; characters < bytes; ++characters) {
      if (column == i) return false;
      --column;
      if (column > i && is_low_surrogate(paste_[column]) &&
          is_high_surrogate(paste_[column - 1]))
        --column;
    }
    std::size_t gap_end = column;
    if (open != 0) {
      if (gap_end == i || paste_[gap_end - 1] != open) return false;
      --gap_end;
    }
    if (gap_end - i < least_gap) return false;
    for (std::size_t k = i; k < gap_end; ++k)
      if (paste_[k] != u' ') return false;
    return true;
  }

  std::u16string_view paste_;
  Shape shape_;
  std::u16string* out_ = nullptr;
  int radix_ = 0;
  int style_ = 0;
  std::size_t pos_ = 0;
  std::size_t digit_ = 0;
  std::size_t expected_ = kNoOffset;
  char16_t quote_ = 0;
  std::size_t quote_open_ = 0;
  bool done_ = false;
  // \u and \U escapes read.
  std::size_t wide_escapes_ = 0;
  // The dump line's end with its blanks, without a carriage return.
  std::size_t raw_end_ = 0;
  // A line's byte items, handed out one by one.
  std::vector<ShapeItem> pending_;
  std::size_t pending_next_ = 0;
  // Whether a line's items are set up for next() to hand out, or only
  // counted in line_items_.
  bool itemize_ = true;
  std::size_t line_items_ = 0;
  DumpLayout layout_;
};

namespace {

bool gives_utf16be(Shape shape) {
  return shape == Shape::units_0x || shape == Shape::u_escapes ||
         shape == Shape::code_points;
}

// Reads `paste` whole in `shape`; a dump with 7-digit offsets is read with
// octal ones first, then with hex ones if only those run on.
template <typename Read>
void read_whole(Shape shape, const Read& read) {
  try {
    read(0);
  } catch (const NotInShape& octal) {
    if (shape != Shape::hex_dump) throw;
    try {
      read(16);
    } catch (const NotInShape&) {
      throw octal;
    }
  }
}

}  // namespace

NotInShape::NotInShape(Shape shape, std::size_t begin, std::size_t end,
                       const std::string& message)
    : CodecError(message), shape_(shape), begin_(begin), end_(end) {}

std::string_view shape_name(Shape shape) noexcept {
  switch (shape) {
    case Shape::plain:
      return "plain hex";
    case Shape::bytes_0x:
      return "0x bytes";
    case Shape::units_0x:
      return "0x 16-bit units";
    case Shape::x_escapes:
      return "\\x escapes";
    case Shape::percent:
      return "%XX";
    case Shape::u_escapes:
      return "\\u escapes";
    case Shape::code_points:
      return "U+ code points";
    case Shape::hex_dump:
      return "hex dump";
    case Shape::at_reply:
      return "AT reply";
  }
  return "plain hex";
}

ShapedHex read_shape(std::u16string_view paste, Shape shape) {
  ShapedHex result;
  result.shape = shape;
  result.utf16be = gives_utf16be(shape);
  read_whole(shape, [&](int radix) {
    result.digits.clear();
    result.digits.reserve(paste.size() / 2);
    ShapeReader reader(paste, shape, &result.digits, radix);
    reader.read_all(false);
    result.counts = reader.counts;
  });
  return result;
}

Shape recognise_shape(std::u16string_view paste) {
  for (const Shape shape : {Shape::hex_dump, Shape::at_reply, Shape::units_0x,
                            Shape::bytes_0x, Shape::u_escapes, Shape::x_escapes,
                            Shape::code_points, Shape::percent}) {
    try {
      read_whole(shape, [&](int radix) {
        ShapeReader reader(paste, shape, nullptr, radix);
        reader.read_all(true);
      });
      return shape;
    } catch (const NotInShape&) {
    }
  }
  return Shape::plain;
}

bool is_printable_for_hint(char32_t c) noexcept {
  if (c < 0x20) return c == u'\t' || c == u'\n' || c == u'\r';
  if (c >= 0x7F && c <= 0x9F) return false;
  if (c >= 0xD800 && c <= 0xF8FF) return false;  // surrogates, private use
  if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) return false;
  if (c >= 0x40000 && c <= 0xDFFFF) return false;
  return c < 0xF0000;
}

namespace {

struct PrintableShare {
  std::size_t printable = 0;
  std::size_t characters = 0;
};

PrintableShare printable_share(std::u16string_view text) {
  PrintableShare share;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (is_high_surrogate(text[i]) && i + 1 < text.size() &&
        is_low_surrogate(text[i + 1]))
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    ++share.characters;
    share.printable += is_printable_for_hint(c);
  }
  return share;
}

}  // namespace

std::optional<ShapeHint> shape_hint(std::u16string_view paste,
                                    const DecodedText* automatic,
                                    std::size_t preview_units) {
  const Shape shape = recognise_shape(paste);
  if (shape == Shape::plain) return std::nullopt;
  ShapedHex shaped = read_shape(paste, shape);
  DecodedText text;
  try {
    if (shaped.utf16be) {
      text = decode_hex_as(shaped.digits, Encoding::utf16be);
    } else {
      text = decode_hex(shaped.digits);
      // The bytes as the window would show them: with the likelier
      // reading of the cascade's, if there is one.
      if (const auto other = likelier_reading(text, 0))
        text = decode_hex_as(shaped.digits, other->encoding);
    }
  } catch (const CodecError&) {
    return std::nullopt;  // 0x units with an unpaired surrogate
  }
  if (text.text.empty()) return std::nullopt;
  if (automatic != nullptr) {
    if (text.text == automatic->text) return std::nullopt;
    const PrintableShare ours = printable_share(text.text);
    const PrintableShare theirs = printable_share(automatic->text);
    // At least 90 % printable, and no less so than the automatic text.
    if (ours.printable * 10 < ours.characters * 9) return std::nullopt;
    if (ours.printable * theirs.characters < theirs.printable * ours.characters)
      return std::nullopt;
  }
  ShapeHint hint{shape, text.encoding, text.text.substr(0, preview_units),
                 shaped.counts};
  if (hint.preview.size() < text.text.size() && !hint.preview.empty() &&
      is_high_surrogate(hint.preview.back()))
    hint.preview.pop_back();
  return hint;
}

// ---------------------------------------------------------------------------
// The map

ShapeMap ShapeMap::build(std::u16string_view paste, Shape shape) {
  ShapeMap map;
  map.shape_ = shape;
  map.paste_units_ = paste.size();
  read_whole(shape, [&](int radix) {
    map.checkpoints_.clear();
    ShapeReader reader(paste, shape, nullptr, radix);
    std::size_t since = kCheckpointItems;
    ShapeItem item;
    // A run of items in the shape's fixed form reads up to the next
    // checkpoint at most. Items spaced wider than their length fill less
    // of that than it allows; a checkpoint comes early rather than a run
    // over a sliver, so that each run is long.
    const std::size_t short_run = kCheckpointItems / 4;
    const bool runs = reader.item_length() > 1;
    for (;;) {
      if ((since >= kCheckpointItems ||
           (runs && since > kCheckpointItems - short_run)) &&
          reader.at_checkpoint()) {
        map.checkpoints_.push_back(reader.checkpoint());
        since = 0;
      }
      if (runs && since < kCheckpointItems) {
        const std::size_t run = reader.read_item_run(
            (kCheckpointItems - since) * reader.item_length());
        since += run;
        if (run != 0) continue;
      }
      if (!reader.next(item)) break;
      ++since;
    }
    reader.check_read(false);
    map.digits_ = reader.digit();
    map.dump_style_ = reader.dump_style();
    map.dump_radix_ = reader.dump_radix();
  });
  map.checkpoints_.shrink_to_fit();
  return map;
}

ShapeMap::Span ShapeMap::paste_of(Span digits,
                                  std::u16string_view paste) const {
  if (digits_ == 0) return {};
  std::size_t begin = std::min(digits.begin, digits_);
  std::size_t end = std::min(std::max(digits.end, begin), digits_);
  if (begin == end) {
    if (begin == digits_) --begin;
    end = begin + 1;
  }
  const auto after = std::upper_bound(
      checkpoints_.begin(), checkpoints_.end(), begin,
      [](std::size_t d, const Checkpoint& c) { return d < c.digit; });
  ShapeReader reader(paste, *this, *std::prev(after));
  Span span{paste.size(), 0};
  ShapeItem item;
  while (reader.next(item)) {
    if (item.digit >= end) {
      if (reader.at_checkpoint()) break;
      continue;
    }
    if (item.digit + item.digits <= begin) continue;
    span.begin = std::min(span.begin, item.begin);
    span.end = std::max(span.end, item.end);
  }
  return span;
}

std::vector<ShapeMap::Span> ShapeMap::paste_of_each(
    const std::vector<Span>& digits, std::u16string_view paste) const {
  std::vector<Span> spans;
  spans.reserve(digits.size());
  if (digits_ == 0) {
    spans.resize(digits.size());
    return spans;
  }
  // The items read so far that a later span may still touch, oldest first.
  std::vector<ShapeItem> window;
  std::size_t oldest = 0;
  std::optional<ShapeReader> reader;
  bool read_all = false;
  std::size_t last_begin = 0;
  for (const Span wanted : digits) {
    // As paste_of clamps.
    std::size_t begin = std::min(wanted.begin, digits_);
    std::size_t end = std::min(std::max(wanted.end, begin), digits_);
    if (begin == end) {
      if (begin == digits_) --begin;
      end = begin + 1;
    }
    if (!reader || begin < last_begin) {
      const auto after = std::upper_bound(
          checkpoints_.begin(), checkpoints_.end(), begin,
          [](std::size_t d, const Checkpoint& c) { return d < c.digit; });
      reader.emplace(paste, *this, *std::prev(after));
      window.clear();
      oldest = 0;
      read_all = false;
    }
    last_begin = begin;
    while (oldest < window.size() &&
           window[oldest].digit + window[oldest].digits <= begin)
      ++oldest;
    // Let the window's storage go round instead of growing.
    if (oldest > 4096 && oldest * 2 > window.size()) {
      window.erase(window.begin(),
                   window.begin() + static_cast<std::ptrdiff_t>(oldest));
      oldest = 0;
    }
    ShapeItem item;
    while (!read_all && (window.size() == oldest ||
                         window.back().digit + window.back().digits < end)) {
      if (!reader->next(item)) {
        read_all = true;
        break;
      }
      if (item.digit + item.digits > begin) window.push_back(item);
    }
    Span span{paste.size(), 0};
    for (std::size_t k = oldest; k < window.size(); ++k) {
      const ShapeItem& at = window[k];
      if (at.digit >= end) break;
      if (at.digit + at.digits <= begin) continue;
      span.begin = std::min(span.begin, at.begin);
      span.end = std::max(span.end, at.end);
    }
    spans.push_back(span);
  }
  return spans;
}

std::optional<ShapeMap::Span> ShapeMap::digits_of(
    std::size_t position, std::u16string_view paste) const {
  if (checkpoints_.empty()) return std::nullopt;
  const auto after = std::upper_bound(
      checkpoints_.begin(), checkpoints_.end(), position,
      [](std::size_t p, const Checkpoint& c) { return p < c.position; });
  if (after == checkpoints_.begin()) return std::nullopt;
  ShapeReader reader(paste, *this, *std::prev(after));
  ShapeItem item;
  while (!(reader.at_checkpoint() && reader.position() > position) &&
         reader.next(item)) {
    if (item.begin <= position && position < item.end)
      return Span{item.digit, item.digit + item.digits};
  }
  return std::nullopt;
}

std::vector<bool> ShapeMap::counting_units(Span units,
                                           std::u16string_view paste) const {
  const std::size_t begin = std::min(units.begin, paste.size());
  const std::size_t end = std::min(std::max(units.end, begin), paste.size());
  std::vector<bool> counts(end - begin, false);
  if (checkpoints_.empty() || begin == end) return counts;
  auto after = std::upper_bound(
      checkpoints_.begin(), checkpoints_.end(), begin,
      [](std::size_t p, const Checkpoint& c) { return p < c.position; });
  if (after == checkpoints_.begin()) ++after;
  ShapeReader reader(paste, *this, *std::prev(after));
  ShapeItem item;
  while (!(reader.at_checkpoint() && reader.position() >= end) &&
         reader.next(item)) {
    for (std::size_t i = std::max(item.data_begin, begin);
         i < std::min(item.data_end, end); ++i)
      counts[i - begin] = item.literal || is_hex_digit(paste[i]);
  }
  return counts;
}

}  // namespace tavrolin
