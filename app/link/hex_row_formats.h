// What the Hex box's rows in view show of the link: the digits highlighted
// and the noise muted.
#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QPlainTextEdit;

namespace tavrolin {

// Draws, in the rows a box shows, the digits of one span on a highlighted
// background and every other unit of another span in a quiet colour. A
// digit is a hex digit, or after a reading in a shape, a unit the shape
// counts (a hex digit after its wrapper, a character standing for itself).
// Both are formats of the rows' own layouts, the way a syntax highlighter
// colours text: a box redraws them with the text, a change lays out again
// only the rows whose formats changed, and moving the caret costs nothing
// for them, however many runs of digits and noise there are. The content
// and its formats never change.
class HexRowFormats {
 public:
  // For document positions [from, to), all in one row: whether each unit
  // is a digit that counts.
  using Counting = std::function<std::vector<bool>(int from, int to)>;

  // Spans in document positions [from, to); an empty one shows nothing.
  struct Shading {
    int highlight_from = 0;
    int highlight_to = 0;
    QColor highlight;  // the background of the highlighted digits
    int muted_from = 0;
    int muted_to = 0;
    QColor muted;  // the colour of the muted noise
    // Which units count as digits, after a reading in a shape; none: the
    // hex digits. Two shadings count alike when they share the one asked.
    std::shared_ptr<const Counting> counting;
    friend bool operator==(const Shading&, const Shading&) = default;
  };

  HexRowFormats() = default;
  HexRowFormats(const HexRowFormats&) = delete;
  HexRowFormats& operator=(const HexRowFormats&) = delete;
  ~HexRowFormats();

  // Shows `shading` in the rows `box` shows, and draws rows that left the view
  // as they were; nothing while the view, the document and the shading are
  // those of the last call.
  void show(const QPlainTextEdit* box, const Shading& shading);

  // Draws every row it formatted as it was.
  void clear();

 private:
  // The view and document revision the rows were formatted for.
  std::array<qint64, 3> view_{-1, -1, -1};
  Shading shading_;
  QPointer<QTextDocument> document_;
  // The start of each formatted row; a cursor moves along with an edit, so
  // a row is found again after one.
  QList<QTextCursor> rows_;
};

}  // namespace tavrolin
