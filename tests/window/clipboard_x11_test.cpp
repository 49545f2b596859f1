// "Copy Hex" and "Copy Hex As" on a real X11 display: another program must
// read exactly what was copied from the clipboard while the window keeps
// serving it.
#include <QAction>
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QtTest>

#include "app/window/app.h"
#include "tests/support/window_test_support.h"

namespace tavrolin {

using namespace Qt::Literals::StringLiterals;

class ClipboardX11Test : public QObject {
  Q_OBJECT

 private:
  // What xclip, another process, reads from the clipboard as UTF-8, into
  // `read`. xclip asks this process for the data, so the event loop has to
  // keep running until it has finished reading.
  static void read_by_xclip(QByteArray* read) {
    QProcess xclip;
    xclip.start(u"xclip"_s, {u"-o"_s, u"-selection"_s, u"clipboard"_s, u"-t"_s,
                             u"UTF8_STRING"_s});
    QVERIFY2(xclip.waitForStarted(), qPrintable(xclip.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(xclip.state() == QProcess::NotRunning, 20000);
    QCOMPARE(xclip.exitStatus(), QProcess::NormalExit);
    QVERIFY2(xclip.exitCode() == 0, xclip.readAllStandardError().constData());
    *read = xclip.readAllStandardOutput();
  }

 private slots:
  void initTestCase() {
    if (QStandardPaths::findExecutable(u"xclip"_s).isEmpty()) {
      QSKIP("xclip is not installed (scripts/setup.sh test installs it)");
    }
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
  }

  void copy_hex_reaches_other_programs_data() {
    QTest::addColumn<QString>("content");
    QTest::newRow("ASCII hex") << u"00480069"_s;
    QTest::newRow("non-ASCII and line breaks")
        << u"U+4E2D \u4E2D\n\u00E9 \U0001F600\n"_s;
    // X11 selections carry a length, so NUL and CR cross unchanged.
    QTest::newRow("NUL, CR LF and BOM")
        << (u"\uFEFF0041"_s + QChar(u'\0') + u"\r\n00 41"_s);
  }

  void copy_hex_reaches_other_programs() {
    QFETCH(QString, content);
    App app;
    app.hex_box()->set_content(content);
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));

    const auto boxes = testing::click(app, u"Copy Hex"_s);
    QVERIFY(boxes);
    QCOMPARE(boxes->size(), 1);
    QCOMPARE(boxes->at(0).title, u"Copied"_s);

    // Compared as bytes: decoding them with QString::fromUtf8 would drop a
    // leading byte-order mark.
    QByteArray read;
    read_by_xclip(&read);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(read, content.toUtf8());
    QCOMPARE(app.hex_box()->content(), content);
  }

  // Copy Hex As from the Hex box's menu: the hex of the Text box, which
  // is all ASCII but a C array's line break, whatever the text holds.
  void copy_hex_as_reaches_other_programs_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QByteArray>("hex");
    // ISO-8859-1, CJK and an emoji (a surrogate pair).
    const QString text = u"\u00E9\u4E2D\U0001F600"_s;
    QTest::newRow("C Array")
        << text << u"C Array"_s
        << QByteArray("{0x00, 0xE9, 0x4E, 0x2D, 0xD8, 0x3D, 0xDE, 0x00}");
    QTest::newRow("\\u Escapes") << text << u"\\u Escapes"_s
                                 << QByteArray("\\u00E9\\u4E2D\\uD83D\\uDE00");
    QTest::newRow("C Array, two lines")
        << text + text + u"A"_s << u"C Array"_s
        << QByteArray(
               "{0x00, 0xE9, 0x4E, 0x2D, 0xD8, 0x3D, 0xDE, 0x00, 0x00, 0xE9, "
               "0x4E, 0x2D, 0xD8, 0x3D, 0xDE, 0x00,\n 0x00, 0x41}");
  }

  void copy_hex_as_reaches_other_programs() {
    QFETCH(QString, text);
    QFETCH(QString, style);
    QFETCH(QByteArray, hex);
    App app;
    app.text_box()->set_content(text);
    app.hex_box()->set_content(u"hex box content"_s);
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    const auto boxes = testing::copy_hex_as(app.hex_box(), style);
    QVERIFY(boxes);
    QCOMPARE(boxes->size(), 1);
    QCOMPARE(boxes->at(0).title, u"Copied"_s);
    QByteArray read;
    read_by_xclip(&read);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(read, hex);
    QCOMPARE(app.text_box()->content(), text);
    QCOMPARE(app.hex_box()->content(), u"hex box content"_s);
  }

  // Another program's UTF-8 text pastes in whole, a leading byte-order mark
  // included, which Qt's own decoding drops.
  void paste_from_another_program_keeps_a_leading_bom() {
    App app;
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    QProcess xclip;
    xclip.start(u"xclip"_s, {u"-i"_s, u"-selection"_s, u"clipboard"_s, u"-t"_s,
                             u"text/plain;charset=utf-8"_s});
    QVERIFY2(xclip.waitForStarted(), qPrintable(xclip.errorString()));
    xclip.write(
        "\xEF\xBB\xBF"
        "bom\r\n");
    xclip.closeWriteChannel();
    // xclip stays to serve the selection; its parent part ends at once.
    QVERIFY(xclip.waitForFinished(20000));
    QTRY_VERIFY_WITH_TIMEOUT(
        QGuiApplication::clipboard()->mimeData()->hasFormat(
            u"text/plain;charset=utf-8"_s),
        20000);
    app.hex_box()->setFocus();
    QTest::keyClick(app.hex_box(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(app.hex_box()->content(), u"\uFEFFbom\r\n"_s);
  }
};

}  // namespace tavrolin

QTEST_MAIN(tavrolin::ClipboardX11Test)
#include "clipboard_x11_test.moc"
