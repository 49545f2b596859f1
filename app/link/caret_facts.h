// What stands at the caret of the focused box, as facts: the window puts
// them in words.
#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <string>
#include <variant>

#include "codec/hex_codec.h"

namespace tavrolin {

// More than one character selected in the Text box.
struct SelectedCharacters {
  // In code points; an unpaired surrogate counts as one.
  qsizetype characters = 0;
  qsizetype units = 0;
  // The characters' bytes in `encoding`: the one the boxes' link reads
  // while it holds and that encoding holds them all, else UTF-16BE.
  qsizetype bytes = 0;
  Encoding encoding = Encoding::utf16be;
  // What an SMS of them costs: the parts, in GSM 7-bit where it writes
  // them all, else in UCS-2; no parts where nobody asked.
  qsizetype sms_parts = 0;
  bool sms_fits_gsm7 = false;
};

// More than one character selected in the Hex box: how many, and how many
// of them are hex digits; while the link holds after a reading in a shape,
// how many digits the items among them wrote.
struct SelectedDigits {
  qsizetype characters = 0;
  qsizetype digits = 0;
};

// The one character selected, or the one at the caret (after it, or before
// it at the end of a line).
struct CaretCharacter {
  // Its UTF-16 units: one, or a surrogate pair.
  QString units;
  // While the link holds after a conversion from or to another encoding
  // than UTF-16BE: that encoding and the bytes in it of the character (in
  // the Text box) or of the one it makes (in the Hex box).
  Encoding encoding = Encoding::none;
  std::string encoded;
  // In the Hex box while the link holds: the one character that the digit
  // at the caret helped make.
  QString makes;
  // While the link holds: the bytes and the digits that made the character,
  // counted from 0; the digits in units of the Hex box, from the first digit
  // that counts to just after the last. After a reading as SMS, whose
  // septets are no bytes of an encoding, the digits alone.
  std::optional<DigitLink::Span> bytes;
  std::optional<DigitLink::Span> digits;
  // In the Hex box after a reading as SMS PDU: the field the caret stands
  // in and what it means ("TP-OA: +31641600986, international, ISDN").
  QString field;
};

using CaretFacts = std::variant<std::monostate, SelectedCharacters,
                                SelectedDigits, CaretCharacter>;

}  // namespace tavrolin
