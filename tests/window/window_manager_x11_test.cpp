// The window on a small screen under a window manager that frames it: the
// frame and all fit the free area, and every control is in view. 1280x720
// at 150 % leaves 853x480 logical pixels, less than the window's usual
// minimum.
#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

#include "app/window/app.h"

namespace tavrolin {

using namespace Qt::Literals::StringLiterals;

class WindowManagerX11Test : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
    if (QStandardPaths::findExecutable(u"twm"_s).isEmpty()) {
      QSKIP("twm is not installed (scripts/setup.sh test installs it)");
    }
    // Places new windows itself, where the window asks to be.
    const QString config = QDir::temp().filePath(u"tavrolin-test-twmrc"_s);
    QFile rc(config);
    QVERIFY(rc.open(QIODevice::WriteOnly));
    rc.write("RandomPlacement\nUsePPosition \"on\"\nNoGrabServer\n");
    rc.close();
    manager_.start(u"twm"_s, {u"-f"_s, config});
    QVERIFY(manager_.waitForStarted());
    QTest::qWait(500);
    QVERIFY(manager_.state() == QProcess::Running);
  }

  void cleanupTestCase() {
    manager_.kill();
    manager_.waitForFinished();
  }

  void framed_window_fits_the_free_area() {
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(free.height() < 520, "the screen is meant to be small");
    App app;
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    // Framed once the manager has reparented it.
    QTRY_VERIFY_WITH_TIMEOUT(app.frameGeometry().size() != app.size(), 5000);
    QTRY_VERIFY2_WITH_TIMEOUT(
        free.contains(app.frameGeometry()),
        qPrintable(u"frame %1,%2 %3x%4 in %5x%6"_s.arg(app.frameGeometry().x())
                       .arg(app.frameGeometry().y())
                       .arg(app.frameGeometry().width())
                       .arg(app.frameGeometry().height())
                       .arg(free.width())
                       .arg(free.height())),
        5000);
    QList<QWidget*> controls{app.status_line()};
    for (QPushButton* button : app.findChildren<QPushButton*>()) {
      controls << button;
    }
    for (const QWidget* control : controls) {
      const QRect at(control->mapTo(&app, QPoint(0, 0)), control->size());
      QVERIFY2(app.rect().contains(at), qPrintable(control->objectName()));
    }
  }

 private:
  QProcess manager_;
};

}  // namespace tavrolin

QTEST_MAIN(tavrolin::WindowManagerX11Test)
#include "window_manager_x11_test.moc"
