#include "app/box/text_box.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

#include "app/box/box_frame.h"
#include "app/box/mark_painter.h"
#include "app/box/marks.h"
#include "app/box/symbol_font.h"
#include "app/box/text_box_accessible.h"

namespace tavrolin {
namespace {

constexpr char16_t kLineFeed = u'\n';

// Below this many units the box cannot fill more than a screen, so the
// scroll bar is left to decide for itself.
constexpr qsizetype kScrollBarEstimateUnits = 4096;

}  // namespace

TextBox::TextBox(QWidget* parent)
    : QPlainTextEdit(parent),
      marks_(std::make_unique<MarkPainter>(this)),
      documents_(new QObject(this)),
      rows_(std::make_unique<FreeChunks>()) {
  // Breaking anywhere keeps long hex lines cheap to lay out; breaking at
  // words makes a single long line cost quadratic time.
  setWordWrapMode(QTextOption::WrapAnywhere);
  // The widget's own first document knows nothing of marks.
  setDocument(make_document());
  // The scroll bar's coming and going may change the room rows have.
  verticalScrollBar()->parentWidget()->installEventFilter(this);
  // The scroll bars are raised whenever they are laid out; the frame goes
  // back on top of them.
  horizontalScrollBar()->parentWidget()->installEventFilter(this);
  frame_ =
      new BoxFrame(this, [this](QPainter* painter) { drawFrame(painter); });
  // Only Home, End, Up and Down keep the caret at the end of a row; any
  // other move of it, by key, click or edit, puts it where the widget
  // draws it.
  connect(this, &QPlainTextEdit::cursorPositionChanged, this,
          [this] { set_caret_at_row_end(false); });
  TextBoxAccessible::attach(this);
  see_through_inactive_selection();
}

void TextBox::see_through_inactive_selection() {
  QPalette colours = palette();
  QColor selection = colours.color(QPalette::Active, QPalette::Highlight);
  selection.setAlphaF(0.4F);
  const QColor text = colours.color(QPalette::Inactive, QPalette::Text);
  if (colours.color(QPalette::Inactive, QPalette::Highlight) == selection &&
      colours.color(QPalette::Inactive, QPalette::HighlightedText) == text) {
    return;  // as set before: setting it again would come back here
  }
  colours.setColor(QPalette::Inactive, QPalette::Highlight, selection);
  colours.setColor(QPalette::Inactive, QPalette::HighlightedText, text);
  setPalette(colours);
}

TextBox::~TextBox() {
  // The painter goes before the documents whose layouts still point at it.
  setDocument(nullptr);
}

UnitDocument TextBox::units() const { return UnitDocument(document()); }

QTextDocument* TextBox::make_document() {
  // The widget's caret gets its width back before the new document takes
  // it over.
  set_caret_at_row_end(false);
  const QTextDocument* current = document();
  auto* fresh = new QTextDocument(documents_);
  auto* layout = new QPlainTextDocumentLayout(fresh);
  if (const auto* current_layout =
          qobject_cast<QPlainTextDocumentLayout*>(current->documentLayout())) {
    layout->setCursorWidth(current_layout->cursorWidth());
  }
  layout->registerHandler(kMarkObjectType, marks_.get());
  fresh->setDocumentLayout(layout);
  fresh->setDefaultFont(document_font());
  fresh->setDefaultTextOption(current->defaultTextOption());
  fresh->setDocumentMargin(current->documentMargin());
  UnitDocument(fresh).set_cut_at(chunk_units());
  // Every change of a document in view that the box does not make itself
  // is a user's edit. Qt merges typing into the step before it without a
  // new undo command, so any change but the box's own counts: it ends
  // whatever could be redone past it, and the row policy hears of it.
  connect(fresh, &QTextDocument::contentsChange, this,
          [this, fresh](int position, int /*removed*/, int added) {
            if (document() != fresh) return;
            set_caret_at_row_end(false);
            if (replaying_) return;
            replaced_.drop_redo();
            rows_->edited(position, position + added);
          });
  return fresh;
}

QString TextBox::content() const { return units().content(); }

QString TextBox::content_between(int from, int to) const {
  return units().read(from, to, UnitDocument::Reading::content);
}

QString TextBox::spoken_between(int from, int to) const {
  return units().read(from, to, UnitDocument::Reading::spoken);
}

void TextBox::set_content(QStringView text, const QString& made_by,
                          const QVariant& note) {
  const bool reserved = reserve_scroll_bar(text.size());

  // A fresh document is far cheaper than emptying the old one, which
  // reports and lays out the removal. The old one is kept as it is, to come
  // back on undo; whatever it could redo is over.
  const KeptDocument replaced = keep_current();
  replaced.document->clearUndoRedoStacks(QTextDocument::RedoStack);
  replaced_.keep_replaced(replaced);

  QTextDocument* fresh = make_document();
  setDocument(fresh);
  fresh->setUndoRedoEnabled(false);
  QTextCursor cursor(fresh);
  // One edit block: the layout hears of the change once, at the end.
  replace_units(cursor, 0, 0, text);
  fresh->setUndoRedoEnabled(true);
  fresh->setModified(false);
  UnitDocument(fresh).set_made_by(made_by, note);
  rows_->replaced();
  // The caret at the start, as after setPlainText, with the view there.
  setTextCursor(QTextCursor(fresh));

  if (reserved) setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void TextBox::replace_between(int from, int to, QStringView text) {
  if (isReadOnly()) return;
  const UnitDocument units = this->units();
  QTextCursor range(document());
  range.setPosition(units.clamp(std::min(from, to)));
  range.setPosition(units.clamp(std::max(from, to)), QTextCursor::KeepAnchor);
  setTextCursor(range);
  insert_text(text);
}

int TextBox::chunk_units() const {
  // The plain-text layout lays out a whole block at once, and only the
  // blocks in view, so a long line costs only the chunks in view.
  return rows_->chunk_units();
}

void TextBox::recut_chunks() {
  QTextDocument* doc = document();
  UnitDocument units(doc);
  if (!units.may_hold_marks()) return;
  if (doc->isUndoAvailable() || doc->isRedoAvailable()) {
    // A cut here would be a step of the edit history.
    rows_->resized_with_history();
    return;
  }
  const int chunk = chunk_units();
  if (units.cut_at() == chunk) return;
  const QScopedValueRollback replay(replaying_, true);
  units.recut_outside_history(chunk);
}

void TextBox::use_fixed_pitch_rows() {
  RowHost* host = this;
  rows_ = std::make_unique<WholeRows>(host, this);
  fit_text_width();
  setFont(rows::hex_cell_font());
  fit_marks_to_font();
  units().set_cut_at(chunk_units());
}

QTextDocument* TextBox::rows_document() const { return document(); }

qreal TextBox::row_width() const {
  return viewport()->width() - 2 * document()->documentMargin();
}

bool TextBox::composing() const {
  return !textCursor().block().layout()->preeditAreaText().isEmpty();
}

void TextBox::change_keeping_view(const std::function<void()>& change) {
  const QScopedValueRollback replay(replaying_, true);
  // The view scrolls by blocks and their rows, which a cut renumbers; the
  // unit at its top stays there.
  const QTextCursor top = cursorForPosition(QPoint(0, 0));
  change();
  const QTextBlock top_block = top.block();
  document()->documentLayout()->blockBoundingRect(top_block);
  const QTextLine top_row =
      top_block.layout()->lineForTextPosition(top.positionInBlock());
  if (top_row.isValid()) {
    verticalScrollBar()->setValue(top_block.firstLineNumber() +
                                  top_row.lineNumber());
  }
}

void TextBox::fit_text_width() {
  const QWidget* bar_area = verticalScrollBar()->parentWidget();
  const int hidden_bar =
      bar_area->isHidden() ? verticalScrollBar()->sizeHint().width() : 0;
  const int right = rows_->right_margin(
      viewport()->width() + viewportMargins().right(), hidden_bar);
  if (viewportMargins().right() != right) setViewportMargins(0, 0, right, 0);
}

bool TextBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == verticalScrollBar()->parentWidget() &&
      (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
    fit_text_width();
  }
  if (event->type() == QEvent::ZOrderChange || event->type() == QEvent::Show) {
    frame_->raise();
  }
  return QPlainTextEdit::eventFilter(watched, event);
}

QFont TextBox::document_font() const {
  return with_marks(font(), rows_->mark_cell_width(font()) > 0);
}

void TextBox::fit_marks_to_font() {
  marks_->set_cell_width(rows_->mark_cell_width(font()));
  // The widget gives its document the box font as it is.
  const QFont with_marks = document_font();
  if (document()->defaultFont() != with_marks) {
    document()->setDefaultFont(with_marks);
  }
}

KeptDocument TextBox::keep_current() const {
  const QTextCursor cursor = textCursor();
  return {document(), cursor.anchor(), cursor.position(),
          verticalScrollBar()->value()};
}

void TextBox::show_document(const KeptDocument& kept) {
  kept.document->setDefaultFont(document_font());
  setDocument(kept.document);
  rows_->replaced();
  recut_chunks();
  const UnitDocument units(kept.document);
  QTextCursor cursor(kept.document);
  cursor.setPosition(units.clamp(kept.anchor));
  cursor.setPosition(units.clamp(kept.position), QTextCursor::KeepAnchor);
  setTextCursor(cursor);
  verticalScrollBar()->setValue(kept.scroll);
}

bool TextBox::can_undo() const {
  return document()->isUndoAvailable() || replaced_.can_undo();
}

bool TextBox::can_redo() const {
  return document()->isRedoAvailable() || replaced_.can_redo();
}

void TextBox::undo_edit() { step(true); }

void TextBox::redo_edit() { step(false); }

void TextBox::step(bool back) {
  // The widget's caret gets its width back in the document it leaves.
  set_caret_at_row_end(false);
  QTextDocument* doc = document();
  const bool within = back ? doc->isUndoAvailable() : doc->isRedoAvailable();
  // With no step to take, rows still to be made whole stay so.
  if (isReadOnly() ||
      !(within || (back ? replaced_.can_undo() : replaced_.can_redo()))) {
    return;
  }
  rows_->stepping();
  if (within) {
    const QScopedValueRollback replay(replaying_, true);
    if (back) {
      row_steps::undo(doc, [this] { QPlainTextEdit::undo(); });
    } else {
      // Qt puts the caret where the last command it redid was: for a row
      // step, or an edit that cut its line into chunks, the last cut. The
      // caret goes where the edit left it instead, moved by the row steps.
      QTextCursor caret;
      row_steps::redo(doc, [this, &caret] {
        if (caret.isNull()) (void)units().take_redo_caret();
        QPlainTextEdit::redo();
        if (!caret.isNull()) return;
        caret = textCursor();
        if (const std::optional<int> at = units().take_redo_caret()) {
          caret.setPosition(units().clamp(*at));
        }
      });
      setTextCursor(caret);
      ensureCursorVisible();
    }
    rows_->stepped();
    return;
  }
  // The step is the replacement that made the document left on undo, or
  // the one shown on redo.
  const UnitDocument left(doc);
  const QString made_by = left.made_by();
  const QVariant note = left.made_by_note();
  const KeptDocument current = keep_current();
  show_document(back ? replaced_.undo(current) : replaced_.redo(current));
  if (back) {
    emit replacement_stepped(true, made_by, note);
  } else {
    emit replacement_stepped(false, units().made_by(), units().made_by_note());
  }
}

void TextBox::clear() { set_content({}); }

void TextBox::setPlainText(const QString& text) { set_content(text); }

void TextBox::insertPlainText(const QString& text) { insert_text(text); }

void TextBox::appendPlainText(const QString& text) {
  // A line of its own at the end, as the widget appends a paragraph; the
  // caret stays.
  QTextCursor end(document());
  end.movePosition(QTextCursor::End);
  replace_units(end, end.position(), end.position(),
                document()->isEmpty() ? text : QChar(kLineFeed) + text);
}

void TextBox::undo() { undo_edit(); }

void TextBox::redo() { redo_edit(); }

bool TextBox::read_only() const { return isReadOnly(); }

QTextCursor TextBox::caret() const { return textCursor(); }

void TextBox::set_caret(const QTextCursor& cursor, bool show) {
  setTextCursor(cursor);
  if (show) ensureCursorVisible();
}

void TextBox::show_caret() {
  if (!caret_at_row_end()) {
    ensureCursorVisible();
    return;
  }
  // The widget would show the row below, where it draws the caret.
  const QRect drawn = drawn_caret_rect();
  if (drawn.top() >= 0 && drawn.bottom() < viewport()->height()) return;
  const BlockRow row = caret_row(document(), textCursor().position(), true);
  const int number = row.block.firstLineNumber() + row.line.lineNumber();
  const int rows_in_view =
      std::max(1, static_cast<int>(viewport()->height() / row.line.height()));
  verticalScrollBar()->setValue(
      drawn.top() < 0 ? number : std::max(0, number - rows_in_view + 1));
}

bool TextBox::caret_at_row_end() const {
  return caret_at_row_end_ && wraps_at(document(), textCursor().position());
}

void TextBox::set_caret_at_row_end(bool at_end) {
  if (at_end == caret_at_row_end_) return;
  caret_at_row_end_ = at_end;
  if (at_end) {
    caret_width_ = cursorWidth();
    setCursorWidth(0);
    viewport()->update(drawn_caret_rect());
    return;
  }
  setCursorWidth(caret_width_);
  // Called amid an edit too, when the rows may be laid out anew: the caret
  // drawn here is wiped without asking where it was.
  viewport()->update();
}

QRect TextBox::drawn_caret_rect() const {
  if (!caret_at_row_end()) return cursorRect();
  const int position = textCursor().position();
  const BlockRow row = caret_row(document(), position, true);
  QTextCursor row_start(document());
  row_start.setPosition(row.block.position() + row.line.textStart());
  QRect rect = cursorRect(row_start);
  const qreal across = row.line.cursorToX(position - row.block.position()) -
                       row.line.cursorToX(row.line.textStart());
  rect.translate(qRound(across), 0);
  rect.setWidth(std::max(1, caret_width_));
  return rect;
}

void TextBox::paint_caret_at_row_end(const QRect& painted) {
  if (!caret_at_row_end_) return;
  if (!caret_at_row_end()) {
    // The rows moved under it (a new width, a new cut): the widget draws
    // the caret again.
    set_caret_at_row_end(false);
    return;
  }
  const QRect caret = drawn_caret_rect();
  // The widget's blink repaints only where it would draw the caret; the
  // caret drawn here follows in a paint of its own.
  if (!painted.contains(caret)) viewport()->update(caret);
  // The paint context has no caret while it blinks off or the box has no
  // focus.
  if (!painted.intersects(caret) || getPaintContext().cursorPosition < 0) {
    return;
  }
  QPainter painter(viewport());
  painter.setClipRect(painted);
  // As the widget draws its caret: inverted where the painter can.
  if (painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes)) {
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
  }
  painter.fillRect(caret, palette().text());
}

void TextBox::show_caret_later() {
  QTimer::singleShot(0, this, &TextBox::ensureCursorVisible);
}

void TextBox::insert_text(QStringView text) {
  // The widget's own cursor, at the same place, moves past the text.
  QTextCursor cursor = textCursor();
  const int at = cursor.selectionStart();
  replace_units(cursor, at, at, text);
  ensureCursorVisible();
}

void TextBox::replace_units(QTextCursor& cursor, int from, int to,
                            QStringView text) {
  UnitDocument(cursor.document())
      .replace(cursor, from, to, text, chunk_units());
}

void TextBox::undo_step() { undo_edit(); }

void TextBox::redo_step() { redo_edit(); }

void TextBox::move_focus(bool back) {
  // QPlainTextEdit's own focusNextPrevChild refuses in an editable box
  // (Tab is text there); the widget's moves the focus along the window.
  QWidget::focusNextPrevChild(!back);
}

void TextBox::widget_key(QKeyEvent* event) {
  QPlainTextEdit::keyPressEvent(event);
}

void TextBox::widget_input_method(QInputMethodEvent* event) {
  QPlainTextEdit::inputMethodEvent(event);
}

void TextBox::select_in_view(const QTextCursor& selection) {
  const int scroll = verticalScrollBar()->value();
  setTextCursor(selection);
  verticalScrollBar()->setValue(scroll);
}

int TextBox::position_at(QPoint point) const {
  return cursorForPosition(point).position();
}

QRect TextBox::caret_rect(int position) const {
  QTextCursor probe(document());
  probe.setPosition(position);
  return cursorRect(probe);
}

int TextBox::drags_started() const { return clipboard_.selection_data_given(); }

void TextBox::widget_mouse(QMouseEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      QPlainTextEdit::mousePressEvent(event);
      break;
    case QEvent::MouseMove:
      QPlainTextEdit::mouseMoveEvent(event);
      break;
    case QEvent::MouseButtonRelease:
      QPlainTextEdit::mouseReleaseEvent(event);
      break;
    case QEvent::MouseButtonDblClick:
      QPlainTextEdit::mouseDoubleClickEvent(event);
      break;
    default:
      break;
  }
}

bool TextBox::drags_from_here(const QObject* source) const {
  return source == this || source == viewport();
}

void TextBox::widget_drop(QDropEvent* event) {
  QPlainTextEdit::dropEvent(event);
}

void TextBox::end_widget_drag() {
  QDragLeaveEvent leave;
  QPlainTextEdit::dragLeaveEvent(&leave);
}

void TextBox::keyPressEvent(QKeyEvent* event) { press_key(*this, event); }

void TextBox::inputMethodEvent(QInputMethodEvent* event) {
  // What is composed shows at the caret's position, at the start of the
  // row below a wrap; the caret goes there with it.
  if (!event->preeditString().isEmpty() || !event->commitString().isEmpty()) {
    set_caret_at_row_end(false);
  }
  input_method(*this, event);
}

void TextBox::mousePressEvent(QMouseEvent* event) {
  set_caret_at_row_end(false);
  press_mouse(*this, event);
}

void TextBox::mouseMoveEvent(QMouseEvent* event) { move_mouse(*this, event); }

void TextBox::mouseDoubleClickEvent(QMouseEvent* event) {
  double_click(*this, event);
}

void TextBox::select_units(qsizetype begin, qsizetype end) {
  const UnitDocument content = units();
  QTextCursor selected = textCursor();
  selected.setPosition(content.position_of_unit(begin));
  selected.setPosition(content.position_of_unit(end), QTextCursor::KeepAnchor);
  setTextCursor(selected);
  ensureCursorVisible();
}

void TextBox::show_position(int position) {
  QTextCursor probe(document());
  probe.setPosition(units().clamp(position));
  if (viewport()->rect().contains(cursorRect(probe))) return;
  // The scroll bar counts rows from the top; moving the caret there and
  // back would lay out two places instead of one.
  const QTextBlock block = document()->findBlock(probe.position());
  (void)document()->documentLayout()->blockBoundingRect(block);
  const QTextLine row =
      block.layout()->lineForTextPosition(probe.position() - block.position());
  const int rows_in_view =
      std::max(1, viewport()->height() / fontMetrics().lineSpacing());
  verticalScrollBar()->setValue(std::max(
      0, block.firstLineNumber() + (row.isValid() ? row.lineNumber() : 0) -
             rows_in_view / 3));
}

void TextBox::insertFromMimeData(const QMimeData* source) {
  clipboard_.paste(source);
}

void TextBox::dropEvent(QDropEvent* event) { clipboard_.drop(event); }

bool TextBox::canInsertFromMimeData(const QMimeData* source) const {
  return holds_text(source) || QPlainTextEdit::canInsertFromMimeData(source);
}

QMimeData* TextBox::createMimeDataFromSelection() const {
  return clipboard_.selection_data().release();
}

void TextBox::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu(event->pos());
  use_box_history(*this, menu);
  // What the window adds to the box (its conversions), after Qt's own.
  if (!actions().isEmpty()) {
    menu->addSeparator();
    menu->addActions(actions());
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void TextBox::paintEvent(QPaintEvent* event) {
  const QPointF offset = contentOffset();
  shaped_rows_.keep_painted(
      firstVisibleBlock(), event->rect(),
      [this, offset](const QTextBlock& block) {
        return blockBoundingGeometry(block).translated(offset);
      });
  QPlainTextEdit::paintEvent(event);
  paint_caret_at_row_end(event->rect());
}

bool TextBox::event(QEvent* event) {
  if (event->type() == QEvent::Paint && viewportMargins().right() > 0) {
    // The scroll bar's kept place, in the colour of the text area.
    QPainter painter(this);
    const QRect view = viewport()->geometry();
    painter.fillRect(QRect(view.right() + 1, view.top(),
                           viewportMargins().right(), view.height()),
                     palette().base());
  }
  if (event->type() == QEvent::ToolTip) {
    // Names the marked unit under the mouse.
    const auto* help = static_cast<QHelpEvent*>(event);
    const std::optional<char16_t> unit =
        marked_unit_under(*this, viewport()->mapFrom(this, help->pos()));
    if (unit) {
      QToolTip::showText(help->globalPos(), unit_name(*unit), this);
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QPlainTextEdit::event(event);
}

void TextBox::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  frame_->cover();
  fit_text_width();
  recut_chunks();
}

void TextBox::changeEvent(QEvent* event) {
  QPlainTextEdit::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) see_through_inactive_selection();
  if (event->type() == QEvent::FontChange) {
    fit_marks_to_font();
    fit_text_width();
    recut_chunks();
  }
}

bool TextBox::reserve_scroll_bar(qsizetype units) {
  if (units < kScrollBarEstimateUnits ||
      verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded) {
    return false;
  }
  const QScrollBar* bar = verticalScrollBar();
  const int width = viewport()->width() + (bar->isVisible() ? bar->width() : 0);
  const int lines_shown =
      std::max(1, viewport()->height() / fontMetrics().lineSpacing());
  const int char_width = std::max(1, fontMetrics().averageCharWidth());
  const qsizetype chars_per_line = std::max(1, width / char_width);
  // Twice a screenful by a rough count, so the guess cannot be near the
  // edge; a wrong guess costs only the second layout it tries to save.
  if (units / chars_per_line < 2 * static_cast<qsizetype>(lines_shown)) {
    return false;
  }
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return true;
}

QSize TextBox::sizeHint() const {
  QSize hint = QPlainTextEdit::sizeHint();
  const int margins = contentsMargins().top() + contentsMargins().bottom() +
                      viewportMargins().top() + viewportMargins().bottom() +
                      2 * static_cast<int>(document()->documentMargin());
  hint.setHeight(10 * fontMetrics().lineSpacing() + margins);
  return hint;
}

}  // namespace tavrolin
