// Dragging a selection within a box on a real X11 display: Qt's drag runs
// its own event loop on the display's pointer events, so the pointer is
// driven from outside (xdotool) as a user's hand would drive it.
#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTextCursor>
#include <QtTest>

#include "app/box/text_box.h"
#include "app/window/app.h"
#include "tests/support/window_test_support.h"

namespace tavrolin {

using namespace Qt::Literals::StringLiterals;

namespace {

// Where on the screen the caret would stand at document position `at`.
QPoint screen_point_at(TextBox* box, int at) {
  QTextCursor cursor(box->document());
  cursor.setPosition(at);
  const QRect caret = box->cursorRect(cursor);
  return box->viewport()->mapToGlobal(
      QPoint(caret.left() + 1, caret.center().y()));
}

}  // namespace

class DragX11Test : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (QStandardPaths::findExecutable(u"xdotool"_s).isEmpty()) {
      QSKIP("xdotool is not installed (scripts/setup.sh test installs it)");
    }
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
  }

  void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

  // Content offsets: the units [from, to) are dragged and dropped before
  // the unit at `onto`, which lies after them.
  void drag_moves_the_selection_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("onto");
    QTest::newRow("along a line, with a CR")
        << u"alpha\rbeta gamma delta"_s << 0 << 10 << 17;
    QTest::newRow("onto the next line") << u"one two\nthree"_s << 4 << 7 << 13;
    // A chunk break lies between the place taken from and the drop.
    const QString a = QString(TextBox::kChunkUnits - 6, u'a');
    QTest::newRow("over a chunk break")
        << a + u"XY"_s + QString(TextBox::kChunkUnits, u'b') << a.size()
        << a.size() + 2 << a.size() + 10;
  }

  void drag_moves_the_selection() {
    QFETCH(QString, content);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, onto);
    App app;
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    app.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&app));
    TextBox* box = app.text_box();
    box->set_content(content);
    box->setFocus();
    // Content offsets to document positions: a chunk break is one position
    // of its own.
    const auto position_of = [&](int offset) {
      for (int at = offset;; ++at) {
        if (box->content_between(0, at).size() == offset) return at;
      }
    };
    QTextCursor selection(box->document());
    selection.setPosition(position_of(from));
    selection.setPosition(position_of(to), QTextCursor::KeepAnchor);
    box->setTextCursor(selection);
    // Both ends mid-view: near an edge the box would scroll under the drag.
    QTextCursor view(box->document());
    view.setPosition(position_of(onto));
    box->setTextCursor(view);
    box->centerCursor();
    box->setTextCursor(selection);
    QApplication::processEvents();

    const QPoint grab = screen_point_at(box, position_of(from) + 1);
    const QPoint drop = screen_point_at(box, position_of(onto));
    const auto xy = [](QPoint point) {
      return QStringList{QString::number(point.x()),
                         QString::number(point.y())};
    };
    QStringList steps{u"mousemove"_s};
    steps << xy(grab) << u"mousedown"_s << u"1"_s << u"sleep"_s << u"0.3"_s
          << u"mousemove"_s << xy(grab + QPoint(12, 0)) << u"sleep"_s
          << u"0.3"_s << u"mousemove"_s << xy(drop) << u"sleep"_s << u"0.3"_s
          << u"mousemove"_s << xy(drop + QPoint(0, 1)) << u"sleep"_s << u"0.3"_s
          << u"mouseup"_s << u"1"_s;
    QVERIFY(QProcess::startDetached(u"xdotool"_s, steps));

    const QString moved = content.left(from) + content.mid(to, onto - to) +
                          content.mid(from, to - from) + content.mid(onto);
    QTRY_COMPARE_WITH_TIMEOUT(box->content(), moved, 15000);
    // Taken and dropped in one step.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box->content(), content);
  }

  // A drag whose first move leaves the box, dropped into the other box:
  // the drag ends with its drop. Keys reach the box again, and the next
  // click is a click, not a second drop of the same digits.
  void a_drag_out_of_a_box_ends_with_its_drop() {
    App app;
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    app.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&app));
    const QString text = u"abc\r\ndef ghi\nline 3\nline 4"_s;
    QString hex;
    for (const QChar unit : text) {
      hex += u"%1"_s.arg(unit.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    }
    app.text_box()->set_content(text);
    app.hex_box()->set_content(hex);
    TextBox* source = app.hex_box();
    source->setFocus();
    QTextCursor selection(source->document());
    selection.setPosition(4);
    selection.setPosition(12, QTextCursor::KeepAnchor);
    source->setTextCursor(selection);
    QApplication::processEvents();

    // Pressed on the selection in the top row; the first move past the drag
    // distance lands above the box.
    QTextCursor grab_at(source->document());
    grab_at.setPosition(6);
    const QRect row = source->cursorRect(grab_at);
    const QPoint grab =
        source->viewport()->mapToGlobal(QPoint(row.left(), row.top() + 6));
    const QPoint out = grab - QPoint(0, 15);
    // Before the "d", after the CR mark and the line break.
    const QPoint drop = screen_point_at(app.text_box(), 5);
    const QPoint end = screen_point_at(
        app.text_box(), app.text_box()->document()->characterCount() - 1);
    const auto xy = [](QPoint point) {
      return QStringList{QString::number(point.x()),
                         QString::number(point.y())};
    };
    QStringList steps{u"mousemove"_s};
    steps << xy(grab) << u"mousedown"_s << u"1"_s << u"sleep"_s << u"0.3"_s
          << u"mousemove"_s << xy(out) << u"sleep"_s << u"0.2"_s;
    const QPoint way = drop - out;
    const int moves = std::max(1, (std::abs(way.x()) + std::abs(way.y())) / 8);
    for (int i = 1; i <= moves; ++i) {
      steps << u"mousemove"_s << xy(out + way * i / moves) << u"sleep"_s
            << u"0.02"_s;
    }
    steps << u"sleep"_s << u"0.3"_s << u"mouseup"_s << u"1"_s << u"sleep"_s
          << u"1"_s << u"mousemove"_s << xy(end) << u"click"_s << u"1"_s
          << u"sleep"_s << u"0.3"_s << u"type"_s << u"y"_s;
    QVERIFY(QProcess::startDetached(u"xdotool"_s, steps));

    const QString dropped = text.left(5) + hex.mid(4, 8) + text.mid(5);
    QTRY_COMPARE_WITH_TIMEOUT(app.text_box()->content(), dropped + u'y', 20000);
    QCOMPARE(app.hex_box()->content(), hex.left(4) + hex.mid(12));
    QTest::qWait(500);
    QCOMPARE(app.text_box()->content(), dropped + u'y');
    QCOMPARE(app.hex_box()->content(), hex.left(4) + hex.mid(12));
  }
};

}  // namespace tavrolin

QTEST_MAIN(tavrolin::DragX11Test)
#include "drag_x11_test.moc"
