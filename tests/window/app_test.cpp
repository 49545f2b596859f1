// The main window, driven through its real buttons and keys.
#include "app/window/app.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QLayoutItem>
#include <QPalette>
#include <QPushButton>
#include <QRawFont>
#include <QScreen>
#include <QSpacerItem>
#include <QString>
#include <QStringView>
#include <QtTest>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "app/box/symbol_font.h"
#include "app/box/text_box.h"
#include "app/box/utf16_bridge.h"
#include "codec/hex_codec.h"
#include "tests/support/window_test_support.h"

namespace tavrolin {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::click;
using testing::SeenBox;

// Texts of the buttons the tests press through click(), so a change to a button's label on the
// window must be mirrored here; kHexLength is the refusal the bad-input rows expect for an odd
// count of hex digits.
const QString kConvertText = QStringLiteral("Convert Text \u2192 UTF-16BE Hex");
const QString kConvertHex = QStringLiteral("Convert Hex \u2192 Text");
const QString kHexLength = QStringLiteral("Hex length must be even.");

QString unit(char16_t value) { return QString(QChar(value)); }

// The message the core gives for encoding `text`; empty if it encodes.
QString encoding_failure(const QString& text) {
  // The core is called inside core_failure, so the bad-input rows expect exactly the core's own
  // wording; bad_input then treats an empty result as a row the core would accept.
  return tavrolin::testing::core_failure(
      [&] { return text_to_utf16be_hex(tavrolin::units_of(text)); });
}

}  // namespace

// Every private slot is a Qt Test function. init gives each function, and each data row of it, a
// fresh App, and cleanup destroys it. Tests drive the window as a user would, by filling boxes,
// pressing buttons by their text and sending keys, and then compare boxes, clipboard, status line
// and modal boxes.
class AppTest : public QObject {
  Q_OBJECT

 private:
  // The window under test, owned here; it is null between cleanup and the next init.
  std::unique_ptr<App> app_;

  [[nodiscard]] TextBox* box_named(const QString& name) const {
    // Any name other than "text", "hex" included, yields the Hex box, so data rows use exactly
    // these two words.
    return name == u"text" ? app_->text_box() : app_->hex_box();
  }

  // Puts `content` into the box named `source`, a marker into the other box
  // and on the clipboard, so a test can tell what Copy or Clear touched.
  // Returns the source box and the other one.
  std::pair<TextBox*, TextBox*> fill_for_copy_or_clear(const QString& source,
                                                       const QString& content) {
    // For source "hex" with content "0048": the Hex box holds "0048", the Text box "other side",
    // and the clipboard "old clipboard".
    TextBox* from = box_named(source);
    // The other box is whichever of the two is not `from`, so a Copy or Clear that touched the
    // wrong box shows up as a changed "other side".
    TextBox* other =
        from == app_->text_box() ? app_->hex_box() : app_->text_box();
    from->set_content(content);
    other->set_content(u"other side");
    // A known clipboard text lets Clear prove it left the clipboard alone and Copy prove it
    // overwrote it.
    QGuiApplication::clipboard()->setText(QStringLiteral("old clipboard"));
    return {from, other};
  }

 private slots:
  // Runs before every test function and every data row, so no row sees the boxes, status line or
  // undo history of another.
  void init() { app_ = std::make_unique<App>(); }

  void cleanup() {
    // Asked while the window still exists; the window is then destroyed before the check, so a
    // failing QVERIFY2, which returns at once, still leaves no window behind for the next test.
    const QStringList leaked = testing::left_behind(app_.get());
    app_.reset();
    QVERIFY2(leaked.isEmpty(), qPrintable(leaked.join(u", ")));
  }

  // The window and its minimum fit the free area of every screen, and
  // every control stays in view: the boxes give up height first.
  void window_fits_the_screen_data() {
    // Each row gives a screen's free area and the size and minimum the window must take there; the
    // rows cap the size at 880 by 560 and the minimum at 800 wide and 520 high, so 960 by 513
    // gives 880 by 513 and 800 by 513.
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("minimum");
    QTest::newRow("large screen")
        << QSize(1920, 1040) << QSize(880, 560) << QSize(800, 520);
    QTest::newRow("exactly the window")
        << QSize(880, 560) << QSize(880, 560) << QSize(800, 520);
    QTest::newRow("too narrow")
        << QSize(840, 700) << QSize(840, 560) << QSize(800, 520);
    QTest::newRow("1366x768 at 125 %")
        << QSize(1093, 614) << QSize(880, 560) << QSize(800, 520);
    QTest::newRow("1920x1080 at 200 %, less a panel")
        << QSize(960, 513) << QSize(880, 513) << QSize(800, 513);
    QTest::newRow("1280x720 at 150 %")
        << QSize(853, 480) << QSize(853, 480) << QSize(800, 480);
    QTest::newRow("800x480")
        << QSize(800, 480) << QSize(800, 480) << QSize(800, 480);
  }

  void window_fits_the_screen() {
    QFETCH(QSize, available);
    QFETCH(QSize, size);
    QFETCH(QSize, minimum);
    // The sizes are first checked as plain numbers, then applied to a shown window, so a failure
    // tells whether the calculation or the layout is at fault.
    const tavrolin::WindowSizes sizes = tavrolin::window_sizes(available);
    QCOMPARE(sizes.size, size);
    QCOMPARE(sizes.minimum, minimum);

    app_->fit_to(available);
    app_->show();
    QVERIFY(QTest::qWaitForWindowExposed(app_.get()));
    // The minimum is the tightest case; processEvents lets the layout settle before any geometry
    // is read.
    app_->resize(minimum);
    QApplication::processEvents();
    QCOMPARE(app_->size(), minimum);
    const QRect window = app_->rect();
    // The status line and every push button must lie wholly inside the window and keep at least
    // their preferred height, so that only the boxes shrink.
    QList<QWidget*> controls{app_->status_line()};
    for (QPushButton* button : app_->findChildren<QPushButton*>()) {
      controls << button;
    }
    for (const QWidget* control : controls) {
      // mapTo gives the control's origin in window coordinates, so controls nested in rows are
      // measured against the window, not their parent.
      const QRect at(control->mapTo(app_.get(), QPoint(0, 0)), control->size());
      QVERIFY2(window.contains(at), qPrintable(control->objectName()));
      QVERIFY(control->height() >= control->sizeHint().height());
    }
    for (const TextBox* box : {app_->text_box(), app_->hex_box()}) {
      // Three lines of the box's own font are the least height a box may give up to.
      QVERIFY(box->height() >= 3 * box->fontMetrics().lineSpacing());
    }
  }

  void window_geometry() {
    QCOMPARE(app_->windowTitle(), QStringLiteral("Tavrolin (Offline)"));
    // The offscreen screen is 800 x 600, narrower than the window would be.
    QCOMPARE(app_->size(),
             tavrolin::window_sizes(app_->screen()->availableSize()).size);
    // A resize below the minimum is clamped to it, while a larger one is taken as asked.
    QCOMPARE(app_->minimumSize(), QSize(800, 520));
    app_->resize(300, 200);
    QCOMPARE(app_->size(), QSize(800, 520));
    app_->resize(1000, 700);
    QCOMPARE(app_->size(), QSize(1000, 700));
  }

  void layout_order_and_texts() {
    // The window's own layout holds the frame without margins; the 12-pixel margins and zero
    // spacing belong to the frame's column, so every gap between its items must be an explicit
    // spacer, checked below.
    auto* frame = app_->findChild<QWidget*>(QStringLiteral("frame"));
    QVERIFY(frame != nullptr);
    QCOMPARE(app_->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    QVERIFY(app_->layout()->indexOf(frame) >= 0);
    auto* column = qobject_cast<QVBoxLayout*>(frame->layout());
    QVERIFY(column != nullptr);
    QCOMPARE(column->contentsMargins(), QMargins(12, 12, 12, 12));
    QCOMPARE(column->spacing(), 0);

    QCOMPARE(app_->text_box(),
             app_->findChild<TextBox*>(QStringLiteral("text_box")));
    QCOMPARE(app_->hex_box(),
             app_->findChild<TextBox*>(QStringLiteral("hex_box")));
    QVERIFY(app_->text_box()->content().isEmpty());
    QVERIFY(app_->hex_box()->content().isEmpty());

    // Either a widget (label text, object name, or a box) or a fixed gap.
    struct Item {
      // "label", "box", "row", "panel", "status", "caret", "gap"
      const char* kind;
      QString text_or_name;
      // Height in pixels of a "gap" spacer; other kinds leave it at 0.
      int gap = 0;
    };
    // Seventeen items from top to bottom: heading, Text label and box, first button row, Hex label
    // and box, second row, PDU panel, status row and caret line, with fixed gaps of 10, 5 or 8
    // pixels between them.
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
        {"gap", {}, 8},
        {"panel", QStringLiteral("pdu_panel")},
        {"status", QStringLiteral("status_line")},
        {"caret", QStringLiteral("caret_line")},
    };
    // Comparing the count first keeps the loop from indexing past the expected list.
    QCOMPARE(column->count(), static_cast<int>(expected.size()));
    for (int i = 0; i < column->count(); ++i) {
      const Item& want = expected[static_cast<std::size_t>(i)];
      const std::string_view kind = want.kind;
      QLayoutItem* item = column->itemAt(i);
      const QByteArray where = "item " + QByteArray::number(i);
      // A gap must be a spacer with no expanding direction, so no extra height ever goes into a
      // gap.
      if (kind == "gap") {
        QVERIFY2(item->spacerItem() != nullptr, where.constData());
        QCOMPARE(item->sizeHint().height(), want.gap);
        QCOMPARE(item->expandingDirections(), Qt::Orientations());
        continue;
      }
      // The status row is a nested layout, not a widget, so it is handled before item->widget(),
      // which returns null for it.
      if (kind == "status") {
        // The full width, so a long sentence is cut at the window's edge;
        // the offer of another reading, hidden until there is one, at its
        // right.
        QCOMPARE(column->stretch(i), 0);
        QLayout* row = item->layout();
        QVERIFY2(row != nullptr, where.constData());
        // A strut keeps the row as high as the offer's button.
        QCOMPARE(row->count(), 3);
        QCOMPARE(row->itemAt(0)->widget(), app_->status_line());
        QVERIFY(row->itemAt(2)->spacerItem() != nullptr);
        QCOMPARE(row->itemAt(2)->minimumSize().height(),
                 app_->likelier_button()->sizeHint().height());
        QCOMPARE(app_->status_line()->objectName(), want.text_or_name);
        // Stretch 1 on the status line gives it all the width the offer's button leaves, shown or
        // hidden.
        QCOMPARE(qobject_cast<QBoxLayout*>(row)->stretch(0), 1);
        QVERIFY(app_->status_line()->text().isEmpty());
        QCOMPARE(row->itemAt(1)->widget(), app_->likelier_button());
        QVERIFY(app_->likelier_button()->isHidden());
        continue;
      }
      // All remaining kinds are widgets; on failure the message names the item's index.
      QWidget* widget = item->widget();
      QVERIFY2(widget != nullptr, where.constData());
      if (kind == "panel") {
        // The fields of a PDU read, hidden until there are some.
        QCOMPARE(widget, app_->pdu_panel());
        QCOMPARE(widget->objectName(), want.text_or_name);
        QCOMPARE(column->stretch(i), 0);
        QVERIFY(widget->isHidden());
        continue;
      }
      if (kind == "caret") {
        // What stands at the caret, a quiet line of its own under the
        // status, empty until a box has the focus.
        QCOMPARE(widget, app_->caret_line());
        QCOMPARE(widget->objectName(), want.text_or_name);
        QCOMPARE(column->stretch(i), 0);
        QVERIFY(app_->caret_line()->text().isEmpty());
        continue;
      }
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
        QCOMPARE(column->stretch(i), 1);
      } else {
        QCOMPARE(widget->objectName(), want.text_or_name);
        QCOMPARE(item->alignment(), Qt::Alignment(Qt::AlignLeft));
        QCOMPARE(column->stretch(i), 0);
      }
    }

    // Item 0 is the heading label and item 2 the "Text" label.
    const QFont heading = column->itemAt(0)->widget()->font();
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
    // Items 0, 2 and 4 are the three buttons and items 1 and 3 fixed 8-pixel spacers; i / 2 maps
    // 0, 2 and 4 to buttons 0, 1 and 2.
    for (int i = 0; i < 5; ++i) {
      QLayoutItem* item = layout->itemAt(i);
      if (i % 2 == 1) {
        QVERIFY(item->spacerItem() != nullptr);
        QCOMPARE(item->sizeHint().width(), 8);
        QCOMPARE(item->expandingDirections(), Qt::Orientations());
      } else {
        auto* button = qobject_cast<QPushButton*>(item->widget());
        QVERIFY(button != nullptr);
        QCOMPARE(button->text(), buttons[i / 2]);
      }
    }
    // The first row ends after its three buttons.
    if (row == u"btn_row1") {
      QCOMPARE(layout->count(), 5);
      return;
    }
    // Then, each apart, the two choices of how the Hex box is read,
    // Automatic first.
    QCOMPARE(layout->count(), 13);
    // Checks one choice starting at item `at`: a 16-pixel gap, the label, a 6-pixel gap, then the
    // combo box, so the first choice fills items 5 to 8 and the second 9 to 12.
    const auto check_choice =
        [&](int at, QComboBox* choice, const QString& label_text,
            const QString& name, const QStringList& items) {
          QCOMPARE(layout->itemAt(at)->sizeHint().width(), 16);
          auto* label = qobject_cast<QLabel*>(layout->itemAt(at + 1)->widget());
          QVERIFY(label != nullptr);
          QCOMPARE(label->text(), label_text);
          // The buddy ties the label's mnemonic, the letter after "&", to its combo box.
          QCOMPARE(label->buddy(), choice);
          QCOMPARE(layout->itemAt(at + 2)->sizeHint().width(), 6);
          QCOMPARE(layout->itemAt(at + 3)->widget(), choice);
          QCOMPARE(choice->accessibleName(), name);
          QVERIFY(!choice->accessibleDescription().isEmpty());
          QStringList shown;
          for (int i = 0; i < choice->count(); ++i)
            shown << choice->itemText(i);
          QCOMPARE(shown, items);
          QCOMPARE(choice->currentText(), u"Automatic"_s);
        };
    check_choice(5, app_->read_as(), u"&Read as:"_s, u"Read as"_s,
                 {u"Automatic"_s, u"UTF-16BE"_s, u"UTF-16LE"_s, u"UTF-8"_s,
                  u"ISO-8859-1"_s, u"GSM 7-bit (packed)"_s,
                  u"GSM 7-bit (unpacked)"_s, u"SMS PDU"_s});
    check_choice(9, app_->written_as(), u"&Written as:"_s, u"Written as"_s,
                 {u"Automatic"_s, u"0x bytes"_s, u"0x 16-bit units"_s,
                  u"\\x escapes"_s, u"%XX"_s, u"\\u escapes"_s,
                  u"U+ code points"_s, u"hex dump"_s, u"AT reply"_s});
  }

  void resize_grows_only_the_boxes() {
    app_->show();
    QVERIFY(QTest::qWaitForWindowExposed(app_.get()));
    const auto* frame = app_->findChild<QWidget*>(QStringLiteral("frame"));
    const auto* row = app_->findChild<QWidget*>(QStringLiteral("btn_row1"));
    const QSize row_before = row->size();
    const int text_before = app_->text_box()->height();
    const int hex_before = app_->hex_box()->height();
    // Equal stretch gives the boxes equal heights, within a pixel when the space is odd.
    QVERIFY(qAbs(text_before - hex_before) <= 1);

    // QTRY_COMPARE waits for the layout to catch up; all 300 extra pixels of height must land in
    // the two boxes, none in labels, gaps or rows.
    app_->resize(app_->width() + 200, app_->height() + 300);
    QTRY_COMPARE(app_->text_box()->height() + app_->hex_box()->height(),
                 text_before + hex_before + 300);
    QVERIFY(qAbs(app_->text_box()->height() - app_->hex_box()->height()) <= 1);
    QCOMPARE(row->size(), row_before);
    for (const TextBox* box : {app_->text_box(), app_->hex_box()}) {
      // The boxes span the frame less its 12-pixel margin on each side, hence frame width minus 24
      // and x of 12.
      QCOMPARE(box->width(), frame->width() - 24);
      QCOMPARE(box->x(), 12);
    }
  }

  void convert_text_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hex");
    // Each UTF-16 unit becomes four upper-case hex digits with no separator: "Hi" is 0048 then
    // 0069, and an astral character becomes its two surrogate units.
    QTest::newRow("ascii") << u"Hi"_s << u"00480069"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("latin-1 and CJK") << u"\u00E9\u4E2D"_s << u"00E94E2D"_s;
    QTest::newRow("astral as a pair") << u"\U0001F600"_s << u"D83DDE00"_s;
    QTest::newRow("inner line break") << u"A\nB"_s << u"0041000A0042"_s;
    QTest::newRow("leading FEFF") << u"\uFEFFA"_s << u"FEFF0041"_s;
    QTest::newRow("NUL") << unit(0) + u"A"_s << u"00000041"_s;
  }

  // Run twice over stale content: the result replaces, never appends.
  void convert_text() {
    QFETCH(QString, text);
    QFETCH(QString, hex);
    // Content of the Text box is checked after both rounds: a conversion out of a box never
    // changes that box.
    app_->text_box()->set_content(text);
    app_->hex_box()->set_content(u"stale");
    for (int round = 0; round < 2; ++round) {
      // The result converts to true when the click went through, and holds the modal boxes seen
      // meanwhile; a successful conversion opens none.
      const auto boxes = click(*app_, kConvertText);
      QVERIFY(boxes);
      QCOMPARE(boxes->size(), 0);
      QCOMPARE(app_->hex_box()->content(), hex);
    }
    QCOMPARE(app_->text_box()->content(), text);
  }

  void convert_hex_data() {
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("text");
    // Spaces, commas, line breaks, "U+" prefixes and letter case do not change the digits that are
    // read.
    QTest::newRow("grouped UTF-16BE") << u"00 48 00 69"_s << u"Hi"_s;
    QTest::newRow("U+ prefixes") << u"U+0048 U+0069"_s << u"Hi"_s;
    QTest::newRow("lower case over lines and commas")
        << u"4e2d,\n4e2d"_s << u"\u4E2D\u4E2D"_s;
    QTest::newRow("line break") << u"00480069000A"_s << u"Hi\n"_s;
    QTest::newRow("astral pair") << u"D83DDE00"_s << u"\U0001F600"_s;
    QTest::newRow("leading FEFF kept") << u"FEFF0041"_s << u"\uFEFFA"_s;
    // Read big-endian, DE00 is a lone low surrogate, so the bytes DE 00 D8 3D are read
    // little-endian as U+00DE and U+3DD8.
    QTest::newRow("little-endian") << u"DE00D83D"_s << u"\u00DE\u3DD8"_s;
    QTest::newRow("UTF-8, odd byte count") << u"48656C6C6F"_s << u"Hello"_s;
    // A single unit is never read as UTF-16, so 4E 2D are the two UTF-8 characters "N" and "-".
    QTest::newRow("one unit is read as UTF-8") << u"4E2D"_s << u"N-"_s;
    QTest::newRow("NUL kept") << u"0041"_s << unit(0) + u"A"_s;
    // D8 followed by D8 is not UTF-8, and D8D8 is a high surrogate with no low one, so the bytes
    // fall back to ISO-8859-1.
    QTest::newRow("ISO-8859-1")
        << u"D8D8D8D8"_s << u"\u00D8\u00D8\u00D8\u00D8"_s;
    QTest::newRow("empty") << QString() << QString();
    // None of space, comma, line break, tab, U, +, x, y or z is a hex digit, so the result is
    // empty text, not an error.
    QTest::newRow("no hex digit") << u" ,\n\tU+ xyz"_s << QString();
  }

  void convert_hex() {
    QFETCH(QString, hex);
    QFETCH(QString, text);
    app_->text_box()->set_content(u"previous");
    app_->hex_box()->set_content(hex);
    for (int round = 0; round < 2; ++round) {
      const auto boxes = click(*app_, kConvertHex);
      QVERIFY(boxes);
      QCOMPARE(boxes->size(), 0);
      QCOMPARE(app_->text_box()->content(), text);
    }
    QCOMPARE(app_->hex_box()->content(), hex);
  }

  // Inputs the window must refuse with the "Error" box, leaving both boxes
  // as they were. The row name says why the input is bad.
  void bad_input_data() {
    QTest::addColumn<QString>("source");  // the box the input goes into
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");
    // Digit counts: "ABC" has three; "0x0041" has five, since the prefix's 0 counts; "U+ 1 ," has
    // only the 1.
    QTest::newRow("hex: three digits") << u"hex"_s << u"ABC"_s << kHexLength;
    QTest::newRow("hex: 0x leaves its zero, five digits")
        << u"hex"_s << u"0x0041"_s << kHexLength;
    QTest::newRow("hex: one digit among noise")
        << u"hex"_s << u"U+ 1 ,"_s << kHexLength;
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
    // Guards the data: an empty message means the core encodes this input, and the row would test
    // nothing.
    QVERIFY2(!message.isEmpty(), "the core accepts this input");
    TextBox* from = box_named(source);
    TextBox* to = from == app_->text_box() ? app_->hex_box() : app_->text_box();
    from->set_content(input);
    to->set_content(u"previous");
    QCOMPARE(from->content(), input);

    const auto boxes =
        click(*app_, from == app_->text_box() ? kConvertText : kConvertHex);
    QVERIFY(boxes);
    QCOMPARE(boxes->size(), 1);
    QCOMPARE(boxes->at(0).title, u"Error"_s);
    QCOMPARE(boxes->at(0).text, message);
    // On refusal neither box changes, the target keeping "previous".
    QCOMPARE(to->content(), u"previous"_s);
    QCOMPARE(from->content(), input);
  }

  // Large inputs run under the wait cursor, which must be gone again by the
  // time a box is shown and after the action (cleanup checks the latter).
  void large_input_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("box_count");
    // 300,000 letters A encode to 1,200,000 digits with no box; 300,001 zeros are an odd count and
    // open one Error box.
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
        click(*app_, from == app_->text_box() ? kConvertText : kConvertHex);
    QVERIFY(boxes);
    QCOMPARE(boxes->size(), box_count);
    // wait_cursor tells, for each box seen, whether the wait cursor was still up when the box
    // appeared.
    for (const SeenBox& box : *boxes) QVERIFY(!box.wait_cursor);
    if (box_count == 0) {
      const QString hex = app_->hex_box()->content();
      // Four hex digits per unit, and A is 0041 at both ends.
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
    // keyClicks types as a user would; a Return typed in the box is a line break, seen as a
    // trailing 000A, not a request to convert.
    QTest::keyClicks(app_->text_box(), u"Hi"_s);
    if (press_return) QTest::keyClick(app_->text_box(), Qt::Key_Return);
    const auto boxes = click(*app_, kConvertText);
    QVERIFY(boxes);
    QCOMPARE(app_->hex_box()->content(), hex);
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
    // The expected hex comes straight from the core, so the window is measured against it in both
    // directions.
    const QString hex =
        tavrolin::to_qstring(text_to_utf16be_hex(tavrolin::units_of(text)));
    // Grouped and in lower case, as a dump would show it.
    QString grouped;
    for (qsizetype i = 0; i < hex.size(); i += 4) {
      // Every four-digit group is followed by a space, except every eighth, at i = 28, 60, 92 and
      // so on, which ends its line: 40 digits give eight groups on the first line and two on the
      // second.
      grouped += hex.mid(i, 4).toLower() + (i % 32 == 28 ? u'\n' : u' ');
    }
    app_->hex_box()->set_content(grouped);

    auto boxes = click(*app_, kConvertHex);
    QVERIFY(boxes);
    QCOMPARE(boxes->size(), 0);
    QCOMPARE(app_->text_box()->content(), text);

    // Emptied first, so the result of Convert Text cannot be leftover content.
    app_->hex_box()->clear();
    boxes = click(*app_, kConvertText);
    QVERIFY(boxes);
    QCOMPARE(boxes->size(), 0);
    QCOMPARE(app_->hex_box()->content(), hex);

    // Copy opens one box, and the clipboard must hold the text with NULs and controls intact.
    boxes = click(*app_, u"Copy Text"_s);
    QVERIFY(boxes);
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
    // The Hex box is copied as it stands, with no check that it holds hex.
    QTest::newRow("Copy Hex, non-ASCII")
        << u"Copy Hex"_s << u"hex"_s << u"4E2D \u4E2D\n\U0001F600"_s;
    QTest::newRow("Copy Hex, empty box")
        << u"Copy Hex"_s << u"hex"_s << QString();
  }

  void copy() {
    QFETCH(QString, button);
    QFETCH(QString, source);
    QFETCH(QString, content);
    const auto [from, other] = fill_for_copy_or_clear(source, content);

    const auto boxes = click(*app_, button);
    QVERIFY(boxes);
    QCOMPARE(boxes->size(), 1);
    QCOMPARE(boxes->at(0).title, u"Copied"_s);
    QCOMPARE(boxes->at(0).text, u"Copied to clipboard."_s);
    // The clipboard holds exactly the box content, even when empty, and neither box changes.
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
    // Clear opens no box and leaves the clipboard as it was.
    QCOMPARE(boxes->size(), 0);
    QCOMPARE(from->content(), QString());
    QCOMPARE(other->content(), u"other side"_s);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"old clipboard"_s);

    // Copying the cleared box shows it is truly empty: the clipboard becomes empty.
    const QString copy_button =
        from == app_->text_box() ? u"Copy Text"_s : u"Copy Hex"_s;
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
    // Ctrl with Return or keypad Enter converts out of the focused box; in the Hex row,
    // "004100420043" becomes "ABC".
    QTest::newRow("Ctrl+Return in the Text box")
        << u"text"_s << int(Qt::Key_Return) << u"Hi"_s << u"00480069"_s;
    QTest::newRow("Ctrl+Enter in the Text box")
        << u"text"_s << int(Qt::Key_Enter) << u"Hi"_s << u"00480069"_s;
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
    TextBox* to = from == app_->text_box() ? app_->hex_box() : app_->text_box();
    // The focused box gets the row's input and the other box the marker, so the row's text and hex
    // are together the state expected afterwards.
    from->set_content(from == app_->text_box() ? text : hex);
    to->set_content(u"stale"_s);
    app_->show();
    app_->activateWindow();
    // Keys reach the focus widget only in an active window, so the test waits for activation
    // before setFocus.
    QVERIFY(QTest::qWaitForWindowActive(app_.get()));
    from->setFocus();

    // Set up before the key is sent, so it sees any modal box the key opens.
    const testing::ModalBoxCatcher catcher;
    QTest::keyClick(from, static_cast<Qt::Key>(key), Qt::ControlModifier);
    QCOMPARE(catcher.seen().size(), 0);
    // The source box must keep its content, so the key added no line break.
    QCOMPARE(app_->text_box()->content(), text);
    QCOMPARE(app_->hex_box()->content(), hex);
  }

  // Tab is text inside a box; Ctrl+Tab and Ctrl+Shift+Tab take the focus
  // along the window, so the keyboard alone reaches every button.
  void tab_keys_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("focused_button");  // empty: the box keeps it
    QTest::addColumn<QString>("content");
    const int ctrl = Qt::ControlModifier;
    const int ctrl_shift = Qt::ControlModifier | Qt::ShiftModifier;
    QTest::newRow("Tab in the Text box is text")
        << u"text"_s << int(Qt::Key_Tab) << 0 << QString() << u"ab\t"_s;
    QTest::newRow("Tab in the Hex box is text")
        << u"hex"_s << int(Qt::Key_Tab) << 0 << QString() << u"ab\t"_s;
    QTest::newRow("Ctrl+Tab from the Text box")
        << u"text"_s << int(Qt::Key_Tab) << ctrl << kConvertText << u"ab"_s;
    QTest::newRow("Ctrl+Tab from the Hex box")
        << u"hex"_s << int(Qt::Key_Tab) << ctrl << kConvertHex << u"ab"_s;
    // Backward from the first control wraps to the last, the written_as combo box, named by object
    // name since it is not a button.
    QTest::newRow("Ctrl+Shift+Tab from the Text box wraps round")
        << u"text"_s << int(Qt::Key_Backtab) << ctrl_shift << u"written_as"_s
        << u"ab"_s;
    // Backward from the Hex box lands on the last button of the first row.
    QTest::newRow("Ctrl+Shift+Tab from the Hex box")
        << u"hex"_s << int(Qt::Key_Backtab) << ctrl_shift << u"Clear Text"_s
        << u"ab"_s;
  }

  void tab_keys() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, focused_button);
    QFETCH(QString, content);
    TextBox* box = box_named(focus);
    box->set_content(u"ab"_s);
    app_->show();
    app_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(app_.get()));
    box->setFocus();
    // The caret goes to the end, so a Tab typed as text turns "ab" into "ab\t".
    box->moveCursor(QTextCursor::End);

    QTest::keyClick(box, static_cast<Qt::Key>(key),
                    static_cast<Qt::KeyboardModifiers>(modifiers));
    QCOMPARE(box->content(), content);
    QWidget* focused = QApplication::focusWidget();
    // An empty focused_button means the key stayed in the box as text.
    if (focused_button.isEmpty()) {
      QCOMPARE(focused, box);
    } else {
      QVERIFY(focused != nullptr);
      const auto* button = qobject_cast<QPushButton*>(focused);
      // Buttons are named by their text, any other widget by its object name.
      QCOMPARE(button != nullptr ? button->text() : focused->objectName(),
               focused_button);
    }
  }

  // F8 and Shift+F8 in the Text box select, in turn and going round, the
  // characters that make an SMS of it UCS-2, and the status line names
  // each; a text GSM 7-bit writes whole has none to select.
  void culprits_are_walked_by_keys() {
    app_->show();
    app_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(app_.get()));
    TextBox* box = app_->text_box();
    QStringList actions;
    // The walk must also be reachable as actions of the box, found by these texts.
    for (const QAction* action : box->actions()) actions << action->text();
    QVERIFY(actions.contains(u"Next Character Needing UCS-2"_s));
    QVERIFY(actions.contains(u"Previous Character Needing UCS-2"_s));

    // Positions count code points from 1: I, t, U+2019, s, space, 5, space, euro, space, U+2014,
    // space, o, k, space, emoji, so the culprits stand at 3, 10 and 15.
    box->set_content(u"It\u2019s 5 \u20AC \u2014 ok \U0001F600"_s);
    box->setFocus();
    box->moveCursor(QTextCursor::Start);
    // Reads the selection through content_between, so a selected surrogate pair reads back as the
    // whole emoji.
    const auto selected = [box] {
      const QTextCursor cursor = box->textCursor();
      return box->content_between(cursor.selectionStart(),
                                  cursor.selectionEnd());
    };
    struct Step {
      Qt::KeyboardModifiers modifiers;
      QString character;
      QString status;
    };
    // Three forward steps, a fourth that wraps from 15 back to 3, then Shift+F8 goes backward from
    // 3, wrapping to 15, then to 10.
    const Step steps[] = {
        {{}, u"\u2019"_s, u"\u2019 (U+2019) at 3 needs UCS-2."_s},
        // The euro sign is in GSM 7-bit's extension table: stepped over.
        {{}, u"\u2014"_s, u"\u2014 (U+2014) at 10 needs UCS-2."_s},
        {{}, u"\U0001F600"_s, u"\U0001F600 (U+1F600) at 15 needs UCS-2."_s},
        {{}, u"\u2019"_s, u"\u2019 (U+2019) at 3 needs UCS-2."_s},
        {Qt::ShiftModifier, u"\U0001F600"_s,
         u"\U0001F600 (U+1F600) at 15 needs UCS-2."_s},
        {Qt::ShiftModifier, u"\u2014"_s,
         u"\u2014 (U+2014) at 10 needs UCS-2."_s},
    };
    for (const Step& step : steps) {
      QTest::keyClick(box, Qt::Key_F8, step.modifiers);
      QCOMPARE(selected(), step.character);
      QCOMPARE(app_->status_line()->text(), step.status);
    }

    // Braces and the euro sign are all written by GSM 7-bit, so F8 selects nothing and says so.
    box->set_content(u"plain {text} \u20AC"_s);
    box->moveCursor(QTextCursor::Start);
    QTest::keyClick(box, Qt::Key_F8);
    QCOMPARE(selected(), QString());
    QCOMPARE(app_->status_line()->text(),
             u"GSM 7-bit writes every character of the Text box."_s);
  }

  // At the window's minimum width every control of the button rows is
  // wholly inside the window, its text uncut.
  void every_control_fits_the_minimum_width() {
    app_->resize(app_->minimumSize());
    app_->show();
    QVERIFY(QTest::qWaitForWindowExposed(app_.get()));
    for (const QString& row : {u"btn_row1"_s, u"btn_row2"_s}) {
      const auto* widget = app_->findChild<QWidget*>(row);
      QVERIFY(widget != nullptr);
      for (const QWidget* control : widget->findChildren<QWidget*>()) {
        // Hidden controls take no room, so they are skipped.
        if (!control->isVisible()) continue;
        const QRect in_window(control->mapTo(app_.get(), QPoint(0, 0)),
                              control->size());
        // The message names the control and its right edge, to show how far it overflows.
        QVERIFY2(app_->rect().contains(in_window),
                 qPrintable(control->objectName() + u' ' +
                            QString::number(in_window.right())));
        // A width under the minimum size hint would cut the control's text.
        QVERIFY2(control->width() >= control->minimumSizeHint().width(),
                 qPrintable(control->objectName()));
      }
    }
  }

  // From every control, Ctrl+Tab and Ctrl+Shift+Tab move the focus to the
  // next and the previous one in the window's order, wrapping round.
  void ctrl_tab_walks_every_control() {
    app_->show();
    app_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(app_.get()));
    QList<QWidget*> order;
    // The order is each box followed by the push buttons of its row, then the two combo boxes: 1 +
    // 3 + 1 + 3 + 2 = 10.
    for (const auto& [box, row] : {std::pair{app_->text_box(), u"btn_row1"_s},
                                   std::pair{app_->hex_box(), u"btn_row2"_s}}) {
      order << box;
      for (QPushButton* button :
           app_->findChild<QWidget*>(row)->findChildren<QPushButton*>()) {
        order << button;
      }
    }
    order << app_->read_as() << app_->written_as();
    QCOMPARE(order.size(), 10);
    const auto name = [](const QWidget* widget) {
      const auto* button = qobject_cast<const QPushButton*>(widget);
      return button != nullptr ? button->text() : widget->objectName();
    };
    for (qsizetype i = 0; i < order.size(); ++i) {
      for (const bool back : {false, true}) {
        // The focus is set again before each direction, so the backward step starts from order[i],
        // not from the forward result.
        order[i]->setFocus();
        QCOMPARE(QApplication::focusWidget(), order[i]);
        QTest::keyClick(QApplication::focusWidget(),
                        back ? Qt::Key_Backtab : Qt::Key_Tab,
                        back ? Qt::ControlModifier | Qt::ShiftModifier
                             : Qt::ControlModifier);
        // Forward is i + 1 and backward i + 9, both modulo 10: from 0 backward gives 9, the
        // written_as box, and from 9 forward gives 0, the Text box.
        const qsizetype want =
            (i + (back ? order.size() - 1 : 1)) % order.size();
        QVERIFY2(QApplication::focusWidget() == order[want],
                 qPrintable(u"from "_s + name(order[i]) + u" to "_s +
                            name(order[want])));
      }
    }
  }

  // The status line after each kind of action, pressed on the real
  // buttons: each step of the cascade and why it was taken, the odd count,
  // dropped characters, a 0x prefix, empty boxes, copy and clear. Counts are
  // characters in code points, so an emoji counts once.
  void status_line_data() {
    QTest::addColumn<QString>("source");  // the box the input goes into
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("box_title");  // of the modal box, if one opens
    // This sentence is appended to the status whenever a 0x prefix is seen.
    const QString zero_x =
        u" A 0x prefix is not skipped: its 0 is a hex digit and shifts every "
        u"digit after it."_s;

    // "Hi" with the emoji is three code points but four units, so 16 digits; the emoji is the only
    // character needing UCS-2, at 3, and the rest fits GSM 7-bit.
    QTest::newRow("text to hex")
        << u"text"_s << u"Hi\U0001F600"_s << kConvertText
        << u"3 characters (4 UTF-16 units) \u2192 16 hex digits. Needs UCS-2, "
           u"1 part (4 of 70 units): \U0001F600 (U+1F600) at 3; without them, "
           u"GSM 7-bit in 1 part."_s
        << QString();
    QTest::newRow("text to hex, one character")
        << u"text"_s << u"A"_s << kConvertText
        << u"1 character (1 SMS in UCS-2) \u2192 4 hex digits. GSM 7-bit: 1 "
           u"part (1 of 160 septets)."_s
        << QString();
    // One message holds 70 units; split, a part holds 67.
    QTest::newRow("text to hex, one full message")
        << u"text"_s << QString(70, u'A') << kConvertText
        << u"70 characters (1 SMS in UCS-2) \u2192 280 hex digits. GSM 7-bit: "
           u"1 part (70 of 160 septets)."_s
        << QString();
    // 71 units exceed one message, so the text is split into parts of 67: two parts.
    QTest::newRow("text to hex, one unit more")
        << u"text"_s << QString(71, u'A') << kConvertText
        << u"71 characters (2 SMS parts in UCS-2) \u2192 284 hex digits. GSM "
           u"7-bit: 1 part (71 of 160 septets)."_s
        << QString();
    // 135 units are 67 + 67 + 1, so three parts.
    QTest::newRow("text to hex, two full parts and one unit")
        << u"text"_s << QString(135, u'A') << kConvertText
        << u"135 characters (3 SMS parts in UCS-2) \u2192 540 hex digits. GSM "
           u"7-bit: 1 part (135 of 160 septets)."_s
        << QString();
    // 74 + 2 = 76 units exceed 70, so two parts of up to 67; the emoji is the 75th code point.
    QTest::newRow("text to hex, an emoji among 75 characters")
        << u"text"_s << QString(74, u'A') + u"\U0001F600"_s << kConvertText
        << u"75 characters (76 UTF-16 units) \u2192 304 hex digits. Needs "
           u"UCS-2, 2 parts: \U0001F600 (U+1F600) at 75; without them, GSM "
           u"7-bit in 1 part."_s
        << QString();
    // 134 units would fill two parts, but the pair at the end of the first
    // moves on whole.
    QTest::newRow("text to hex, a pair is never split between parts")
        << u"text"_s << QString(66, u'A') + u"\U0001F600"_s + QString(66, u'A')
        << kConvertText
        << u"133 characters (134 UTF-16 units) \u2192 536 hex digits. Needs "
           u"UCS-2, 3 parts: \U0001F600 (U+1F600) at 67; without them, GSM "
           u"7-bit in 1 part."_s
        << QString();
    QTest::newRow("text to hex, empty Text box")
        << u"text"_s << QString() << kConvertText
        << u"The Text box is empty, so the Hex box is empty too."_s
        << QString();
    // A lone surrogate is refused with an Error box, and the Hex box keeps its content.
    QTest::newRow("text to hex, lone surrogate")
        << u"text"_s << u"A"_s + unit(0xD800) << kConvertText
        << u"Not converted; the Hex box keeps what it had."_s << u"Error"_s;

    QTest::newRow("UTF-16BE")
        << u"hex"_s << u"00480069"_s << kConvertHex
        << u"Read as UTF-16BE: 4 bytes \u2192 2 characters."_s << QString();
    // D83D DE00 0041 are six bytes but two characters, since the pair counts once.
    QTest::newRow("UTF-16BE, a pair is one character")
        << u"hex"_s << u"D83DDE000041"_s << kConvertHex
        << u"Read as UTF-16BE: 6 bytes \u2192 2 characters."_s << QString();
    // U+00D8 in UTF-16LE begins with a lone high surrogate in UTF-16BE.
    QTest::newRow("UTF-16LE")
        << u"hex"_s << u"D800480065006C006C006F00"_s << kConvertHex
        << u"Read as UTF-16LE: 12 bytes \u2192 6 characters."_s << QString();
    // The bytes 00 and 41 read as UTF-8 are NUL and A: two characters.
    QTest::newRow("UTF-8, one UTF-16 unit")
        << u"hex"_s << u"0041"_s << kConvertHex
        << u"Read as UTF-8: 2 bytes \u2192 2 characters. A single UTF-16 unit "
           u"is never read as UTF-16."_s
        << QString();
    QTest::newRow("UTF-8, odd byte count")
        << u"hex"_s << u"48656C6C6F"_s << kConvertHex
        << u"Read as UTF-8: 5 bytes \u2192 5 characters. An odd number of "
           u"bytes is never read as UTF-16."_s
        << QString();
    // Big-endian the last unit D880 is an unpaired high surrogate; little-endian the high D841 is
    // followed by 4180; as UTF-8 it is A, D8 80, A, D8 80: four characters.
    QTest::newRow("UTF-8, unpaired surrogates either way round")
        << u"hex"_s << u"41D88041D880"_s << kConvertHex
        << u"Read as UTF-8: 6 bytes \u2192 4 characters. The bytes are not "
           u"well-formed UTF-16."_s
        << QString();
    QTest::newRow("ISO-8859-1")
        << u"hex"_s << u"D8D8D8D8"_s << kConvertHex
        << u"Read as ISO-8859-1: 4 bytes \u2192 4 characters. Not UTF-8, and "
           u"the bytes are not well-formed UTF-16."_s
        << QString();
    QTest::newRow("ISO-8859-1, one UTF-16 unit")
        << u"hex"_s << u"00E9"_s << kConvertHex
        << u"Read as ISO-8859-1: 2 bytes \u2192 2 characters. Not UTF-8, and "
           u"a single UTF-16 unit is never read as UTF-16."_s
        << QString();
    // The four spaces and the emoji count as 5 ignored characters, since counts are code points.
    QTest::newRow("ignored characters")
        << u"hex"_s << u"00 48 00 69 \U0001F600"_s << kConvertHex
        << u"Read as UTF-16BE: 4 bytes \u2192 2 characters. Ignored 5 "
           u"characters that are not hex digits."_s
        << QString();
    QTest::newRow("one ignored character")
        << u"hex"_s << u"0048,0069"_s << kConvertHex
        << u"Read as UTF-16BE: 4 bytes \u2192 2 characters. Ignored 1 "
           u"character that is not a hex digit."_s
        << QString();
    // The digits are 0 4 1 0 4 2: three bytes 04 10 42, an odd count, so UTF-8 with three
    // characters; x, space and x are the 3 ignored; without the prefix zeros the bytes 41 42 read
    // as "AB".
    QTest::newRow("0x prefixes, decoded")
        << u"hex"_s << u"0x41 0x42"_s << kConvertHex
        << u"Read as UTF-8: 3 bytes \u2192 3 characters. An odd number of "
           u"bytes is never read as UTF-16. Ignored 3 characters that are "
           u"not hex digits."_s +
               zero_x + u" Also readable as 0x bytes: \u201CAB\u201D"_s
        << QString();
    // 37 digits are odd, so the conversion is refused with an Error box.
    QTest::newRow("odd digit count")
        << u"hex"_s << QString(37, u'0') << kConvertHex
        << u"37 hex digits: the count must be even."_s << u"Error"_s;
    // Without the prefix's zero, 0041 as a 16-bit unit is "A".
    QTest::newRow("odd digit count from a 0x prefix")
        << u"hex"_s << u"0x0041"_s << kConvertHex
        << u"5 hex digits: the count must be even."_s + zero_x +
               u" Also readable as 0x 16-bit units: \u201CA\u201D"_s
        << u"Error"_s;
    QTest::newRow("empty Hex box")
        << u"hex"_s << QString() << kConvertHex
        << u"The Hex box is empty, so the Text box is empty too."_s
        << QString();
    // x, y, z, comma, space and semicolon are the 6 ignored characters.
    QTest::newRow("no hex digit")
        << u"hex"_s << u"xyz, ;"_s << kConvertHex
        << u"No hex digits, so the Text box is empty. Ignored 6 characters "
           u"that are not hex digits."_s
        << QString();

    // Three characters are reported even though the emoji takes two units.
    QTest::newRow("Copy Text")
        << u"text"_s << u"Hi\U0001F600"_s << u"Copy Text"_s
        << u"Copied 3 characters from the Text box."_s << u"Copied"_s;
    QTest::newRow("Copy Hex, empty box")
        << u"hex"_s << QString() << u"Copy Hex"_s
        << u"Copied the empty Hex box: the clipboard is empty now."_s
        << u"Copied"_s;
    // The space counts, giving 9 characters.
    QTest::newRow("Clear Hex")
        << u"hex"_s << u"0048 0069"_s << u"Clear Hex"_s
        << u"Cleared 9 characters from the Hex box."_s << QString();
    QTest::newRow("Clear Text, already empty")
        << u"text"_s << QString() << u"Clear Text"_s
        << u"The Text box was already empty."_s << QString();
  }

  void status_line() {
    QFETCH(QString, source);
    QFETCH(QString, input);
    QFETCH(QString, button);
    QFETCH(QString, status);
    QFETCH(QString, box_title);
    box_named(source)->set_content(input);
    QLabel* line = app_->status_line();
    QVERIFY(line != nullptr);

    const auto boxes = click(*app_, button);
    QVERIFY(boxes);
    // Rows with a box title expect exactly one modal box with that title; the others expect none.
    QCOMPARE(boxes->size(), box_title.isEmpty() ? 0 : 1);
    if (!box_title.isEmpty()) QCOMPARE(boxes->at(0).title, box_title);
    QCOMPARE(line->text(), status);
    // The accessible name repeats the sentence and the description names the action that produced
    // it.
    QCOMPARE(line->accessibleName(), status);
    QCOMPARE(line->accessibleDescription(), u"After "_s + button);
    QVERIFY(!line->wordWrap());
  }

  // Undo and redo of a replacement say what the box holds now; a Clear of
  // an empty box is no step of its own.
  void undo_of_a_replacement_is_told() {
    // Convert Hex puts "Hi" into the Text box as one replacement.
    app_->hex_box()->set_content(u"0048 0069"_s);
    QVERIFY(click(*app_, kConvertHex));
    TextBox* box = app_->text_box();
    // One Ctrl+Z in the Text box undoes the whole replacement, leaving it empty.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box->content(), QString());
    QCOMPARE(app_->status_line()->text(), u"Undid "_s + kConvertHex + u'.');
    QCOMPARE(app_->status_line()->accessibleName(),
             app_->status_line()->text());
    QCOMPARE(app_->status_line()->accessibleDescription(), u"After Undo"_s);
    QTest::keyClick(box, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(box->content(), u"Hi"_s);
    QCOMPARE(app_->status_line()->text(), u"Redid "_s + kConvertHex + u'.');

    // The first Clear empties "Hi" and the second finds it empty; as it adds no undo step, one
    // Ctrl+Z brings back "Hi" and names Clear Text.
    QVERIFY(click(*app_, u"Clear Text"_s));
    QVERIFY(click(*app_, u"Clear Text"_s));
    QCOMPARE(app_->status_line()->text(), u"The Text box was already empty."_s);
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box->content(), u"Hi"_s);
    QCOMPARE(app_->status_line()->text(), u"Undid Clear Text."_s);
  }

  // A sentence wider than the window goes on in more rows, whole: the
  // window keeps its width, and the boxes give up the height it takes.
  void status_line_wraps_a_long_sentence() {
    app_->show();
    QVERIFY(QTest::qWaitForWindowExposed(app_.get()));
    const QSize window = app_->size();
    // Height of the line while it holds a single row, compared at the end.
    const int row = app_->status_line()->height();
    const int boxes_height =
        app_->text_box()->height() + app_->hex_box()->height();
    // Input with 0x prefixes gives a status sentence that the next check confirms is wider than
    // the window.
    app_->hex_box()->set_content(u"0xD8 "_s.repeated(4));
    const auto boxes = click(*app_, kConvertHex);
    QVERIFY(boxes);
    QLabel* line = app_->status_line();
    QVERIFY(line->fontMetrics().horizontalAdvance(line->text()) >
            app_->width());
    QCoreApplication::processEvents();
    QCOMPARE(app_->size(), window);
    // At least two rows, and exactly the height the label's width needs, so no row is cut.
    QVERIFY(line->height() >= 2 * line->fontMetrics().height());
    QCOMPARE(line->height(), line->heightForWidth(line->width()));
    QVERIFY(app_->text_box()->height() + app_->hex_box()->height() <
            boxes_height);
    // Every word is painted: the last one's row holds ink.
    const QImage shot = line->grab().toImage();
    // A scanline halfway into the last row of text, so it crosses the glyphs of the last words;
    // pixel (0, 0) stands for the background.
    const int last_row = line->height() - line->fontMetrics().height() / 2 - 1;
    bool inked = false;
    for (int x = 0; x < shot.width() && !inked; ++x)
      inked = shot.pixelColor(x, last_row) != shot.pixelColor(0, 0);
    QVERIFY(inked);
    // A short sentence takes one row again.
    app_->text_box()->set_content(u"Hi"_s);
    QVERIFY(click(*app_, kConvertText));
    QCoreApplication::processEvents();
    QCOMPARE(line->height(), row);
  }

  // The offer of another reading, beside the status line, takes no height
  // from the boxes when it comes.
  void likelier_button_keeps_the_boxes_height() {
    app_->show();
    QVERIFY(QTest::qWaitForWindowExposed(app_.get()));
    const int text_height = app_->text_box()->height();
    app_->hex_box()->set_content(u"4800690021000A00"_s);
    QVERIFY(click(*app_, kConvertHex));
    QCoreApplication::processEvents();
    QVERIFY(app_->likelier_button()->isVisible());
    QCOMPARE(app_->text_box()->height(), text_height);
  }

  // The line is quieter than the text around it yet readable, in a light
  // and a dark palette alike, and follows a palette change made after it
  // was first shown.
  void status_line_colour_data() {
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("text");
    // For grey, lightness equals the channel value: window 239 and black 0 give a full contrast of
    // 239, so the ink must differ from the window by 119 to 238.
    QTest::newRow("light") << QColor(0xEF, 0xEF, 0xEF) << QColor(Qt::black);
    QTest::newRow("dark") << QColor(0x20, 0x20, 0x20)
                          << QColor(0xF0, 0xF0, 0xF0);
  }

  void status_line_colour() {
    QFETCH(QColor, window);
    QFETCH(QColor, text);
    app_->text_box()->set_content(u"Hi"_s);
    QVERIFY(click(*app_, kConvertText));
    app_->show();
    QVERIFY(QTest::qWaitForWindowExposed(app_.get()));
    (void)app_->status_line()->grab();

    // The palette is changed after the line was shown and grabbed once, so the check proves the
    // line follows a later change.
    QPalette palette = app_->palette();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    app_->setPalette(palette);
    const QImage shot = app_->status_line()->grab().toImage();
    // The ink is the pixel farthest from the background.
    int ink = window.lightness();
    // Starting from the background's lightness, keeps the pixel lightness farthest from it.
    for (int y = 0; y < shot.height(); ++y) {
      for (int x = 0; x < shot.width(); ++x) {
        const int lightness = shot.pixelColor(x, y).lightness();
        if (qAbs(lightness - window.lightness()) >
            qAbs(ink - window.lightness()))
          ink = lightness;
      }
    }
    const int full = qAbs(text.lightness() - window.lightness());
    const int muted = qAbs(ink - window.lightness());
    QVERIFY2(muted >= full / 2 && muted < full,
             qPrintable(QStringLiteral("ink %1, window %2, text %3")
                            .arg(ink)
                            .arg(window.lightness())
                            .arg(text.lightness())));
  }

  // The font the boxes draw their symbols in comes from the program's
  // resources and has a glyph of its own for every symbol of the set; a
  // character outside the set shows the check can fail.
  void symbol_font_data() {
    QTest::addColumn<QFont>("base");
    // A point-sized base and a bold pixel-sized base; symbol_font must keep point size, pixel size
    // and weight and change only the family.
    QFont point(QStringLiteral("Sans"));
    point.setPointSize(13);
    QFont pixel(QStringLiteral("Monospace"));
    pixel.setPixelSize(20);
    pixel.setBold(true);
    QTest::newRow("point size") << point;
    QTest::newRow("pixel size, bold") << pixel;
  }

  void symbol_font() {
    QFETCH(QFont, base);
    const QString family = symbol_font_family();
    QCOMPARE(family, u"Tavrolin Symbols"_s);
    const QFont font = tavrolin::symbol_font(base);
    QCOMPARE(font.family(), family);
    QCOMPARE(font.pointSizeF(), base.pointSizeF());
    QCOMPARE(font.pixelSize(), base.pixelSize());
    QCOMPARE(font.weight(), base.weight());

    // QRawFont reaches the font actually loaded, so its family name shows the resource font is
    // used, not a substitute.
    const QRawFont raw = QRawFont::fromFont(font);
    QVERIFY(raw.isValid());
    QCOMPARE(raw.familyName(), family);
    for (const char32_t symbol : kSymbolFontCodePoints) {
      QVERIFY2(raw.supportsCharacter(symbol),
               qPrintable(u"U+"_s + QString::number(symbol, 16).toUpper()));
    }
    // A character outside the set must be unsupported, proving supportsCharacter can fail.
    QVERIFY(!raw.supportsCharacter(U'A'));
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
    QCOMPARE(widget->accessibleName(), name);
    QList<QLabel*> labels;
    // Exactly one label may have the box as its buddy, and its text must equal the box's
    // accessible name.
    for (QLabel* label : app_->findChildren<QLabel*>()) {
      if (label->buddy() == widget) labels << label;
    }
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels[0]->text(), name);
  }
};

}  // namespace tavrolin

// QTEST_MAIN creates the QApplication the widgets need and runs every private slot; the moc
// include supplies the Q_OBJECT code for a class defined in a .cpp file.
QTEST_MAIN(tavrolin::AppTest)
#include "app_test.moc"
