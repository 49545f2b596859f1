#include "app/box/box_input.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "app/box/marks.h"

namespace tavrolin {
namespace {

// A rule handles the key (true) or passes it on (false), having perhaps
// moved the caret for the rules after it.
using KeyRule = bool (*)(KeyHost& box, QKeyEvent* event);

// Tab is text in a box; Ctrl+Tab and Ctrl+Shift+Tab take the focus on.
bool focus_keys(KeyHost& box, QKeyEvent* event) {
  const std::optional<bool> back = focus_step_back(event);
  if (back) box.move_focus(*back);
  return back.has_value();
}

// Undo and redo step over replacements of the content too.
bool history_keys(KeyHost& box, QKeyEvent* event) {
  if (event->matches(QKeySequence::Undo)) {
    box.undo_step();
    return true;
  }
  if (event->matches(QKeySequence::Redo) ||
      event->keyCombination() ==
          QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
      event->keyCombination() ==
          QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)) {
    box.redo_step();
    return true;
  }
  return false;
}

// The widget would make a block copying the formats around the caret, and
// Shift+Enter a U+2028; either way the user means a line break.
bool line_break(KeyHost& box, QKeyEvent* event) {
  if (box.read_only() ||
      !(event->matches(QKeySequence::InsertParagraphSeparator) ||
        event->matches(QKeySequence::InsertLineSeparator))) {
    return false;
  }
  box.insert_text(u"\n");
  return true;
}

// Whether the widget takes the text `event` carries as typed text.
bool typed_text(const QKeyEvent* event) {
  const QString text = event->text();
  if (text.isEmpty()) return false;
  const QChar first = text.front();
  if (first.category() == QChar::Other_Format) return true;
  const auto modifiers = event->modifiers();
  if (modifiers == Qt::ControlModifier ||
      modifiers == (Qt::ShiftModifier | Qt::ControlModifier)) {
    return false;
  }
  return first.isPrint() || first.category() == QChar::Other_PrivateUse ||
         (first.isHighSurrogate() && text.size() > 1 &&
          text[1].isLowSurrogate()) ||
         first == u'\t';
}

// The widget puts typed text in as it is, where U+2029 and U+2028 become
// line breaks and format characters and odd spaces go in unmarked; typed
// text that holds a unit the box marks goes in the way a fill does.
bool typed_marks(KeyHost& box, QKeyEvent* event) {
  if (box.read_only() || !typed_text(event)) return false;
  const QString text = event->text();
  if (std::none_of(text.cbegin(), text.cend(), [](QChar unit) {
        return mark_for(unit.unicode()) != nullptr;
      })) {
    return false;
  }
  box.insert_text(text);
  return true;
}

// A selection of chunk breaks alone (around a chunk a deletion emptied)
// holds no content: copying or cutting it leaves the clipboard as it was,
// as with no selection.
bool copy_nothing(KeyHost& box, QKeyEvent* event) {
  if (!event->matches(QKeySequence::Copy) &&
      !event->matches(QKeySequence::Cut)) {
    return false;
  }
  const QTextCursor selection = box.caret();
  if (!selection.hasSelection()) return false;
  // Each chunk break is a position between two blocks: a selection with
  // more positions than block boundaries holds content, and only a short
  // one is read to tell.
  const int start = selection.selectionStart();
  const int end = selection.selectionEnd();
  const QTextDocument* doc = selection.document();
  const int boundaries =
      doc->findBlock(end).blockNumber() - doc->findBlock(start).blockNumber();
  return end - start <= boundaries &&
         box.units().read(start, end, UnitDocument::Reading::content).isEmpty();
}

// The widget deletes to the end of the block; the user means the line,
// whatever chunks it is held in.
bool delete_to_line_end(KeyHost& box, QKeyEvent* event) {
  if (box.read_only() || !event->matches(QKeySequence::DeleteEndOfLine)) {
    return false;
  }
  QTextCursor line_end = box.caret();
  line_end.setPosition(box.units().line_of(line_end.block()).stop(),
                       QTextCursor::KeepAnchor);
  line_end.removeSelectedText();
  box.set_caret(line_end, true);
  return true;
}

// A chunk break is not content: a deletion that would only delete it acts
// beyond it instead. Moves `cursor` over such a break; returns whether it
// did.
bool step_over_chunk_break(QTextCursor& cursor, bool back) {
  const QTextBlock block = cursor.block();
  if (back && cursor.atBlockStart() &&
      UnitDocument::follows_chunk_break(block)) {
    return cursor.movePosition(QTextCursor::PreviousCharacter);
  }
  if (!back && cursor.atBlockEnd() &&
      UnitDocument::follows_chunk_break(block.next())) {
    return cursor.movePosition(QTextCursor::NextCharacter);
  }
  return false;
}

// Delete and Backspace without a selection, as the widget does them, but
// a run of presses is one undo step also where it crosses a chunk break:
// Qt joins two deletions into one step only where they touch, and the
// break lies between them.
bool delete_character(KeyHost& box, QKeyEvent* event) {
  QTextCursor cursor = box.caret();
  if (box.read_only() || cursor.hasSelection()) return false;
  const bool back = event->key() == Qt::Key_Backspace &&
                    !(event->modifiers() & ~Qt::ShiftModifier);
  if (!back && !event->matches(QKeySequence::Delete)) return false;
  const QTextDocument* document = cursor.document();
  DeletionRun& run = box.deletion_run();
  const bool goes_on = run.document == document && run.back == back &&
                       run.caret == cursor.position() &&
                       run.commands == document->availableUndoSteps() &&
                       !document->isRedoAvailable();
  step_over_chunk_break(cursor, back);
  if (back ? cursor.position() == 0 : cursor.position() == box.units().end()) {
    return true;
  }
  if (goes_on) {
    cursor.joinPreviousEditBlock();
  } else {
    cursor.beginEditBlock();
  }
  if (back) {
    cursor.deletePreviousChar();
  } else {
    cursor.deleteChar();
  }
  cursor.endEditBlock();
  box.set_caret(cursor, true);
  run = {document, back, cursor.position(), document->availableUndoSteps()};
  return true;
}

// A word deletion next to a chunk break acts beyond it.
bool delete_word_beyond_chunk_break(KeyHost& box, QKeyEvent* event) {
  QTextCursor cursor = box.caret();
  if (box.read_only() || cursor.hasSelection()) return false;
  const bool back = event->matches(QKeySequence::DeleteStartOfWord);
  if (!back && !event->matches(QKeySequence::DeleteEndOfWord)) return false;
  if (step_over_chunk_break(cursor, back)) box.set_caret(cursor, false);
  return false;
}

// The widget deletes to Qt's word stop, which a mark is not.
bool delete_word(KeyHost& box, QKeyEvent* event) {
  const bool on = event->matches(QKeySequence::DeleteEndOfWord);
  if (box.read_only() || box.caret().hasSelection() ||
      !(on || event->matches(QKeySequence::DeleteStartOfWord))) {
    return false;
  }
  QTextCursor word = box.caret();
  QTextCursor probe = word;
  probe.movePosition(on ? QTextCursor::NextWord : QTextCursor::PreviousWord);
  const UnitDocument units = box.units();
  const int stop = units.word_stop_across_chunks(probe.position(), on);
  word.setPosition(units.word_stop(word.position(), stop),
                   QTextCursor::KeepAnchor);
  word.removeSelectedText();
  box.set_caret(word, true);
  return true;
}

// A key that moves the caret by rows: Home and End within the row,
// Up and Down to the row before or after; with Shift they select.
struct RowMove {
  bool vertical;
  bool forward;
  bool select;
};

std::optional<RowMove> row_move(const QKeyEvent* event) {
  using Keys = QKeySequence;
  static constexpr struct {
    Keys::StandardKey key;
    RowMove move;
  } kRowMoves[] = {
      {Keys::MoveToStartOfLine, {false, false, false}},
      {Keys::SelectStartOfLine, {false, false, true}},
      {Keys::MoveToEndOfLine, {false, true, false}},
      {Keys::SelectEndOfLine, {false, true, true}},
      {Keys::MoveToPreviousLine, {true, false, false}},
      {Keys::SelectPreviousLine, {true, false, true}},
      {Keys::MoveToNextLine, {true, true, false}},
      {Keys::SelectNextLine, {true, true, true}},
  };
  for (const auto& [key, move] : kRowMoves) {
    if (event->matches(key)) return move;
  }
  return std::nullopt;
}

// Whether `event` only presses a modifier, as before a key with it: no key
// of its own.
bool modifier_alone(const QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
      return true;
    default:
      return false;
  }
}

// A caret drawn at the end of a row stays so only through keys that move by
// rows; any other key draws it where the widget does.
bool forget_row_end(KeyHost& box, QKeyEvent* event) {
  if (!modifier_alone(event) && !row_move(event)) {
    box.set_caret_at_row_end(false);
  }
  return false;
}

// The row after (`forward`) or before `row`, across blocks; not valid at
// either end of the document.
BlockRow next_row(const BlockRow& row, bool forward) {
  const int number = row.line.lineNumber() + (forward ? 1 : -1);
  if (number >= 0 && number < row.block.layout()->lineCount()) {
    return {row.block, row.block.layout()->lineAt(number)};
  }
  const QTextBlock block = forward ? row.block.next() : row.block.previous();
  if (!block.isValid()) return {};
  block.document()->documentLayout()->blockBoundingRect(block);
  const QTextLayout* layout = block.layout();
  if (layout->lineCount() == 0) return {block, {}};
  return {block, layout->lineAt(forward ? 0 : layout->lineCount() - 1)};
}

// Home and End act on the row where the caret is drawn; the widget's would
// act on the row its position begins, which after End at a wrap is the row
// below. End at a wrap leaves the caret drawn at the end of its row.
bool home_end(KeyHost& box, QKeyEvent* event) {
  const std::optional<RowMove> move = row_move(event);
  if (box.read_only() || !move || move->vertical) return false;
  QTextCursor cursor = box.caret();
  const BlockRow at =
      caret_row(cursor.document(), cursor.position(), box.caret_at_row_end());
  if (!at.line.isValid()) return false;
  const int start = at.block.position() + at.line.textStart();
  const int target = move->forward ? start + at.line.textLength() : start;
  const bool row_end = move->forward && at.line.lineNumber() + 1 <
                                            at.block.layout()->lineCount();
  cursor.setPosition(
      target, move->select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
  if (row_end) {
    // Up and Down go on from where the caret is drawn.
    cursor.setVerticalMovementX(
        qRound(at.line.cursorToX(target - at.block.position())));
  }
  box.set_caret(cursor, false);
  box.set_caret_at_row_end(row_end);
  box.show_caret();
  return true;
}

// Up and Down go on from the row where the caret is drawn, and a caret
// they leave at the end of the row they went to is drawn there, not at the
// start of the row below.
bool up_down(KeyHost& box, QKeyEvent* event) {
  const std::optional<RowMove> move = row_move(event);
  if (box.read_only() || !move || !move->vertical) return false;
  const QTextCursor before = box.caret();
  const bool row_end = box.caret_at_row_end();
  const BlockRow from =
      caret_row(before.document(), before.position(), row_end);
  if (row_end) {
    // The widget goes on from the row a position begins: from the unit
    // before, at the same x, it goes on from the row the caret is drawn on.
    QTextCursor inside = before;
    const int x = before.verticalMovementX() >= 0
                      ? before.verticalMovementX()
                      : qRound(from.line.cursorToX(before.position() -
                                                   from.block.position()));
    inside.setPosition(before.position() - 1, move->select
                                                  ? QTextCursor::KeepAnchor
                                                  : QTextCursor::MoveAnchor);
    inside.setVerticalMovementX(x);
    box.set_caret(inside, false);
  }
  box.widget_key(event);
  const QTextCursor after = box.caret();
  if (row_end && after.position() == before.position() - 1) {
    // No row to go to: the caret stays as it was.
    box.set_caret(before, false);
    box.set_caret_at_row_end(true);
    return true;
  }
  const BlockRow to =
      from.line.isValid() ? next_row(from, move->forward) : BlockRow{};
  // The end of a block's last row is no wrap: the widget draws it there.
  if (!to.line.isValid() ||
      to.line.lineNumber() + 1 == to.block.layout()->lineCount()) {
    return true;
  }
  const int to_start = to.block.position() + to.line.textStart();
  const int to_end = to_start + to.line.textLength();
  if (after.position() < to_start || after.position() > to_end) return true;
  // Right of a wrapped row's end the widget puts the caret before the row's
  // last unit, as it would draw the end at the start of the row below; the
  // caret goes to the end, drawn there.
  const int x = after.verticalMovementX();
  if (after.position() != to_end) {
    const qreal end_x = to.line.cursorToX(to_end - to.block.position());
    if (x < end_x - 1) return true;
    QTextCursor at_end = after;
    at_end.setPosition(to_end, move->select ? QTextCursor::KeepAnchor
                                            : QTextCursor::MoveAnchor);
    at_end.setVerticalMovementX(x);
    box.set_caret(at_end, false);
  }
  box.set_caret_at_row_end(true);
  return true;
}

// The widget's own handling, then a step that only crossed a chunk break
// goes on beyond it, and a word step stops at marks.
bool widget_with_chunk_stops(KeyHost& box, QKeyEvent* event) {
  const int before = box.caret().position();
  box.widget_key(event);
  const bool selects = event->matches(QKeySequence::SelectNextChar) ||
                       event->matches(QKeySequence::SelectPreviousChar) ||
                       event->matches(QKeySequence::SelectNextWord) ||
                       event->matches(QKeySequence::SelectPreviousWord);
  const bool char_step = event->matches(QKeySequence::MoveToNextChar) ||
                         event->matches(QKeySequence::MoveToPreviousChar) ||
                         event->matches(QKeySequence::SelectNextChar) ||
                         event->matches(QKeySequence::SelectPreviousChar);
  const bool word_step = event->matches(QKeySequence::MoveToNextWord) ||
                         event->matches(QKeySequence::MoveToPreviousWord) ||
                         event->matches(QKeySequence::SelectNextWord) ||
                         event->matches(QKeySequence::SelectPreviousWord);
  const auto anchor =
      selects ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
  QTextCursor cursor = box.caret();
  const int after = cursor.position();
  if ((char_step || word_step) && std::abs(after - before) == 1) {
    const int later_position = std::max(before, after);
    const QTextBlock later = box.units().document()->findBlock(later_position);
    if (later.position() == later_position &&
        UnitDocument::follows_chunk_break(later)) {
      if (word_step) {
        box.widget_key(event);
      } else {
        cursor.movePosition(after > before ? QTextCursor::NextCharacter
                                           : QTextCursor::PreviousCharacter,
                            anchor);
        box.set_caret(cursor, false);
      }
    }
  }
  if (word_step && box.caret().position() != before) {
    QTextCursor moved = box.caret();
    const UnitDocument units = box.units();
    const int across = units.word_stop_across_chunks(moved.position(),
                                                     moved.position() > before);
    const int stop = units.word_stop(before, across);
    if (stop != moved.position()) {
      moved.setPosition(stop, anchor);
      box.set_caret(moved, false);
    }
  }
  return true;
}

constexpr KeyRule kKeyRules[] = {
    forget_row_end,
    focus_keys,
    history_keys,
    line_break,
    typed_marks,
    copy_nothing,
    delete_to_line_end,
    delete_character,
    delete_word_beyond_chunk_break,
    delete_word,
    home_end,
    up_down,
    widget_with_chunk_stops,
};

}  // namespace

std::optional<bool> focus_step_back(const QKeyEvent* event) {
  const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if ((event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab) ||
      !(modifiers & Qt::ControlModifier)) {
    return std::nullopt;
  }
  return event->key() == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier);
}

bool left_to_mnemonics(const QKeyEvent* event) {
#ifdef Q_OS_MACOS
  (void)event;
  return false;
#else
  const auto modifiers = event->modifiers();
  return (modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier) &&
         typed_text(event);
#endif
}

void press_key(KeyHost& box, QKeyEvent* event) {
  if (left_to_mnemonics(event)) {
    event->ignore();
    return;
  }
  for (const KeyRule rule : kKeyRules) {
    if (rule(box, event)) {
      event->accept();
      return;
    }
  }
}

void use_box_history(KeyHost& box, QMenu* menu) {
  // Undo and Redo step over replacements too, as their keys do.
  for (QAction* action : menu->actions()) {
    const QString name = action->objectName();
    const bool undo = name == QLatin1String("edit-undo");
    if (!undo && name != QLatin1String("edit-redo")) continue;
    action->disconnect();
    action->setEnabled(!box.read_only() &&
                       (undo ? box.can_undo() : box.can_redo()));
    QObject::connect(action, &QAction::triggered, action, [&box, undo] {
      if (undo) {
        box.undo_step();
      } else {
        box.redo_step();
      }
    });
  }
}

void input_method(KeyHost& box, QInputMethodEvent* event) {
  const QString commit = event->commitString();
  const bool needs_insertion =
      std::any_of(commit.cbegin(), commit.cend(), [](QChar unit) {
        return unit == u'\n' || mark_for(unit.unicode()) != nullptr;
      });
  if (box.read_only() || !needs_insertion) {
    box.widget_input_method(event);
    return;
  }
  // The widget would put the committed text in as it is, and make a break
  // of a CR. The commit goes in here the way the widget places it: over
  // the selection and the units the event replaces, in one undo step;
  // whatever is still being composed is left to the widget.
  QTextCursor cursor = box.caret();
  const int at = cursor.selectionStart() + event->replacementStart();
  box.replace_units(cursor, at, at + event->replacementLength(), commit);
  box.set_caret(cursor, false);
  QInputMethodEvent composing(event->preeditString(), event->attributes());
  box.widget_input_method(&composing);
  box.show_caret();
  event->accept();
}

BlockRow caret_row(const QTextDocument* document, int position,
                   bool at_row_end) {
  const QTextBlock block = document->findBlock(position);
  if (!block.isValid()) return {};
  document->documentLayout()->blockBoundingRect(block);
  const QTextLayout* layout = block.layout();
  const int in_block = position - block.position();
  const QTextLine line = layout->lineForTextPosition(in_block);
  if (!line.isValid()) return {block, {}};
  const int number = line.lineNumber();
  const bool wrap = number > 0 && line.textStart() == in_block;
  return {block, wrap && at_row_end ? layout->lineAt(number - 1) : line};
}

bool wraps_at(const QTextDocument* document, int position) {
  const BlockRow row = caret_row(document, position, false);
  return row.line.isValid() && row.line.lineNumber() > 0 &&
         row.block.position() + row.line.textStart() == position;
}

bool ClickTracker::pressed(const QMouseEvent* event) {
  const bool triple =
      event->button() == Qt::LeftButton &&
      !(event->modifiers() & Qt::ShiftModifier) && double_clicked_.isValid() &&
      !double_clicked_.hasExpired(QApplication::doubleClickInterval()) &&
      (event->position().toPoint() - double_click_at_).manhattanLength() <
          QApplication::startDragDistance();
  double_clicked_.invalidate();
  forget_word();
  return triple;
}

void ClickTracker::double_clicked(const QMouseEvent* event) {
  forget_word();
  selecting_lines_ = false;
  if (event->button() != Qt::LeftButton) return;
  double_clicked_.start();
  double_click_at_ = event->position().toPoint();
}

void ClickTracker::word_chosen(const QTextCursor& picked,
                               const QTextCursor& meant) {
  picked_ = picked;
  meant_ = meant;
}

QTextCursor ClickTracker::word_for(const QTextCursor& now) const {
  if (meant_.isNull() || now.selectionStart() != picked_.selectionStart() ||
      now.selectionEnd() != picked_.selectionEnd()) {
    return {};
  }
  return meant_;
}

void ClickTracker::forget_word() {
  picked_ = QTextCursor();
  meant_ = QTextCursor();
}

QTextCursor meant_word(const UnitDocument& units, const QTextCursor& picked,
                       int hit) {
  const int start = picked.selectionStart();
  const int end = picked.selectionEnd();
  const int at = std::clamp(hit, start, end - 1);
  const bool marks = units.mark_at(at);
  int from = at;
  while (from > start && units.mark_at(from - 1) == marks) --from;
  int to = at + 1;
  while (to < end && units.mark_at(to) == marks) ++to;
  if (from == start && to == end) return {};
  QTextCursor word = picked;
  word.setPosition(from);
  word.setPosition(to, QTextCursor::KeepAnchor);
  return word;
}

namespace {

// Qt 6.4 runs a drag from the widget's mouse move and, once the drop is
// over, still takes the button for held: its auto-scroll timer, started
// when the pointer first left the box, keeps sending moves with the button
// down, and the next one starts the same drag again, which then swallows
// keys and drops at the next click. The release the drag took ends that
// state here; the caret and selection stay as the drop left them.
void end_drag(MouseHost& box, const QMouseEvent* event) {
  const QTextCursor kept = box.caret();
  QMouseEvent release(QEvent::MouseButtonRelease, event->position(),
                      event->scenePosition(), event->globalPosition(),
                      Qt::LeftButton, Qt::NoButton, event->modifiers());
  box.widget_mouse(&release);
  box.set_caret(kept, false);
}

}  // namespace

void press_mouse(MouseHost& box, QMouseEvent* event) {
  ClickTracker& clicks = box.clicks();
  const bool triple = clicks.pressed(event);
  box.widget_mouse(event);
  // A triple-click selects the block under the pointer, which in a long
  // line is one chunk of it; the user means the line.
  const QTextCursor block = box.caret();
  clicks.set_selecting_lines(triple && block.hasSelection());
  if (clicks.selecting_lines()) {
    box.set_caret(box.units().whole_lines(block), false);
  }
}

void move_mouse(MouseHost& box, QMouseEvent* event) {
  const int drags = box.drags_started();
  box.widget_mouse(event);
  if (box.drags_started() != drags) {
    end_drag(box, event);
    return;
  }
  if (!(event->buttons() & Qt::LeftButton)) return;
  const ClickTracker& clicks = box.clicks();
  const QTextCursor now = box.caret();
  if (clicks.selecting_lines()) {
    // The widget extends a triple-click's selection block by block, which
    // in a long line is chunk by chunk.
    const QTextCursor lines = box.units().whole_lines(now);
    if (lines.anchor() != now.anchor() || lines.position() != now.position()) {
      box.set_caret(lines, false);
    }
    return;
  }
  // While the button is held after a double-click, the widget puts back
  // the word it picked whenever the pointer is within it; the word the
  // user meant goes back instead.
  const QTextCursor meant = clicks.word_for(now);
  if (!meant.isNull()) box.select_in_view(meant);
}

void double_click(MouseHost& box, QMouseEvent* event) {
  ClickTracker& clicks = box.clicks();
  clicks.forget_word();
  clicks.set_selecting_lines(false);
  box.widget_mouse(event);
  clicks.double_clicked(event);
  const QTextCursor picked = box.caret();
  if (event->button() != Qt::LeftButton || !picked.hasSelection()) return;
  // Qt picks within one chunk; a word goes on across chunk breaks.
  const UnitDocument units = box.units();
  const QTextCursor word = units.whole_word(picked);
  const int hit = box.position_at(event->position().toPoint());
  const QTextCursor narrowed = meant_word(units, word, hit);
  const QTextCursor meant = narrowed.isNull() ? word : narrowed;
  if (meant.anchor() == picked.anchor() &&
      meant.position() == picked.position()) {
    return;
  }
  clicks.word_chosen(picked, meant);
  box.select_in_view(meant);
}

std::optional<char16_t> marked_unit_under(const MouseHost& box, QPoint point) {
  const int hit = box.position_at(point);
  const UnitDocument units = box.units();
  // The pointer may be over the mark after the nearest position or the
  // one before it; it names a mark only when within its drawn width.
  for (const int pos : {hit, hit - 1}) {
    const std::optional<char16_t> unit = units.marked_unit_at(pos);
    if (!unit) continue;
    const QRect left = box.caret_rect(pos + 1);
    const QRect right = box.caret_rect(pos);
    if (point.x() < std::min(left.x(), right.x()) - 1 ||
        point.x() > std::max(left.x(), right.x()) + 1) {
      continue;
    }
    return unit;
  }
  return std::nullopt;
}

}  // namespace tavrolin
