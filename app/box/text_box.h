// The plain-text box of the window, which holds text exactly.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <functional>
#include <memory>

#include "app/box/box_clipboard.h"
#include "app/box/box_input.h"
#include "app/box/edit_history.h"
#include "app/box/row_policy.h"
#include "app/box/shaped_rows.h"
#include "app/box/unit_document.h"

class QContextMenuEvent;
class QDropEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;
class QMimeData;
class QTextDocument;

namespace tavrolin {

class BoxFrame;
class MarkPainter;

// A QPlainTextEdit whose content reads back unit for unit what was put in,
// whichever way it got there: a fill, typing, pasting, dropping, cutting,
// undo and redo.
//
// A thin shell over its parts, in the order a change goes through them:
// - its documents, read and written only through UnitDocument (marks,
//   chunks, reading back);
// - its history: Qt's undo stack within a document, ReplacedDocuments
//   across replacements, row steps taken with the edit before them;
// - its row policy: free chunks, or whole rows in fixed-pitch mode;
// - input: key, input method and mouse rules (app/box/box_input.h);
// - paste, drop and drag: BoxClipboard (app/box/box_clipboard.h);
// - its marks, drawn by the bundled marks font behind the box font, and
//   the rare ones that stand as objects by a MarkPainter;
// - the shaping of the blocks it drew last, kept by ShapedRows.
// Every edit (typing, paste, drop, input methods) goes in through
// UnitDocument::replace, as a fill does. QPlainTextEdit's own editing
// slots are hidden by ones that go through the box, so no path skips its
// rules.
class TextBox : public QPlainTextEdit,
                private RowHost,
                private KeyHost,
                private MouseHost,
                private ClipboardHost {
  Q_OBJECT

 public:
  explicit TextBox(QWidget* parent = nullptr);
  ~TextBox() override;

  // The whole text exactly as the box holds it; a line break is U+000A.
  [[nodiscard]] QString content() const;

  // The units between document positions `from` and `to` (clamped).
  [[nodiscard]] QString content_between(int from, int to) const;

  // What a screen reader is given for document positions `from` to `to`:
  // one unit per position, each mark as its spoken form, a line break as
  // U+000A and a chunk break as U+2060.
  [[nodiscard]] QString spoken_between(int from, int to) const;

  // The document in view, as units.
  [[nodiscard]] UnitDocument units() const override;

  // Replaces the units between document positions `from` and `to`
  // (clamped) with `text`, as one undoable edit, and puts the caret after
  // it; nothing in a read-only box.
  void replace_between(int from, int to, QStringView text);

  // Replaces the whole content with `text`, as one undoable step;
  // `made_by` names the action that did and `note` is what else it changed
  // beyond the box, both for replacement_stepped.
  void set_content(QStringView text, const QString& made_by = {},
                   const QVariant& note = {});

  // Selects content units [begin, end) and scrolls the selection into view.
  void select_units(qsizetype begin, qsizetype end);

  // Scrolls document position `position` into view, a third down from the
  // top, unless it is in view already; the caret and selection stay.
  void show_position(int position);

  // Sets the box in the system's fixed-width font and cuts long lines at
  // whole rows, so that such a line shows as one even block of rows; the
  // vertical scroll bar's place stays free while it is hidden, so rows keep
  // their width when it comes.
  void use_fixed_pitch_rows();

  // Whether undo_edit / redo_edit have a step to take, across replacements.
  [[nodiscard]] bool can_undo() const override;
  [[nodiscard]] bool can_redo() const override;

  // The most units one chunk of a long line holds, outside fixed-pitch
  // mode.
  static constexpr int kChunkUnits = FreeChunks::kChunkUnits;

  // How many replaced documents the undo history keeps at most, and how
  // many units they may hold together; the latest one is always kept.
  static constexpr std::size_t kKeptDocuments = 16;
  static constexpr qsizetype kKeptUnits = qsizetype{64} << 20;

  // Where the caret is drawn, in the viewport: at the end of the row its
  // position ends after End where a line wraps (and Up or Down from
  // there), else where the widget draws it, cursorRect().
  [[nodiscard]] QRect drawn_caret_rect() const;

  // Asks for a height of ten lines of the box's font.
  [[nodiscard]] QSize sizeHint() const override;

 public slots:
  // Undoes or redoes one step: an edit, or a replacement of the content.
  void undo_edit();
  void redo_edit();

 signals:
  // Undo (`undone`) or redo stepped over a replacement of the content that
  // `made_by` made, with its `note` (both as given to set_content).
  void replacement_stepped(bool undone, const QString& made_by,
                           const QVariant& note);

 public slots:

  // QPlainTextEdit's editing slots, through the box: clear and
  // setPlainText replace the content as one undoable step, undo and redo
  // step over replacements too, and inserted text goes in unit for unit.
  void clear();
  void setPlainText(const QString& text);
  void insertPlainText(const QString& text);
  void appendPlainText(const QString& text);
  void undo();
  void redo();

 protected:
  [[nodiscard]] QMimeData* createMimeDataFromSelection() const override;
  [[nodiscard]] bool canInsertFromMimeData(
      const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The selection of a box without the focus lets what lies under it show
  // through: the highlight the other box's caret puts there.
  void see_through_inactive_selection();
  // RowHost
  [[nodiscard]] QTextDocument* rows_document() const override;
  [[nodiscard]] qreal row_width() const override;
  [[nodiscard]] bool composing() const override;
  void change_keeping_view(const std::function<void()>& change) override;

  // KeyHost, MouseHost and ClipboardHost
  [[nodiscard]] bool read_only() const override;
  [[nodiscard]] QTextCursor caret() const override;
  void set_caret(const QTextCursor& cursor, bool show) override;
  void show_caret() override;
  void show_caret_later() override;
  void insert_text(QStringView text) override;
  void replace_units(QTextCursor& cursor, int from, int to,
                     QStringView text) override;
  void undo_step() override;
  void redo_step() override;
  void move_focus(bool back) override;
  void widget_key(QKeyEvent* event) override;
  void widget_input_method(QInputMethodEvent* event) override;
  [[nodiscard]] DeletionRun& deletion_run() override { return deletion_run_; }
  [[nodiscard]] bool caret_at_row_end() const override;
  void set_caret_at_row_end(bool at_end) override;
  void select_in_view(const QTextCursor& selection) override;
  [[nodiscard]] int position_at(QPoint point) const override;
  [[nodiscard]] QRect caret_rect(int position) const override;
  [[nodiscard]] int drags_started() const override;
  void widget_mouse(QMouseEvent* event) override;
  [[nodiscard]] ClickTracker& clicks() override { return clicks_; }
  [[nodiscard]] bool drags_from_here(const QObject* source) const override;
  void widget_drop(QDropEvent* event) override;
  void end_widget_drag() override;

  // Draws the caret at the end of its row, over `painted` of the
  // viewport, where the widget hid its own.
  void paint_caret_at_row_end(const QRect& painted);

  // Cuts the lines again where the chunk length changed, where no edit
  // history would be touched.
  void recut_chunks();
  [[nodiscard]] int chunk_units() const;

  // A fresh, empty document with the settings of the current one.
  [[nodiscard]] QTextDocument* make_document();
  // Puts `kept` in view with its cursor and scroll position.
  void show_document(const KeptDocument& kept);
  [[nodiscard]] KeptDocument keep_current() const;
  // Takes one step back (undo) or forward (redo): within the current
  // document while it has one, else to a replaced document.
  void step(bool back);

  // Sets the viewport's right margin the row policy asks for.
  void fit_text_width();
  // Sizes the marks to the box's font.
  // The box font with the marks font behind it, as its documents use it.
  [[nodiscard]] QFont document_font() const;
  void fit_marks_to_font();

  // Shows the vertical scroll bar before the first layout when `units` are
  // sure to need it, so the text is not laid out a second time when it
  // appears. Returns whether the policy was changed.
  bool reserve_scroll_bar(qsizetype units);

  BoxFrame* frame_ = nullptr;
  std::unique_ptr<MarkPainter> marks_;
  ShapedRows shaped_rows_;
  // Documents this box made; the widget never deletes them itself.
  QObject* documents_ = nullptr;
  ReplacedDocuments replaced_{kKeptDocuments, kKeptUnits};
  std::unique_ptr<RowPolicy> rows_;
  ClickTracker clicks_;
  DeletionRun deletion_run_;
  BoxClipboard clipboard_{*this};
  // The caret is drawn at the end of the row its position ends; the
  // widget's own caret, drawn at the start of the next row, is hidden
  // (width 0) meanwhile, and has `caret_width_`.
  bool caret_at_row_end_ = false;
  int caret_width_ = 1;
  // Set while the box itself changes a document in a way that is no new
  // edit: an undo, a redo, a new cut into chunks.
  bool replaying_ = false;
};

}  // namespace tavrolin
