// Reading a part of the Hex box as the window's choices say: the text it
// gives, what the status line says of it, which digits made which
// character, and what the status line offers instead. No widgets: the
// window hands in the hex and its choices and shows what comes back.
#pragma once

#include <QString>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/link/box_link.h"
#include "app/window/status_line.h"
#include "codec/hex_codec.h"
#include "sms/sms.h"

namespace tavrolin {

// How Convert Hex → Text reads: in which encoding (none: the cascade), or
// as SMS, and which characters of the hex (Shape::plain: every hex digit).
struct HexChoices {
  Encoding encoding = Encoding::none;
  std::optional<sms::SmsKind> sms;
  Shape shape = Shape::plain;
};

// Another reading of the same hex that the status line offers, plainly
// likelier than the one made.
struct LikelierReading {
  // The encoding it reads the bytes in.
  Encoding encoding = Encoding::none;
  // It takes a leading byte-order mark of this many bytes as one.
  std::size_t mark_bytes = 0;
  // Or it reads the hex in this shape, its bytes as `encoding`.
  Shape shape = Shape::plain;
  // The button that takes it: "Read as UTF-16LE", "Read as 0x bytes".
  QString button;
  // Or it reads the hex as SMS.
  std::optional<sms::SmsKind> sms{};
  // It reads every digit, as Written as: Automatic does, where the chosen
  // shape could not read the hex.
  bool every_digit = false;
};

struct HexReading {
  // The text read; empty on a refusal.
  std::u16string text;
  // What the status line says: Decoded, or on a refusal OddDigits or
  // Unreadable.
  status::Action outcome;
  // On a refusal, the core's sentence for the "Error" box; empty when read.
  QString failure;
  // The units of the hex that could not be read, to be selected.
  std::optional<DigitLink::Span> unreadable;
  // Which digits made which character, once read: of the hex, or of the
  // canonical digits of a reading in a shape, which `shaped` maps to the
  // hex's units. An SMS reading in a shape has the map alone, for what it
  // mutes.
  std::optional<DigitLink> link;
  std::optional<BoxLink::Shaped> shaped;
  std::optional<LikelierReading> likelier;
  // After an SMS reading: the PDUs read, field by field (none for GSM
  // 7-bit text), and for each unit of the text the units of the hex that
  // made it; their spans are of the hex's units, in a shape too.
  std::vector<sms::SmsMessage> messages;
  std::vector<sms::Span> unit_digits;
};

// Reads `hex` (UTF-16 code units) as `choices` say. `selection`: it is a
// selection of the box; `mark_taken`: it follows a byte-order mark taken
// as one. Only an automatic reading of every digit, or of the bytes of a
// shape, offers another. A paste the choices cannot read comes back as a
// refusal, never as an exception; throws std::bad_alloc.
[[nodiscard]] HexReading read_hex(std::u16string_view hex, HexChoices choices,
                                  bool selection, bool mark_taken);

}  // namespace tavrolin
