// What goes in and out of a box by paste, drop and drag: the text a paste
// or drop carries, where a drop lands, and what a drag carries.
#pragma once

#include <QPoint>
#include <QString>
#include <QStringView>
#include <QTextCursor>
#include <memory>
#include <optional>

#include "app/box/unit_document.h"

class QDropEvent;
class QMimeData;
class QObject;

namespace tavrolin {

// What the clipboard part may ask of its box.
class ClipboardHost {
 public:
  [[nodiscard]] virtual UnitDocument units() const = 0;
  [[nodiscard]] virtual bool read_only() const = 0;
  [[nodiscard]] virtual QTextCursor caret() const = 0;
  // Puts the caret (and selection) at `cursor`; `show` scrolls it into view.
  virtual void set_caret(const QTextCursor& cursor, bool show) = 0;
  // UnitDocument::replace in `cursor`'s document, cut at the box's chunk
  // length.
  virtual void replace_units(QTextCursor& cursor, int from, int to,
                             QStringView text) = 0;
  // Scrolls the caret into view now, or once the event being handled is
  // over.
  virtual void show_caret() = 0;
  virtual void show_caret_later() = 0;
  // The document position nearest to `point` of the viewport.
  [[nodiscard]] virtual int position_at(QPoint point) const = 0;
  // Whether a drag from `source` started in this box.
  [[nodiscard]] virtual bool drags_from_here(const QObject* source) const = 0;
  // The widget's own handling of a drop, and the end of the state its drag
  // keeps (its drop marker and auto-scroll).
  virtual void widget_drop(QDropEvent* event) = 0;
  virtual void end_widget_drag() = 0;

 protected:
  ~ClipboardHost() = default;
};

// Whether `mime` carries text: plain text, or only UTF-8 text, which Qt
// does not count as text though it reads it.
[[nodiscard]] bool holds_text(const QMimeData* mime);

// The text `mime` carries, unit for unit, a leading byte-order mark
// included.
[[nodiscard]] QString text_of(const QMimeData& mime);

// Where dropped text goes in: at `target`, the position under the pointer,
// counted once the selection from `selection_start` to `selection_end` has
// left when the drop moves it (`moved`). Nothing when a moved selection is
// dropped onto itself.
[[nodiscard]] std::optional<int> drop_position(int target, int selection_start,
                                               int selection_end, bool moved);

// Paste, drop and drag for one box, through its host.
class BoxClipboard {
 public:
  explicit BoxClipboard(ClipboardHost& box) : box_(box) {}

  // Puts `source`'s text in place of the selection, as one undo step.
  void paste(const QMimeData* source);

  // Puts the dropped text where the pointer is, as one undo step that also
  // takes the text away from where it was dragged from within the box.
  void drop(QDropEvent* event);

  // What a copy or drag of the selection carries: its content. Counted,
  // since the widget asks for it when it starts a drag.
  [[nodiscard]] std::unique_ptr<QMimeData> selection_data() const;

  // How often selection_data was asked for.
  [[nodiscard]] int selection_data_given() const { return given_; }

 private:
  ClipboardHost& box_;
  // The widget asks for the selection's data from a const function.
  mutable int given_ = 0;
};

}  // namespace tavrolin
