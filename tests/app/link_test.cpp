// The boxes linked after a conversion: a caret or selection in one marks
// what made it, or what it made, in the other; an edit ends the link and an
// undo back to the conversion brings it back; the caret line says what
// stands at the caret.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QString>
#include <QtTest>
#include <memory>

#include "app/app.h"
#include "app/box_link.h"
#include "app/text_box.h"
#include "app/unit_document.h"
#include "window_test_support.h"

namespace tavrolin {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::click;

const QString kConvertText = QStringLiteral("Convert Text \u2192 UTF-16BE Hex");
const QString kConvertHex = QStringLiteral("Convert Hex \u2192 Text");

// Sets the selection of `box` to content units [begin, end), the caret at
// `end`.
void select_units(TextBox* box, qsizetype begin, qsizetype end) {
  // The cursor works in document positions, so both unit indices go through position_of_unit.
  // Setting the anchor first and then moving with KeepAnchor leaves the caret at `end`, so begin
  // == end gives a bare caret.
  const UnitDocument units = box->units();
  QTextCursor cursor = box->textCursor();
  cursor.setPosition(units.position_of_unit(begin));
  cursor.setPosition(units.position_of_unit(end), QTextCursor::KeepAnchor);
  box->setTextCursor(cursor);
}

}  // namespace

class LinkTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<App> app_;

  // Cuts the marked span out of the box's content as start and length. For example, a span [4, 8)
  // over "00480069" gives "0069". With no span it gives "(none)", so a failed compare still shows
  // something readable.
  [[nodiscard]] QString marked_in(const TextBox* box) const {
    const std::optional<DigitLink::Span> span = app_->link->marked(box);
    if (!span) return u"(none)"_s;
    return box->content().mid(static_cast<qsizetype>(span->begin),
                              static_cast<qsizetype>(span->end - span->begin));
  }

 private slots:
  // Each test function gets a new window that is shown and active, because the tests set focus and
  // send keys to it. The wait fails the test if the window never becomes active.
  void init() {
    app_ = std::make_unique<App>();
    app_->show();
    app_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(app_.get()));
  }

  // Destroying the App after each row keeps one row's conversion and link out of the next.
  void cleanup() { app_.reset(); }

  // In each row, the named box is converted, units [begin, end) are selected in `from`, and
  // `marked` is what the other box must show as marked. In the first row, "Hi" is converted, unit
  // 1 is 'i', and the mark is "0069".
  void marks_the_other_side_data() {
    QTest::addColumn<QString>("convert");  // the box converted from
    QTest::addColumn<QString>("reading");  // Read as
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("from");  // the box the selection is in
    QTest::addColumn<int>("begin");     // content units
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("marked");
    const QString text = u"text"_s;
    const QString hex = u"hex"_s;
    const QString automatic = u"Automatic"_s;
    QTest::newRow("encoded: a character")
        << text << automatic << u"Hi"_s << text << 1 << 2 << u"0069"_s;
    QTest::newRow("encoded: caret at the start is the character after it")
        << text << automatic << u"Hi"_s << text << 0 << 0 << u"0048"_s;
    QTest::newRow("encoded: caret at the end is the one before it")
        << text << automatic << u"Hi"_s << text << 2 << 2 << u"0069"_s;
    QTest::newRow("encoded: half a pair is the whole pair")
        << text << automatic << u"A\U0001F600B"_s << text << 1 << 2
        << u"D83DDE00"_s;
    QTest::newRow("encoded: digits of a pair make the pair")
        << text << automatic << u"A\U0001F600B"_s << hex << 9 << 10
        << u"\U0001F600"_s;
    QTest::newRow("decoded UTF-16BE: noise between digits is in the span")
        << hex << automatic << u"00 48 00 69"_s << text << 1 << 2 << u"00 69"_s;
    QTest::newRow("decoded UTF-16BE: a leading BOM is a character")
        << hex << automatic << u"FEFF0041"_s << text << 1 << 2 << u"0041"_s;
    QTest::newRow("decoded UTF-8: three bytes of one character")
        << hex << u"UTF-8"_s << u"E4 B8 AD E6 96 87"_s << text << 1 << 2
        << u"E6 96 87"_s;
    // In "E4 B8 AD E6 96 87", units 7 and 8 are the 'D' of AD and the space after it. 'D' belongs
    // to the first character, U+4E2D. A caret on the space takes the next digit, so the next row
    // marks U+6587.
    QTest::newRow("decoded UTF-8: one digit is its whole character")
        << hex << u"UTF-8"_s << u"E4 B8 AD E6 96 87"_s << hex << 7 << 8
        << u"\u4E2D"_s;
    QTest::newRow("decoded UTF-8: a caret in noise is the next digit's")
        << hex << u"UTF-8"_s << u"E4 B8 AD E6 96 87"_s << hex << 8 << 8
        << u"\u6587"_s;
    QTest::newRow("decoded ISO-8859-1: one byte a character")
        << hex << automatic << u"48E9"_s << text << 1 << 2 << u"E9"_s;
    // The header takes units 0 to 10, with the newline at 10. Units [12, 13) therefore fall inside
    // "0048", which reads as H.
    QTest::newRow("decoded after a header that counted as digits")
        << hex << automatic << u"AT+CMGR=12\n00480069"_s << hex << 12 << 13
        << u"H"_s;
  }

  void marks_the_other_side() {
    QFETCH(QString, convert);
    QFETCH(QString, reading);
    QFETCH(QString, input);
    QFETCH(QString, from);
    QFETCH(int, begin);
    QFETCH(int, end);
    QFETCH(QString, marked);
    // Read as is set before the click so that the conversion uses that reading.
    app_->read_as->setCurrentIndex(app_->read_as->findText(reading));
    TextBox* source = convert == u"text" ? app_->text_box : app_->hex_box;
    source->set_content(input);
    const auto boxes =
        click(*app_, convert == u"text" ? kConvertText : kConvertHex);
    QVERIFY(boxes);
    // click returns the modal boxes it caught; zero means the conversion showed no message.
    QCOMPARE(boxes->size(), 0);
    QVERIFY(app_->link->holds());
    TextBox* in = from == u"text" ? app_->text_box : app_->hex_box;
    TextBox* other = in == app_->text_box ? app_->hex_box : app_->text_box;
    in->setFocus();
    select_units(in, begin, end);
    QCOMPARE(marked_in(other), marked);
    // The box that holds the selection is given no mark of its own.
    QCOMPARE(app_->link->marked(in), std::nullopt);
    // The content never changes and the other box keeps its caret.
    QCOMPARE(source->content(), input);
    // Marking the other side must not move that box's cursor or select anything in it.
    QVERIFY(!other->textCursor().hasSelection());
  }

  // An edit of either box ends the link; an undo back to the conversion
  // brings it back, and a redo of the edit ends it again.
  void edits_end_the_link() {
    app_->text_box->set_content(u"Hi"_s);
    QVERIFY(click(*app_, kConvertText));
    TextBox* text = app_->text_box;
    text->setFocus();
    select_units(text, 0, 1);
    QCOMPARE(marked_in(app_->hex_box), u"0048"_s);

    // Typing at the end makes a single insert, so one Ctrl+Z brings the content back to exactly
    // "Hi", the text that was converted.
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, u"!"_s);
    QVERIFY(!app_->link->holds());
    QCOMPARE(app_->link->marked(app_->hex_box), std::nullopt);
    // When the link ends, the marks drawn in the other box go with it.
    QVERIFY(app_->hex_box->extraSelections().isEmpty());

    QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(text->content(), u"Hi"_s);
    QVERIFY(app_->link->holds());
    // Once the link is back, marks work again: unit 1 ('i') marks "0069".
    select_units(text, 1, 2);
    QCOMPARE(marked_in(app_->hex_box), u"0069"_s);

    QTest::keyClick(text, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(!app_->link->holds());

    // So does an edit of the other box.
    QVERIFY(click(*app_, kConvertText));
    QVERIFY(app_->link->holds());
    app_->hex_box->setFocus();
    QTest::keyClicks(app_->hex_box, u"0"_s);
    QVERIFY(!app_->link->holds());
  }

  // After reading the Hex box, what was ignored is drawn muted; the
  // content stays as it is.
  void noise_is_muted_while_linked() {
    app_->hex_box->set_content(u"ok: 00 48, 00 69"_s);
    QVERIFY(click(*app_, kConvertHex));
    QList<QString> muted;
    // Only extra selections that set a foreground brush count as muted. The expected runs are the
    // non-digit stretches of the content, in order.
    for (const auto& selection : app_->hex_box->extraSelections()) {
      if (selection.format.hasProperty(QTextFormat::ForegroundBrush))
        muted << selection.cursor.selectedText();
    }
    QCOMPARE(muted, (QList<QString>{u"ok: "_s, u" "_s, u", "_s, u" "_s}));
    app_->hex_box->setFocus();
    QTest::keyClicks(app_->hex_box, u"x"_s);
    // The typed character ends the link, and with it every extra selection, the muting included.
    QVERIFY(app_->hex_box->extraSelections().isEmpty());
  }

  // In each row, the Hex box is filled and converted, a caret or selection is set in `box`, and
  // `line` is the expected caret line. Bytes and digits count from 1, inclusive.
  void caret_line_data() {
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("begin");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("line");
    // "41 C3 A9" read as UTF-8 gives "Aé". A caret at 1 stands before é, which is bytes 2–3. Its
    // digits run from the 'C' at place 4 to the '9' at place 8, with the space between them
    // included.
    QTest::newRow("a character read as UTF-8")
        << u"UTF-8"_s << u"41 C3 A9"_s << u"text"_s << 1 << 1
        << u"U+00E9 \u00E9 \u00B7 UTF-16 00E9 \u00B7 UTF-8 C3 A9 \u00B7 "
           u"bytes 2\u20133 \u00B7 digits 4\u20138"_s;
    QTest::newRow("a pair read as UTF-16BE")
        << u"Automatic"_s << u"D83DDE00"_s << u"text"_s << 0 << 0
        << u"U+1F600 \U0001F600 \u00B7 UTF-16 D83D DE00 \u00B7 bytes "
           u"1\u20134 \u00B7 digits 1\u20138"_s;
    // Unit 3 of "41 C3 A9" is the digit 'C'. The line describes that digit first, then the
    // character it helps make, é.
    QTest::newRow("a digit in the Hex box")
        << u"UTF-8"_s << u"41 C3 A9"_s << u"hex"_s << 3 << 3
        << u"U+0043 C \u00B7 UTF-16 0043 \u00B7 makes U+00E9 \u00E9 \u00B7 "
           u"bytes 2\u20133 \u00B7 digits 4\u20138"_s;
    // Units [0, 2) cover A and é, which are 3 bytes: 41, C3 and A9.
    QTest::newRow("a selection")
        << u"UTF-8"_s << u"41 C3 A9"_s << u"text"_s << 0 << 2
        << u"2 characters \u00B7 2 UTF-16 units \u00B7 3 bytes selected"_s;
  }

  void caret_line() {
    QFETCH(QString, reading);
    QFETCH(QString, hex);
    QFETCH(QString, box);
    QFETCH(int, begin);
    QFETCH(int, end);
    QFETCH(QString, line);
    app_->read_as->setCurrentIndex(app_->read_as->findText(reading));
    app_->hex_box->set_content(hex);
    QVERIFY(click(*app_, kConvertHex));
    TextBox* in = box == u"text" ? app_->text_box : app_->hex_box;
    in->setFocus();
    select_units(in, begin, end);
    QCOMPARE(app_->caret_line->text(), line);
    // The same text must reach the label's accessible name, not only its visible text.
    QCOMPARE(app_->caret_line->accessibleName(), line);
  }
};

}  // namespace tavrolin

// QTEST_MAIN creates the QApplication the window needs before the test object runs.
QTEST_MAIN(tavrolin::LinkTest)
#include "link_test.moc"
