// The sentence under the buttons that says what the last action did, built
// from what the action found and nothing else, so it can be checked apart
// from the window.
#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>
#include <variant>

#include "codec/hex_codec.h"

namespace tavrolin::status {

enum class Box { text, hex };

// Counts below are characters in code points: a surrogate pair is one
// character, as is an unpaired surrogate.

// "Convert Text → UTF-16BE Hex" wrote `hex_digits` digits for `characters`.
struct Encoded {
  qsizetype characters = 0;
  qsizetype hex_digits = 0;
};

// "Convert Hex → Text" read `bytes` bytes as `encoding` into `characters`.
struct Decoded {
  Encoding encoding = Encoding::none;
  std::size_t bytes = 0;
  qsizetype characters = 0;
  std::size_t ignored = 0;
  // The hex holds "0x" somewhere, whose 0 counted as a digit.
  bool zero_x = false;
};

// "Convert Hex → Text" refused an odd number of digits.
struct OddDigits {
  std::size_t hex_digits = 0;
  bool zero_x = false;
};

// A conversion into `target` failed for another reason, which the "Error"
// box gives; `target` kept its content.
struct Refused {
  Box target = Box::hex;
};

struct Copied {
  Box box = Box::text;
  qsizetype characters = 0;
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

using Action = std::variant<Encoded, Decoded, OddDigits, Refused, Copied,
                            Cleared, Stepped>;

// What `action` did, in the user's terms: plain sentences for one line of
// text. Pure: no window, no locale.
[[nodiscard]] QString describe(const Action& action);

// Characters of `units` in code points; an unpaired surrogate counts as one.
[[nodiscard]] qsizetype count_characters(QStringView units);

// Whether `hex` holds a "0x" or "0X" prefix.
[[nodiscard]] bool holds_zero_x(QStringView hex);

}  // namespace tavrolin::status
