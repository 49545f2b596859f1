// The main window, driven through its real buttons and keys.
#include "app/app.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QFont>
#include <QLabel>
#include <QLayoutItem>
#include <QPushButton>
#include <QSpacerItem>
#include <QString>
#include <QStringView>
#include <QtTest>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "app/text_box.h"
#include "codec/hex_codec.h"
#include "window_test_support.h"

namespace tavrolin {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::click;
using testing::SeenBox;

// Tests the main window App by driving it as a user would: each test slot gets a fresh App from
// init(), and cleanup() checks that no other top-level window stayed visible and no override
// cursor stayed set before the next slot runs. Each `_data` slot supplies rows that its test reads
// with QFETCH. Buttons are pressed through testing::click, found by their visible text, so these
// constants must match the window's labels exactly. click returns the modal boxes it saw, which
// the tests count and read. Messages for bad text come from the core through encoding_failure, so
// the window is held to showing the core's words unchanged.
const QString kConvertText = QStringLiteral("Convert Text \u2192 UTF-16BE Hex");
const QString kConvertHex = QStringLiteral("Convert Hex \u2192 Text");
// The message the window shows for an odd number of hex digits; the bad_input and large_input rows
// with an odd count expect it.
const QString kHexLength = QStringLiteral("Hex length must be even.");

// Builds a string of one code unit, which lets a test place a NUL or a lone surrogate where a
// string literal cannot hold a surrogate at all.
QString unit(char16_t value) { return QString(QChar(value)); }

// The message the core gives for `text`, which the window must show as it
// is; empty if the core accepts the text.
QString encoding_failure(const QString& text) {
  // Hands QString's own UTF-16 units to the core as a view, with no conversion, so lone or
  // reversed surrogates reach it unchanged; the result is discarded because only the throw matters
  // here.
  try {
    (void)text_to_utf16be_hex(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                            static_cast<std::size_t>(text.size())));
  } catch (const CodecError& error) {
    // The core's message is read as UTF-8 so that any non-ASCII character it quotes survives into
    // the expected text.
    return QString::fromUtf8(error.what());
  }
  // Empty means the core accepted the text; bad_input turns such a row into a failure rather than
  // comparing against nothing.
  return {};
}

}  // namespace

// Holds one App per test slot and a few helpers shared by the copy, clear and convert tests.
class AppTest : public QObject {
  Q_OBJECT

 private:
  // Recreated by init() before every slot and data row and destroyed in cleanup(), so no state
  // carries between tests.
  std::unique_ptr<App> app_;

  [[nodiscard]] TextBox* box_named(const QString& name) const {
    // Any name other than "text" selects the Hex box; the data rows only ever use "text" and
    // "hex".
    return name == u"text" ? app_->text_box : app_->hex_box;
  }

  // Puts `content` into the box named `source`, a marker into the other box
  // and on the clipboard, so a test can tell what Copy or Clear touched.
  // Returns the source box and the other one.
  std::pair<TextBox*, TextBox*> fill_for_copy_or_clear(const QString& source,
                                                       const QString& content) {
    TextBox* from = box_named(source);
    // The box the action must leave alone, so a test can show that Copy or Clear did not reach
    // across.
    TextBox* other = from == app_->text_box ? app_->hex_box : app_->text_box;
    from->set_content(content);
    other->set_content(u"other side");
    // A known clipboard value lets clear() prove that clearing a box does not touch the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("old clipboard"));
    return {from, other};
  }

 private slots:
  void init() { app_ = std::make_unique<App>(); }

  void cleanup() {
    // Leaks are gathered while app_ still exists, so the main window can be told apart from
    // anything else still shown.
    QStringList leaked;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget != app_.get() && widget->isVisible()) {
        leaked << widget->metaObject()->className() + QStringLiteral(" ") +
                      widget->windowTitle();
      }
    }
    // The window is destroyed before the checks, because a failing QVERIFY returns at once and
    // would otherwise leave it alive for the next slot.
    app_.reset();
    QVERIFY2(leaked.isEmpty(), qPrintable(leaked.join(u", ")));
    // Any wait cursor set for a long conversion must have been restored by the time the action
    // ends.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
  }

  void window_geometry() {
    QCOMPARE(app_->windowTitle(), QStringLiteral("Tavrolin (Offline)"));
    QCOMPARE(app_->size(), QSize(880, 560));
    QCOMPARE(app_->minimumSize(), QSize(800, 520));
    // A resize below the minimum is clamped, so 300x200 ends at 800x520.
    app_->resize(300, 200);
    QCOMPARE(app_->size(), QSize(800, 520));
    app_->resize(1000, 700);
    QCOMPARE(app_->size(), QSize(1000, 700));
  }

  void layout_order_and_texts() {
    auto* frame = app_->findChild<QWidget*>(QStringLiteral("frame"));
    QVERIFY(frame != nullptr);
    // The outer layout has no margins; the 12-pixel margins live on the frame's column instead.
    QCOMPARE(app_->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    QVERIFY(app_->layout()->indexOf(frame) >= 0);
    auto* column = qobject_cast<QVBoxLayout*>(frame->layout());
    QVERIFY(column != nullptr);
    QCOMPARE(column->contentsMargins(), QMargins(12, 12, 12, 12));
    QCOMPARE(column->spacing(), 0);

    QCOMPARE(app_->text_box,
             app_->findChild<TextBox*>(QStringLiteral("text_box")));
    QCOMPARE(app_->hex_box,
             app_->findChild<TextBox*>(QStringLiteral("hex_box")));
    QVERIFY(app_->text_box->content().isEmpty());
    QVERIFY(app_->hex_box->content().isEmpty());

    // Either a widget (label text, object name, or a box) or a fixed gap.
    struct Item {
      // Selects which checks apply to the layout item at that index.
      const char* kind;  // "label", "box", "row" or "gap"
      QString text_or_name;
      int gap = 0;
    };
    const std::vector<Item> expected = {
        {"label", QStringLiteral("Tavrolin (Text \u2194 UTF-16BE Hex)")},
        {"gap", {}, 10},
        {"label", QStringLiteral("Text")},
        {"gap", {}, 5},
        {"box", QStringLiteral("text_box")},
        {"gap", {}, 10},
        {"row", QStringLiteral("btn_row1")},
        {"gap", {}, 10},
        {"label", QStringLiteral("UTF-16BE Hex")},
        {"gap", {}, 5},
        {"box", QStringLiteral("hex_box")},
        {"gap", {}, 10},
        {"row", QStringLiteral("btn_row2")},
    };
    // The counts must match exactly, so an extra widget or spacer anywhere in the column fails
    // here.
    QCOMPARE(column->count(), static_cast<int>(expected.size()));
    for (int i = 0; i < column->count(); ++i) {
      const Item& want = expected[static_cast<std::size_t>(i)];
      const std::string_view kind = want.kind;
      QLayoutItem* item = column->itemAt(i);
      const QByteArray where = "item " + QByteArray::number(i);
      // A gap must be a fixed spacer of the given height that never grows, otherwise it would take
      // space meant for the boxes.
      if (kind == "gap") {
        QVERIFY2(item->spacerItem() != nullptr, where.constData());
        QCOMPARE(item->sizeHint().height(), want.gap);
        QCOMPARE(item->expandingDirections(), Qt::Orientations());
        continue;
      }
      QWidget* widget = item->widget();
      QVERIFY2(widget != nullptr, where.constData());
      if (kind == "label") {
        auto* label = qobject_cast<QLabel*>(widget);
        QVERIFY2(label != nullptr, where.constData());
        QCOMPARE(label->text(), want.text_or_name);
        QCOMPARE(item->alignment(), Qt::Alignment(Qt::AlignLeft));
        QCOMPARE(column->stretch(i), 0);
      } else if (kind == "box") {
        QVERIFY2(qobject_cast<TextBox*>(widget) != nullptr, where.constData());
        QCOMPARE(widget->objectName(), want.text_or_name);
        QCOMPARE(item->alignment(), Qt::Alignment());
        // Only the two boxes have a stretch of 1, so extra height goes to them alone, which
        // resize_grows_only_the_boxes relies on.
        QCOMPARE(column->stretch(i), 1);
      } else {
        QCOMPARE(widget->objectName(), want.text_or_name);
        QCOMPARE(item->alignment(), Qt::Alignment(Qt::AlignLeft));
        QCOMPARE(column->stretch(i), 0);
      }
    }

    const QFont heading = column->itemAt(0)->widget()->font();
    // The heading's font is checked by family, size and weight together.
    QCOMPARE(heading.family(), QStringLiteral("Segoe UI"));
    QCOMPARE(heading.pointSize(), 14);
    QVERIFY(heading.bold());
    // Only the heading has its own font.
    QCOMPARE(column->itemAt(2)->widget()->font(), QApplication::font());
  }

  void button_rows_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("btn_row1")
        << QStringLiteral("btn_row1")
        << QStringList{kConvertText, u"Copy Text"_s, u"Clear Text"_s};
    QTest::newRow("btn_row2")
        << QStringLiteral("btn_row2")
        << QStringList{kConvertHex, u"Copy Hex"_s, u"Clear Hex"_s};
  }

  void button_rows() {
    QFETCH(QString, row);
    QFETCH(QStringList, buttons);
    auto* widget = app_->findChild<QWidget*>(row);
    QVERIFY(widget != nullptr);
    auto* layout = qobject_cast<QHBoxLayout*>(widget->layout());
    QVERIFY(layout != nullptr);
    QCOMPARE(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(layout->spacing(), 0);
    // Three buttons alternate with two spacers: indexes 0, 2 and 4 are buttons, which i / 2 maps
    // to 0, 1 and 2 in the expected list.
    QCOMPARE(layout->count(), 5);
    for (int i = 0; i < layout->count(); ++i) {
      QLayoutItem* item = layout->itemAt(i);
      if (i % 2 == 1) {
        QVERIFY(item->spacerItem() != nullptr);
        // Each spacer is a fixed 8 pixels wide and does not expand.
        QCOMPARE(item->sizeHint().width(), 8);
        QCOMPARE(item->expandingDirections(), Qt::Orientations());
      } else {
        auto* button = qobject_cast<QPushButton*>(item->widget());
        QVERIFY(button != nullptr);
        QCOMPARE(button->text(), buttons[i / 2]);
      }
    }
  }

  void resize_grows_only_the_boxes() {
    // The window must be shown and exposed before the layout gives its widgets real geometry.
    app_->show();
    QVERIFY(QTest::qWaitForWindowExposed(app_.get()));
    const auto* frame = app_->findChild<QWidget*>(QStringLiteral("frame"));
    const auto* row = app_->findChild<QWidget*>(QStringLiteral("btn_row1"));
    const QSize row_before = row->size();
    const int text_before = app_->text_box->height();
    const int hex_before = app_->hex_box->height();
    // Equal stretch splits the height evenly, but an odd number of pixels leaves the two boxes up
    // to one apart.
    QVERIFY(qAbs(text_before - hex_before) <= 1);

    app_->resize(app_->width() + 200, app_->height() + 300);
    // QTRY_COMPARE retries because the layout applies a resize through queued events; all 300
    // extra pixels must land in the two boxes together.
    QTRY_COMPARE(app_->text_box->height() + app_->hex_box->height(),
                 text_before + hex_before + 300);
    QVERIFY(qAbs(app_->text_box->height() - app_->hex_box->height()) <= 1);
    QCOMPARE(row->size(), row_before);
    for (const TextBox* box : {app_->text_box, app_->hex_box}) {
      // Each box spans the frame minus 12 pixels on either side, for example a 1080-pixel frame
      // gives a 1056-pixel box at x = 12.
      QCOMPARE(box->width(), frame->width() - 24);
      QCOMPARE(box->x(), 12);
    }
  }

  void convert_text_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hex");
    // Each UTF-16 unit becomes four uppercase digits: "H" is 0048 and "i" is 0069.
    QTest::newRow("ascii") << u"Hi"_s << u"00480069"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("latin-1 and CJK") << u"\u00E9\u4E2D"_s << u"00E94E2D"_s;
    // A character above U+FFFF is written as its surrogate pair, here D83D DE00.
    QTest::newRow("astral as a pair") << u"\U0001F600"_s << u"D83DDE00"_s;
    QTest::newRow("inner line break") << u"A\nB"_s << u"0041000A0042"_s;
    QTest::newRow("leading FEFF") << u"\uFEFFA"_s << u"FEFF0041"_s;
    QTest::newRow("NUL") << unit(0) + u"A"_s << u"00000041"_s;
  }

  // Run twice over stale content: the result replaces, never appends.
  void convert_text() {
    QFETCH(QString, text);
    QFETCH(QString, hex);
    app_->text_box->set_content(text);
    app_->hex_box->set_content(u"stale");
    // Converting twice over stale content shows that the Hex box is replaced each time, never
    // appended to.
    for (int round = 0; round < 2; ++round) {
      const auto boxes = click(*app_, kConvertText);
      QVERIFY(boxes);
      QCOMPARE(boxes->size(), 0);
      QCOMPARE(app_->hex_box->content(), hex);
    }
    // Converting must leave the source box untouched.
    QCOMPARE(app_->text_box->content(), text);
  }

  void convert_hex_data() {
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("text");
    // These rows record how the core's automatic reading turns loose hex into text, as the window
    // shows it.
    QTest::newRow("grouped UTF-16BE") << u"00 48 00 69"_s << u"Hi"_s;
    QTest::newRow("U+ prefixes") << u"U+0048 U+0069"_s << u"Hi"_s;
    QTest::newRow("lower case over lines and commas")
        << u"4e2d,\n4e2d"_s << u"\u4E2D\u4E2D"_s;
    QTest::newRow("line break") << u"00480069000A"_s << u"Hi\n"_s;
    QTest::newRow("astral pair") << u"D83DDE00"_s << u"\U0001F600"_s;
    QTest::newRow("leading FEFF kept") << u"FEFF0041"_s << u"\uFEFFA"_s;
    QTest::newRow("little-endian") << u"DE00D83D"_s << u"\u00DE\u3DD8"_s;
    QTest::newRow("UTF-8, odd byte count") << u"48656C6C6F"_s << u"Hello"_s;
    // A single unit such as 4E2D is not taken as UTF-16: its two bytes read as UTF-8 give "N-",
    // not the CJK character.
    QTest::newRow("one unit is read as UTF-8") << u"4E2D"_s << u"N-"_s;
    QTest::newRow("NUL kept") << u"0041"_s << unit(0) + u"A"_s;
    QTest::newRow("ISO-8859-1")
        << u"D8D8D8D8"_s << u"\u00D8\u00D8\u00D8\u00D8"_s;
    QTest::newRow("empty") << QString() << QString();
    // A paste with no hex digit gives empty text and no error box, not a failure.
    QTest::newRow("no hex digit") << u" ,\n\tU+ xyz"_s << QString();
  }

  void convert_hex() {
    QFETCH(QString, hex);
    QFETCH(QString, text);
    app_->text_box->set_content(u"previous");
    app_->hex_box->set_content(hex);
    for (int round = 0; round < 2; ++round) {
      const auto boxes = click(*app_, kConvertHex);
      QVERIFY(boxes);
      QCOMPARE(boxes->size(), 0);
      QCOMPARE(app_->text_box->content(), text);
    }
    // Converting must not rewrite the Hex box, so grouping, prefixes and case stay as they were
    // typed.
    QCOMPARE(app_->hex_box->content(), hex);
  }

  // Inputs the window must refuse with the "Error" box, leaving both boxes
  // as they were. The row name says why the input is bad.
  void bad_input_data() {
    QTest::addColumn<QString>("source");  // the box the input goes into
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");
    QTest::newRow("hex: three digits") << u"hex"_s << u"ABC"_s << kHexLength;
    // The "x" is noise but the zero before it is a digit, so "0x0041" holds five digits, 0 0 0 4
    // 1, and is odd.
    QTest::newRow("hex: 0x leaves its zero, five digits")
        << u"hex"_s << u"0x0041"_s << kHexLength;
    QTest::newRow("hex: one digit among noise")
        << u"hex"_s << u"U+ 1 ,"_s << kHexLength;
    // Ill-formed UTF-16 that the core refuses; each row expects whatever message the core itself
    // gives.
    const QString high_at_end = u"A"_s + unit(0xD800);
    const QString low_alone = unit(0xDC00) + u"A"_s;
    const QString reversed_pair = unit(0xDE00) + unit(0xD83D);
    QTest::newRow("text: high surrogate at the end")
        << u"text"_s << high_at_end << encoding_failure(high_at_end);
    QTest::newRow("text: low surrogate alone")
        << u"text"_s << low_alone << encoding_failure(low_alone);
    QTest::newRow("text: pair in the wrong order")
        << u"text"_s << reversed_pair << encoding_failure(reversed_pair);
  }

  void bad_input() {
    QFETCH(QString, source);
    QFETCH(QString, input);
    QFETCH(QString, message);
    // Guards against a row whose input the core actually accepts, where the error check below
    // would prove nothing.
    QVERIFY2(!message.isEmpty(), "the core accepts this input");
    TextBox* from = box_named(source);
    TextBox* to = from == app_->text_box ? app_->hex_box : app_->text_box;
    from->set_content(input);
    to->set_content(u"previous");
    QCOMPARE(from->content(), input);

    const auto boxes =
        click(*app_, from == app_->text_box ? kConvertText : kConvertHex);
    QVERIFY(boxes);
    // Exactly one box is shown, titled "Error", with the core's message word for word.
    QCOMPARE(boxes->size(), 1);
    QCOMPARE(boxes->at(0).title, u"Error"_s);
    QCOMPARE(boxes->at(0).text, message);
    // A refused conversion leaves both boxes as they were.
    QCOMPARE(to->content(), u"previous"_s);
    QCOMPARE(from->content(), input);
  }

  // Large inputs run under the wait cursor, which must be gone again by the
  // time a box is shown and after the action (cleanup checks the latter).
  void large_input_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("box_count");
    // 300,000 units are large enough to run under the wait cursor; 300,001 zeros make an odd digit
    // count and so one error box.
    QTest::newRow("text, encoded") << u"text"_s << QString(300'000, u'A') << 0;
    QTest::newRow("hex, odd digit count")
        << u"hex"_s << QString(300'001, u'0') << 1;
  }

  void large_input() {
    QFETCH(QString, source);
    QFETCH(QString, input);
    QFETCH(int, box_count);
    TextBox* from = box_named(source);
    from->set_content(input);
    const auto boxes =
        click(*app_, from == app_->text_box ? kConvertText : kConvertHex);
    QVERIFY(boxes);
    QCOMPARE(boxes->size(), box_count);
    // The wait cursor must already be gone whenever a box appears.
    for (const SeenBox& box : *boxes) QVERIFY(!box.wait_cursor);
    if (box_count == 0) {
      const QString hex = app_->hex_box->content();
      // Four digits per unit, so 300,000 "A"s give 1,200,000 digits that start and end with 0041.
      QCOMPARE(hex.size(), 4 * input.size());
      QVERIFY(hex.startsWith(u"0041") && hex.endsWith(u"0041"));
    }
  }

  void typed_line_break_data() {
    QTest::addColumn<bool>("press_return");
    QTest::addColumn<QString>("hex");
    QTest::newRow("nothing typed after the text") << false << u"00480069"_s;
    QTest::newRow("Return typed at the end") << true << u"00480069000A"_s;
  }

  void typed_line_break() {
    QFETCH(bool, press_return);
    QFETCH(QString, hex);
    QTest::keyClicks(app_->text_box, u"Hi"_s);
    // Return typed into the Text box adds a line feed, which the hex then carries as 000A.
    if (press_return) QTest::keyClick(app_->text_box, Qt::Key_Return);
    const auto boxes = click(*app_, kConvertText);
    QVERIFY(boxes);
    QCOMPARE(app_->hex_box->content(), hex);
  }

  // Text decoded from a log keeps every unit through the window: the Text
  // box shows what the hex says, converting back gives the same hex, and
  // "Copy Text" hands the same units to the clipboard, NULs included.
  void decoded_text_round_trip_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("NUL and C0 controls")
        << unit(0) + u"A"_s + unit(1) + unit(0x1B) + u"[0m"_s + unit(0x7F);
    QTest::newRow("CR LF line endings") << u"AT+CMGR=1\r\r\nOK\r\n"_s;
    QTest::newRow("C1 controls") << u"a\u0085b\u009Bc\u0080"_s;
    QTest::newRow("BOM first, U+FFFF last") << u"\uFEFFx\uFFFE\uFFFF"_s;
    QTest::newRow("bidi controls")
        << u"\u202Eabc\u202C \u200F\u05D0\u200E\u2066x\u2069"_s;
    QTest::newRow("combining marks") << u"e\u0301\u0308 \u0915\u094D"_s;
    QTest::newRow("separators and no-break space")
        << u"1\u00A0000\u2028x\u2029y\uFDD0"_s;
  }

  void decoded_text_round_trip() {
    QFETCH(QString, text);
    // The expected hex comes from the core, so the window is checked only for passing units
    // through unchanged.
    const std::u16string hex_units = text_to_utf16be_hex(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                            static_cast<std::size_t>(text.size())));
    const QString hex(reinterpret_cast<const QChar*>(hex_units.data()),
                      static_cast<qsizetype>(hex_units.size()));
    // Grouped and in lower case, as a dump would show it.
    QString grouped;
    for (qsizetype i = 0; i < hex.size(); i += 4) {
      // Groups of four lowercase digits, with a line feed after every eighth group: i = 28 is the
      // start of the eighth group, 28 mod 32 = 28, and the next line begins at digit 32.
      grouped += hex.mid(i, 4).toLower() + (i % 32 == 28 ? u'\n' : u' ');
    }
    app_->hex_box->set_content(grouped);

    auto boxes = click(*app_, kConvertHex);
    QVERIFY(boxes);
    QCOMPARE(boxes->size(), 0);
    QCOMPARE(app_->text_box->content(), text);

    // Emptying the Hex box first shows that converting back writes the core's plain uppercase hex
    // rather than keeping the grouped form.
    app_->hex_box->clear();
    boxes = click(*app_, kConvertText);
    QVERIFY(boxes);
    QCOMPARE(boxes->size(), 0);
    QCOMPARE(app_->hex_box->content(), hex);

    boxes = click(*app_, u"Copy Text"_s);
    QVERIFY(boxes);
    // Copy shows one confirmation box, and the clipboard must then hold the same units, controls
    // and NULs included.
    QCOMPARE(boxes->size(), 1);
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
  }

  void copy_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("content");
    QTest::newRow("Copy Text") << u"Copy Text"_s << u"text"_s << u"Hi"_s;
    QTest::newRow("Copy Text, line break at the end")
        << u"Copy Text"_s << u"text"_s << u"A\n"_s;
    QTest::newRow("Copy Text, empty box")
        << u"Copy Text"_s << u"text"_s << QString();
    QTest::newRow("Copy Hex, non-ASCII")
        << u"Copy Hex"_s << u"hex"_s << u"4E2D \u4E2D\n\U0001F600"_s;
    QTest::newRow("Copy Hex, empty box")
        << u"Copy Hex"_s << u"hex"_s << QString();
  }

  void copy() {
    QFETCH(QString, button);
    QFETCH(QString, source);
    QFETCH(QString, content);
    // from holds the content under test and other holds the marker it must keep.
    const auto [from, other] = fill_for_copy_or_clear(source, content);

    const auto boxes = click(*app_, button);
    QVERIFY(boxes);
    QCOMPARE(boxes->size(), 1);
    QCOMPARE(boxes->at(0).title, u"Copied"_s);
    QCOMPARE(boxes->at(0).text, u"Copied to clipboard."_s);
    // The clipboard text must match the box exactly, trailing line feed and non-ASCII characters
    // included.
    QCOMPARE(QGuiApplication::clipboard()->text(), content);
    QCOMPARE(from->content(), content);
    QCOMPARE(other->content(), u"other side"_s);
  }

  void clear_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("content");
    QTest::newRow("Clear Text") << u"Clear Text"_s << u"text"_s << u"Hi\n"_s;
    QTest::newRow("Clear Hex") << u"Clear Hex"_s << u"hex"_s << u"0048"_s;
    QTest::newRow("Clear Text, already empty")
        << u"Clear Text"_s << u"text"_s << QString();
  }

  // Afterwards the Copy button of the same box puts empty text on the
  // clipboard.
  void clear() {
    QFETCH(QString, button);
    QFETCH(QString, source);
    QFETCH(QString, content);
    const auto [from, other] = fill_for_copy_or_clear(source, content);

    const auto boxes = click(*app_, button);
    QVERIFY(boxes);
    // Clearing shows no box, empties only its own box and leaves the clipboard as it was.
    QCOMPARE(boxes->size(), 0);
    QCOMPARE(from->content(), QString());
    QCOMPARE(other->content(), u"other side"_s);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"old clipboard"_s);

    const QString copy_button =
        from == app_->text_box ? u"Copy Text"_s : u"Copy Hex"_s;
    // Copy after Clear still shows its box and replaces the old clipboard text with empty text.
    const auto copied = click(*app_, copy_button);
    QVERIFY(copied);
    QCOMPARE(copied->size(), 1);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
  }

  void convert_shortcut_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hex");
    QTest::newRow("Ctrl+Return in the Text box")
        << u"text"_s << int(Qt::Key_Return) << u"Hi"_s << u"00480069"_s;
    QTest::newRow("Ctrl+Enter in the Text box")
        << u"text"_s << int(Qt::Key_Enter) << u"Hi"_s << u"00480069"_s;
    // In the Hex box the shortcut runs the hex-to-text conversion, so "004100420043" must become
    // "ABC" in the Text box.
    QTest::newRow("Ctrl+Return in the Hex box")
        << u"hex"_s << int(Qt::Key_Return) << u"ABC"_s << u"004100420043"_s;
  }

  // The other box starts with stale content; only the conversion out of the
  // focused box may run, and the key adds no line break.
  void convert_shortcut() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(QString, hex);
    TextBox* from = box_named(focus);
    TextBox* to = from == app_->text_box ? app_->hex_box : app_->text_box;
    from->set_content(from == app_->text_box ? text : hex);
    to->set_content(u"stale"_s);
    // A key shortcut reaches the box only when the window is shown, active and the box holds
    // focus.
    app_->show();
    app_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(app_.get()));
    from->setFocus();

    // The key press does not go through click, so this catcher records any modal box the shortcut
    // raises.
    const testing::ModalBoxCatcher catcher;
    QTest::keyClick(from, static_cast<Qt::Key>(key), Qt::ControlModifier);
    QCOMPARE(catcher.seen().size(), 0);
    // Both boxes ending at the expected pair proves the conversion ran from the focused box and
    // the key inserted no line break.
    QCOMPARE(app_->text_box->content(), text);
    QCOMPARE(app_->hex_box->content(), hex);
  }

  void accessible_names_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("name");
    QTest::newRow("Text box") << u"text_box"_s << u"Text"_s;
    QTest::newRow("Hex box") << u"hex_box"_s << u"UTF-16BE Hex"_s;
  }

  void accessible_names() {
    QFETCH(QString, box);
    QFETCH(QString, name);
    auto* widget = app_->findChild<TextBox*>(box);
    QVERIFY(widget != nullptr);
    // Each box carries the same accessible name as its visible label.
    QCOMPARE(widget->accessibleName(), name);
    QList<QLabel*> labels;
    for (QLabel* label : app_->findChildren<QLabel*>()) {
      // Exactly one label may name the box as its buddy, and its text must equal that accessible
      // name.
      if (label->buddy() == widget) labels << label;
    }
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels[0]->text(), name);
  }
};

}  // namespace tavrolin

// QTEST_MAIN creates the QApplication and runs every slot; the moc include is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(tavrolin::AppTest)
#include "app_test.moc"
