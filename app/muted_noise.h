// What the Hex box ignored as not hex digits, drawn muted.
#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <array>

class QPlainTextEdit;

namespace tavrolin {

// Draws every unit of a box's rows in view that is no hex digit in a quiet
// colour. The colour is a format of the rows' own layouts, the way a syntax
// highlighter colours text: a box redraws it with the text, and moving the
// caret or a selection costs nothing for it, however much noise there is.
// The content and its formats never change.
class MutedNoise {
 public:
  MutedNoise() = default;
  MutedNoise(const MutedNoise&) = delete;
  MutedNoise& operator=(const MutedNoise&) = delete;
  ~MutedNoise();

  // Mutes the noise between document positions `from` and `to` in the rows
  // `box` shows, in `colour`, and draws rows that left the view as they
  // were; nothing while the view, the document, the colour and the span
  // are those of the last call.
  void show(const QPlainTextEdit* box, const QColor& colour, int from, int to);

  // Draws every row it muted as it was.
  void clear();

 private:
  // The view, document revision, colour and span the rows were muted for.
  std::array<qint64, 5> key_{-1, -1, -1, -1, -1};
  QPointer<QTextDocument> document_;
  // The start of each muted row; a cursor moves along with an edit, so a
  // row is found again after one.
  QList<QTextCursor> rows_;
};

}  // namespace tavrolin
