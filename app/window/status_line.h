// Every sentence of the window's two lines: what the last action did (the
// status line) and what stands at the caret (the caret line), each built
// from facts and nothing else, so it can be checked apart from the window.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstddef>
#include <variant>

#include "app/link/caret_facts.h"
#include "codec/hex_codec.h"

class QLabel;

namespace tavrolin::status {

enum class Box { text, hex };

// Counts below are characters in code points: a surrogate pair is one
// character, as is an unpaired surrogate.

// "Convert Text → UTF-16BE Hex" wrote `hex_digits` digits for `characters`.
struct Encoded {
  qsizetype characters = 0;
  qsizetype hex_digits = 0;
  // Only the Text box's selection was encoded.
  bool selection = false;
  // UTF-16 units, and the UCS-2 SMS messages they fill (sms_parts).
  qsizetype units = 0;
  qsizetype sms = 0;
  // What an SMS of the text costs, one sentence ("GSM 7-bit: 1 part (5 of
  // 160 septets)."), and whether GSM 7-bit writes it; then the UCS-2
  // count above is what this hex would cost instead.
  QString sms_cost;
  bool fits_gsm7 = false;
};

// "Convert Hex → Text" read `bytes` bytes as `encoding` into `characters`.
struct Decoded {
  Encoding encoding = Encoding::none;
  std::size_t bytes = 0;
  qsizetype characters = 0;
  std::size_t ignored = 0;
  // The hex holds "0x" somewhere, whose 0 counted as a digit.
  bool zero_x = false;
  // The user chose `encoding` rather than leaving it to the cascade.
  bool chosen = false;
  // Only the Hex box's selection was read.
  bool selection = false;
  // Another encoding that reads the same bytes and is plainly likelier
  // (none if there is none), and the start of its text.
  Encoding likelier = Encoding::none;
  QString likelier_preview;
  // That reading takes the bytes' leading byte-order mark as one, not as a
  // character.
  bool likelier_takes_mark = false;
  // Or, instead of an encoding: the paste read in the shape of that name
  // ("0x bytes") gives a plainly likelier text, starting so.
  QString likelier_shape;
  // The shape the digits were read in, empty for plain hex, and what of
  // the paste was left out (", 10 prefixes and the declaration left out").
  QString shape;
  QString left_out;
  // The bytes read came after a byte-order mark that was taken as one.
  bool mark_taken = false;
  // Read as SMS instead of an encoding: the reading's name ("SMS PDU"),
  // and the PDUs read.
  QString sms;
  std::size_t pdus = 0;
  // What the reading had to decide, or could not do, one sentence each.
  QStringList notes;
  // An SMS reading that reads the same hex plainly likelier, by its name.
  QString likelier_sms;
};

// "Convert Hex → Text" refused bytes that the chosen encoding cannot read,
// for `reason` (a sentence naming the place).
struct Unreadable {
  QString reason;
  // A shape, or plain hex, that reads what the chosen shape could not, by
  // its name, and the start of its text.
  QString likelier_shape{};
  QString likelier_preview{};
};

// "Convert Hex → Text" refused an odd number of digits.
struct OddDigits {
  std::size_t hex_digits = 0;
  bool zero_x = false;
  // A shape that reads the paste, by its name, and the start of its text.
  QString likelier_shape;
  QString likelier_preview;
};

// A conversion into `target` failed for another reason, which the "Error"
// box gives; `target` kept its content.
struct Refused {
  Box target = Box::hex;
};

struct Copied {
  Box box = Box::text;
  qsizetype characters = 0;
  // The hex style ("C Array") the box's text went onto the clipboard in;
  // empty for the box's content as it stands.
  QString style;
};

// Copying the Text box as hex in `style` was refused (the style cannot
// write the text); the "Error" box says why.
struct NotCopied {
  QString style;
};

struct Cleared {
  Box box = Box::text;
  qsizetype characters = 0;
};

// Undo (`undone`) or redo stepped over what the button labelled `action`
// put in a box.
struct Stepped {
  bool undone = true;
  QString action;
};

// The walk over the characters that force UCS-2 selected `character`, the
// `position`th of the Text box counted from 1; an empty `character`: GSM
// 7-bit writes every character there is.
struct CulpritFound {
  QString character;
  qsizetype position = 0;
};

using Action = std::variant<Encoded, Decoded, OddDigits, Unreadable, Refused,
                            Copied, NotCopied, Cleared, Stepped, CulpritFound>;

// What `action` did, in the user's terms: plain sentences for one line of
// text, its numbers grouped as the default locale groups them. Pure: no
// window.
[[nodiscard]] QString describe(const Action& action);

// The core's name of `encoding` ("UTF-16BE", "ISO-8859-1", ...), for the
// window; empty for Encoding::none.
[[nodiscard]] QString name_of(Encoding encoding);

// The core's name of `shape` ("0x bytes", "hex dump", ...).
[[nodiscard]] QString shape_name_of(Shape shape);

// The core's name of `style` ("Spaced Bytes", "C Array", ...).
[[nodiscard]] QString hex_style_name_of(HexStyle style);

// What stands at the caret, for the caret line: "U+00E9 é · UTF-16 00E9 ·
// UTF-8 C3 A9 · bytes 2–3 · digits 4–8", "3 characters · 3 UTF-16 units
// · 4 UTF-8 bytes selected" or "20 digits · 10 bytes selected"; empty where
// there is nothing. Pure, like describe.
[[nodiscard]] QString describe_caret(const CaretFacts& facts);

// Shows `text` on `line`: its text, its tooltip (the whole of a line cut
// short) and its accessible name, which is `name` while there is no text.
void show_line(QLabel* line, const QString& text, const QString& name);

// `units` for one line of text: line breaks, tabs and other controls as
// their pictures (LF as U+23CE), everything else as it is.
[[nodiscard]] QString one_line_preview(QStringView units);

// How many UCS-2 SMS messages `units` fill: one for up to 70 units, else
// parts of up to 67 units each (the rest of a part holds the header that
// joins them), never splitting a surrogate pair; 0 for none.
[[nodiscard]] qsizetype sms_parts(QStringView units);

// What a reading in a shape left out of the paste, for after its name:
// " (left out: the declaration, 10 prefixes)", or empty for nothing.
[[nodiscard]] QString left_out(const ShapeCounts& counts);

// Whether `hex` holds a "0x" or "0X" prefix.
[[nodiscard]] bool holds_zero_x(QStringView hex);

}  // namespace tavrolin::status
