#include "app/box/mark_painter.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <QTextDocument>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "app/box/marks.h"
#include "app/box/symbol_font.h"

namespace tavrolin {
namespace {

// The bundled symbol font at a size where `picture` stands as high as the
// box font's capitals: the Control Pictures are drawn small in their font.
QFont sized_picture_font(const QFont& base, const QString& picture) {
  QFont font = symbol_font(base);
  const qreal wanted = QFontMetricsF(base).capHeight();
  const qreal drawn = QFontMetricsF(font).tightBoundingRect(picture).height();
  if (drawn > 0 && wanted > 0) {
    const qreal scale = std::clamp(wanted / drawn, 1.0, 2.5);
    if (font.pointSizeF() > 0) {
      font.setPointSizeF(font.pointSizeF() * scale);
    } else {
      font.setPixelSize(static_cast<int>(font.pixelSize() * scale));
    }
  }
  return font;
}

// The box font made small enough that a name fits in its frame within the
// row, heavy enough to read at that size.
QFont label_font(const QFont& base) {
  QFont font = base;
  if (base.pointSizeF() > 0) {
    font.setPointSizeF(std::max(1.0, base.pointSizeF() * 0.72));
  } else {
    font.setPixelSize(std::max(1, base.pixelSize() * 18 / 25));
  }
  font.setWeight(QFont::DemiBold);
  return font;
}

}  // namespace

MarkPainter::MarkPainter(const QWidget* box) : box_(box) {}

void MarkPainter::set_cell_width(qreal width) {
  cell_width_ = width;
  forget_sizes();
}

void MarkPainter::forget_sizes() {
  sizes_.clear();
  fonts_.reset();
}

MarkPainter::Fonts& MarkPainter::fonts_for(const QFont& base) {
  if (!fonts_ || fonts_->base != base) {
    fonts_ = Fonts{base, label_font(base), QFontMetricsF(base).descent(), {}};
  }
  return *fonts_;
}

const QFont& MarkPainter::picture_font(Fonts& fonts, const QString& picture) {
  const char16_t unit = picture[0].unicode();
  auto found = fonts.pictures.find(unit);
  if (found == fonts.pictures.end()) {
    found =
        fonts.pictures.insert(unit, sized_picture_font(fonts.base, picture));
  }
  return *found;
}

QSizeF MarkPainter::intrinsicSize(QTextDocument* document, int,
                                  const QTextFormat& format) {
  const char16_t unit = marked_unit(format);
  if (const auto found = sizes_.constFind(unit); found != sizes_.cend()) {
    return *found;
  }
  Fonts& fonts = fonts_for(document->defaultFont());
  const QFontMetricsF metrics(fonts.base);
  const Mark* mark = mark_for(unit);
  qreal width = metrics.horizontalAdvance(QLatin1Char('0'));
  if (mark != nullptr) {
    switch (mark->look) {
      case Look::picture:
        width = QFontMetricsF(picture_font(fonts, mark->text))
                    .horizontalAdvance(mark->text);
        break;
      case Look::label:
        width = QFontMetricsF(fonts.label).horizontalAdvance(mark->text) + 4;
        break;
      case Look::space:
        width = std::max<qreal>(3, metrics.horizontalAdvance(mark->text));
        break;
    }
  }
  // In a fixed-pitch box a mark takes whole cells, so the columns of the
  // rows after it stay in line.
  if (cell_width_ > 0) {
    width =
        cell_width_ * std::max<qreal>(1, std::ceil(width / cell_width_ - 0.05));
  }
  // As high as the font's ascent and standing on the baseline, so a row with
  // a mark is as high as one without.
  const QSizeF size(width, metrics.ascent());
  sizes_.insert(unit, size);
  return size;
}

void MarkPainter::drawObject(QPainter* painter, const QRectF& rect,
                             QTextDocument* document, int,
                             const QTextFormat& format) {
  const char16_t unit = marked_unit(format);
  const Mark* mark = mark_for(unit);
  if (mark == nullptr) return;
  // Inside a selection the layout hands over the selection's text colour.
  const QColor colour = format.hasProperty(QTextFormat::ForegroundBrush)
                            ? format.foreground().color()
                            : muted(box_->palette().color(QPalette::Text),
                                    box_->palette().color(QPalette::Base));
  Fonts& fonts = fonts_for(document->defaultFont());
  const QRectF cell(rect.left(), rect.top(), rect.width(),
                    rect.height() + fonts.descent);

  painter->save();
  painter->setPen(colour);
  switch (mark->look) {
    case Look::picture: {
      const QFont& pictures = picture_font(fonts, mark->text);
      painter->setFont(pictures);
      const qreal advance =
          QFontMetricsF(pictures).horizontalAdvance(mark->text);
      // The object stands on the baseline, which is its bottom edge.
      painter->drawText(
          QPointF(rect.left() + (rect.width() - advance) / 2, rect.bottom()),
          mark->text);
      break;
    }
    case Look::label: {
      painter->setFont(fonts.label);
      const QRectF frame = cell.adjusted(0.5, 1.5, -0.5, -1.5);
      painter->drawRect(frame);
      painter->drawText(frame, Qt::AlignCenter, mark->text);
      break;
    }
    case Look::space: {
      QColor tint = colour;
      tint.setAlpha(48);
      const QRectF frame = cell.adjusted(0.5, 1.5, -0.5, -1.5);
      painter->fillRect(frame, tint);
      painter->drawRect(frame);
      break;
    }
  }
  painter->restore();
}

}  // namespace tavrolin
