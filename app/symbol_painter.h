// How the text box shows the units it cannot show as they are, and the
// painter that draws them in its document.
#pragma once

#include <QFont>
#include <QHash>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QTextFormat>
#include <QTextObjectInterface>

class QWidget;

namespace tavrolin {

// The object type of a shown unit, and the character format property that
// records the unit it stands for.
inline constexpr int kSymbolObjectType = QTextFormat::UserObject + 0x7A;
inline constexpr int kOriginalUnitProperty = QTextFormat::UserProperty + 0x7A;

// How a unit that cannot stand as it is gets shown.
enum class Look : unsigned char {
  // A picture of the unit, from the bundled symbol font: ¶ for U+2029.
  picture,
  // A short name in a small frame: CR, NUL, ZWSP, RLO, BOM; C1 controls by
  // number.
  label,
  // A frame as wide as the unit itself, for spaces that look like U+0020.
  space,
};

struct Shown {
  Look look;
  // The picture, or for a label the name (empty: the unit's number).
  QString text;
  // What a screen reader is given in the unit's place, one unit long so
  // that offsets stay those of the document: the picture, a Control Picture
  // for a C0 control or DEL, else the unit itself.
  QChar spoken;
};

// How `unit` is shown, or nothing when it stands in the document as it is.
// A surrogate gets an answer although only an unpaired one is shown.
[[nodiscard]] const Shown* shown_as(char16_t unit);

// Draws the shown units of one box, sized to its font and coloured from its
// current palette, so a change of theme reaches them at the next paint.
class SymbolPainter : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

 public:
  explicit SymbolPainter(const QWidget* box);

  // Every shown unit one cell of this width, for a fixed-pitch box; 0 for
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
