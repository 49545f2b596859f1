// What the Hex box's rows in view show of the link: the digits marked and
// the noise muted.
#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <array>

class QPlainTextEdit;

namespace tavrolin {

// Draws, in the rows a box shows, the hex digits of one span on a marked
// background and every other unit of another span in a quiet colour. Both
// are formats of the rows' own layouts, the way a syntax highlighter colours
// text: a box redraws them with the text, a change lays out again only the
// rows whose formats changed, and moving the caret costs nothing for them,
// however many runs of digits and noise there are. The content and its
// formats never change.
class HexRowFormats {
 public:
  // Spans in document positions [from, to); an empty one shows nothing.
  struct Look {
    int marked_from = 0;
    int marked_to = 0;
    QColor marked;  // the background of the marked digits
    int muted_from = 0;
    int muted_to = 0;
    QColor muted;  // the colour of the muted noise
    friend bool operator==(const Look&, const Look&) = default;
  };

  HexRowFormats() = default;
  HexRowFormats(const HexRowFormats&) = delete;
  HexRowFormats& operator=(const HexRowFormats&) = delete;
  ~HexRowFormats();

  // Shows `look` in the rows `box` shows, and draws rows that left the view
  // as they were; nothing while the view, the document and the look are
  // those of the last call.
  void show(const QPlainTextEdit* box, const Look& look);

  // Draws every row it formatted as it was.
  void clear();

 private:
  // The view and document revision the rows were formatted for.
  std::array<qint64, 3> view_{-1, -1, -1};
  Look look_;
  QPointer<QTextDocument> document_;
  // The start of each formatted row; a cursor moves along with an edit, so
  // a row is found again after one.
  QList<QTextCursor> rows_;
};

}  // namespace tavrolin
