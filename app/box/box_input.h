// What keys and clicks do in a box beyond the widget's own handling: small
// rules in order for keys, and a tracker of double- and triple-clicks.
#pragma once

#include <QElapsedTimer>
#include <QPoint>
#include <QStringView>
#include <QTextCursor>
#include <optional>

#include "app/box/unit_document.h"

class QKeyEvent;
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

// What a key rule may ask of its box.
class KeyHost {
 public:
  [[nodiscard]] virtual UnitDocument units() const = 0;
  [[nodiscard]] virtual bool read_only() const = 0;
  [[nodiscard]] virtual QTextCursor caret() const = 0;
  // Puts the caret (and selection) at `cursor`; `show` scrolls it into view.
  virtual void set_caret(const QTextCursor& cursor, bool show) = 0;
  // Replaces the selection with `text` as one undo step, and shows the
  // caret.
  virtual void insert_text(QStringView text) = 0;
  virtual void undo_step() = 0;
  virtual void redo_step() = 0;
  virtual void move_focus(bool back) = 0;
  // The widget's own handling of `event`.
  virtual void widget_key(QKeyEvent* event) = 0;
  // The box's run of deletions.
  [[nodiscard]] virtual DeletionRun& deletion_run() = 0;

 protected:
  ~KeyHost() = default;
};

// Whether `event` is Ctrl+Tab (false) or Ctrl+Shift+Tab (true), which take
// the focus along the window from any control; nothing for other keys.
[[nodiscard]] std::optional<bool> focus_step_back(const QKeyEvent* event);

// Handles a key press in a box: each rule in turn handles the key or passes
// it on, the last one to the widget.
void press_key(KeyHost& box, QKeyEvent* event);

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

}  // namespace tavrolin
