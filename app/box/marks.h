// Marks: how a box shows a unit that it cannot show as it is, and every
// text-format property id the boxes give their documents.
//
// A unit that the document would change, hide or show as a break, or that
// looks like another (CR, NUL, U+2029, U+00A0, U+200B, a lone surrogate,
// ...), stands in the document as a private-use unit of its own, its
// stand-in, which the bundled marks font draws as the mark: a mark. A
// stand-in is text like any other, so a document full of marks is no
// costlier to fill, lay out or draw than one of letters. A unit of the
// stand-in range that comes in itself is marked too, and stands as an
// inline object (U+FFFC) whose character format records it. This file is
// the one table of which unit is marked and how it looks.
#pragma once

#include <QChar>
#include <QColor>
#include <QString>
#include <QStringView>
#include <QTextCharFormat>
#include <QTextFormat>

namespace tavrolin {

// The object type of a mark, and the character format property that records
// the unit it stands for.
inline constexpr int kMarkObjectType = QTextFormat::UserObject + 0x7A;
inline constexpr int kMarkedUnitProperty = QTextFormat::UserProperty + 0x7A;
// The character format property of a block separator that is a break
// between two chunks of one line, not part of the content.
inline constexpr int kChunkBreakProperty = QTextFormat::UserProperty + 0x7B;

// How a marked unit looks.
enum class Look : unsigned char {
  // A picture of the unit, from the bundled symbol font: ¶ for U+2029.
  picture,
  // A short name in a small frame: CR, NUL, ZWSP, RLO, BOM; C1 controls by
  // number.
  label,
  // A frame as wide as the unit itself, for spaces that look like U+0020.
  space,
};

struct Mark {
  Look look;
  // The picture, or for a label the name (empty: the unit's number).
  QString text;
  // What a screen reader is given in the unit's place, one unit long so
  // that offsets stay those of the document: the picture, a Control Picture
  // for a C0 control or DEL, else the unit itself.
  QChar spoken;
};

// The mark of `unit`, or nothing when it stands in the document as it is.
// A surrogate gets one although only an unpaired one is marked.
[[nodiscard]] const Mark* mark_for(char16_t unit);

// The stand-ins: one private-use unit for each marked unit outside their
// own range, the units other than surrogates first. The bundled marks
// font (scripts/make-symbol-font.sh) holds a glyph for each.
inline constexpr char16_t kFirstStandIn = 0xE100;
inline constexpr int kStandIns = 2158;

// The stand-in of `unit`, or 0 when it has none: it stands as it is, or,
// in the stand-in range itself, as an object.
[[nodiscard]] char16_t stand_in_for(char16_t unit);
// Whether `unit` lies in the stand-in range.
[[nodiscard]] constexpr bool is_stand_in(char16_t unit) {
  return static_cast<unsigned>(unit - kFirstStandIn) <
         static_cast<unsigned>(kStandIns);
}
// The unit that stand-in `stand_in` stands for; `stand_in` must be one.
[[nodiscard]] char16_t unit_of_stand_in(char16_t stand_in);

// Copies units of `text` from `from` on to `out`, each marked unit that has
// a stand-in as its stand-in, until `to` or the first unit that stands as
// an object. A surrogate pair is copied whole, also where it reaches one
// past `to`, so `out` needs room for one unit more. Returns how many it
// copied; `swapped` becomes true when it swapped any.
[[nodiscard]] qsizetype copy_with_stand_ins(QStringView text, qsizetype from,
                                            qsizetype to, char16_t* out,
                                            bool& swapped);

// Puts back in place the unit of each stand-in in `units`, or with
// `spoken` what a screen reader is given for it.
void swap_out_stand_ins(QChar* units, qsizetype size, bool spoken);

// The character format of an object standing for `unit`, a unit of the
// stand-in range.
[[nodiscard]] QTextCharFormat mark_format(char16_t unit);

// Whether `format` is a mark's, and the unit a mark's format records.
[[nodiscard]] bool is_mark(const QTextFormat& format);
[[nodiscard]] char16_t marked_unit(const QTextFormat& format);

// "U+000D": how the program names a unit to the user.
[[nodiscard]] QString unit_name(char16_t unit);

// The colour of quiet text (marks, the status line) on `background`, muted
// against it in any theme and still readable.
[[nodiscard]] QColor muted(const QColor& text, const QColor& background);

}  // namespace tavrolin
