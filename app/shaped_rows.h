// Keeps the shaping of the blocks a box drew last.
#pragma once

#include <QList>
#include <QTextCursor>

class QTextBlock;

namespace tavrolin {

// A block's layout lets its glyphs go after every draw, so each repaint of
// a row (a caret blink, a mark that moved, a selection grown by one unit)
// shapes the whole block again: about a millisecond for a chunk of a long
// line. The glyphs of the last few blocks drawn are kept instead; a block
// that falls out of that list is laid out again, which lets its glyphs go.
class ShapedRows {
 public:
  // How many blocks keep their glyphs at least; at most twice those drawn
  // at once, when that is more. Enough that scrolling to and fro over a
  // chunk's end shapes nothing again.
  static constexpr qsizetype kMostKept = 8;

  ShapedRows() = default;
  ShapedRows(const ShapedRows&) = delete;
  ShapedRows& operator=(const ShapedRows&) = delete;
  ~ShapedRows();

  // Keeps the glyphs of the blocks `first` to `last`, which a paint is
  // about to draw.
  void keep(const QTextBlock& first, const QTextBlock& last);

  // How many blocks keep their glyphs now.
  [[nodiscard]] qsizetype kept() const { return kept_.size(); }

 private:
  void let_go(const QTextCursor& start);

  // The start of each kept block, the last drawn first; a cursor moves
  // along with an edit, so its block is found again after one.
  QList<QTextCursor> kept_;
};

}  // namespace tavrolin
