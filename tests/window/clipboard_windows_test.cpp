// Copy Text, Copy Hex and Copy Hex As on Windows (run under Wine with Qt's
// windows platform plugin): what other Windows programs read, and what a box
// pastes back once another program has taken the clipboard over. What X11
// programs read through Wine's bridge is checked on the built program from
// outside Wine (xclip started from inside Wine does not get its answer).
//
// Qt's Windows plugin turns each LF without a CR before it into CR LF when it
// puts text on the clipboard and CR LF back into LF when it takes text off;
// Windows programs read CF_UNICODETEXT only up to its first NUL.
#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include "app/box/text_box.h"
#include "app/window/app.h"
#include "tests/support/window_test_support.h"

namespace tavrolin {
namespace {

using namespace Qt::Literals::StringLiterals;

// Four hex digits per UTF-16 unit, as the clipboard tool prints them.
QByteArray units_hex(const QString& text) {
  QByteArray hex;
  for (const QChar unit : text) {
    hex += QByteArray::number(unit.unicode(), 16).rightJustified(4, '0');
  }
  return hex.toUpper();
}

struct Run {
  int exit_code = -1;
  QByteArray out;
  QByteArray err;
};

// Runs a program while this process keeps answering the clipboard requests
// it causes (the window renders its data only when someone asks for it).
Run run_serving_clipboard(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  Run run;
  if (!process.waitForStarted()) {
    run.err = process.errorString().toUtf8();
    return run;
  }
  QDeadlineTimer deadline(20000);
  while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    process.waitForFinished(10);
  }
  if (process.state() != QProcess::NotRunning) {
    process.kill();
    process.waitForFinished();
    run.err = "timed out";
    return run;
  }
  run.exit_code =
      process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = process.readAllStandardOutput();
  run.err += process.readAllStandardError();
  return run;
}

QString clipboard_tool() {
  return QDir(QCoreApplication::applicationDirPath())
      .filePath(QStringLiteral(TAVROLIN_CLIPBOARD_TOOL));
}

// What a Windows program reads from the clipboard, as hex units.
Run windows_read() {
  return run_serving_clipboard(clipboard_tool(), {u"read"_s});
}

}  // namespace

class ClipboardWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QCOMPARE(QGuiApplication::platformName(), u"windows"_s);
    QVERIFY2(QFileInfo::exists(clipboard_tool()), qPrintable(clipboard_tool()));
  }

  void copy_and_paste_back_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("content");
    // What Windows programs read.
    QTest::addColumn<QString>("windows");
    // What a box gets back from the clipboard once another program owns it.
    QTest::addColumn<QString>("pasted");

    QTest::newRow("hex") << u"Copy Hex"_s << u"00480069"_s << u"00480069"_s
                         << u"00480069"_s;
    const QString wide = u"\u4E2D\u00E9 \U0001F600"_s;
    QTest::newRow("non-ASCII and a surrogate pair")
        << u"Copy Text"_s << wide << wide << wide;
    // LF becomes CR LF on the Windows clipboard and LF again when pasted.
    QTest::newRow("LF") << u"Copy Text"_s << u"a\nb\n"_s << u"a\r\nb\r\n"_s
                        << u"a\nb\n"_s;
    // CR LF crosses as it is, but pastes back as LF: Windows cannot carry a
    // CR LF apart from a line break.
    QTest::newRow("CR LF") << u"Copy Hex"_s << u"0041\r\n0042"_s
                           << u"0041\r\n0042"_s << u"0041\n0042"_s;
    QTest::newRow("lone CR")
        << u"Copy Text"_s << u"a\rb"_s << u"a\rb"_s << u"a\rb"_s;
    // CF_UNICODETEXT ends at the first NUL: the rest is lost to every reader.
    QTest::newRow("NUL") << u"Copy Text"_s << (u"a"_s + QChar(u'\0') + u"b"_s)
                         << u"a"_s << u"a"_s;
    const QString bom = u"\uFEFF0041"_s;
    // A leading U+FEFF reaches Windows programs, but Qt drops it when it takes
    // text from another program's clipboard.
    QTest::newRow("leading BOM") << u"Copy Hex"_s << bom << bom << u"0041"_s;
  }

  void copy_and_paste_back() {
    QFETCH(QString, button);
    QFETCH(QString, content);
    QFETCH(QString, windows);
    QFETCH(QString, pasted);

    App app;
    TextBox* from = button == u"Copy Text" ? app.text_box() : app.hex_box();
    TextBox* to = from == app.text_box() ? app.hex_box() : app.text_box();
    from->set_content(content);
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));

    const auto boxes = testing::click(app, button);
    QVERIFY(boxes);
    QCOMPARE(boxes->size(), 1);
    QCOMPARE(boxes->at(0).title, u"Copied"_s);
    QCOMPARE(from->content(), content);

    const Run read = windows_read();
    QVERIFY2(read.exit_code == 0, read.err.constData());
    QCOMPARE(read.out, units_hex(windows));

    // While the window still owns the clipboard, Qt hands it its own copy:
    // that pastes back whole, NUL and CR LF included.
    QVERIFY(QGuiApplication::clipboard()->ownsClipboard());
    to->set_content({});
    to->setFocus();
    QTest::keyClick(to, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(to->content(), content);

    // Another program takes the text over, as pasting into an editor and
    // copying it again would; then the box pastes it with Ctrl+V.
    const Run retake = run_serving_clipboard(clipboard_tool(), {u"retake"_s});
    QVERIFY2(retake.exit_code == 0, retake.err.constData());
    QCOMPARE(retake.out, units_hex(windows));
    QTRY_VERIFY(QGuiApplication::clipboard()->ownsClipboard() == false);
    to->set_content({});
    to->setFocus();
    QTest::keyClick(to, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(to->content(), pasted);
  }

  // Copy Hex As from the Hex box's menu: Windows programs read the Text
  // box's hex, a C array's line break as CR LF like any other.
  void copy_hex_as_reaches_windows_programs_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("windows");
    const QString text = u"\u00E9\U0001F600"_s;
    QTest::newRow("\\u Escapes")
        << text << u"\\u Escapes"_s << u"\\u00E9\\uD83D\\uDE00"_s;
    QTest::newRow("C Array, two lines")
        << u"ABCDEFGH\u00E9"_s << u"C Array"_s
        << u"{0x00, 0x41, 0x00, 0x42, 0x00, 0x43, 0x00, 0x44, 0x00, 0x45, "
           u"0x00, 0x46, 0x00, 0x47, 0x00, 0x48,\r\n 0x00, 0xE9}"_s;
  }

  void copy_hex_as_reaches_windows_programs() {
    QFETCH(QString, text);
    QFETCH(QString, style);
    QFETCH(QString, windows);

    App app;
    app.text_box()->set_content(text);
    app.hex_box()->set_content(u"hex box content"_s);
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    const auto boxes = testing::copy_hex_as(app.hex_box(), style);
    QVERIFY(boxes);
    QCOMPARE(boxes->size(), 1);
    QCOMPARE(boxes->at(0).title, u"Copied"_s);
    const Run read = windows_read();
    QVERIFY2(read.exit_code == 0, read.err.constData());
    QCOMPARE(read.out, units_hex(windows));
    QCOMPARE(app.text_box()->content(), text);
    QCOMPARE(app.hex_box()->content(), u"hex box content"_s);
  }

  // On Windows a QMessageBox would put its own title and text on the
  // clipboard on Ctrl+C (and Ctrl+Insert); the window's boxes must not.
  void message_boxes_leave_the_clipboard_alone_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("key");
    QTest::newRow("Copied, Ctrl+C") << u"Copied"_s << int(Qt::Key_C);
    QTest::newRow("Copied, Ctrl+Insert") << u"Copied"_s << int(Qt::Key_Insert);
    QTest::newRow("Error, Ctrl+C") << u"Error"_s << int(Qt::Key_C);
    QTest::newRow("Error, Ctrl+Insert") << u"Error"_s << int(Qt::Key_Insert);
  }

  void message_boxes_leave_the_clipboard_alone() {
    QFETCH(QString, box);
    QFETCH(int, key);

    App app;
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    QString expected;
    QString button;
    if (box == u"Copied") {
      expected = u"00480069"_s;
      app.hex_box()->set_content(expected);
      button = u"Copy Hex"_s;
    } else {
      expected = u"held before"_s;
      QGuiApplication::clipboard()->setText(expected);
      app.hex_box()->set_content(u"ABC"_s);  // odd number of digits
      button = u"Convert Hex \u2192 Text"_s;
    }

    // Presses the key in the box as a user would (on its focused button,
    // from where Qt hands it up to the box), then closes it.
    QStringList seen;
    QTimer timer;
    timer.setInterval(5);
    connect(&timer, &QTimer::timeout, [&] {
      auto* open =
          qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (open == nullptr || !open->isVisible()) return;
      seen << open->windowTitle();
      QWidget* target = open->focusWidget() ? open->focusWidget() : open;
      QTest::keyClick(target, static_cast<Qt::Key>(key), Qt::ControlModifier);
      open->done(QMessageBox::Ok);
    });
    timer.start();
    QPushButton* pressed = testing::find_button(app, button);
    QVERIFY(pressed != nullptr);
    QTest::mouseClick(pressed, Qt::LeftButton);
    timer.stop();
    QCOMPARE(seen, QStringList{box});

    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    const Run read = windows_read();
    QVERIFY2(read.exit_code == 0, read.err.constData());
    QCOMPARE(read.out, units_hex(expected));
  }
};

}  // namespace tavrolin

QTEST_MAIN(tavrolin::ClipboardWindowsTest)
#include "clipboard_windows_test.moc"
