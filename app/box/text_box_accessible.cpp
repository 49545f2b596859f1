#include "app/box/text_box_accessible.h"

#include <QAbstractTextDocumentLayout>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

#include "app/box/text_box.h"
#include "app/box/unit_document.h"

namespace tavrolin {
namespace {

// Qt asks with the most derived class first, so the box is known by its
// type, which a rename cannot silently break as a class name could.
QAccessibleInterface* make_interface(const QString& /*class_name*/,
                                     QObject* object) {
  auto* box = qobject_cast<TextBox*>(object);
  return box != nullptr ? new TextBoxAccessible(box) : nullptr;
}

// The handler that was installed before ours, if any.
QAccessible::UpdateHandler next_update_handler = nullptr;

void speak_box_changes(QAccessibleEvent* event);

void pass_on(QAccessibleEvent* event) {
  if (next_update_handler != nullptr) {
    next_update_handler(event);
    return;
  }
  // With no handler installed Qt hands events to the platform itself.
  QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(&speak_box_changes);
}

// The widget reports new text in a box with the document's characters: an
// object (U+FFFC) for each mark, U+2029 for each break. A screen
// reader speaks what was typed or pasted from the event, so the event
// carries the spoken forms instead, as the text interface does.
void speak_box_changes(QAccessibleEvent* event) {
  auto* box = qobject_cast<TextBox*>(event->object());
  // The spoken forms of the `text` the widget reported at `at`.
  const auto spoken = [box](int at, const QString& text) {
    return box->spoken_between(at, at + static_cast<int>(text.size()));
  };
  if (box != nullptr && event->type() == QAccessible::TextInserted) {
    const auto* change = static_cast<QAccessibleTextInsertEvent*>(event);
    const int at = change->changePosition();
    QAccessibleTextInsertEvent told(box, at,
                                    spoken(at, change->textInserted()));
    pass_on(&told);
    return;
  }
  if (box != nullptr && event->type() == QAccessible::TextUpdated) {
    const auto* change = static_cast<QAccessibleTextUpdateEvent*>(event);
    const int at = change->changePosition();
    QAccessibleTextUpdateEvent told(box, at, change->textRemoved(),
                                    spoken(at, change->textInserted()));
    pass_on(&told);
    return;
  }
  pass_on(event);
}

}  // namespace

TextBoxAccessible::TextBoxAccessible(TextBox* box)
    : QAccessibleWidget(box, QAccessible::EditableText) {}

void TextBoxAccessible::attach(TextBox* box) {
  static const bool installed = [] {
    QAccessible::installFactory(make_interface);
    return true;
  }();
  (void)installed;
  // On top of whatever handler is there, once.
  const QAccessible::UpdateHandler previous =
      QAccessible::installUpdateHandler(&speak_box_changes);
  if (previous != &speak_box_changes) next_update_handler = previous;
  // Qt resolves and keeps an interface for a widget on the first event
  // about it, which the base class sends while it is built and still looks
  // like a plain QPlainTextEdit; that one is dropped for ours.
  QAccessibleInterface* early = QAccessible::queryAccessibleInterface(box);
  if (early != nullptr && dynamic_cast<TextBoxAccessible*>(early) == nullptr) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(early));
  }
}

TextBox* TextBoxAccessible::box() const {
  return static_cast<TextBox*>(widget());
}

QList<QWidget*> TextBoxAccessible::children() const {
  QList<QWidget*> children;
  for (QObject* child : widget()->children()) {
    auto* part = qobject_cast<QWidget*>(child);
    // What the mouse passes through only draws (the frame over the rest).
    if (part != nullptr && !part->isWindow() &&
        qobject_cast<QMenu*>(part) == nullptr &&
        !part->testAttribute(Qt::WA_TransparentForMouseEvents)) {
      children << part;
    }
  }
  return children;
}

int TextBoxAccessible::childCount() const {
  return static_cast<int>(children().size());
}

QAccessibleInterface* TextBoxAccessible::child(int index) const {
  const QList<QWidget*> parts = children();
  return index >= 0 && index < parts.size()
             ? QAccessible::queryAccessibleInterface(parts[index])
             : nullptr;
}

int TextBoxAccessible::indexOfChild(const QAccessibleInterface* child) const {
  if (child == nullptr) return -1;
  return static_cast<int>(
      children().indexOf(qobject_cast<QWidget*>(child->object())));
}

void* TextBoxAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TextInterface) {
    return static_cast<QAccessibleTextInterface*>(this);
  }
  if (type == QAccessible::EditableTextInterface) {
    return static_cast<QAccessibleEditableTextInterface*>(this);
  }
  return QAccessibleWidget::interface_cast(type);
}

QString TextBoxAccessible::text(QAccessible::Text kind) const {
  if (kind == QAccessible::Value) return text(0, characterCount());
  return QAccessibleWidget::text(kind);
}

void TextBoxAccessible::setText(QAccessible::Text kind, const QString& text) {
  if (kind != QAccessible::Value) {
    QAccessibleWidget::setText(kind, text);
    return;
  }
  if (!box()->isReadOnly()) box()->set_content(text);
}

void TextBoxAccessible::deleteText(int start_offset, int end_offset) {
  box()->replace_between(start_offset, end_offset, {});
}

void TextBoxAccessible::insertText(int offset, const QString& text) {
  box()->replace_between(offset, offset, text);
}

void TextBoxAccessible::replaceText(int start_offset, int end_offset,
                                    const QString& text) {
  box()->replace_between(start_offset, end_offset, text);
}

QAccessible::State TextBoxAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.editable = !box()->isReadOnly();
  state.readOnly = box()->isReadOnly();
  state.multiLine = true;
  state.selectableText = true;
  return state;
}

void TextBoxAccessible::selection(int selection_index, int* start_offset,
                                  int* end_offset) const {
  const QTextCursor cursor = box()->textCursor();
  if (selection_index != 0 || !cursor.hasSelection()) {
    *start_offset = *end_offset = 0;
    return;
  }
  *start_offset = cursor.selectionStart();
  *end_offset = cursor.selectionEnd();
}

int TextBoxAccessible::selectionCount() const {
  return box()->textCursor().hasSelection() ? 1 : 0;
}

void TextBoxAccessible::addSelection(int start_offset, int end_offset) {
  setSelection(0, start_offset, end_offset);
}

void TextBoxAccessible::removeSelection(int selection_index) {
  if (selection_index != 0) return;
  QTextCursor cursor = box()->textCursor();
  cursor.clearSelection();
  box()->setTextCursor(cursor);
}

void TextBoxAccessible::setSelection(int selection_index, int start_offset,
                                     int end_offset) {
  if (selection_index != 0) return;
  const UnitDocument units = box()->units();
  QTextCursor cursor = box()->textCursor();
  cursor.setPosition(units.clamp(start_offset));
  cursor.setPosition(units.clamp(end_offset), QTextCursor::KeepAnchor);
  box()->setTextCursor(cursor);
}

int TextBoxAccessible::cursorPosition() const {
  return box()->textCursor().position();
}

void TextBoxAccessible::setCursorPosition(int position) {
  QTextCursor cursor = box()->textCursor();
  cursor.setPosition(box()->units().clamp(position));
  box()->setTextCursor(cursor);
}

QString TextBoxAccessible::text(int start_offset, int end_offset) const {
  return box()->spoken_between(start_offset, end_offset);
}

int TextBoxAccessible::characterCount() const { return box()->units().end(); }

void TextBoxAccessible::span_at(int offset,
                                QAccessible::TextBoundaryType boundary,
                                int* start, int* end) const {
  const int count = characterCount();
  offset = std::clamp(offset, 0, count);
  if (boundary == QAccessible::NoBoundary || count == 0) {
    *start = 0;
    *end = count;
    return;
  }
  if (boundary == QAccessible::CharBoundary) {
    *start = std::min(offset, count);
    *end = std::min(offset + 1, count);
    return;
  }
  if (boundary == QAccessible::ParagraphBoundary) {
    // A line of the content, with its break: a block, or the chunks that
    // make one line.
    const UnitDocument::Line line = box()->units().line_at(offset);
    *start = line.start();
    *end = std::min(line.stop() + 1, count);
    return;
  }
  if (boundary == QAccessible::LineBoundary) {
    // The row as the layout draws it, as a reader means a line: a long
    // line is read row by row, not handed over whole.
    row_at(offset, start, end);
    return;
  }
  // Words and sentences, by Unicode's rules over the spoken text of a
  // window around the offset within its line: a query never reads the
  // whole text. A word longer than the window is told in parts.
  constexpr int kWindow = 4096;
  const QTextDocument* doc = box()->document();
  QTextBlock first = doc->findBlock(offset);
  while (first.position() > offset - kWindow &&
         UnitDocument::follows_chunk_break(first)) {
    first = first.previous();
  }
  QTextBlock last = doc->findBlock(offset);
  while (last.position() + last.length() <= offset + kWindow &&
         UnitDocument::follows_chunk_break(last.next())) {
    last = last.next();
  }
  const int from = std::max(first.position(), offset - kWindow);
  const int to =
      std::min({last.position() + last.length(), offset + kWindow, count});
  const QString spoken = text(from, to);
  QTextBoundaryFinder finder(boundary == QAccessible::WordBoundary
                                 ? QTextBoundaryFinder::Word
                                 : QTextBoundaryFinder::Sentence,
                             spoken);
  const int local = offset - from;
  finder.setPosition(local);
  if (!finder.isAtBoundary() || local == spoken.size()) {
    finder.toPreviousBoundary();
  }
  const int local_start = std::max(0, static_cast<int>(finder.position()));
  finder.setPosition(local_start);
  const qsizetype local_end = finder.toNextBoundary();
  *start = from + local_start;
  *end = local_end < 0 ? to : from + static_cast<int>(local_end);
}

void TextBoxAccessible::row_at(int offset, int* start, int* end) const {
  const QTextDocument* doc = box()->document();
  const int count = characterCount();
  const QTextBlock block = doc->findBlock(std::clamp(offset, 0, count));
  // Lays out the block if it is not yet: only the blocks in view are.
  doc->documentLayout()->blockBoundingRect(block);
  const QTextLayout* layout = block.layout();
  const QTextLine row =
      layout != nullptr ? layout->lineForTextPosition(offset - block.position())
                        : QTextLine();
  if (!row.isValid()) {
    *start = block.position();
    *end = std::min(block.position() + block.length(), count);
    return;
  }
  *start = block.position() + row.textStart();
  *end = *start + row.textLength();
  // The block's last row ends with its break (a line break, or a chunk
  // break told as a word joiner), so that rows follow one another.
  if (row.lineNumber() == layout->lineCount() - 1) {
    *end = std::min(block.position() + block.length(), count);
  }
}

QString TextBoxAccessible::textAtOffset(int offset,
                                        QAccessible::TextBoundaryType boundary,
                                        int* start_offset,
                                        int* end_offset) const {
  span_at(offset, boundary, start_offset, end_offset);
  return text(*start_offset, *end_offset);
}

QString TextBoxAccessible::textBeforeOffset(
    int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
    int* end_offset) const {
  int start = 0;
  int end = 0;
  span_at(offset, boundary, &start, &end);
  if (start == 0) {
    *start_offset = *end_offset = 0;
    return {};
  }
  span_at(start - 1, boundary, start_offset, end_offset);
  return text(*start_offset, *end_offset);
}

QString TextBoxAccessible::textAfterOffset(
    int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
    int* end_offset) const {
  int start = 0;
  int end = 0;
  span_at(offset, boundary, &start, &end);
  if (end >= characterCount()) {
    *start_offset = *end_offset = characterCount();
    return {};
  }
  span_at(end, boundary, start_offset, end_offset);
  return text(*start_offset, *end_offset);
}

QRect TextBoxAccessible::characterRect(int offset) const {
  const int position = box()->units().clamp(offset);
  QTextCursor cursor(box()->document());
  cursor.setPosition(position);
  QRect rect = box()->cursorRect(cursor);
  cursor.movePosition(QTextCursor::NextCharacter);
  const QRect next = box()->cursorRect(cursor);
  if (next.top() == rect.top() && next.left() > rect.left()) {
    rect.setRight(next.left());
  } else if (const BlockRow row = caret_row(box()->document(), position, false);
             row.line.isValid()) {
    // A row's last unit: its advance to the row's end, not the width of
    // the widget's caret, which the box hides while it draws the caret at
    // the end of a row.
    const int in_block = position - row.block.position();
    const qreal advance =
        row.line.cursorToX(row.line.textStart() + row.line.textLength()) -
        row.line.cursorToX(in_block);
    rect.setWidth(std::max(1, qRound(advance)));
  }
  return QRect(box()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

int TextBoxAccessible::offsetAtPoint(const QPoint& point) const {
  const QPoint local = box()->viewport()->mapFromGlobal(point);
  if (!box()->viewport()->rect().contains(local)) return -1;
  return box()->cursorForPosition(local).position();
}

void TextBoxAccessible::scrollToSubstring(int start_index, int end_index) {
  setSelection(0, start_index, end_index);
  box()->ensureCursorVisible();
}

QString TextBoxAccessible::attributes(int offset, int* start_offset,
                                      int* end_offset) const {
  *start_offset = *end_offset = offset;
  return {};
}

}  // namespace tavrolin
