// The two boxes linked after a conversion: which digits made which
// character.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextEdit>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/link/caret_facts.h"
#include "app/link/hex_row_formats.h"
#include "codec/hex_codec.h"

class QTextDocument;

namespace tavrolin {

class TextBox;

// After a conversion, and for as long as neither box has changed since (or
// is back at that state by undo), the caret or selection in one box highlights
// the matching span in the other: from the Text box, the digits that made
// the selected characters (noise between them unmarked); from the Hex box,
// the whole characters its selected digits made. The other box scrolls the
// highlight into view and keeps its focus and caret. While the link holds after
// reading the Hex box, the characters it ignored as not hex digits are
// drawn muted. What stands at the caret of the focused box goes out as
// facts, caret_changed, for the window to put in words.
// After a selection was converted, the link covers that part of its box.
// After a reading in a shape, the digits are those the shape counts: a
// wrapper ("0x", "\u", an offset, a header line) is noise, muted whatever
// digits it holds, and a character that stands for itself counts as the
// digits of its bytes.
// After a reading as SMS, each unit of the text knows the digits that made
// it, and nothing more: septets share octets, so one digit may help make two
// characters, and a header, or a PDU's fields, made none and is muted.
//
// The boxes' content never changes. A highlight is extra selections; a long one
// in the Hex box, and the muted noise, are formats of its rows in view.
class BoxLink final : public QObject {
  Q_OBJECT

 public:
  BoxLink(TextBox* text_box, TextBox* hex_box);

  // The boxes now hold the two sides of a conversion that `link` maps;
  // `hex_was_read`: the Text box was filled from the Hex box. The box that
  // was read holds that side from its content unit `source_offset` on (a
  // selection converted); the other box holds nothing but its side.
  void set(DigitLink link, bool hex_was_read, std::size_t source_offset = 0);

  // What a reading of the Hex box in a shape read: the units it read, which
  // of them wrote which of the canonical digits, and those digits.
  struct Shaped {
    std::u16string paste;
    ShapeMap map;
    std::u16string digits;
  };
  // The Text box now holds what the Hex box's units `shaped.paste`, from its
  // content unit `source_offset` on, read in a shape: `link` maps the text
  // to `shaped.digits`.
  void set_shaped(DigitLink link, Shaped shaped, std::size_t source_offset = 0);

  // The Text box now holds what the Hex box's `hex_units` units from its
  // content unit `source_offset` on read as SMS: its unit i was made by
  // those units `unit_digits[i]` of the part (empty for a unit no digit
  // made). The spans may overlap and need not increase along the text.
  // `fields`: named spans of the part (a PDU's fields), the caret line
  // says which one the Hex box's caret stands in. `shaped`: the part was
  // read in a shape, whose wrappers are muted as after any shaped reading
  // (its canonical digits are not needed).
  struct Field {
    DigitLink::Span units;
    QString name;
  };
  void set_units(std::vector<DigitLink::Span> unit_digits,
                 std::size_t source_offset, std::size_t hex_units,
                 std::vector<Field> fields = {},
                 std::optional<Shaped> shaped = std::nullopt);

  // Whether the boxes still hold what the last conversion left.
  [[nodiscard]] bool holds() const;

  // The content units highlighted in `box` (in the units of its content), if
  // any.
  [[nodiscard]] std::optional<DigitLink::Span> highlighted(
      const TextBox* box) const;

  // What stands at the caret of the focused box now.
  [[nodiscard]] CaretFacts caret_facts() const;

 signals:
  // The caret or selection of the focused box moved, the focus went
  // elsewhere, or the link began or ended: what stands at the caret now.
  void caret_changed(const tavrolin::CaretFacts& facts);

 private:
  // What a box was last handed as extra selections.
  struct Painted {
    std::optional<DigitLink::Span> highlight;
    bool linked = false;
    // Null once the document is gone, so never taken for a new one.
    QPointer<QTextDocument> document;
    int revision = -1;
    qint64 palette = 0;
    friend bool operator==(const Painted&, const Painted&) = default;
  };

  struct Side {
    TextBox* box = nullptr;
    QTextDocument* document = nullptr;
    std::optional<DigitLink::Span> highlight;
    // The caret, selection and document state last answered, so that the
    // two signals one move sends cost one answer.
    std::array<int, 4> answered{-1, -1, -1, -1};
    std::optional<DigitLink::Made> made;
    std::optional<Painted> painted;
  };

  // After a reading as SMS: which units of the part read made each unit of
  // the text, and those that made some, sorted and merged.
  struct Units {
    std::vector<DigitLink::Span> unit_digits;
    std::vector<DigitLink::Span> covered;
    std::size_t hex_units = 0;
    std::vector<Field> fields;
    std::optional<Shaped> shaped;
  };
  // The field the part's unit `unit` stands in, the narrowest if several
  // do; empty for none.
  [[nodiscard]] QString field_at(std::size_t unit) const;

  void link(std::optional<DigitLink> link, bool hex_was_read,
            std::size_t source_offset, std::shared_ptr<const Shaped> shaped,
            std::shared_ptr<const Units> units);
  // After a reading as SMS, what made, or what was made by, the units
  // `in_link` of `box`'s side of the link.
  [[nodiscard]] std::optional<DigitLink::Made> made_of_units(
      const TextBox* box, DigitLink::Span in_link) const;
  void caret_moved(TextBox* box);
  // What stands at the caret of `box`, given what made its selection.
  [[nodiscard]] CaretFacts caret_facts(
      const TextBox* box, const std::optional<DigitLink::Made>& made) const;
  [[nodiscard]] const TextBox* focused() const;
  // The caret, the selection's anchor, the document's revision and whether
  // the link holds: what an answer depends on.
  [[nodiscard]] std::array<int, 4> state_of(const TextBox* box) const;
  // Shows `side`'s highlight and, in the Hex box after it was read, its muted
  // noise in view.
  void paint(Side& side);
  void announce_caret();
  // The highlight and the caret line both come from one question to the link.
  // In the units of the boxes' content.
  [[nodiscard]] std::optional<DigitLink::Made> made_at(
      const TextBox* box) const;
  // Where the link's side of `box` starts in its content.
  [[nodiscard]] std::size_t offset_of(const TextBox* box) const;
  // Units of `box`'s content the link covers.
  [[nodiscard]] std::size_t covered_in(const TextBox* box) const;
  // Whether each of the Hex box's content units `units` is a digit that
  // counts.
  [[nodiscard]] std::vector<bool> counting_units(DigitLink::Span units) const;
  // The Hex box's content units that wrote the link's hex digits `digits`,
  // from the first digit that counts to just after the last.
  [[nodiscard]] DigitLink::Span units_of_digits(DigitLink::Span digits) const;
  // How many digits the Hex box's content units `units` hold: after a
  // reading in a shape, those that the items among them wrote.
  [[nodiscard]] std::size_t digits_in(DigitLink::Span units) const;
  // After a reading in a shape: the link's hex digits of the items that
  // the digits that count among the Hex box's content units `units` belong
  // to; nothing when none counts.
  [[nodiscard]] std::optional<DigitLink::Span> digits_of_units(
      DigitLink::Span units) const;
  [[nodiscard]] Side& side_of(const TextBox* box);
  [[nodiscard]] Side& other_than(const TextBox* box);

  Side text_;
  Side hex_;
  std::optional<DigitLink> link_;
  bool hex_was_read_ = false;
  std::size_t source_offset_ = 0;
  // After a reading in a shape: what it read, and which units of the Hex
  // box count, as its rows ask.
  std::shared_ptr<const Shaped> shaped_;
  std::shared_ptr<const Units> units_;
  std::shared_ptr<const HexRowFormats::Counting> counting_;
  // Set while the link moves a box's caret itself, to scroll a highlight into
  // view.
  bool scrolling_ = false;
  // The Hex box's highlighted digits and muted noise, in view.
  HexRowFormats hex_rows_;
};

}  // namespace tavrolin
