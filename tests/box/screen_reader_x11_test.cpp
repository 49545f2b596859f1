// What a screen reader is told of the text box, through Qt's own AT-SPI
// bridge on a real X display and a session bus of its own, with the
// accessibility bus running: the bridge is then active, as it is when a
// screen reader listens, and Qt sends its accessibility events.
#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QString>
#include <QtTest>

#include "app/box/text_box.h"
#include "tests/support/window_test_support.h"

namespace tavrolin {
namespace {

// What the reader is told was inserted, event by event.
QList<QString> heard;

void hear(QAccessibleEvent* event) {
  if (event->type() == QAccessible::TextInserted) {
    heard.append(
        static_cast<QAccessibleTextInsertEvent*>(event)->textInserted());
  }
}

}  // namespace

using testing::units;

class ScreenReaderX11Test : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QTRY_VERIFY2(QAccessible::isActive(),
                 "Qt's accessibility bridge did not come up");
  }

  // The widget reports inserted text with the document's own characters;
  // the reader is told the spoken forms the box's text interface reads,
  // not U+FFFC for each mark and U+2029 for each break.
  void inserted_text_is_told_in_spoken_forms() {
    // Under the handler the box puts on top when it is made.
    const QAccessible::UpdateHandler before =
        QAccessible::installUpdateHandler(&hear);
    heard.clear();
    auto box = testing::shown_box();
    QVERIFY(box != nullptr);
    box->setFocus();
    QGuiApplication::clipboard()->setText(units(u"a\r\nb\u200B\u2029c"));
    box->paste();
    QTest::keyClick(box.get(), Qt::Key_X);
    QAccessible::installUpdateHandler(before);

    const QString spoken = box->spoken_between(0, 9);
    QCOMPARE(spoken, units(u"a\u240D\nb\u200B\u00B6cx"));
    QCOMPARE(heard, (QList<QString>{spoken.left(7), QStringLiteral("x")}));
  }
};

}  // namespace tavrolin

QTEST_MAIN(tavrolin::ScreenReaderX11Test)
#include "screen_reader_x11_test.moc"
