// The plain-text box of the window, which holds text exactly.
#pragma once

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPoint>
#include <QString>
#include <QStringView>
#include <QTextCursor>
#include <memory>
#include <vector>

class QContextMenuEvent;
class QDropEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;
class QMimeData;
class QTimer;
class QTextDocument;

namespace tavrolin {

class SymbolPainter;

// A QPlainTextEdit whose content reads back unit for unit what was put in,
// whichever way it got there: a fill, typing, pasting, dropping, cutting,
// undo and redo.
//
// Invariants, all kept in the document itself so that Qt's own undo and
// redo keep them in step:
// - A unit that the document would change, hide, or show as a break, or
//   that looks like another (CR, NUL, U+2029, U+00A0, U+200B, a lone
//   surrogate, ...), stands as an inline object (U+FFFC) whose character
//   format records the unit. Qt never gives typed text an object type, so
//   no typed character can pass for such a unit. The objects are painted
//   when shown, in the colours of the current palette.
// - A line longer than a chunk is held as several blocks, so that only the
//   part in view is ever laid out. The separator between two chunks of one
//   line carries a mark in its own character format; a separator is deleted
//   together with its mark, so merges cannot move the mark onto a real line
//   break. Every separator is made by this class with an explicit format.
// - Text from outside (paste, drop, input methods) goes in through the same
//   insertion as a fill.
//
// Replacing the content (set_content) is one step of the box's undo history:
// the replaced document is kept, and undoing past the first edit of the
// current document brings it back as it was.
//
// In fixed-pitch mode every chunk but a line's last holds whole rows. An
// edit moves the rows after it, so once typing pauses the box cuts the
// edited line again, in an undo step of its own that undo and redo take
// together with the edit before it.
class TextBox : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TextBox(QWidget* parent = nullptr);
  ~TextBox() override;

  // The whole text exactly as the box holds it; a line break is U+000A.
  [[nodiscard]] QString content() const;

  // The units between document positions `from` and `to` (clamped).
  [[nodiscard]] QString content_between(int from, int to) const;

  // What a screen reader is given for document positions `from` to `to`:
  // one unit per position, each shown unit as its spoken form, a line break
  // as U+000A and a chunk break as U+2060.
  [[nodiscard]] QString spoken_between(int from, int to) const;

  // Replaces the whole content with `text`, as one undoable step.
  void set_content(QStringView text);

  // Sets the box in the system's fixed-width font and cuts long lines at
  // whole rows, so that such a line shows as one even block of rows; the
  // vertical scroll bar's place stays free while it is hidden, so rows keep
  // their width when it comes.
  void use_fixed_pitch_rows();

  // Whether undo_edit / redo_edit have a step to take, across replacements.
  [[nodiscard]] bool can_undo() const;
  [[nodiscard]] bool can_redo() const;

  // The most units one block of a long line holds, outside fixed-pitch
  // mode; the length bounds the cost of a keystroke, which lays out the
  // block it lands in again.
  static constexpr int kChunkUnits = 16384;

  // Asks for a height of ten lines of the box's font.
  [[nodiscard]] QSize sizeHint() const override;

 public slots:
  // Undoes or redoes one step: an edit, or a replacement of the content.
  void undo_edit();
  void redo_edit();

 protected:
  [[nodiscard]] QMimeData* createMimeDataFromSelection() const override;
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
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A document taken out of view by set_content, with where its cursor and
  // scroll bar stood.
  struct KeptDocument {
    QTextDocument* document;
    int anchor;
    int position;
    int scroll;
  };

  enum class Reading { content, spoken };
  [[nodiscard]] QString read_between(int from, int to, Reading reading) const;

  // Replaces the selection with `text` as one undo step, the way a fill
  // inserts it, and shows the caret.
  void insert_at_cursor(QStringView text);

  // Inserts `text` at `cursor` (which must not hold a selection), each unit
  // that cannot stand as it is as an object; then cuts the lines it touched
  // into chunks.
  void insert_units(QTextCursor& cursor, QStringView text);

  // Cuts every block from the one holding `from` to the one holding `to`
  // that is longer than a chunk. Returns whether it cut any.
  bool cut_long_blocks(QTextCursor& editor, int from, int to) const;

  // `selection` grown to the whole lines it touches, each with its break,
  // its anchor on the same side.
  [[nodiscard]] QTextCursor whole_lines(const QTextCursor& selection) const;

  // Joins the chunks of every line and cuts them again at the current chunk
  // length. Done only where no edit history would be touched.
  void recut_chunks();

  // The units one chunk holds: a whole number of rows in fixed-pitch mode.
  [[nodiscard]] int chunk_units() const;
  // The digits one row of a fixed-pitch box holds at its current width.
  [[nodiscard]] int row_columns() const;

  // Deletes the chunk breaks between positions `from` and `to`; returns
  // where `to` then stands.
  int join_chunks(QTextCursor& editor, int from, int to) const;

  // In fixed-pitch mode: an edit moves the rows after it, so the chunks of
  // the lines it touched are cut again at whole rows once typing pauses, in
  // the same undo step as the edit.
  void note_edit(int from, int to);
  void forget_edits();
  void make_edited_rows_whole();

  // A fresh, empty document with the settings of the current one.
  [[nodiscard]] QTextDocument* make_document();

  // Puts `kept` in view with its cursor and scroll position.
  void show_document(const KeptDocument& kept);
  [[nodiscard]] KeptDocument keep_current() const;
  void drop_redo_documents();
  // Takes one step back (undo) or forward (redo): within the current
  // document while it has one, else to the document on `from`, leaving the
  // current one on `to`.
  void step(bool back, std::vector<KeptDocument>& from,
            std::vector<KeptDocument>& to);
  // In fixed-pitch mode: keeps the vertical scroll bar's place free while
  // it is hidden, and leaves unused the sliver of width where a row ending
  // in one digit would hold fewer digits than a row ending in another.
  void fit_text_width();
  // Sizes the symbols to the box's font: one digit cell each in fixed-pitch
  // mode.
  void fit_symbols_to_font();
  void trim_undo_documents();

  // Shows the vertical scroll bar before the first layout when `units` are
  // sure to need it, so the text is not laid out a second time when it
  // appears. Returns whether the policy was changed.
  bool reserve_scroll_bar(qsizetype units);

  std::unique_ptr<SymbolPainter> symbols_;
  // Documents this box made; the widget never deletes them itself.
  QObject* documents_ = nullptr;
  std::vector<KeptDocument> undo_documents_;
  std::vector<KeptDocument> redo_documents_;
  bool fixed_pitch_rows_ = false;
  QTimer* rows_timer_ = nullptr;
  // The first and last positions user edits touched since the rows were
  // last made whole; they move with the text.
  QTextCursor edited_from_;
  QTextCursor edited_to_;
  // Set when cuts made for another width may stand: a resize while an edit
  // could be redone, or an undo or redo. The next edit's cut then covers
  // every line, not only the edited ones.
  bool other_width_cuts_ = false;
  // Set while the box itself changes a document in a way that is no new
  // edit: an undo, a redo, a new cut into chunks.
  bool replaying_ = false;
  // When and where the last double-click was, to tell a triple-click.
  QElapsedTimer double_clicked_;
  QPoint double_click_at_;
  // The word the widget picked on the last double-click, and the word the
  // box made of it; null when the box changed nothing.
  QTextCursor picked_;
  QTextCursor meant_;
  // Set from a triple-click to the next press: the mouse selects whole
  // lines.
  bool selecting_lines_ = false;
};

}  // namespace tavrolin
