// Conversion between text and the uppercase hex of its UTF-16BE encoding.
//
// Text is UTF-16 code units; a code point above U+FFFF is its surrogate pair.
// Every function here is pure: no state, callable from any thread.
// The inner loops run on the fastest kernel set the processor has; the
// environment variable TAVROLIN_KERNELS (scalar, sse2, ssse3 or avx2) forces
// one, for testing and measuring each (codec/kernels.h); kernel_set_refusal
// says why a request was not met.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavrolin {

// Whether `unit` is the first (high) or the second (low) half of a
// surrogate pair, or either.
[[nodiscard]] constexpr bool is_high_surrogate(char16_t unit) noexcept {
  return (unit & 0xFC00) == 0xD800;
}
[[nodiscard]] constexpr bool is_low_surrogate(char16_t unit) noexcept {
  return (unit & 0xFC00) == 0xDC00;
}
[[nodiscard]] constexpr bool is_surrogate(char16_t unit) noexcept {
  return (unit & 0xF800) == 0xD800;
}

// The characters of `units` in code points: a surrogate pair counts once,
// as does an unpaired surrogate.
[[nodiscard]] constexpr std::size_t count_code_points(
    std::u16string_view units) noexcept {
  std::size_t pairs = 0;
  for (std::size_t i = 1; i < units.size(); ++i)
    pairs += is_low_surrogate(units[i]) && is_high_surrogate(units[i - 1]);
  return units.size() - pairs;
}

// Every unit that counts as a hex digit, values 0-15 then a-f again; every
// other unit is noise between digits.
inline constexpr std::u16string_view kHexDigitUnits = u"0123456789ABCDEFabcdef";

// Whether `unit` is one of kHexDigitUnits.
[[nodiscard]] constexpr bool is_hex_digit(char16_t unit) noexcept {
  return (unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'F') ||
         (unit >= u'a' && unit <= u'f');
}

// Thrown for input that has no conversion; what() is a message for the user.
class CodecError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Thrown by decode_hex for an odd number of hex digits; what() is
// "Hex length must be even.", hex_digits() how many digits there were.
class OddHexDigitCount : public CodecError {
 public:
  explicit OddHexDigitCount(std::size_t hex_digits);
  [[nodiscard]] std::size_t hex_digits() const noexcept { return digits_; }

 private:
  std::size_t digits_;
};

// The decoding step that produced a text. `none`: the hex held no digit.
enum class Encoding { none, utf16be, utf16le, utf8, latin1 };

struct DecodedText {
  std::u16string text;
  Encoding encoding;
  // ASCII hex digits read, always even.
  std::size_t hex_digits = 0;
  // Characters of the input that are not hex digits and were dropped, in
  // code points: a surrogate pair counts once, an unpaired surrogate once.
  std::size_t ignored = 0;

  // Bytes the digits made, which the cascade read.
  [[nodiscard]] std::size_t bytes() const noexcept { return hex_digits / 2; }
};

// The name the program gives `encoding`: "UTF-16BE", "UTF-16LE", "UTF-8",
// "ISO-8859-1", or "no encoding" for Encoding::none.
[[nodiscard]] std::string_view encoding_name(Encoding encoding) noexcept;

// How the program names a code point or a code unit to the user: "U+" and
// at least four uppercase hex digits ("U+00E9", "U+1F600").
[[nodiscard]] std::string code_point_name(char32_t value);

// The bytes of `text` (UTF-16 code units) in `encoding`: two a unit in
// UTF-16BE or UTF-16LE, one to four a code point in UTF-8, one a unit in
// ISO-8859-1. Throws CodecError for a unit that `encoding` cannot hold (an
// unpaired surrogate in UTF-8, a unit above U+00FF in ISO-8859-1) and
// std::invalid_argument for Encoding::none.
[[nodiscard]] std::string text_to_bytes(std::u16string_view text,
                                        Encoding encoding);

// Why the kernel set TAVROLIN_KERNELS names is not the one in use (no such
// set, or one this processor or build does not run), one line for the user;
// empty when the variable is unset or met. The codec then runs on the
// fastest set: a converter that stopped over a tuning knob would help nobody.
[[nodiscard]] const std::string& kernel_set_refusal();

// Thrown by text_to_utf16be_hex for a text that holds an unpaired
// surrogate: what() names the first one and its position, "Text holds an
// unpaired surrogate U+D83D at position 3." A part of a longer text passes
// its own start as `base`, so the position counts from the whole text's.
class UnpairedSurrogate : public CodecError {
 public:
  UnpairedSurrogate(char16_t unit, std::size_t position);
  // The same surrogate, with its position moved on by `base` units.
  [[nodiscard]] UnpairedSurrogate counted_from(std::size_t base) const {
    return {unit_, position_ + base};
  }
  [[nodiscard]] char16_t unit() const noexcept { return unit_; }
  // In code units, from 0.
  [[nodiscard]] std::size_t position() const noexcept { return position_; }

 private:
  char16_t unit_;
  std::size_t position_;
};

// Encodes `text` (UTF-16 code units) as UTF-16BE and returns its bytes as
// uppercase hex digits, four per code unit, with no separator and no BOM.
// Throws UnpairedSurrogate for the first unpaired surrogate in `text`.
[[nodiscard]] std::u16string text_to_utf16be_hex(std::u16string_view text);

// The shapes of hex that other programs take, for copying a text as one.
// Every digit is uppercase, as in text_to_utf16be_hex.
enum class HexStyle {
  // UTF-16BE bytes, one blank between two: "00 48 00 69".
  spaced_bytes,
  // UTF-16BE bytes as a C array initializer, 16 bytes a line, each line
  // after the first indented by one blank so the bytes line up:
  // "{0x00, 0x48, 0x00, 0x69}"; "{}" for no byte.
  c_array,
  // UTF-16BE bytes as string escapes: "\x00\x48\x00\x69".
  x_escapes,
  // UTF-16 units as string escapes, as Java, JavaScript, C# and JSON take
  // them, a character above U+FFFF as its pair: "\u0048\uD83D\uDE00".
  u_escapes,
  // UTF-16LE bytes, no separator: "48006900".
  utf16le_hex,
  // UTF-8 bytes, no separator: "4869".
  utf8_hex,
};

// Every HexStyle, in the order a menu lists them.
inline constexpr std::array<HexStyle, 6> kHexStyles = {
    HexStyle::spaced_bytes, HexStyle::c_array,     HexStyle::x_escapes,
    HexStyle::u_escapes,    HexStyle::utf16le_hex, HexStyle::utf8_hex};

// The name a menu gives `style`: "Spaced Bytes", "C Array", "\x Escapes",
// "\u Escapes", "UTF-16LE Hex", "UTF-8 Hex"; empty for a value that names
// no style.
[[nodiscard]] std::string_view hex_style_name(HexStyle style) noexcept;

// `text` (UTF-16 code units) written in `style`, one line but for the C
// array, with no line break at the end. An unpaired surrogate is written as
// its unit, or in UTF-8 refused: throws CodecError naming the first one and
// its position, as text_to_utf16be_hex does. Throws std::invalid_argument
// for a value that names no style. Linear, one allocation.
[[nodiscard]] std::string format_hex_as(std::u16string_view text,
                                        HexStyle style);

// Decodes loosely written hex. Every unit that is not an ASCII hex digit is
// dropped; the digits are paired into bytes, which are read as UTF-16BE, then
// UTF-16LE (both only for 4 or more bytes in an even count), then UTF-8, all
// strict, and finally ISO-8859-1, which always succeeds. A BOM is kept as
// a character. No digit gives empty text with Encoding::none. The result
// also counts the digits and the dropped characters; the counting rides on
// the one pass over the input.
// Throws OddHexDigitCount, a CodecError, for an odd number of digits.
[[nodiscard]] DecodedText decode_hex(std::u16string_view hex);

// decode_hex(hex).text.
[[nodiscard]] std::u16string decode_hex_auto(std::u16string_view hex);

// Why bytes are not well-formed in the encoding they were read as.
enum class Malformation {
  // UTF-16: the byte count is odd.
  odd_byte_count,
  // UTF-16: a high surrogate not followed by a low one (or last).
  unpaired_high_surrogate,
  // UTF-16: a low surrogate with no high one before it.
  unpaired_low_surrogate,
  // UTF-8: a continuation byte (80-BF) where a sequence should start.
  stray_continuation,
  // UTF-8: a byte that starts no sequence (C0, C1, F5-FF).
  invalid_lead,
  // UTF-8: a lead byte whose sequence is cut short by another byte or by
  // the end.
  truncated_sequence,
  // UTF-8: a sequence longer than its code point needs (E0 80-9F, F0 80-8F).
  overlong,
  // UTF-8: a sequence that encodes a surrogate (ED A0-BF).
  encoded_surrogate,
  // UTF-8: a sequence above U+10FFFF (F4 90-BF).
  above_unicode,
};

// Thrown by decode_hex_as for bytes that are not well-formed in the chosen
// encoding. what() is one sentence for the user naming the encoding, the
// offending byte or bytes as the user typed their digits (a UTF-16 unit by
// its value, and as typed where that differs), where it stands, counting
// bytes from 1, and why, e.g. "Not UTF-8: the byte C3 at byte 7 starts a
// 2-byte sequence that ends early."
class MalformedBytes : public CodecError {
 public:
  MalformedBytes(Encoding encoding, Malformation reason,
                 std::size_t byte_offset, std::size_t hex_begin,
                 std::size_t hex_end, const std::string& message);
  [[nodiscard]] Encoding encoding() const noexcept { return encoding_; }
  [[nodiscard]] Malformation reason() const noexcept { return reason_; }
  // Offset from 0 of the first offending byte among the bytes the digits
  // make (for UTF-16, of the offending unit's first byte; for an odd byte
  // count, of the last byte).
  [[nodiscard]] std::size_t byte_offset() const noexcept { return offset_; }
  // The offending digits in the input, those of the bytes the message
  // names, as positions in code units: from the first digit to just after
  // the last, noise between them included.
  [[nodiscard]] std::size_t hex_begin() const noexcept { return hex_begin_; }
  [[nodiscard]] std::size_t hex_end() const noexcept { return hex_end_; }

 private:
  Encoding encoding_;
  Malformation reason_;
  std::size_t offset_;
  std::size_t hex_begin_;
  std::size_t hex_end_;
};

// Decodes loosely written hex as `encoding` alone, strictly: the same
// filtering and digit pairing as decode_hex, then no cascade and no
// threshold. A leading BOM is kept as a character, as decode_hex keeps it.
// No digit gives empty text with Encoding::none; otherwise the result's
// encoding is `encoding`. As fast as decode_hex when that ends on the same
// encoding; UTF-8 costs the UTF-8 decoding that decode_hex skips when it
// reads the bytes as UTF-16.
// Throws OddHexDigitCount for an odd number of digits, MalformedBytes for
// bytes that `encoding` cannot read (ISO-8859-1 reads every byte), naming
// the first fault (an unpaired surrogate before an odd last byte comes
// first), and std::invalid_argument for Encoding::none.
[[nodiscard]] DecodedText decode_hex_as(std::u16string_view hex,
                                        Encoding encoding);

// Another reading of the bytes behind an automatic result that is plainly
// likelier than the cascade's, with the start of its text.
struct OtherReading {
  Encoding encoding;
  // At most `preview_units` code units of the other reading's text, never
  // ending inside a surrogate pair.
  std::u16string preview;
  // Bytes of a leading byte-order mark that this reading takes as a mark
  // (2 in UTF-16, 3 in UTF-8), 0 when it takes none. The reading's text is
  // decode_hex_as's text in `encoding` without its first unit, which is that
  // mark, U+FEFF; the preview leaves it out too.
  std::size_t mark_bytes = 0;

  // Whether the reading takes a leading byte-order mark as one.
  [[nodiscard]] bool mark_taken() const noexcept { return mark_bytes != 0; }
};

// After decode_hex gave `automatic`, whether another reading of the same
// bytes, without error, is plainly likelier, by this rule, first match wins,
// and only after a reading as UTF-16:
//  1. UTF-16LE, after UTF-16BE: it reads the bytes, at least 90 % of its
//     characters are Basic Latin (printable, tab, line feed, carriage
//     return) and fewer than half of the UTF-16BE characters are.
//  2. UTF-8: it reads the bytes and holds no control character
//     (U+0000-U+001F, U+007F-U+009F) but tab, line feed and carriage
//     return; so it is printable ASCII with those three, or holds
//     multi-byte sequences.
//  3. The encoding a byte-order mark at the start names, when it reads the
//     bytes: FF FE UTF-16LE and FE FF UTF-16BE, each followed by two units
//     or more (the cascade reads no fewer bytes as UTF-16), EF BB BF UTF-8.
//     The mark may name the cascade's own encoding; that reading then
//     differs by the mark alone.
//  4. ISO-8859-1: every byte is printable (20-7E, A0-FF), a tab, a line
//     feed or a carriage return, and at least half of the automatic
//     characters are east Asian (U+2E80-U+A4CF, U+AC00-U+D7FF,
//     U+F900-U+FAFF, U+FF00-U+FFEF, U+20000-U+3FFFF) or private use
//     (U+E000-U+F8FF, U+F0000 up), as Latin letters read two at a time
//     are. Such bytes that are also UTF-8 fit rule 2 first.
// Whichever rule offers the encoding that a mark at the start names takes
// the mark as one (OtherReading::mark_bytes).
// Characters are code points. Works from the automatic text alone (the
// bytes are its units in the order read). On a text of more than 64 KiB a
// rule must fit a leading sample of that size before it is tried on the
// whole, so a text it does not fit costs no whole pass; a rule that fits
// the whole but not the sample's share of Basic Latin or east Asian
// characters gives no hint.
[[nodiscard]] std::optional<OtherReading> likelier_reading(
    const DecodedText& automatic, std::size_t preview_units = 24);

// Which hex digits made which characters of a text, after a conversion
// either way, so that each can be shown from the other. Positions are in
// code units of the hex and of the text, counted from 0; a span is
// [begin, end). It keeps a checkpoint every kCheckpointCharacters units
// of text, at a character's start (a few bytes per thousand digits, none
// for UTF-16 or ISO-8859-1 hex without noise), and a question reads only
// the units between a checkpoint and its answer, through the readers it is
// given: the text and the hex stay where they are (in the window's boxes).
class DigitLink {
 public:
  struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
    friend bool operator==(const Span&, const Span&) = default;
  };
  // Units [begin, end) (clamped) of the text or of the hex.
  using Reader =
      std::function<std::u16string(std::size_t begin, std::size_t end)>;

  // What made a run of whole characters: their units in the text, their
  // bytes in the encoding read (or UTF-16BE, after encoding), and their
  // digits in the hex, from the first digit of the first byte to just
  // after the last digit of the last one (noise between them included).
  struct Made {
    Span units;
    Span bytes;
    Span digits;
    friend bool operator==(const Made&, const Made&) = default;
  };

  static constexpr std::size_t kCheckpointCharacters = 1024;

  // After text_to_utf16be_hex of a text of `text_units` units: four digits
  // per unit, no noise.
  [[nodiscard]] static DigitLink encoded(std::size_t text_units);
  // After decode_hex or decode_hex_as read `hex` as `decoded`: one pass
  // over both. Encoding::none gives a link of nothing.
  [[nodiscard]] static DigitLink decoded(std::u16string_view hex,
                                         const DecodedText& decoded);

  // The encoding the bytes are in.
  [[nodiscard]] Encoding encoding() const noexcept { return encoding_; }
  // Units of the text, and of the hex, the link covers.
  [[nodiscard]] std::size_t text_units() const noexcept { return units_; }
  [[nodiscard]] std::size_t hex_units() const noexcept { return hex_size_; }

  // The characters text units `units` touch, grown to whole characters (a
  // surrogate pair is one), and what made them. An empty span stands for
  // the character after it, or before it at the end of the text. Nothing
  // (an empty Made) for an empty text.
  [[nodiscard]] Made from_text(Span units, const Reader& text,
                               const Reader& hex) const;
  // The characters whose bytes the digits in hex units `digits` touch,
  // whole, and what made them; a span that holds no digit stands for the
  // byte of the next digit, or of the last one at the end.
  [[nodiscard]] Made from_hex(Span digits, const Reader& text,
                              const Reader& hex) const;

 private:
  struct Checkpoint {
    std::size_t unit = 0;   // text unit that starts a character
    std::size_t byte = 0;   // its first byte
    std::size_t digit = 0;  // hex unit of that byte's first digit
  };
  Encoding encoding_ = Encoding::none;
  std::size_t units_ = 0;
  std::size_t bytes_ = 0;
  std::size_t hex_size_ = 0;
  // A fixed number of bytes per unit (UTF-16, ISO-8859-1) and no noise:
  // positions follow from one another, so there are no checkpoints.
  bool plain_ = false;
  std::vector<Checkpoint> checkpoints_;
  class Query;
};

// Character names.

// The Unicode name of `code_point`, as the Unicode Character Database the
// build was given lists it (UnicodeData.txt; Debian's unicode-data):
// "LATIN SMALL LETTER U WITH DIAERESIS" for U+00FC, "CJK UNIFIED
// IDEOGRAPH-4E2D" and "HANGUL SYLLABLE GA" by the standard's naming rules.
// A control goes by its alias of type control ("LINE FEED" for U+000A), or
// its figment alias where it has none (U+0080, U+0081, U+0099). Empty for
// what has no name: unassigned code points and noncharacters, private use,
// surrogates, and anything above U+10FFFF. A listed name stays as listed
// where Unicode later published a correction alias for it. Throws only
// std::bad_alloc.
[[nodiscard]] std::string unicode_name(char32_t code_point);

// ---------------------------------------------------------------------------
// Shapes: hex wrapped the way programs and tools write it
//
// decode_hex reads every hex digit of a paste, so a wrapper that holds hex
// digits (the 0 of "0x", a dump's offsets, an AT reply's header) becomes
// data. A shape names such a wrapper; reading a paste in its shape gives the
// canonical digits it means, which then go through decode_hex or
// decode_hex_as unchanged. decode_hex itself never looks at shapes.
//
// Every shape's rule, as built (characters are code units; blanks are space,
// tab, carriage return and line feed):
//  bytes_0x     "0x" or "0X" and exactly 2 digits an item; items apart by
//               blanks and commas.
//  units_0x     the same with exactly 4 digits: 16-bit values, the number's
//               own byte order.
//    Both may start with a declaration of at most 256 characters that ends
//    in "{", "[", "(" or "=", and end with ",", "}", "]", ")" and ";".
//  x_escapes    "\x" and exactly 2 digits an item, bare (blanks between) or
//               in quoted strings ('…' or "…", a "b" before the quote
//               allowed, blanks between strings), where any other printable
//               ASCII character stands for its own byte, as do \\ \' \" \n
//               \r \t \0. The same declaration and end as 0x bytes, with
//               "=", "(" or "," before a string.
//  percent      "%" and exactly 2 digits an item; any other printable ASCII
//               character stands for its own byte, blanks are left out; a
//               "%" item must come within the first 256 characters.
//  u_escapes    "\u" and exactly 4 digits (a UTF-16 unit; a high surrogate
//               must be followed by an escaped low one), "\U" and exactly 8,
//               or "\u{" 1 to 6 digits "}" (code points), and "\x" and
//               exactly 2 (a code point below U+0100), bare or quoted as for
//               \x escapes (a quoted character stands for itself); at least
//               one "\u" or "\U".
//  code_points  "U+" or "u+" and 4 to 6 digits an item, apart by blanks and
//               commas.
//  hex_dump     lines of xxd (offset and ":"; groups of any even digit
//               count, bytes in order), hexdump -C (offset, two blanks,
//               single bytes, "|characters|") or od (offset of 6 or 7
//               digits, one blank, groups; od's groups of 2 or more bytes are
//               little-endian numbers, as od writes them on the machines the
//               program runs on, so their bytes are read last to first;
//               7-digit offsets are octal unless only hex makes them run on).
//               Every offset is the one before plus the bytes of the line
//               before; a character column, when present, shows one
//               character per byte of its line; a last line may hold the
//               offset alone (the length); "*" (repeated lines left out) is
//               refused. At most 256 bytes a line.
//  at_reply     lines of an AT command exchange: lines of hex digits and
//               blanks are payload (an even count of digits a line); "AT…"
//               echo lines, "+XXXX: …" header lines (letters, then ":" or
//               " ERROR:"), "OK" and "ERROR" are left out. The quoted string
//               of a "+CUSD:" line is payload when it is nothing but an even
//               count of digits (a UCS2 or 8-bit reply), else the line is left
//               out (a text reply). The first line that is not blank is an
//               echo or a header.
// The shapes that give UTF-16 units or code points (units_0x, u_escapes,
// code_points) give them as UTF-16BE digits; the others give bytes, which
// the user's encoding choice reads.

// A way of writing hex in a wrapper. `plain` is decode_hex's own rule.
enum class Shape {
  plain,
  bytes_0x,
  units_0x,
  x_escapes,
  percent,
  u_escapes,
  code_points,
  hex_dump,
  at_reply,
};

// The name the program gives `shape`, short enough for a menu and a
// sentence: "plain hex", "0x bytes", "0x 16-bit units", "\x escapes", "%XX",
// "\u escapes", "U+ code points", "hex dump", "AT reply".
[[nodiscard]] std::string_view shape_name(Shape shape) noexcept;

// What a reading in a shape read and left out, for one sentence.
struct ShapeCounts {
  // Items read: 0x items, escapes, %XX, code points, and characters that
  // stand for themselves; for a dump or an AT reply, bytes.
  std::size_t items = 0;
  // Of those, the characters that stand for themselves in a string or URL.
  std::size_t literals = 0;
  // Prefixes and escapes left out: "0x", "\x", "%", "\u", "U+"...
  std::size_t prefixes = 0;
  // A declaration before the items and what closes it after them.
  bool declaration = false;
  // Dump lines read, offsets and character columns left out.
  std::size_t dump_lines = 0;
  std::size_t offsets = 0;
  std::size_t character_columns = 0;
  // AT reply: payload lines read, and echo, header and status lines left
  // out.
  std::size_t payload_lines = 0;
  std::size_t header_lines = 0;
  friend bool operator==(const ShapeCounts&, const ShapeCounts&) = default;
};

// What a paste means in a shape.
struct ShapedHex {
  Shape shape = Shape::plain;
  // Two uppercase digits a byte, nothing else.
  std::u16string digits;
  // The bytes are UTF-16BE units (units_0x, u_escapes, code_points) and
  // must be read as UTF-16BE; otherwise they are bytes for the user's
  // encoding choice.
  bool utf16be = false;
  ShapeCounts counts;
};

// Thrown by read_shape for a paste that does not fit the shape asked for.
// what() is one sentence naming the shape, the offending text, where it
// stands, counting characters from 1, and why, e.g. "Not 0x bytes: "0x123"
// at character 14 has 3 digits."
class NotInShape : public CodecError {
 public:
  NotInShape(Shape shape, std::size_t begin, std::size_t end,
             const std::string& message);
  [[nodiscard]] Shape shape() const noexcept { return shape_; }
  // The offending units of the paste, [begin, end), in code units from 0;
  // empty at the end of a paste that ended too soon.
  [[nodiscard]] std::size_t begin() const noexcept { return begin_; }
  [[nodiscard]] std::size_t end() const noexcept { return end_; }

 private:
  Shape shape_;
  std::size_t begin_;
  std::size_t end_;
};

// Reads `paste` (UTF-16 code units) in `shape` by the rule above: its
// canonical digits, how they must be read, and the counts. Shape::plain
// gives the paste's digits uppercased, as bytes, and throws
// OddHexDigitCount for an odd count. Throws NotInShape where the paste does
// not fit, naming the first misfit, and for a paste with no item.
[[nodiscard]] ShapedHex read_shape(std::u16string_view paste, Shape shape);

// The shape the whole of `paste` fits, or Shape::plain for none, trying the
// most specific first: hex_dump, at_reply, units_0x, bytes_0x, u_escapes,
// x_escapes, code_points, percent. A shape other than a dump or an AT reply
// must read at least one prefixed item (for \x escapes, a "b" before a
// string counts). Only a paste whose first characters
// can start a shape is read whole, so plain hex costs a look at its first
// line.
[[nodiscard]] Shape recognise_shape(std::u16string_view paste);

// The text a reading in a recognised shape gives, when it is plainly
// likelier than the automatic one.
struct ShapeHint {
  Shape shape = Shape::plain;
  // What the shaped bytes read as: UTF-16BE for units and code points;
  // otherwise the cascade's encoding, or the one likelier_reading names
  // for its result.
  Encoding encoding = Encoding::none;
  // At most `preview_units` code units of the shaped text, never ending
  // inside a surrogate pair.
  std::u16string preview;
  ShapeCounts counts;
};

// Whether a character counts as printable for the hint: everything but
// control characters other than tab, line feed and carriage return
// (U+0000-U+001F, U+007F-U+009F), surrogates, private use (U+E000-U+F8FF,
// planes 15 and 16), noncharacters, and the planes with nothing assigned
// (U+40000-U+DFFFF). Letters of every script, CJK included, are printable.
[[nodiscard]] bool is_printable_for_hint(char32_t code_point) noexcept;

// After decode_hex read `paste` as `automatic` (nullptr: decode_hex threw,
// as for an odd digit count), whether the shape recognise_shape finds gives
// a plainly likelier text, by this rule: the shaped text, read as
// ShapeHint::encoding says, is not empty and
// differs from the automatic one, and either the automatic reading failed,
// or at least 90 % of the shaped text's code points are printable (see
// is_printable_for_hint) and no smaller a share than of the automatic
// text's. Never changes `automatic`; a paste no shape fits, or that reads
// the same, gives no hint.
[[nodiscard]] std::optional<ShapeHint> shape_hint(
    std::u16string_view paste, const DecodedText* automatic,
    std::size_t preview_units = 24);

// Which units of a paste wrote which canonical digits of its reading in a
// shape. Positions are code units of the paste and of the canonical digits,
// counted from 0; a span is [begin, end). An item is a whole wrapped
// unit of data ("0x48", "\u0048", "%E4", a character that stands for
// itself; in a dump or an AT reply, the two digits of one byte); the span
// of an item runs from its first wrapper character to its last digit, and
// its digits that count are the digits after the wrapper. It keeps a
// checkpoint every kCheckpointItems items, where reading can start again
// (for a dump or an AT reply, at a line's start), and a question reads the
// paste from the checkpoint before its answer: a few bytes per thousand
// items, whatever the paste's size. The paste is handed to each question
// and must be the one the map was made from.
class ShapeMap {
 public:
  using Span = DigitLink::Span;
  static constexpr std::size_t kCheckpointItems = 1024;

  // One pass over `paste` in `shape`; throws as read_shape does.
  // Shape::plain gives a map of the paste's digits as they stand.
  [[nodiscard]] static ShapeMap build(std::u16string_view paste, Shape shape);

  [[nodiscard]] Shape shape() const noexcept { return shape_; }
  // Canonical digits the map covers.
  [[nodiscard]] std::size_t digit_count() const noexcept { return digits_; }

  // The paste units that wrote canonical digits `digits` (clamped): from
  // the start of the first item they touch to the end of the last one. An
  // empty span stands for the item of the digit after it (before it at the
  // end); nothing for no digits.
  [[nodiscard]] Span paste_of(Span digits, std::u16string_view paste) const;
  // paste_of for each of `digits`, in one read where their starts do not
  // go back (a text's characters in order), from a checkpoint again where
  // they do.
  [[nodiscard]] std::vector<Span> paste_of_each(
      const std::vector<Span>& digits, std::u16string_view paste) const;
  // The canonical digits of the item paste unit `position` belongs to, or
  // nothing for a unit left out (a separator, a declaration, an offset, a
  // character column, a header line).
  [[nodiscard]] std::optional<Span> digits_of(std::size_t position,
                                              std::u16string_view paste) const;
  // For paste units `units` (clamped), whether each is a digit that counts
  // (or a character that stands for itself); every other unit is a
  // wrapper or left out. One read from the checkpoint before.
  [[nodiscard]] std::vector<bool> counting_units(
      Span units, std::u16string_view paste) const;

 private:
  struct Checkpoint {
    std::size_t position = 0;  // paste unit where an item may start
    std::size_t digit = 0;     // canonical digits before it
    std::size_t offset = 0;    // a dump's next offset
    char16_t quote = 0;        // the open quote, inside a string
  };
  Shape shape_ = Shape::plain;
  std::size_t digits_ = 0;
  std::size_t paste_units_ = 0;
  std::vector<Checkpoint> checkpoints_;
  // What reading needs to start again: a dump's style.
  int dump_style_ = 0;
  int dump_radix_ = 16;
  friend class ShapeReader;
};

}  // namespace tavrolin
