// Copy Hex As: the Text box's hex in each style, reached through the Hex
// box's context menu and the Copy Hex button's, onto the clipboard.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QtTest>
#include <memory>

#include "app/box/text_box.h"
#include "app/box/utf16_bridge.h"
#include "app/window/app.h"
#include "codec/hex_codec.h"
#include "tests/support/window_test_support.h"

namespace tavrolin {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::copy_hex_as_menu;
using testing::menu_entry;

const QString kOldClipboard = u"old clipboard"_s;
const QString kHexBox = u"hex box content"_s;
const QStringList kStyleNames = {u"Spaced Bytes"_s, u"C Array"_s,
                                 u"\\x Escapes"_s,  u"\\u Escapes"_s,
                                 u"UTF-16LE Hex"_s, u"UTF-8 Hex"_s};

QStringList texts_of(const QMenu* menu) {
  QStringList texts;
  for (const QAction* action : menu->actions()) texts << action->text();
  return texts;
}

// Presses `key` on `menu` until `wanted` is its active action; false if
// it never is after a round through all of them.
bool walk_to(QMenu* menu, const QAction* wanted, Qt::Key key = Qt::Key_Down) {
  for (qsizetype i = 0; i <= menu->actions().size(); ++i) {
    if (menu->activeAction() == wanted) return true;
    QTest::keyClick(menu, key);
  }
  return menu->activeAction() == wanted;
}

}  // namespace

class CopyHexAsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<App> app_;

  // The Text box holds `text`, the Hex box something else and the
  // clipboard something older, so a test sees what a copy touched.
  void fill(const QString& text) {
    app_->text_box()->set_content(text);
    app_->hex_box()->set_content(kHexBox);
    QGuiApplication::clipboard()->setText(kOldClipboard);
  }

  void show_active() {
    app_->show();
    app_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(app_.get()));
  }

 private slots:
  void init() { app_ = std::make_unique<App>(); }

  void cleanup() {
    const QStringList leaked = testing::left_behind(app_.get());
    app_.reset();
    QVERIFY2(leaked.isEmpty(), qPrintable(leaked.join(u", ")));
  }

  // The Hex box's context menu offers every style by name, in this order;
  // the Text box's menu has no such entry.
  void hex_box_offers_every_style() {
    const QMenu* menu = copy_hex_as_menu(app_->hex_box());
    QVERIFY(menu != nullptr);
    QCOMPARE(menu->title(), u"Copy Hex As"_s);
    QCOMPARE(texts_of(menu), kStyleNames);
    QVERIFY(copy_hex_as_menu(app_->text_box()) == nullptr);
  }

  void copies_the_text_box_as_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("status");
    // A letter, ISO-8859-1, CJK and an emoji (a surrogate pair).
    const QString mixed = u"A\u00E9\u4E2D\U0001F600"_s;
    const QString mixed_status = u"Copied 4 characters from the Text box as "_s;
    QTest::newRow("Spaced Bytes")
        << mixed << u"Spaced Bytes"_s << u"00 41 00 E9 4E 2D D8 3D DE 00"_s
        << mixed_status + u"Spaced Bytes."_s;
    QTest::newRow("C Array")
        << mixed << u"C Array"_s
        << u"{0x00, 0x41, 0x00, 0xE9, 0x4E, 0x2D, 0xD8, 0x3D, 0xDE, 0x00}"_s
        << mixed_status + u"C Array."_s;
    QTest::newRow("\\x Escapes")
        << mixed << u"\\x Escapes"_s
        << u"\\x00\\x41\\x00\\xE9\\x4E\\x2D\\xD8\\x3D\\xDE\\x00"_s
        << mixed_status + u"\\x Escapes."_s;
    QTest::newRow("\\u Escapes")
        << mixed << u"\\u Escapes"_s << u"\\u0041\\u00E9\\u4E2D\\uD83D\\uDE00"_s
        << mixed_status + u"\\u Escapes."_s;
    QTest::newRow("UTF-16LE Hex")
        << mixed << u"UTF-16LE Hex"_s << u"4100E9002D4E3DD800DE"_s
        << mixed_status + u"UTF-16LE Hex."_s;
    QTest::newRow("UTF-8 Hex")
        << mixed << u"UTF-8 Hex"_s << u"41C3A9E4B8ADF09F9880"_s
        << mixed_status + u"UTF-8 Hex."_s;
    // Past 16 bytes a C array goes on in a second line, lined up.
    QTest::newRow("C Array, two lines, a line feed among the bytes")
        << u"ABCDEFGH\n"_s << u"C Array"_s
        << u"{0x00, 0x41, 0x00, 0x42, 0x00, 0x43, 0x00, 0x44, 0x00, 0x45, "
           u"0x00, 0x46, 0x00, 0x47, 0x00, 0x48,\n 0x00, 0x0A}"_s
        << u"Copied 9 characters from the Text box as C Array."_s;
    QTest::newRow("C Array, empty Text box")
        << QString() << u"C Array"_s << u"{}"_s
        << u"Copied the empty Text box as C Array."_s;
    QTest::newRow("Spaced Bytes, empty Text box")
        << QString() << u"Spaced Bytes"_s << QString()
        << u"Copied the empty Text box as Spaced Bytes."_s;
    // Every style but UTF-8 writes a lone surrogate as its unit.
    QTest::newRow("\\u Escapes, a lone surrogate")
        << u"A"_s + QChar(0xD800) << u"\\u Escapes"_s << u"\\u0041\\uD800"_s
        << u"Copied 2 characters from the Text box as \\u Escapes."_s;
  }

  // Through the Hex box's submenu: the clipboard holds exactly the hex,
  // the boxes keep their content and the "Copied" box confirms it.
  void copies_the_text_box_as() {
    QFETCH(QString, text);
    QFETCH(QString, style);
    QFETCH(QString, clipboard);
    QFETCH(QString, status);
    fill(text);
    const QMenu* menu = copy_hex_as_menu(app_->hex_box());
    QVERIFY(menu != nullptr);
    QAction* entry = menu_entry(menu, style);
    QVERIFY(entry != nullptr);

    const auto boxes = testing::boxes_shown_by([entry] { entry->trigger(); });
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).title, u"Copied"_s);
    QCOMPARE(boxes.at(0).text, u"Copied to clipboard."_s);
    QVERIFY(!boxes.at(0).wait_cursor);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    QCOMPARE(app_->text_box()->content(), text);
    QCOMPARE(app_->hex_box()->content(), kHexBox);
    QCOMPARE(app_->status_line()->text(), status);
    QCOMPARE(app_->status_line()->accessibleDescription(),
             u"After Copy Hex As "_s + style);
  }

  // UTF-8 has no bytes for a lone surrogate: the "Error" box gives the
  // core's reason and the clipboard keeps what it had.
  void refuses_what_the_style_cannot_write() {
    const QString text = u"A"_s + QChar(0xD800) + u"B"_s;
    fill(text);
    const QString reason = testing::core_failure(
        [&] { return format_hex_as(units_of(text), HexStyle::utf8_hex); });
    QCOMPARE(reason,
             u"Text holds an unpaired surrogate U+D800 at position 1."_s);
    QAction* entry =
        menu_entry(copy_hex_as_menu(app_->hex_box()), u"UTF-8 Hex"_s);
    QVERIFY(entry != nullptr);

    const auto boxes = testing::boxes_shown_by([entry] { entry->trigger(); });
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).title, u"Error"_s);
    QCOMPARE(boxes.at(0).text, reason);
    QCOMPARE(QGuiApplication::clipboard()->text(), kOldClipboard);
    QCOMPARE(app_->text_box()->content(), text);
    QCOMPARE(app_->hex_box()->content(), kHexBox);
    QCOMPARE(app_->status_line()->text(),
             u"Not copied as UTF-8 Hex; the clipboard keeps what it had."_s);
  }

  // The menu key (or Shift+F10) in the Hex box opens its context menu; the
  // arrow keys reach the submenu and an entry, Return copies.
  void reached_by_keys_from_the_hex_box() {
    fill(u"Hi"_s);
    show_active();
    TextBox* box = app_->hex_box();
    box->setFocus();
    const QPoint at = box->cursorRect().center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at,
                            box->mapToGlobal(at));
    QApplication::sendEvent(box, &event);
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(
                     QApplication::activePopupWidget())) != nullptr);
    QMenu* styles = copy_hex_as_menu(box);
    QVERIFY(styles != nullptr);
    QVERIFY(menu->actions().contains(styles->menuAction()));
    QVERIFY(walk_to(menu, styles->menuAction()));
    QTest::keyClick(menu, Qt::Key_Right);
    QTRY_COMPARE(QApplication::activePopupWidget(), styles);
    QVERIFY(walk_to(styles, menu_entry(styles, u"C Array"_s)));

    const auto boxes = testing::boxes_shown_by(
        [styles] { QTest::keyClick(styles, Qt::Key_Return); });
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).title, u"Copied"_s);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             u"{0x00, 0x48, 0x00, 0x69}"_s);
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    QCOMPARE(box->content(), kHexBox);
  }

  // The Copy Hex button's click still copies the Hex box at once, no menu
  // in between; its context menu (right-click, menu key) offers the
  // styles.
  void copy_hex_button_keeps_its_click() {
    fill(u"Hi"_s);
    show_active();
    QPushButton* button = testing::find_button(*app_, u"Copy Hex"_s);
    QVERIFY(button != nullptr);
    QVERIFY(button->menu() == nullptr);

    const auto clicked = testing::click(*app_, u"Copy Hex"_s);
    QVERIFY(clicked);
    QCOMPARE(clicked->size(), 1);
    QCOMPARE(clicked->at(0).title, u"Copied"_s);
    QCOMPARE(QGuiApplication::clipboard()->text(), kHexBox);
    QVERIFY(QApplication::activePopupWidget() == nullptr);

    const QPoint at = button->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                            button->mapToGlobal(at));
    QApplication::sendEvent(button, &event);
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(
                     QApplication::activePopupWidget())) != nullptr);
    QCOMPARE(texts_of(menu), kStyleNames);
    QAction* entry = menu_entry(menu, u"\\u Escapes"_s);
    QVERIFY(entry != nullptr);
    menu->close();
    const auto boxes = testing::boxes_shown_by([entry] { entry->trigger(); });
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).title, u"Copied"_s);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"\\u0048\\u0069"_s);
  }
};

}  // namespace tavrolin

QTEST_MAIN(tavrolin::CopyHexAsTest)
#include "copy_hex_as_test.moc"
