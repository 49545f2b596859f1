// A box's frame, drawn again over everything inside the box.
#pragma once

#include <QWidget>
#include <functional>

class QFrame;
class QPainter;

namespace tavrolin {

// At a fractional scale a child whose edge falls inside a device pixel
// covers that whole pixel, and the style may have drawn the frame's edge
// there (at 150 % the Hex box lost its bottom edge so). Drawn last, by a
// child on top of the others, the frame is whole at every scale. The mouse,
// drops, the focus and screen readers pass through it to the box.
class BoxFrame final : public QWidget {
 public:
  // Draws the frame of `box` with `draw`, which paints it as the box itself
  // would.
  BoxFrame(QFrame* box, std::function<void(QPainter*)> draw);

  // Covers the whole box again and goes back on top of its other children,
  // once Qt resized the box or laid them out.
  void cover();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFrame* box_;
  std::function<void(QPainter*)> draw_;
};

}  // namespace tavrolin
