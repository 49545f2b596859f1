// The boxes' frames as drawn, at the scale QT_SCALE_FACTOR gives (the
// tests run once per scale): every side of both boxes shows an unbroken
// edge, with or without a scroll bar.
#include <QApplication>
#include <QImage>
#include <QtTest>
#include <memory>

#include "app/box/text_box.h"
#include "app/window/app.h"

namespace tavrolin {
namespace {

using namespace Qt::Literals::StringLiterals;

// Whether, within two device pixels of a box's edge, one line of pixels
// along that edge (its corners left out) is all of one colour that is
// neither the box's inside nor the window's: an unbroken edge.
bool whole_edge(const QImage& shot, QRect device, Qt::Edge edge, QRgb inside,
                QRgb outside) {
  const bool across = edge == Qt::TopEdge || edge == Qt::BottomEdge;
  const int length = across ? device.width() : device.height();
  const int first = edge == Qt::TopEdge      ? device.top()
                    : edge == Qt::BottomEdge ? device.bottom()
                    : edge == Qt::LeftEdge   ? device.left()
                                             : device.right();
  const int inward = edge == Qt::TopEdge || edge == Qt::LeftEdge ? 1 : -1;
  for (int step = -1; step <= 2; ++step) {
    const int line = first + inward * step;
    const auto pixel = [&](int along) {
      return across ? shot.pixel(device.left() + along, line)
                    : shot.pixel(line, device.top() + along);
    };
    const QRgb colour = pixel(6);
    if (colour == inside || colour == outside) continue;
    bool whole = true;
    for (int along = 6; along < length - 6 && whole; ++along)
      whole = pixel(along) == colour;
    if (whole) return true;
  }
  return false;
}

}  // namespace

class FrameRenderTest : public QObject {
  Q_OBJECT

 private slots:
  void frames_are_whole_data() {
    QTest::addColumn<int>("lines");
    QTest::newRow("short content") << 1;
    QTest::newRow("with scroll bars") << 400;
  }

  void frames_are_whole() {
    QFETCH(int, lines);
    App app;
    app.resize(880, 560);
    app.text_box()->set_content(u"Hello\n"_s.repeated(lines));
    app.hex_box()->set_content(u"0048 0065 006C 006C 006F\n"_s.repeated(lines));
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    // Every height the boxes take as the window grows, so that their edges
    // fall on every fraction of a device pixel.
    for (int grow = 0; grow < 4; ++grow) {
      app.resize(880 + grow, 560 + grow);
      QCoreApplication::processEvents();
      const QImage shot = app.grab().toImage();
      const qreal scale = shot.devicePixelRatio();
      const QRgb outside =
          shot.pixel(qRound(4 * scale), shot.height() - qRound(4 * scale));
      for (const TextBox* box : {app.text_box(), app.hex_box()}) {
        const QRect logical(box->mapTo(&app, QPoint(0, 0)), box->size());
        const QRect device(
            QPoint(qCeil(logical.left() * scale), qCeil(logical.top() * scale)),
            QPoint(qCeil((logical.right() + 1) * scale) - 1,
                   qCeil((logical.bottom() + 1) * scale) - 1));
        const QRgb inside = box->palette().base().color().rgb();
        for (const Qt::Edge edge :
             {Qt::TopEdge, Qt::BottomEdge, Qt::LeftEdge, Qt::RightEdge}) {
          QVERIFY2(whole_edge(shot, device, edge, inside, outside),
                   qPrintable(u"%1, edge %2, scale %3, window %4x%5"_s
                                  .arg(box->objectName())
                                  .arg(int(edge))
                                  .arg(scale)
                                  .arg(app.width())
                                  .arg(app.height())));
        }
      }
    }
  }
};

}  // namespace tavrolin

QTEST_MAIN(tavrolin::FrameRenderTest)
#include "frame_render_test.moc"
