// A box's document as units: the only code that reads or writes the blocks
// and formats of a box's QTextDocument.
#pragma once

#include <QString>
#include <QStringView>
#include <QTextBlock>
#include <QTextCursor>
#include <QVariant>
#include <optional>

class QTextDocument;

namespace tavrolin {

// A view of one document of a box; it owns nothing and keeps no state of
// its own: what it must remember (whether the document may hold marks, the
// chunk length it was cut at) is kept on the document.
//
// Invariants, all kept in the document itself so that Qt's own undo and
// redo keep them in step:
// - A unit that the document would change, hide or show as a break, or
//   that looks like another, stands as a mark (app/marks.h): as its
//   stand-in, or as an object when it lies in the stand-in range itself.
//   Every way the box takes text in sends such a unit through insert(), and
//   Qt never gives typed text an object type, so no typed character can
//   pass for a mark.
// - A line longer than a chunk is held as several blocks, so that only the
//   chunks in view are ever laid out. The separator between two chunks of
//   one line, a chunk break, carries kChunkBreakProperty in its character
//   format; a separator is deleted together with its format, so merges
//   cannot move the property onto a real line break. Every separator is
//   made here with an explicit format.
//
// Positions are the document's: one per unit, mark and break, from 0 to
// end(). The content is the units a user put in; a chunk break is no part
// of it.
class UnitDocument {
 public:
  explicit UnitDocument(QTextDocument* document) : document_(document) {}

  [[nodiscard]] QTextDocument* document() const { return document_; }

  // The last position, after the last unit.
  [[nodiscard]] int end() const;
  // `position` within 0..end().
  [[nodiscard]] int clamp(int position) const;

  enum class Reading {
    // The units as put in; a line break is U+000A.
    content,
    // One unit per position: each mark as its spoken form, a line break as
    // U+000A and a chunk break as U+2060 (a reader passes over it).
    spoken,
  };
  // What positions `from` to `to` (clamped) hold, read as `reading`.
  [[nodiscard]] QString read(int from, int to, Reading reading) const;
  [[nodiscard]] QString content() const;

  // Inserts `text` at `cursor`, which must not hold a selection: each unit
  // that cannot stand as it is as a mark, a U+000A as a line break. Then
  // cuts the lines it touched into chunks of `chunk_units`, and records in
  // the undo history that a redo of it leaves the caret after the text.
  void insert(QTextCursor& cursor, QStringView text, int chunk_units);

  // The one path of every edit that puts text in, and of a fill: in one
  // edit block (one undo step, laid out once), removes what `cursor`
  // selects, then replaces positions `from` to `to` (clamped) of what is
  // left with `text` as insert() puts it in. `cursor` ends after the text.
  void replace(QTextCursor& cursor, int from, int to, QStringView text,
               int chunk_units);

  // Where the caret goes after the redo just taken, if it recorded one:
  // Qt would leave it at the last cut, far from the edit.
  [[nodiscard]] std::optional<int> take_redo_caret();

  // Cuts every block from the one holding `from` to the one holding `to`
  // that is longer than `chunk_units`. Returns whether it cut any.
  bool cut_long_blocks(int from, int to, int chunk_units);
  // Deletes the chunk breaks between positions `from` and `to`; returns
  // where `to` then stands.
  int join_chunks(QTextCursor& editor, int from, int to);
  // Joins the chunks of every line and cuts them again at `chunk_units`,
  // outside the undo history. Only where no history could be touched.
  void recut_outside_history(int chunk_units);

  // One line of the content: its first and its last chunk.
  struct Line {
    QTextBlock first;
    QTextBlock last;
    // The line's first position, and the position of its break (end() on
    // the last line).
    [[nodiscard]] int start() const { return first.position(); }
    [[nodiscard]] int stop() const {
      return last.position() + last.length() - 1;
    }
  };
  [[nodiscard]] Line line_of(const QTextBlock& chunk) const;
  [[nodiscard]] Line line_at(int position) const;

  // Where the content's unit `unit` (from 0) stands, after any chunk break
  // before it; the content's length gives end(). And the other way round:
  // how many of the content's units stand before `position`. The two
  // differ by the chunk breaks in between.
  [[nodiscard]] int position_of_unit(qsizetype unit) const;
  [[nodiscard]] qsizetype units_before(int position) const;

  // Whether the separator that ends the block before `block` is a chunk
  // break.
  [[nodiscard]] static bool follows_chunk_break(const QTextBlock& block);

  // Whether position `position` holds a mark, and the unit it stands for.
  [[nodiscard]] bool mark_at(int position) const;
  [[nodiscard]] std::optional<char16_t> marked_unit_at(int position) const;

  // Where a word step that Qt takes from `from` to `to` stops once marks
  // count as punctuation.
  [[nodiscard]] int word_stop(int from, int to) const;

  // Where a word step that Qt's rules, which see one chunk at a time, took
  // to `stop` ends once a word goes on across chunk breaks: forward at the
  // start of the next word, back at the start of the word.
  [[nodiscard]] int word_stop_across_chunks(int stop, bool forward) const;

  // `word` (Qt's pick of a word within one chunk) grown over the chunk
  // breaks the word goes on across.
  [[nodiscard]] QTextCursor whole_word(const QTextCursor& word) const;

  // `selection` grown to the whole lines it touches, each with its break,
  // its anchor on the same side.
  [[nodiscard]] QTextCursor whole_lines(const QTextCursor& selection) const;

  // Whether the document may hold marks or chunk breaks; without, reading
  // it needs no look at formats.
  [[nodiscard]] bool may_hold_marks() const;

  // What put the content in: the action that replaced the box's content
  // with this document, empty for none, and what else that action changed
  // (its note), invalid for nothing.
  [[nodiscard]] QString made_by() const;
  [[nodiscard]] QVariant made_by_note() const;
  void set_made_by(const QString& action, const QVariant& note = {});

  // The chunk length the document's long lines were last cut at.
  [[nodiscard]] int cut_at() const;
  void set_cut_at(int chunk_units);

 private:
  QTextDocument* document_;
};

}  // namespace tavrolin
