// The painter that draws a box's marks (app/marks.h) in its document.
#pragma once

#include <QFont>
#include <QHash>
#include <QObject>
#include <QSizeF>
#include <QTextFormat>
#include <QTextObjectInterface>

class QWidget;

namespace tavrolin {

// Draws the marks of one box, sized to its font and coloured from its
// current palette, so a change of theme reaches them at the next paint.
class MarkPainter : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

 public:
  explicit MarkPainter(const QWidget* box);

  // Every mark one cell of this width, for a fixed-pitch box; 0 for
  // each its own width.
  void set_cell_width(qreal width);

  // Forgets the sizes measured for the box's previous font.
  void forget_sizes();

  [[nodiscard]] QSizeF intrinsicSize(QTextDocument* document,
                                     int position_in_document,
                                     const QTextFormat& format) override;
  void drawObject(QPainter* painter, const QRectF& rect,
                  QTextDocument* document, int position_in_document,
                  const QTextFormat& format) override;

 private:
  [[nodiscard]] QFont label_font(const QFont& base) const;

  const QWidget* box_;
  qreal cell_width_ = 0;
  QHash<char16_t, QSizeF> sizes_;
};

}  // namespace tavrolin
