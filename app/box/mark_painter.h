// The painter that draws a box's marks (app/marks.h) in its document.
#pragma once

#include <QFont>
#include <QHash>
#include <QObject>
#include <QSizeF>
#include <QTextFormat>
#include <QTextObjectInterface>
#include <optional>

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

  // Forgets the sizes and fonts measured for the box's previous font.
  void forget_sizes();

  [[nodiscard]] QSizeF intrinsicSize(QTextDocument* document,
                                     int position_in_document,
                                     const QTextFormat& format) override;
  void drawObject(QPainter* painter, const QRectF& rect,
                  QTextDocument* document, int position_in_document,
                  const QTextFormat& format) override;

 private:
  // The fonts a mark is drawn in, made for one box font: a paint draws
  // hundreds of marks, and making a font and measuring it for each costs
  // more than drawing the mark.
  struct Fonts {
    QFont base;
    QFont label;
    qreal descent = 0;
    // The symbol font sized for each picture, by its unit.
    QHash<char16_t, QFont> pictures;
  };
  // The fonts for `base`, made again when the box font changed.
  [[nodiscard]] Fonts& fonts_for(const QFont& base);
  [[nodiscard]] const QFont& picture_font(Fonts& fonts, const QString& picture);

  const QWidget* box_;
  qreal cell_width_ = 0;
  QHash<char16_t, QSizeF> sizes_;
  std::optional<Fonts> fonts_;
};

}  // namespace tavrolin
