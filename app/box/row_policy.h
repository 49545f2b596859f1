// How a box cuts its long lines into chunks: free chunks of a fixed length
// (the Text box), or chunks of whole rows (the Hex box), whose rows an edit
// moves and which are cut again once typing pauses. The row arithmetic is
// plain functions of a font, asked of the layout itself.
#pragma once

#include <QFont>
#include <QObject>
#include <QTextCursor>
#include <QTextOption>
#include <functional>

class QTextDocument;
class QTimer;

namespace tavrolin {

namespace rows {

// How many `digit`s the layout puts in one row `width` wide, in `font`
// with `option`'s other settings and breaking anywhere.
[[nodiscard]] int digits_in_row(const QFont& font, const QTextOption& option,
                                QChar digit, qreal width);

// The widest row width up to `width` at which a row holds as many hex
// digits whichever digit ends it. The layout keeps a glyph's ink that
// overhangs its advance inside the row (the A of DejaVu Sans Mono at 9 pt
// overhangs by a pixel), so at some widths a row ending in such a digit
// holds one digit less than the rest, and no cut is at whole rows.
[[nodiscard]] int width_for_whole_rows(const QFont& font,
                                       const QTextOption& option, int width);

// Whether every hex digit of `font` takes the same width, so that rows of
// digits are all as long.
[[nodiscard]] bool holds_hex_in_even_cells(const QFont& font);

// The system's fixed-width font, or where that family is missing and the
// font it falls back to is not fixed-width (Courier New in a bare Wine
// prefix), the first of the common fixed-width families that is.
[[nodiscard]] QFont hex_cell_font();

// The units one chunk of whole rows of `columns` holds: short, since a
// keystroke lays out the chunk it lands in again.
[[nodiscard]] int whole_row_chunk_units(int columns);

// The chunks an edit from `from` to `to` moved: from the chunk holding
// `from` to the last chunk of the line holding `to`, with how many chunk
// breaks lie between them and whether every chunk before one holds whole
// rows of `columns`.
struct EditedChunks {
  int start = 0;
  int stop = 0;
  int breaks = 0;
  bool whole = true;
};
[[nodiscard]] EditedChunks edited_chunks(QTextDocument* document, int from,
                                         int to, int columns);

}  // namespace rows

// What a row policy needs of its box.
class RowHost {
 public:
  // The document in view.
  [[nodiscard]] virtual QTextDocument* rows_document() const = 0;
  // The width rows are laid out in.
  [[nodiscard]] virtual qreal row_width() const = 0;
  // Whether an input method is composing text at the caret.
  [[nodiscard]] virtual bool composing() const = 0;
  // Runs `change` as a change of the box's own, not a new edit, with the
  // unit at the top of the view staying there.
  virtual void change_keeping_view(const std::function<void()>& change) = 0;

 protected:
  ~RowHost() = default;
};

// The policy a box follows, told of the moments that matter to it.
class RowPolicy {
 public:
  virtual ~RowPolicy() = default;

  // The most units one chunk holds.
  [[nodiscard]] virtual int chunk_units() const = 0;
  // The viewport's right margin: `room` is the width the rows and the
  // vertical scroll bar share, `hidden_bar` the bar's width while it is
  // hidden (0 while shown).
  [[nodiscard]] virtual int right_margin(int room, int hidden_bar) const;
  // The width of one mark: a digit cell, or 0 for each its own width.
  [[nodiscard]] virtual qreal mark_cell_width(const QFont& font) const;

  // A user's edit changed positions `from` to `to` of the document in view.
  virtual void edited(int from, int to);
  // The box was resized with an edit history, which no cut may touch.
  virtual void resized_with_history();
  // The content was replaced, or a kept document is coming into view.
  virtual void replaced();
  // An undo or redo is about to take a step, or took it.
  virtual void stepping();
  virtual void stepped();
};

// Chunks of one length, whatever the box's width: the Text box.
class FreeChunks final : public RowPolicy {
 public:
  // The length bounds the cost of a keystroke, which lays out the chunk it
  // lands in again.
  static constexpr int kChunkUnits = 16384;

  [[nodiscard]] int chunk_units() const override { return kChunkUnits; }
};

// Chunks of whole rows, so that a long line shows as one even block of
// rows: the Hex box. An edit moves the rows after it, so once typing pauses
// the edited line is cut again at whole rows, in an undo step of its own
// that undo and redo take together with the edit before it.
class WholeRows final : public QObject, public RowPolicy {
 public:
  // After an edit, how long the box waits for the next key before it cuts
  // again, and the most chunk breaks it moves for that: an edit near the
  // start of a line of many megabytes keeps its short row.
  static constexpr int kPauseMs = 300;
  static constexpr int kMostChunksRecut = 4096;
  // The cut runs in slices of at most this many chunk breaks, each an undo
  // step of its own taken with the rest, with the event loop between them:
  // the edited chunks first, and keys still answered while a long line is
  // cut.
  static constexpr int kSliceBreaks = 256;

  WholeRows(RowHost* host, QObject* parent);

  [[nodiscard]] int chunk_units() const override;
  [[nodiscard]] int right_margin(int room, int hidden_bar) const override;
  [[nodiscard]] qreal mark_cell_width(const QFont& font) const override;

  void edited(int from, int to) override;
  void resized_with_history() override;
  void replaced() override;
  void stepping() override;
  void stepped() override;

  // The digits one row holds at the box's width.
  [[nodiscard]] int row_columns() const;

 private:
  // Notes positions `from` to `to` as edited, to be cut again after a
  // pause.
  void note(int from, int to);
  void forget_edits();
  void make_edited_rows_whole();
  // Cuts the next slice from slice_at_ on; goes on later while any is left.
  void cut_slice();
  // Ends the slices; what is left of them is noted as edited when
  // `keep_rest`.
  void stop_slicing(bool keep_rest);

  RowHost* host_;
  QTimer* pause_;
  QTimer* slicer_;
  // Where the next slice starts (a chunk's start) and where the cut ends;
  // null while no cut is under way. They move with the text.
  QTextCursor slice_at_;
  QTextCursor slice_stop_;
  // The first and last positions edits touched since the rows were last
  // made whole; they move with the text.
  QTextCursor edited_from_;
  QTextCursor edited_to_;
  // Set when cuts made for another width may stand: a resize while an edit
  // could be redone, or an undo or redo. The next edit's cut then covers
  // every line, not only the edited ones.
  bool other_width_cuts_ = false;
};

}  // namespace tavrolin
