// Keeps the shaping of the blocks a box drew last.
#pragma once

#include <QList>
#include <QRect>
#include <QRectF>
#include <QTextCursor>
#include <functional>

class QTextBlock;

namespace tavrolin {

// A block's layout shapes its text again for every draw, so each repaint
// of a row (a caret blink, a mark that moved, a selection grown by one unit)
// shapes the whole block: about a millisecond for a chunk of a long line.
// The last few blocks drawn keep their shaping instead. That costs no
// memory: a block's layout keeps its glyph arrays between draws either way,
// and only marks them stale. The other blocks keep the layout's default.
class ShapedRows {
 public:
  // How many blocks keep their shaping at least; at most twice those drawn
  // at once, when that is more. Enough that scrolling to and fro over a
  // chunk's end shapes nothing again.
  static constexpr qsizetype kMostKept = 8;

  ShapedRows() = default;
  ShapedRows(const ShapedRows&) = delete;
  ShapedRows& operator=(const ShapedRows&) = delete;
  ~ShapedRows();

  // Keeps the shaping of the blocks `first` to `last`, which a paint is
  // about to draw.
  void keep(const QTextBlock& first, const QTextBlock& last);

  // Keeps the shaping of the blocks a paint of `area` is about to draw,
  // found as the widget finds them: from `first_shown` on, each whose place
  // in the view (`shown`) meets `area`.
  void keep_painted(const QTextBlock& first_shown, const QRect& area,
                    const std::function<QRectF(const QTextBlock&)>& shown);

  // How many blocks keep their shaping now.
  [[nodiscard]] qsizetype kept() const { return kept_.size(); }

 private:
  void let_go(const QTextCursor& start);

  // The start of each kept block, the last drawn first; a cursor moves
  // along with an edit, so its block is found again after one.
  QList<QTextCursor> kept_;
};

}  // namespace tavrolin
