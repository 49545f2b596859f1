// SMS in the core: the GSM 7-bit alphabet, packed septets, what a text costs
// to send, and whole SMS PDUs read field by field, each field and each
// character linked to the hex digits that made it.
//
// Text is UTF-16 code units. Positions in a paste are code units of the
// paste, counted from 0; a Span is [begin, end). Every function here is
// pure: no state, callable from any thread. Hex digits are read as the
// codec reads them (codec/hex_codec.h): every ASCII hex digit counts,
// every other unit is noise between digits.
//
// The rules come from 3GPP TS 23.038 (alphabet, packing, data coding
// scheme), TS 23.040 (the TPDUs, their fields and the user data header) and
// TS 27.005 (the AT replies of PDU mode); the sources name the sections.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/hex_codec.h"

namespace tavrolin::sms {

// Units [begin, end) of a paste.
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
  friend bool operator==(const Span&, const Span&) = default;
};

// ---------------------------------------------------------------------------
// The GSM 7-bit default alphabet and its extension table.

// The escape septet that announces a character of the extension table.
inline constexpr std::uint8_t kGsm7Escape = 0x1B;

// The character septet `code` (0-7F) stands for in the default alphabet;
// the escape 1B and a code above 7F give U+FFFF.
[[nodiscard]] char16_t gsm7_default_char(std::uint8_t code) noexcept;

// The character escape + `code` stands for in the extension table, or
// U+FFFF where the table has none.
[[nodiscard]] char16_t gsm7_extension_char(std::uint8_t code) noexcept;

// The septets that write one character: none (count 0) where neither table
// has it, one code of the default alphabet, or the escape and a code of the
// extension table (count 2).
struct Gsm7Code {
  std::uint8_t count = 0;
  std::uint8_t septets[2] = {0, 0};
};
[[nodiscard]] Gsm7Code gsm7_code(char32_t character) noexcept;

// The septets (one a byte, 0-7F) that write `text`. Throws CodecError
// naming the first character neither table has and its position in code
// units from 0.
[[nodiscard]] std::string encode_gsm7(std::u16string_view text);

// Septets read as text, and where the reading departed from a plain table.
struct Gsm7Text {
  std::u16string text;
  // Septet indexes of escapes followed by a code the extension table does
  // not have (read as that code's default character) or by nothing (read
  // as a space), as the standard has a receiver read them.
  std::vector<std::size_t> unknown_escapes;
};

// Reads unpacked septets (one a byte); every byte must be 00-7F (a caller
// with bytes from outside checks first: read_gsm7_unpacked does).
[[nodiscard]] Gsm7Text decode_gsm7(std::string_view septets);

// Packs septets (one a byte, 0-7F) into octets, the first septet at bit
// `bit_offset` (0-6) of the first octet, the bits before it zero (the fill
// bits after a user data header). When the last octet has seven spare bits
// they hold CR, as the standard recommends, so that no one reads a zero
// septet there as "@".
[[nodiscard]] std::string pack_septets(std::string_view septets,
                                       unsigned bit_offset = 0);

// The `count` septets packed in `octets` from bit `bit_offset` (0-6), one a
// byte. Throws std::out_of_range when the octets hold fewer.
[[nodiscard]] std::string unpack_septets(std::string_view octets,
                                         std::size_t count,
                                         unsigned bit_offset = 0);

// decode_gsm7(unpack_septets(octets, count, bit_offset)) in one pass, at
// memory speed for text without escapes.
[[nodiscard]] Gsm7Text decode_gsm7_packed(std::string_view octets,
                                          std::size_t count,
                                          unsigned bit_offset = 0);

// How many septets `octets` hold when no length says so: every whole septet
// from bit `bit_offset`, less a last one that stands in exactly seven spare
// bits and is CR (the standard's padding) or zero (the padding of those who
// leave the bits clear). So a message of 8n characters whose last is "@" or
// CR loses it here; a PDU, which gives the length, does not.
[[nodiscard]] std::size_t septets_without_length(std::string_view octets,
                                                 unsigned bit_offset = 0);

// ---------------------------------------------------------------------------
// What a text costs to send.

// A character that forces UCS-2.
struct Culprit {
  char32_t character = 0;
  // Its first code unit in the text, from 0, and its number among the
  // text's characters (code points), from 1.
  std::size_t unit = 0;
  std::size_t position = 0;
};

struct SmsCost {
  // Whether GSM 7-bit (default alphabet and extension table) writes it.
  bool fits_gsm7 = true;
  // Septets in GSM 7-bit (an extension character counts two), of the
  // characters that fit; UTF-16 units in UCS-2.
  std::size_t septets = 0;
  std::size_t units = 0;
  // Parts in the encoding it needs, and how much one part holds: 160
  // septets or 70 units alone, 153 or 67 in a concatenated message (the
  // header takes the rest).
  std::size_t parts = 1;
  std::size_t part_capacity = 160;
  // The characters GSM 7-bit cannot write, in order: the first
  // kListedCulprits of them, and how many there are in all. A long text in
  // another script has millions; a list of them all would outweigh it.
  static constexpr std::size_t kListedCulprits = 1024;
  std::vector<Culprit> culprits;
  std::size_t culprit_count = 0;
  // Parts in GSM 7-bit of the text without its culprits.
  std::size_t parts_without_culprits = 1;
};

// The most parts one concatenated message can have: the part number is one
// octet in both concatenation elements.
inline constexpr std::size_t kMaxParts = 255;

// What sending `text` costs. Parts are filled greedily and an escape and
// its character, or a surrogate pair, are never split across two parts.
// The count goes on past kMaxParts; cost_sentence says so.
[[nodiscard]] SmsCost sms_cost(std::u16string_view text);

// The first code unit of the next character of `text` that GSM 7-bit
// cannot write, searching from unit `from` (a character starting there
// counts) to the end and then from the start, or back from just before
// `from` (`backward`) and then from the end; nothing when there is none.
// A surrogate pair is one character; `from` inside one counts from the
// pair's start.
[[nodiscard]] std::optional<std::size_t> next_culprit(std::u16string_view text,
                                                      std::size_t from,
                                                      bool backward);

// One sentence for the status line: "GSM 7-bit: 1 part (150 of 160
// septets)." or "Needs UCS-2, 3 parts: ’ (U+2019) at 12 and 2 more; without
// them, GSM 7-bit in 1 part." Positions count characters from 1.
[[nodiscard]] std::u16string cost_sentence(const SmsCost& cost);

// ---------------------------------------------------------------------------
// SMS PDUs.

// One field of a PDU as the fields panel shows it.
struct Field {
  // The standard's name: "SMSC", "First octet", "TP-OA", "TP-DCS", "UDH
  // IEI 00"...
  std::string name;
  // Its digits in the paste, noise between them included.
  Span digits;
  // Its digits in uppercase, its parts apart: "0B 91 1346610089F6".
  std::string typed;
  // What it means, a sentence fragment: "+31641600986, international,
  // ISDN".
  std::string meaning;
};

enum class MessageType { deliver, submit, status_report };

// What the user data carries.
enum class Payload {
  none,        // no user data, or a status report without it
  gsm7,        // GSM 7-bit text
  ucs2,        // UCS-2 (UTF-16) text
  data,        // 8-bit data: bytes, never shown as text
  compressed,  // compressed text, named but not decoded
};

// The concatenation element of a part.
struct Concatenation {
  unsigned reference = 0;
  unsigned total = 0;
  unsigned sequence = 0;
};

// One PDU, read whole.
struct SmsMessage {
  MessageType type = MessageType::deliver;
  // Every digit of the PDU, from its first to its last, in the paste; the
  // SMSC part included when there is one.
  Span digits;
  // The AT header line before it (+CMGR:, +CMT:, +CMGL:, +CDS:), if any.
  std::optional<Span> header;
  bool has_smsc = false;
  std::vector<Field> fields;
  Payload payload = Payload::none;
  // The text of the user data, after the header; empty for data.
  std::u16string text;
  // For each unit of `text`, the digits of the septets or bytes that made
  // it (an extension character: its escape's and its own).
  std::vector<Span> unit_digits;
  // The bytes of 8-bit or compressed user data, after the header.
  std::string data;
  // The sender, recipient or reported address as shown ("+31641600986").
  std::string address;
  std::optional<Concatenation> concatenation;
  // What the reading had to decide or could not do, one sentence each:
  // an unknown escape, a national language table not built in...
  std::vector<std::string> notes;
};

// A paste read as SMS: one PDU, an AT reply, or a listing.
struct SmsReading {
  std::vector<SmsMessage> messages;
  // The Text box's text: each message's text in paste order, one a line,
  // the parts of a concatenated message pasted together in part order
  // where its first part stands.
  std::u16string text;
  // For each unit of `text`, the digits that made it; a line feed between
  // messages has an empty span at its neighbour's end.
  std::vector<Span> unit_digits;
  // Parts missing or repeated, data not shown as text, one sentence each.
  std::vector<std::string> notes;
  // Hex digits the PDUs held, and characters of the paste that were no
  // part of them (noise, AT headers, OK lines), in code points.
  std::size_t hex_digits = 0;
  std::size_t ignored = 0;
};

// Thrown for a PDU that cannot be read: what() names the field and what is
// wrong with it ("TP-UDL says 160 septets but 12 bytes of user data
// follow."), field() the field, digits() its digits in the paste (the
// PDU's last digits where the PDU ends too early).
class MalformedPdu : public CodecError {
 public:
  MalformedPdu(const std::string& message, std::string field, Span digits);
  [[nodiscard]] const std::string& field() const noexcept { return field_; }
  [[nodiscard]] Span digits() const noexcept { return digits_; }

 private:
  std::string field_;
  Span digits_;
};

// Reads a paste as SMS PDUs, strictly:
//  - with AT headers (+CMGR:, +CMT:, +CMGL:, +CDS:), each header's PDU is
//    the next line that is not empty; the header's length counts the
//    TPDU without the SMSC part and must agree; every other line (the
//    command's echo, OK) is ignored;
//  - without, the whole paste is one PDU, or else one PDU a line when
//    every line is one.
// A PDU may start with its SMSC part or not; the one reading whose user
// data ends exactly where the PDU does is taken, the SMSC part first.
// Throws OddHexDigitCount for an odd number of digits in a PDU,
// MalformedPdu for a PDU that cannot be read (the first), CodecError for a
// paste with no digit.
[[nodiscard]] SmsReading read_sms(std::u16string_view paste);

// ---------------------------------------------------------------------------
// The readings "GSM 7-bit (packed)" and "GSM 7-bit (unpacked)".

struct Gsm7Reading {
  std::u16string text;
  // For each unit of `text`, the digits of its septets.
  std::vector<Span> unit_digits;
  std::size_t hex_digits = 0;
  // Characters of the input that are not hex digits, in code points.
  std::size_t ignored = 0;
  // Unknown escapes, and for packed septets the padding dropped.
  std::vector<std::string> notes;
};

// Loosely written hex read as packed septets from the first bit, their
// count by septets_without_length. Throws OddHexDigitCount for an odd
// number of digits.
[[nodiscard]] Gsm7Reading read_gsm7_packed(std::u16string_view hex);

// Loosely written hex read as one septet a byte. Throws OddHexDigitCount
// for an odd number of digits and CodecError for a byte above 7F: "Not
// GSM 7-bit unpacked: the byte 9A at byte 7 is above 7F."
[[nodiscard]] Gsm7Reading read_gsm7_unpacked(std::u16string_view hex);

// The SMS readings a hint can offer.
enum class SmsKind { pdu, gsm7_packed, gsm7_unpacked };

// The reading's name for the Read as menu: "SMS PDU", "GSM 7-bit
// (packed)", "GSM 7-bit (unpacked)".
[[nodiscard]] std::string_view sms_kind_name(SmsKind kind) noexcept;

struct SmsHint {
  SmsKind kind;
  // At most `preview_units` units of its text, never ending inside a
  // surrogate pair.
  std::u16string preview;
};

// After decode_hex read `hex` as `automatic`, whether an SMS reading is
// plainly likelier, first match wins:
//  1. SMS PDU: read_sms reads the paste and either it has an AT header, or
//     the automatic text is not printable words while the paste is plain
//     hex (recognise_shape finds no shape) and the PDUs' text is not empty
//     and at least 90 % printable (is_printable_for_hint);
//  2. GSM 7-bit (unpacked), then (packed): it reads the hex, its text is
//     printable words and the automatic text is not.
// Printable words: at least eight characters, a space and a run of three
// letters among them, at least half of them letters, and at least 90 %
// letters, digits, spaces and ASCII punctuation. Long texts are
// judged by their first 32 Ki characters, and GSM 7-bit must fit a leading
// sample before it is read whole. The automatic result itself is never
// changed.
[[nodiscard]] std::optional<SmsHint> likelier_sms_reading(
    std::u16string_view hex, const DecodedText& automatic,
    std::size_t preview_units = 24);

}  // namespace tavrolin::sms
