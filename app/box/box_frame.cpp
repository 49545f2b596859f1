#include "app/box/box_frame.h"

#include <QFrame>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

namespace tavrolin {

BoxFrame::BoxFrame(QFrame* box, std::function<void(QPainter*)> draw)
    : QWidget(box), box_(box), draw_(std::move(draw)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
}

void BoxFrame::cover() {
  setGeometry(box_->rect());
  raise();
}

void BoxFrame::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  // Where the box starts inside a device pixel, that pixel belongs to the
  // window behind, and a top or left edge the style draws there is lost:
  // those edges are drawn from the first whole pixel instead.
  const qreal scale = devicePixelRatioF();
  const QPointF start = QPointF(mapTo(window(), QPoint(0, 0))) * scale;
  const QPointF shift((std::ceil(start.x()) - start.x()) / scale,
                      (std::ceil(start.y()) - start.y()) / scale);
  const qreal band = std::max(1, box_->frameWidth());
  const QRectF whole(rect());
  const auto draw = [&](const QRectF& clip, QPointF offset) {
    painter.save();
    painter.setClipRect(clip);
    painter.translate(offset);
    draw_(&painter);
    painter.restore();
  };
  draw(whole.adjusted(band, band, 0, 0), {});
  draw(QRectF(0, 0, whole.width(), band + 1), {0, shift.y()});
  draw(QRectF(0, 0, band + 1, whole.height()), {shift.x(), 0});
}

}  // namespace tavrolin
