// Reading hex the way the user means it: the Read as choice, the refusal of
// bytes a chosen encoding cannot read, the offer of a likelier reading and
// converting only a selection, each through the window's real controls.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QString>
#include <QtTest>
#include <memory>

#include "app/box/text_box.h"
#include "app/box/utf16_bridge.h"
#include "app/window/app.h"
#include "codec/hex_codec.h"
#include "sms/sms.h"
#include "tests/support/window_test_support.h"

namespace tavrolin {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::click;

const QString kConvertHex = QStringLiteral("Convert Hex \u2192 Text");

// An SMS-DELIVER from +31641600986 with its SMSC part: "Hello" in UCS-2.
const QString kDeliverPdu = QStringLiteral(
    "07911326040000F0040B911346610089F60008204011329070000A00480065006C006C"
    "006F");

// `text` as packed GSM 7-bit septets, in hex.
QString packed_hex(std::u16string_view text) {
  const std::string octets = sms::pack_septets(sms::encode_gsm7(text));
  return QString::fromLatin1(
             QByteArray(octets.data(), static_cast<qsizetype>(octets.size()))
                 .toHex())
      .toUpper();
}

// The message the core gives for reading `hex` as `encoding`; empty if it
// reads.
QString unreadable(const QString& hex, Encoding encoding) {
  return testing::core_failure(
      [&] { return decode_hex_as(units_of(hex), encoding); });
}

}  // namespace

class ReadingTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<App> app_;

  void show_active() {
    app_->show();
    app_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(app_.get()));
  }

  void choose(const QString& reading) {
    const int index = app_->read_as()->findText(reading);
    QVERIFY2(index >= 0, qPrintable(reading));
    app_->read_as()->setCurrentIndex(index);
  }

  // Selects the first `what` in `box`.
  static void select(TextBox* box, const QString& what) {
    const qsizetype at = box->content().indexOf(what);
    QVERIFY2(at >= 0, qPrintable(what));
    const UnitDocument units = box->units();
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(units.position_of_unit(at));
    cursor.setPosition(units.position_of_unit(at + what.size()),
                       QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);
  }

  // The units selected in `box`.
  static QString selected(const TextBox* box) {
    const QTextCursor cursor = box->textCursor();
    return box->content_between(cursor.selectionStart(), cursor.selectionEnd());
  }

 private slots:
  void init() { app_ = std::make_unique<App>(); }

  void cleanup() {
    const QStringList leaked = testing::left_behind(app_.get());
    app_.reset();
    QVERIFY2(leaked.isEmpty(), qPrintable(leaked.join(u", ")));
  }

  // Alt+R reaches the choice and the arrow keys change it; a click on the
  // list picks from it. Ctrl+Return in the Hex box reads as chosen too.
  void choice_by_keyboard_and_mouse() {
    show_active();
    app_->hex_box()->setFocus();
    QTest::keyClick(app_->hex_box(), Qt::Key_R, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), app_->read_as());
    QTest::keyClick(app_->read_as(), Qt::Key_Down);
    QTest::keyClick(app_->read_as(), Qt::Key_Down);
    QCOMPARE(app_->read_as()->currentText(), u"UTF-16LE"_s);

    app_->hex_box()->set_content(u"48006900"_s);
    app_->hex_box()->setFocus();
    QTest::keyClick(app_->hex_box(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(app_->text_box()->content(), u"Hi"_s);

    QTest::mouseClick(app_->read_as(), Qt::LeftButton);
    QAbstractItemView* list = app_->read_as()->view();
    QTRY_VERIFY(list->isVisible());
    const QModelIndex utf8 = list->model()->index(3, 0);
    // The list takes no click this soon after it opened.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(utf8).center());
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(app_->read_as()->currentText(), u"UTF-8"_s);
    app_->hex_box()->set_content(u"E4 B8 AD E6 96 87"_s);
    QVERIFY(click(*app_, kConvertHex));
    QCOMPARE(app_->text_box()->content(), u"\u4E2D\u6587"_s);
  }

  void chosen_reading_data() {
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("status");
    QTest::newRow("UTF-16LE, a memory dump")
        << u"UTF-16LE"_s << u"480069002100"_s << u"Hi!"_s
        << u"Read as UTF-16LE (chosen): 6 bytes \u2192 3 characters."_s;
    QTest::newRow("UTF-16BE, one unit")
        << u"UTF-16BE"_s << u"0048"_s << u"H"_s
        << u"Read as UTF-16BE (chosen): 2 bytes \u2192 1 character."_s;
    QTest::newRow("UTF-8, a firmware string")
        << u"UTF-8"_s << u"E4B8ADE69687"_s << u"\u4E2D\u6587"_s
        << u"Read as UTF-8 (chosen): 6 bytes \u2192 2 characters."_s;
    QTest::newRow("ISO-8859-1 where UTF-16BE would read")
        << u"ISO-8859-1"_s << u"48656C6C6F21"_s << u"Hello!"_s
        << u"Read as ISO-8859-1 (chosen): 6 bytes \u2192 6 characters."_s;
    QTest::newRow("a leading BOM stays a character")
        << u"UTF-16LE"_s << u"FFFE4100"_s << u"\uFEFFA"_s
        << u"Read as UTF-16LE (chosen): 4 bytes \u2192 2 characters."_s;
    QTest::newRow("Automatic is the cascade")
        << u"Automatic"_s << u"00480069"_s << u"Hi"_s
        << u"Read as UTF-16BE: 4 bytes \u2192 2 characters."_s;
  }

  void chosen_reading() {
    QFETCH(QString, reading);
    QFETCH(QString, hex);
    QFETCH(QString, text);
    QFETCH(QString, status);
    choose(reading);
    app_->hex_box()->set_content(hex);
    const auto boxes = click(*app_, kConvertHex);
    QVERIFY(boxes);
    QCOMPARE(boxes->size(), 0);
    QCOMPARE(app_->text_box()->content(), text);
    QCOMPARE(app_->status_line()->text(), status);
    QVERIFY(app_->likelier_button()->isHidden());
  }

  // Bytes the chosen encoding cannot read are refused like an odd digit
  // count: the "Error" box gives the core's sentence, the Text box keeps
  // its text, and the offending digits are selected in the Hex box, also
  // deep in a long line that the box holds in chunks.
  void unreadable_bytes_are_refused_data() {
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("digits");
    QTest::newRow("UTF-8 cut short at the end")
        << u"UTF-8"_s << u"48 69 C3"_s << u"C3"_s;
    QTest::newRow("UTF-16LE high surrogate, lower case")
        << u"UTF-16LE"_s << u"4100 00d8 4100"_s << u"00d8"_s;
    QTest::newRow("UTF-16BE, odd byte count")
        << u"UTF-16BE"_s << u"ABCDEF"_s << u"EF"_s;
    QTest::newRow("UTF-8 far into a long line")
        << u"UTF-8"_s << u"41"_s.repeated(3000) + u"FF41"_s << u"FF"_s;
  }

  void unreadable_bytes_are_refused() {
    QFETCH(QString, reading);
    QFETCH(QString, hex);
    QFETCH(QString, digits);
    choose(reading);
    const QString message = unreadable(
        hex, static_cast<Encoding>(app_->read_as()->currentData().toInt()));
    QVERIFY(message.startsWith(u"Not "_s));
    app_->hex_box()->set_content(hex);
    app_->text_box()->set_content(u"previous"_s);
    const auto boxes = click(*app_, kConvertHex);
    QVERIFY(boxes);
    QCOMPARE(boxes->size(), 1);
    QCOMPARE(boxes->at(0).title, u"Error"_s);
    QCOMPARE(boxes->at(0).text, message);
    QCOMPARE(app_->text_box()->content(), u"previous"_s);
    QCOMPARE(app_->hex_box()->content(), hex);
    QCOMPARE(app_->status_line()->text(),
             message + u" The Text box keeps what it had."_s);
    QCOMPARE(selected(app_->hex_box()), digits);
  }

  // After an automatic reading that another encoding plainly reads better,
  // the status line offers it; one click reads the hex again that way, as
  // one undo step.
  void likelier_reading_is_offered_and_taken_data() {
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("automatic");
    QTest::addColumn<QString>("offer");
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("text");
    QTest::newRow("a Windows memory dump")
        << u"48 00 69 00 21 00 0A 00"_s << u"\u4800\u6900\u2100\u0A00"_s
        << u"Also readable as UTF-16LE: \u201CHi!\u23CE\u201D"_s
        << u"UTF-16LE"_s << u"Hi!\n"_s;
    QTest::newRow("a UTF-8 firmware string")
        << u"E4 B8 AD E6 96 87"_s << u"\uE4B8\uADE6\u9687"_s
        << u"Also readable as UTF-8: \u201C\u4E2D\u6587\u201D"_s << u"UTF-8"_s
        << u"\u4E2D\u6587"_s;
    QTest::newRow("a byte-order mark, taken as one")
        << u"FF FE 48 00 69 00 21 00"_s << u"\uFFFE\u4800\u6900\u2100"_s
        << u"Also readable as UTF-16LE, its byte-order mark taken as one: "
           u"\u201CHi!\u201D"_s
        << u"UTF-16LE"_s << u"Hi!"_s;
    QTest::newRow("Latin text the cascade read as CJK")
        << u"47 72 FC DF 65 21"_s << u"\u4772\uFCDF\u6521"_s
        << u"Also readable as ISO-8859-1: \u201CGr\u00FC\u00DFe!\u201D"_s
        << u"ISO-8859-1"_s << u"Gr\u00FC\u00DFe!"_s;
    QTest::newRow("ASCII") << u"48 65 6C 6C 6F 21"_s << u"\u4865\u6C6C\u6F21"_s
                           << u"Also readable as UTF-8: \u201CHello!\u201D"_s
                           << u"UTF-8"_s << u"Hello!"_s;
  }

  void likelier_reading_is_offered_and_taken() {
    QFETCH(QString, hex);
    QFETCH(QString, automatic);
    QFETCH(QString, offer);
    QFETCH(QString, reading);
    QFETCH(QString, text);
    show_active();
    app_->text_box()->set_content(u"before"_s);
    app_->hex_box()->set_content(hex);
    QVERIFY(click(*app_, kConvertHex));
    QCOMPARE(app_->text_box()->content(), automatic);
    QVERIFY2(app_->status_line()->text().endsWith(offer),
             qPrintable(app_->status_line()->text()));
    QPushButton* take = app_->likelier_button();
    QTRY_VERIFY(take->isVisible());
    QCOMPARE(take->text(), u"Read as "_s + reading);

    QTest::mouseClick(take, Qt::LeftButton);
    QCOMPARE(app_->read_as()->currentText(), reading);
    QCOMPARE(app_->text_box()->content(), text);
    QVERIFY(app_->status_line()->text().startsWith(u"Read as "_s + reading +
                                                   u" (chosen): "_s));
    QVERIFY(take->isHidden());

    app_->text_box()->setFocus();
    QTest::keyClick(app_->text_box(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(app_->text_box()->content(), automatic);
    QTest::keyClick(app_->text_box(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(app_->text_box()->content(), u"before"_s);
  }

  // Ctrl+Shift+Return, or Convert Selection in the box's menu, converts the
  // selected part alone into the other box, as one undo step; the whole box
  // stays what the buttons convert.
  void convert_selection_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("by_menu");
    const QString response =
        u"+CMGR: \"REC UNREAD\",\"+31612345678\",,\"24/05/01,10:00:00+08\"\n"
        u"00480065006C006C006F"_s;
    for (const bool by_menu : {false, true}) {
      const char* how = by_menu ? "menu" : "keys";
      QTest::addRow("payload of an AT response, %s", how)
          << u"hex"_s << response << u"00480065006C006C006F"_s << u"Hello"_s
          << u"Read as UTF-16BE: 10 bytes \u2192 5 characters. Only the "
             u"selection was converted."_s
          << by_menu;
      QTest::addRow("part of the text, %s", how)
          << u"text"_s << u"say Hi!"_s << u"Hi"_s << u"00480069"_s
          << u"2 characters (1 SMS in UCS-2) \u2192 8 hex digits. GSM 7-bit: "
             u"1 part (2 of 160 septets). Only the selection was converted."_s
          << by_menu;
    }
  }

  void convert_selection() {
    QFETCH(QString, source);
    QFETCH(QString, content);
    QFETCH(QString, part);
    QFETCH(QString, result);
    QFETCH(QString, status);
    QFETCH(bool, by_menu);
    show_active();
    TextBox* from = source == u"hex" ? app_->hex_box() : app_->text_box();
    TextBox* to = from == app_->hex_box() ? app_->text_box() : app_->hex_box();
    to->set_content(u"before"_s);
    from->set_content(content);
    from->setFocus();
    select(from, part);

    if (by_menu) {
      const QPoint at = from->viewport()->rect().center();
      QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                              from->viewport()->mapToGlobal(at));
      QApplication::sendEvent(from->viewport(), &event);
      QMenu* menu = nullptr;
      QTRY_VERIFY((menu = qobject_cast<QMenu*>(
                       QApplication::activePopupWidget())) != nullptr);
      QAction* convert = nullptr;
      for (QAction* action : menu->actions()) {
        if (action->text() == u"Convert Selection") convert = action;
      }
      QVERIFY(convert != nullptr);
      QVERIFY(convert->isEnabled());
      menu->close();
      convert->trigger();
    } else {
      QTest::keyClick(from, Qt::Key_Return,
                      Qt::ControlModifier | Qt::ShiftModifier);
    }
    QCOMPARE(to->content(), result);
    QCOMPARE(from->content(), content);
    QCOMPARE(app_->status_line()->text(), status);

    to->setFocus();
    QTest::keyClick(to, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(to->content(), u"before"_s);
    QCOMPARE(app_->status_line()->text(), u"Undid Convert Selection."_s);
  }

  // Hex in a wrapper that holds digits of its own: the automatic reading
  // (or its refusal) stays as it is, and the status line offers the paste
  // read in its shape; one click takes it, one undo takes it back.
  void shaped_reading_is_offered_and_taken_data() {
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::newRow("a C array of bytes")
        << u"static const uint8_t msg[] = {0x00, 0x48, 0x00, 0x65, 0x00, "
           u"0x6C, 0x00, 0x6C, 0x00, 0x6F};"_s
        << u"0x bytes"_s << u"Hello"_s << false;
    QTest::newRow("0x bytes")
        << u"0x00 0x48 0x00 0x69"_s << u"0x bytes"_s << u"Hi"_s << false;
    QTest::newRow("16-bit units, an odd digit count")
        << u"{0x0048, 0x0069, 0x0021}"_s << u"0x 16-bit units"_s << u"Hi!"_s
        << true;
    QTest::newRow("code points, an odd digit count")
        << u"U+0048 U+0069 U+1F600"_s << u"U+ code points"_s
        << u"Hi\U0001F600"_s << true;
    QTest::newRow("an xxd line") << u"00000000: 0048 0069 0021 000a  .H.i.!.."_s
                                 << u"hex dump"_s << u"Hi!\n"_s << false;
    QTest::newRow("an AT reply, an odd digit count")
        << u"+CMGR: \"REC UNREAD\",\"+31612345678\",,\"24/01/01,12:00:00+04\"\n"
           u"00480065006C006C006F\nOK"_s
        << u"AT reply"_s << u"Hello"_s << true;
  }

  void shaped_reading_is_offered_and_taken() {
    QFETCH(QString, hex);
    QFETCH(QString, shape);
    QFETCH(QString, text);
    QFETCH(bool, refused);
    show_active();
    app_->text_box()->set_content(u"before"_s);
    app_->hex_box()->set_content(hex);
    const auto boxes = click(*app_, kConvertHex);
    QVERIFY(boxes);
    QCOMPARE(boxes->size(), refused ? 1 : 0);
    const QString automatic = app_->text_box()->content();
    if (refused) QCOMPARE(automatic, u"before"_s);
    QVERIFY2(app_->status_line()->text().contains(u"Also readable as "_s +
                                                  shape + u": \u201C"_s),
             qPrintable(app_->status_line()->text()));
    QPushButton* take = app_->likelier_button();
    QTRY_VERIFY(take->isVisible());
    QCOMPARE(take->text(), u"Read as "_s + shape);
    QTest::mouseClick(take, Qt::LeftButton);
    QCOMPARE(app_->text_box()->content(), text);
    QCOMPARE(app_->hex_box()->content(), hex);
    QVERIFY2(app_->status_line()->text().startsWith(u"Read as "_s),
             qPrintable(app_->status_line()->text()));
    QVERIFY2(app_->status_line()->text().contains(u" from "_s + shape),
             qPrintable(app_->status_line()->text()));
    QCOMPARE(app_->read_as()->currentText(), u"Automatic"_s);
    QCOMPARE(app_->written_as()->currentText(), shape);
    QVERIFY(take->isHidden());
    app_->text_box()->setFocus();
    QTest::keyClick(app_->text_box(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(app_->text_box()->content(), automatic);
    QCOMPARE(app_->written_as()->currentText(), u"Automatic"_s);
  }

  // A shape chosen by keys (Alt+W, then the arrows) reads only the items
  // of that shape, their bytes in the encoding Read as names; units and
  // code points are UTF-16BE whatever it names.
  void chosen_shape_data() {
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("status");
    QTest::newRow("0x bytes, automatic")
        << u"0x00 0x48 0x00 0x69"_s << u"0x bytes"_s << u"Automatic"_s
        << u"Hi"_s
        << u"Read as UTF-16BE from 0x bytes (left out: 4 prefixes): 4 bytes "
           u"\u2192 2 characters."_s;
    QTest::newRow("0x bytes in ISO-8859-1")
        << u"{0x43, 0x61, 0x66, 0xE9}"_s << u"0x bytes"_s << u"ISO-8859-1"_s
        << u"Caf\u00E9"_s << QString();
    QTest::newRow("16-bit units, whatever Read as says")
        << u"{0x0048, 0x0069}"_s << u"0x 16-bit units"_s << u"UTF-8"_s
        << u"Hi"_s << QString();
    QTest::newRow("a Python bytes repr")
        << u"b'\\xe4\\xb8\\xad'"_s << u"\\x escapes"_s << u"Automatic"_s
        << u"\u4E2D"_s << QString();
    QTest::newRow("code points")
        << u"U+0048 U+0069 U+1F600"_s << u"U+ code points"_s << u"Automatic"_s
        << u"Hi\U0001F600"_s << QString();
  }

  void chosen_shape() {
    QFETCH(QString, hex);
    QFETCH(QString, shape);
    QFETCH(QString, reading);
    QFETCH(QString, text);
    QFETCH(QString, status);
    show_active();
    choose(reading);
    app_->hex_box()->set_content(hex);
    app_->hex_box()->setFocus();
    QTest::keyClick(app_->hex_box(), Qt::Key_W, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), app_->written_as());
    const int wanted = app_->written_as()->findText(shape);
    QVERIFY(wanted > 0);
    for (int i = 0; i < wanted; ++i)
      QTest::keyClick(app_->written_as(), Qt::Key_Down);
    QCOMPARE(app_->written_as()->currentText(), shape);
    // Nothing was read before, so the choice alone reads nothing.
    QCOMPARE(app_->text_box()->content(), QString());

    app_->hex_box()->setFocus();
    QList<testing::SeenBox> boxes = testing::boxes_shown_by([&] {
      QTest::keyClick(app_->hex_box(), Qt::Key_Return, Qt::ControlModifier);
    });
    QVERIFY(boxes.isEmpty());
    QCOMPARE(app_->text_box()->content(), text);
    QVERIFY2(app_->status_line()->text().contains(u" from "_s + shape),
             qPrintable(app_->status_line()->text()));
    if (!status.isEmpty()) QCOMPARE(app_->status_line()->text(), status);
    QCOMPARE(app_->hex_box()->content(), hex);
  }

  // A paste that does not fit the chosen shape, or whose bytes the chosen
  // encoding cannot read, is refused: the "Error" box says where, the Text
  // box keeps what it had, and what could not be read is selected. Where
  // another shape, or every digit as Automatic reads them, gives a text,
  // the status line offers it, so that a shape chosen for one paste does
  // not stand in the way of the next.
  void chosen_shape_refusals_data() {
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("starts");
    QTest::addColumn<QString>("offer");
    QTest::newRow("three digits after 0x")
        << u"0x48, 0x123"_s << u"0x bytes"_s << u"Automatic"_s << u"0x123"_s
        << u"Not 0x bytes"_s << QString();
    QTest::newRow("plain hex, read by Automatic")
        << u"00480069"_s << u"\\u escapes"_s << u"Automatic"_s << QString()
        << u"Not \\u escapes"_s << u"plain hex: \u201CHi\u201D"_s;
    QTest::newRow("another shape")
        << u"\\x48\\x69"_s << u"0x bytes"_s << u"ISO-8859-1"_s << QString()
        << u"Not 0x bytes"_s << u"\\x escapes: \u201CHi\u201D"_s;
    QTest::newRow("bytes that are not UTF-8")
        << u"\\x41\\xFF\\x42"_s << u"\\x escapes"_s << u"UTF-8"_s << u"\\xFF"_s
        << u"Not UTF-8"_s << QString();
  }

  void chosen_shape_refusals() {
    QFETCH(QString, hex);
    QFETCH(QString, shape);
    QFETCH(QString, reading);
    QFETCH(QString, selected);
    QFETCH(QString, starts);
    QFETCH(QString, offer);
    show_active();
    choose(reading);
    app_->written_as()->setCurrentIndex(app_->written_as()->findText(shape));
    app_->text_box()->set_content(u"kept"_s);
    app_->hex_box()->set_content(hex);
    const auto boxes = click(*app_, kConvertHex);
    QVERIFY(boxes);
    QCOMPARE(boxes->size(), 1);
    QCOMPARE(boxes->first().title, u"Error"_s);
    QVERIFY2(boxes->first().text.startsWith(starts),
             qPrintable(boxes->first().text));
    QCOMPARE(app_->text_box()->content(), u"kept"_s);
    QCOMPARE(
        app_->status_line()->text(),
        boxes->first().text + u" The Text box keeps what it had."_s +
            (offer.isEmpty() ? QString() : u" Also readable as "_s + offer));
    if (!selected.isEmpty())
      QCOMPARE(ReadingTest::selected(app_->hex_box()), selected);
    QCOMPARE(app_->likelier_button()->isVisible(), !offer.isEmpty());
  }

  // Taking the offer a refusal makes chooses what reads the paste: back to
  // Automatic for plain hex, keeping Read as; undo brings the shape back.
  void a_refused_shape_offers_the_way_back() {
    show_active();
    choose(u"UTF-16BE"_s);
    app_->written_as()->setCurrentIndex(
        app_->written_as()->findText(u"0x bytes"_s));
    app_->hex_box()->set_content(u"0048 0069"_s);
    const auto boxes = click(*app_, kConvertHex);
    QVERIFY(boxes);
    QCOMPARE(boxes->size(), 1);
    QPushButton* take = app_->likelier_button();
    QTRY_VERIFY(take->isVisible());
    QCOMPARE(take->text(), u"Read as plain hex"_s);
    QTest::mouseClick(take, Qt::LeftButton);
    QCOMPARE(app_->text_box()->content(), u"Hi"_s);
    QCOMPARE(app_->written_as()->currentText(), u"Automatic"_s);
    QCOMPARE(app_->read_as()->currentText(), u"UTF-16BE"_s);
    QVERIFY2(app_->status_line()->text().startsWith(
                 u"Read as UTF-16BE (chosen): 4 bytes"_s),
             qPrintable(app_->status_line()->text()));
    app_->text_box()->setFocus();
    QTest::keyClick(app_->text_box(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(app_->written_as()->currentText(), u"0x bytes"_s);
    QCOMPARE(app_->read_as()->currentText(), u"UTF-16BE"_s);
  }

  // Read as names the SMS readings too: a PDU with its AT header gives its
  // message, GSM 7-bit septets their text; what they cannot read is
  // refused with the reason and, where it lies in the hex, selected.
  void sms_readings_data() {
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("selected");
    QTest::newRow("a PDU as +CMGR gives it")
        << u"SMS PDU"_s
        << u"AT+CMGR=1\n+CMGR: 0,,29\n"_s + kDeliverPdu + u"\nOK"_s
        << u"Hello"_s << QString() << QString();
    QTest::newRow("packed septets")
        << u"GSM 7-bit (packed)"_s
        << packed_hex(u"Meet me at 5 near the station")
        << u"Meet me at 5 near the station"_s << QString() << QString();
    QTest::newRow("unpacked septets, @ and the escape of \u20AC")
        << u"GSM 7-bit (unpacked)"_s << u"6D 65 00 68 6F 6D 65 20 35 1B 65"_s
        << u"me@home 5\u20AC"_s << QString() << QString();
    QTest::newRow("a byte above 7F")
        << u"GSM 7-bit (unpacked)"_s << u"41 42 9A"_s << QString()
        << u"Not GSM 7-bit unpacked: the byte 9A at byte 3 is above 7F."_s
        << QString();
    QTest::newRow("a header whose length disagrees")
        << u"SMS PDU"_s << u"+CMGR: 0,,30\n"_s + kDeliverPdu << QString()
        << u"+CMGR"_s << QString();
  }

  void sms_readings() {
    QFETCH(QString, reading);
    QFETCH(QString, hex);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    show_active();
    choose(reading);
    app_->text_box()->set_content(u"kept"_s);
    app_->hex_box()->set_content(hex);
    const auto boxes = click(*app_, kConvertHex);
    QVERIFY(boxes);
    const QString status = app_->status_line()->text();
    if (refusal.isEmpty()) {
      QVERIFY(boxes->isEmpty());
      QCOMPARE(app_->text_box()->content(), text);
      QVERIFY2(status.startsWith(u"Read as "_s + reading + u" (chosen): "_s),
               qPrintable(status));
      QVERIFY2(status.contains(u"\u2192 "_s + QString::number(text.size()) +
                               u" characters."_s),
               qPrintable(status));
      return;
    }
    QCOMPARE(boxes->size(), 1);
    QCOMPARE(boxes->first().title, u"Error"_s);
    QVERIFY2(boxes->first().text.contains(refusal),
             qPrintable(boxes->first().text));
    QCOMPARE(status,
             boxes->first().text + u" The Text box keeps what it had."_s);
    QCOMPARE(app_->text_box()->content(), u"kept"_s);
  }

  // A PDU pasted with its AT header reads as garbage automatically; the
  // status line offers it as an SMS PDU, and taking it chooses that
  // reading, one step that undo takes back.
  void an_sms_pdu_is_offered() {
    show_active();
    const QString hex = u"+CMGR: 0,,29\n"_s + kDeliverPdu + u"\nOK"_s;
    app_->hex_box()->set_content(hex);
    QVERIFY(click(*app_, kConvertHex));
    const QString automatic = app_->text_box()->content();
    QVERIFY2(app_->status_line()->text().endsWith(
                 u" Also readable as SMS PDU: \u201CHello\u201D"_s),
             qPrintable(app_->status_line()->text()));
    QCOMPARE(app_->likelier_button()->text(), u"Read as SMS PDU"_s);
    QTest::mouseClick(app_->likelier_button(), Qt::LeftButton);
    QCOMPARE(app_->text_box()->content(), u"Hello"_s);
    QCOMPARE(app_->read_as()->currentText(), u"SMS PDU"_s);
    app_->text_box()->setFocus();
    QTest::keyClick(app_->text_box(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(app_->text_box()->content(), automatic);
    QCOMPARE(app_->read_as()->currentText(), u"Automatic"_s);
  }

  // While the Hex box holds what was last read, a new choice of either
  // reads it again at once, as one step that undo takes back with the
  // choice; once the Hex box holds something else, a choice waits for
  // the next conversion.
  void a_new_choice_reads_again() {
    show_active();
    app_->hex_box()->set_content(u"{0x0048, 0x0069, 0x0021}"_s);
    QCOMPARE(click(*app_, kConvertHex)->size(), 1);  // an odd digit count
    QCOMPARE(app_->text_box()->content(), QString());

    // Choosing the shape that fits reads it.
    show_active();
    app_->written_as()->setFocus();
    const QList<testing::SeenBox> walked = testing::boxes_shown_by([&] {
      QTest::keyClick(app_->written_as(), Qt::Key_Down);
      QTest::keyClick(app_->written_as(), Qt::Key_Down);
    });
    QVERIFY(walked.isEmpty());
    QCOMPARE(app_->written_as()->currentText(), u"0x 16-bit units"_s);
    QCOMPARE(app_->text_box()->content(), u"Hi!"_s);
    QVERIFY2(app_->status_line()->text().startsWith(
                 u"Read as UTF-16BE from 0x 16-bit units"_s),
             qPrintable(app_->status_line()->text()));
    QCOMPARE(app_->status_line()->accessibleDescription(),
             u"After Written as 0x 16-bit units"_s);

    // A shape the paste does not fit is refused in the status line alone:
    // walking the list by keys meets no box to close at every step.
    const QList<testing::SeenBox> refused = testing::boxes_shown_by(
        [&] { QTest::keyClick(app_->written_as(), Qt::Key_Up); });
    QCOMPARE(app_->written_as()->currentText(), u"0x bytes"_s);
    QVERIFY(refused.isEmpty());
    QVERIFY2(app_->status_line()->text().startsWith(u"Not 0x bytes: "_s),
             qPrintable(app_->status_line()->text()));
    // It names the shape that fits.
    QVERIFY2(app_->status_line()->text().endsWith(
                 u" The Text box keeps what it had. Also readable as 0x "
                 u"16-bit units: \u201CHi!\u201D"_s),
             qPrintable(app_->status_line()->text()));
    QCOMPARE(app_->text_box()->content(), u"Hi!"_s);
    QCOMPARE(QApplication::focusWidget(), app_->written_as());
    app_->hex_box()->set_content(u"0x48, 0x00, 0x69, 0x00"_s);
    QVERIFY(click(*app_, kConvertHex));
    QCOMPARE(app_->text_box()->content(), u"\u4800\u6900"_s);
    app_->read_as()->setFocus();
    QTest::keyClick(app_->read_as(), Qt::Key_Down);
    QTest::keyClick(app_->read_as(), Qt::Key_Down);
    QCOMPARE(app_->read_as()->currentText(), u"UTF-16LE"_s);
    QCOMPARE(app_->text_box()->content(), u"Hi"_s);

    // Undo takes back the reading and the choice; redo makes both.
    app_->text_box()->setFocus();
    QTest::keyClick(app_->text_box(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(app_->text_box()->content(), u"\u4800\u6900"_s);
    QCOMPARE(app_->read_as()->currentText(), u"UTF-16BE"_s);
    QCOMPARE(app_->written_as()->currentText(), u"0x bytes"_s);
    QTest::keyClick(app_->text_box(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(app_->text_box()->content(), u"Hi"_s);
    QCOMPARE(app_->read_as()->currentText(), u"UTF-16LE"_s);

    // An undo that put a choice back is no choice of the user's: picking
    // the item already shown reads nothing again.
    QTest::keyClick(app_->text_box(), Qt::Key_Z, Qt::ControlModifier);
    const QString undone = app_->status_line()->text();
    emit app_->read_as()->activated(app_->read_as()->currentIndex());
    QCOMPARE(app_->status_line()->text(), undone);
    QCOMPARE(app_->text_box()->content(), u"\u4800\u6900"_s);
    app_->read_as()->setFocus();

    // A Hex box that changed keeps the new choice for the next conversion.
    app_->hex_box()->set_content(u"0x00, 0x4F, 0x00, 0x4B"_s);
    QTest::keyClick(app_->read_as(), Qt::Key_Up);
    QCOMPARE(app_->read_as()->currentText(), u"Automatic"_s);
    QCOMPARE(app_->text_box()->content(), u"\u4800\u6900"_s);
    QVERIFY(click(*app_, kConvertHex));
    QCOMPARE(app_->text_box()->content(), u"OK"_s);
  }

  // Plain hex gets no offer of a shape.
  void plain_hex_gets_no_shape_offer_data() {
    QTest::addColumn<QString>("hex");
    QTest::newRow("digits") << u"00480069"_s;
    QTest::newRow("grouped") << u"0048 0069, 0021"_s;
    QTest::newRow("U+ as the rule allows") << u"U+0048 U+0069"_s;
  }

  void plain_hex_gets_no_shape_offer() {
    QFETCH(QString, hex);
    app_->hex_box()->set_content(hex);
    QVERIFY(click(*app_, kConvertHex));
    QVERIFY(app_->likelier_button()->isHidden());
    QVERIFY(!app_->status_line()->text().contains(u"Also readable"_s));
  }

  // An offer is of what the last reading read: taken after the selection
  // is gone or another part is selected, it reads again exactly the part
  // it previewed.
  void likelier_reading_of_a_selection_reads_that_part_data() {
    QTest::addColumn<QString>("then_select");
    QTest::newRow("selection gone") << QString();
    QTest::newRow("another part selected") << u"D8 3D DE 00 00 41"_s;
  }

  void likelier_reading_of_a_selection_reads_that_part() {
    QFETCH(QString, then_select);
    show_active();
    const QString log =
        u"+CMGR: \"REC UNREAD\"\n48 00 69 00 21 00 0A 00\nD8 3D DE 00 00 41"_s;
    app_->hex_box()->set_content(log);
    app_->hex_box()->setFocus();
    select(app_->hex_box(), u"48 00 69 00 21 00 0A 00"_s);
    QTest::keyClick(app_->hex_box(), Qt::Key_Return,
                    Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY2(app_->status_line()->text().endsWith(
                 u"Also readable as UTF-16LE: \u201CHi!\u23CE\u201D"_s),
             qPrintable(app_->status_line()->text()));
    if (then_select.isEmpty()) {
      QTest::mouseClick(app_->hex_box()->viewport(), Qt::LeftButton, {},
                        QPoint(4, 4));
      QVERIFY(!app_->hex_box()->textCursor().hasSelection());
    } else {
      select(app_->hex_box(), then_select);
    }
    QVERIFY(app_->likelier_button()->isVisible());
    QTest::mouseClick(app_->likelier_button(), Qt::LeftButton);
    QCOMPARE(app_->text_box()->content(), u"Hi!\n"_s);
    QCOMPARE(app_->read_as()->currentText(), u"UTF-16LE"_s);
    QVERIFY(app_->status_line()->text().startsWith(
        u"Read as UTF-16LE (chosen): 8 bytes \u2192 4 characters."_s));
    // The link covers the part read: the Text box's first character is
    // the part's first two bytes.
    QVERIFY(app_->link()->holds());
    const auto part = static_cast<std::size_t>(log.indexOf(u"48 00"_s));
    QCOMPARE(app_->link()->highlighted(app_->hex_box()),
             (DigitLink::Span{part, part + 5}));
  }

  // The offer speaks of what the boxes held when it was made: any change
  // to either box takes it down before it could read something else.
  void likelier_reading_goes_when_a_box_changes_data() {
    QTest::addColumn<bool>("in_hex");
    QTest::newRow("other hex pasted") << true;
    QTest::newRow("the text typed into") << false;
  }

  void likelier_reading_goes_when_a_box_changes() {
    QFETCH(bool, in_hex);
    show_active();
    app_->hex_box()->set_content(u"48 00 69 00 21 00 0A 00"_s);
    QVERIFY(click(*app_, kConvertHex));
    QVERIFY(app_->likelier_button()->isVisible());
    TextBox* box = in_hex ? app_->hex_box() : app_->text_box();
    box->setFocus();
    if (in_hex) {
      QApplication::clipboard()->setText(u"0048 0065 006C 006C 006F"_s);
      QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
      QCOMPARE(box->content(), u"0048 0065 006C 006C 006F"_s);
    } else {
      QTest::keyClick(box, Qt::Key_X);
    }
    QVERIFY(app_->likelier_button()->isHidden());
    const QString text = app_->text_box()->content();
    app_->read_likelier();
    QCOMPARE(app_->text_box()->content(), text);
    QCOMPARE(app_->read_as()->currentText(), u"Automatic"_s);
  }

  // Taking an offer chooses its encoding and reads again, as one step:
  // undo takes back both, redo makes both again.
  void undo_of_a_taken_offer_restores_the_choice() {
    show_active();
    app_->hex_box()->set_content(u"48 00 69 00 21 00 0A 00"_s);
    QVERIFY(click(*app_, kConvertHex));
    const QString automatic = app_->text_box()->content();
    QTest::mouseClick(app_->likelier_button(), Qt::LeftButton);
    QCOMPARE(app_->read_as()->currentText(), u"UTF-16LE"_s);
    QCOMPARE(app_->text_box()->content(), u"Hi!\n"_s);

    app_->text_box()->setFocus();
    QTest::keyClick(app_->text_box(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(app_->text_box()->content(), automatic);
    QCOMPARE(app_->read_as()->currentText(), u"Automatic"_s);
    QCOMPARE(app_->status_line()->text(), u"Undid Read as UTF-16LE."_s);
    QTest::keyClick(app_->text_box(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(app_->text_box()->content(), u"Hi!\n"_s);
    QCOMPARE(app_->read_as()->currentText(), u"UTF-16LE"_s);
    QTest::keyClick(app_->text_box(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(app_->read_as()->currentText(), u"Automatic"_s);
    // An ordinary reading after it is automatic again.
    app_->hex_box()->set_content(u"0048 0065 006C 006C 006F"_s);
    QVERIFY(click(*app_, kConvertHex));
    QCOMPARE(app_->text_box()->content(), u"Hello"_s);
  }

  // A selection that holds only the break between two chunks of a long
  // line holds no content: nothing is offered, converted or described.
  void a_selection_of_a_chunk_break_converts_nothing_data() {
    QTest::addColumn<bool>("in_hex");
    QTest::newRow("Text box, 40,000 units") << false;
    QTest::newRow("Hex box, 5,000 digits") << true;
  }

  void a_selection_of_a_chunk_break_converts_nothing() {
    QFETCH(bool, in_hex);
    show_active();
    TextBox* from = in_hex ? app_->hex_box() : app_->text_box();
    TextBox* to = in_hex ? app_->text_box() : app_->hex_box();
    from->set_content(in_hex ? u"0041"_s.repeated(1250)
                             : u"abcd"_s.repeated(10000));
    QVERIFY(click(
        *app_, in_hex ? kConvertHex : u"Convert Text \u2192 UTF-16BE Hex"_s));
    const QString before = to->content();
    const QString status = app_->status_line()->text();
    from->setFocus();
    // The first position whose next one holds no unit: a chunk break.
    int at = 0;
    const int end = from->document()->characterCount() - 1;
    while (at < end && !from->content_between(at, at + 1).isEmpty()) ++at;
    QVERIFY2(at < end, "no chunk break");
    QTextCursor cursor = from->textCursor();
    cursor.setPosition(at);
    cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
    from->setTextCursor(cursor);
    // Convert Selection alone hangs on the selection; the Hex box's Copy
    // Hex As copies the Text box whatever is selected.
    const auto* convert = from->findChild<QAction*>(u"convert_selection"_s);
    QVERIFY(convert != nullptr);
    QVERIFY(!convert->isEnabled());
    QTest::keyClick(from, Qt::Key_Return,
                    Qt::ControlModifier | Qt::ShiftModifier);
    app_->convert_selection(from);
    QCOMPARE(to->content(), before);
    QCOMPARE(app_->status_line()->text(), status);
    QCOMPARE(app_->caret_line()->text(), QString());
    // One unit more, and there is something to convert.
    cursor.setPosition(at + 2, QTextCursor::KeepAnchor);
    from->setTextCursor(cursor);
    QVERIFY(convert->isEnabled());
  }

  // A selection converted from the Text box names a fault where it stands
  // in the box, and one that cuts a surrogate pair takes in the pair.
  void a_selection_is_converted_as_part_of_its_box_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("begin");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("error");
    QTest::newRow("unpaired surrogate, counted from the box's start")
        << u"0123456789X"_s + QChar(0xD83D) + u"Y"_s << 8 << 13 << QString()
        << u"Text holds an unpaired surrogate U+D83D at position 11."_s;
    QTest::newRow("both edges inside pairs")
        << u"ab\U0001F600cd\U0001F600"_s << 3 << 7
        << u"D83DDE0000630064D83DDE00"_s << QString();
    QTest::newRow("end inside a pair")
        << u"ab\U0001F600cd"_s << 1 << 3 << u"0062D83DDE00"_s << QString();
  }

  void a_selection_is_converted_as_part_of_its_box() {
    QFETCH(QString, text);
    QFETCH(int, begin);
    QFETCH(int, end);
    QFETCH(QString, hex);
    QFETCH(QString, error);
    show_active();
    app_->hex_box()->set_content(u"before"_s);
    app_->text_box()->set_content(text);
    const UnitDocument units = app_->text_box()->units();
    QTextCursor cursor = app_->text_box()->textCursor();
    cursor.setPosition(units.position_of_unit(begin));
    cursor.setPosition(units.position_of_unit(end), QTextCursor::KeepAnchor);
    app_->text_box()->setTextCursor(cursor);
    const auto boxes = testing::boxes_shown_by(
        [&] { app_->convert_selection(app_->text_box()); });
    if (error.isEmpty()) {
      QCOMPARE(boxes.size(), 0);
      QCOMPARE(app_->hex_box()->content(), hex);
    } else {
      QCOMPARE(boxes.size(), 1);
      QCOMPARE(boxes.at(0).text, error);
      QCOMPARE(app_->hex_box()->content(), u"before"_s);
    }
  }

  // Without a selection there is nothing to convert: the menu item is off
  // and the keys leave both boxes alone.
  void no_selection_converts_nothing() {
    show_active();
    app_->text_box()->set_content(u"Hi"_s);
    app_->hex_box()->set_content(u"before"_s);
    app_->text_box()->setFocus();
    QTest::keyClick(app_->text_box(), Qt::Key_Return,
                    Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(app_->hex_box()->content(), u"before"_s);
    QCOMPARE(app_->text_box()->content(), u"Hi"_s);
    auto* convert = app_->text_box()->findChild<QAction*>(
        u"convert_selection"_s, Qt::FindDirectChildrenOnly);
    QVERIFY(convert != nullptr);
    QVERIFY(!convert->isEnabled());
  }
};

}  // namespace tavrolin

QTEST_MAIN(tavrolin::ReadingTest)
#include "reading_test.moc"
