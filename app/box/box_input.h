// What keys, input methods and the mouse do in a box beyond the widget's
// own handling: small rules in order for keys, and the rules for clicks.
#pragma once

#include <QElapsedTimer>
#include <QPoint>
#include <QRect>
#include <QStringView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLine>
#include <optional>

#include "app/box/unit_document.h"

class QInputMethodEvent;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QTextDocument;

namespace tavrolin {

// A run of Delete or Backspace presses: where the last one left the caret
// in which document, and the top of its undo history then. The next press
// that goes on from there joins the same undo step.
struct DeletionRun {
  const QTextDocument* document = nullptr;
  bool back = false;
  int caret = -1;
  int commands = -1;
};

// What a rule for keys or input methods may ask of its box.
class KeyHost {
 public:
  [[nodiscard]] virtual UnitDocument units() const = 0;
  [[nodiscard]] virtual bool read_only() const = 0;
  [[nodiscard]] virtual QTextCursor caret() const = 0;
  // Puts the caret (and selection) at `cursor`; `show` scrolls it into view.
  virtual void set_caret(const QTextCursor& cursor, bool show) = 0;
  // Scrolls the caret into view.
  virtual void show_caret() = 0;
  // Replaces the selection with `text` as one undo step, and shows the
  // caret.
  virtual void insert_text(QStringView text) = 0;
  // UnitDocument::replace in `cursor`'s document, cut at the box's chunk
  // length.
  virtual void replace_units(QTextCursor& cursor, int from, int to,
                             QStringView text) = 0;
  virtual void undo_step() = 0;
  virtual void redo_step() = 0;
  [[nodiscard]] virtual bool can_undo() const = 0;
  [[nodiscard]] virtual bool can_redo() const = 0;
  virtual void move_focus(bool back) = 0;
  // The widget's own handling of `event`.
  virtual void widget_key(QKeyEvent* event) = 0;
  virtual void widget_input_method(QInputMethodEvent* event) = 0;
  // The box's run of deletions.
  [[nodiscard]] virtual DeletionRun& deletion_run() = 0;
  // Whether the caret is drawn at the end of the row its position ends
  // (after End where a line wraps), not at the start of the row the same
  // position begins; false wherever the position is no such wrap.
  [[nodiscard]] virtual bool caret_at_row_end() const = 0;
  // Draws the caret at the end of the row its position ends (`at_end`) or
  // where the widget draws it; any move or edit of the caret draws it where
  // the widget does again.
  virtual void set_caret_at_row_end(bool at_end) = 0;

 protected:
  ~KeyHost() = default;
};

// Whether `event` is Ctrl+Tab (false) or Ctrl+Shift+Tab (true), which take
// the focus along the window from any control; nothing for other keys.
[[nodiscard]] std::optional<bool> focus_step_back(const QKeyEvent* event);

// Whether `event` is a key with Alt that carries text, which a box leaves
// to the window's mnemonics instead of typing it. Ctrl+Alt is no such key:
// Windows sends AltGr, which types, as Ctrl+Alt. macOS types with Option,
// which Qt calls Alt, so there every such key types.
[[nodiscard]] bool left_to_mnemonics(const QKeyEvent* event);

// Handles a key press in a box: a key left to mnemonics goes on to the
// window; otherwise each rule in turn handles the key or passes it on, the
// last one to the widget.
void press_key(KeyHost& box, QKeyEvent* event);

// One row of a laid-out block; not valid where the block has no rows.
struct BlockRow {
  QTextBlock block;
  QTextLine line;
};

// The row where a caret at document position `position` of `document` is
// drawn: the row `position` begins, or with `at_row_end`, where
// `position` is a wrap within a block, the row before it, which it ends.
// Lays out the block if it is not yet.
[[nodiscard]] BlockRow caret_row(const QTextDocument* document, int position,
                                 bool at_row_end);

// Whether document position `position` of `document` is where a block
// wraps: the start of a row other than its block's first, which is also
// the end of the row before.
[[nodiscard]] bool wraps_at(const QTextDocument* document, int position);

// Points the Undo and Redo of the widget's context menu `menu`, which the
// box outlives, at the box's own steps.
void use_box_history(KeyHost& box, QMenu* menu);

// Handles an input method's event in a box: a commit that holds a line
// feed or a unit the box marks goes in unit for unit, the rest to the
// widget.
void input_method(KeyHost& box, QInputMethodEvent* event);

// Tells a triple-click and keeps what the box made of a double-click, so
// that dragging on with the button still held keeps the box's choice
// instead of the widget's.
class ClickTracker {
 public:
  // A press at `event`: whether it is the third click after a
  // double-click, told by time and place the way the widget tells one.
  // Forgets the double-click either way.
  [[nodiscard]] bool pressed(const QMouseEvent* event);
  // A double-click at `event`.
  void double_clicked(const QMouseEvent* event);

  // A triple-click selected whole lines: the mouse selects whole lines
  // until the next press.
  void set_selecting_lines(bool lines) { selecting_lines_ = lines; }
  [[nodiscard]] bool selecting_lines() const { return selecting_lines_; }

  // The widget picked `picked` on a double-click and the box made `meant`
  // of it.
  void word_chosen(const QTextCursor& picked, const QTextCursor& meant);
  // What the selection `now` should be while the button is held: the word
  // the box meant where the widget put back the word it picked, else null.
  [[nodiscard]] QTextCursor word_for(const QTextCursor& now) const;
  void forget_word();

 private:
  QElapsedTimer double_clicked_;
  QPoint double_click_at_;
  QTextCursor picked_;
  QTextCursor meant_;
  bool selecting_lines_ = false;
};

// The word the user means by a double-click at `hit` where the widget
// picked `picked`: of what Qt picked with rules that take a mark for a
// letter, the run of marks or of other units under the pointer, as a run of
// punctuation is beside letters. Null when that is all of `picked`.
[[nodiscard]] QTextCursor meant_word(const UnitDocument& units,
                                     const QTextCursor& picked, int hit);

// What a mouse rule may ask of its box.
class MouseHost {
 public:
  [[nodiscard]] virtual UnitDocument units() const = 0;
  [[nodiscard]] virtual QTextCursor caret() const = 0;
  // Puts the caret (and selection) at `cursor`; `show` scrolls it into view.
  virtual void set_caret(const QTextCursor& cursor, bool show) = 0;
  // Selects `selection` without scrolling: the view stays where the
  // pointer is, though a word across chunks may end far below it, so a
  // third click lands where the second did.
  virtual void select_in_view(const QTextCursor& selection) = 0;
  // The document position nearest to `point` of the viewport.
  [[nodiscard]] virtual int position_at(QPoint point) const = 0;
  // Where the caret at document position `position` is drawn, in the
  // viewport.
  [[nodiscard]] virtual QRect caret_rect(int position) const = 0;
  // How often the widget asked for the selection's data, which it does
  // when it starts a drag (and on copying).
  [[nodiscard]] virtual int drags_started() const = 0;
  // The widget's own handling of `event`, by its type.
  virtual void widget_mouse(QMouseEvent* event) = 0;
  // The box's tracker of clicks.
  [[nodiscard]] virtual ClickTracker& clicks() = 0;

 protected:
  ~MouseHost() = default;
};

// Handles a mouse press, move or double-click in a box: the widget's own
// handling, then the box's rules for lines and words across chunks.
void press_mouse(MouseHost& box, QMouseEvent* event);
void move_mouse(MouseHost& box, QMouseEvent* event);
void double_click(MouseHost& box, QMouseEvent* event);

// The marked unit drawn at `point` of the viewport, if any: what a tooltip
// names.
[[nodiscard]] std::optional<char16_t> marked_unit_under(const MouseHost& box,
                                                        QPoint point);

}  // namespace tavrolin
