// The fields panel after a reading as SMS PDU: the rows the core reads, a
// row selecting its digits in the Hex box, the panel going with what it
// speaks of, and its place in the window's keyboard order and size.
#include "app/window/pdu_panel.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QString>
#include <QTreeView>
#include <QtTest>
#include <memory>

#include "app/box/text_box.h"
#include "app/box/utf16_bridge.h"
#include "app/window/app.h"
#include "sms/sms.h"
#include "tests/support/window_test_support.h"

namespace tavrolin {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::click;

const QString kConvertHex = QStringLiteral("Convert Hex \u2192 Text");

// An SMS-DELIVER from +31641600986 with its SMSC part, "Hello" in UCS-2,
// as a modem answers AT+CMGR.
const QString kHeader = QStringLiteral("+CMGR: 0,,29\n");
const QString kPdu = QStringLiteral(
    "07911326040000F0040B911346610089F60008204011329070000A00480065006C006C"
    "006F");
const QString kReply = kHeader + kPdu + u"\nOK"_s;

QString text_of(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

// The units selected in `box`.
QString selected(const TextBox* box) {
  const QTextCursor cursor = box->textCursor();
  return box->content_between(cursor.selectionStart(), cursor.selectionEnd());
}

}  // namespace

class PduPanelTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<App> app_;

  [[nodiscard]] QTreeView* table() const {
    return app_->findChild<QTreeView*>(u"pdu_fields"_s);
  }

  // Rows of the table, and the text of one cell.
  [[nodiscard]] int row_count() const { return table()->model()->rowCount(); }
  [[nodiscard]] QModelIndex cell(int row, int column = 0) const {
    return table()->model()->index(row, column);
  }
  [[nodiscard]] QString text_at(int row, int column) const {
    return cell(row, column).data().toString();
  }

  void show_active() {
    app_->show();
    app_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(app_.get()));
  }

  // Reads the Hex box, holding `hex`, as an SMS PDU.
  void read_pdu(const QString& hex) {
    const int index = app_->read_as()->findText(u"SMS PDU"_s);
    QVERIFY(index >= 0);
    app_->read_as()->setCurrentIndex(index);
    app_->hex_box()->set_content(hex);
    const auto boxes = click(*app_, kConvertHex);
    QVERIFY(boxes && boxes->isEmpty());
    QCOMPARE(app_->text_box()->content(), u"Hello"_s);
  }

 private slots:
  void init() { app_ = std::make_unique<App>(); }

  void cleanup() {
    const QStringList leaked = testing::left_behind(app_.get());
    app_.reset();
    QVERIFY2(leaked.isEmpty(), qPrintable(leaked.join(u", ")));
  }

  // One row a field as the core reads it; walking down the rows by keys
  // selects each field's digits in the Hex box, also when only a selection
  // of the box was read, and the focus stays on the rows.
  void rows_select_their_digits_data() {
    QTest::addColumn<bool>("selection");
    QTest::newRow("the whole reply") << false;
    QTest::newRow("the PDU line selected") << true;
  }
  void rows_select_their_digits() {
    QFETCH(bool, selection);
    show_active();
    QVERIFY(!app_->pdu_panel()->isVisible());
    if (selection) {
      const int index = app_->read_as()->findText(u"SMS PDU"_s);
      app_->read_as()->setCurrentIndex(index);
      app_->hex_box()->set_content(kReply);
      const UnitDocument units = app_->hex_box()->units();
      QTextCursor cursor = app_->hex_box()->textCursor();
      cursor.setPosition(units.position_of_unit(kHeader.size()));
      cursor.setPosition(units.position_of_unit(kHeader.size() + kPdu.size()),
                         QTextCursor::KeepAnchor);
      app_->hex_box()->setTextCursor(cursor);
      app_->convert_selection(app_->hex_box());
      QCOMPARE(app_->text_box()->content(), u"Hello"_s);
    } else {
      read_pdu(kReply);
    }
    QTreeView* rows = table();
    QVERIFY(rows != nullptr);
    QVERIFY(app_->pdu_panel()->isVisible());
    QCOMPARE(rows->accessibleName(), u"PDU fields"_s);
    const QAbstractItemModel* model = rows->model();
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), u"Field"_s);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), u"Digits"_s);
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), u"Meaning"_s);

    // What the core reads from the same units, the AT header's length
    // among the fields when it was read too.
    const QString read = selection ? kPdu : kReply;
    const qsizetype read_from = selection ? kHeader.size() : 0;
    const sms::SmsReading core = sms::read_sms(units_of(read));
    QCOMPARE(core.messages.size(), std::size_t{1});
    const std::vector<sms::Field>& fields = core.messages.front().fields;
    QCOMPARE(row_count(), static_cast<int>(fields.size()));
    int sender = -1;
    for (int i = 0; i < row_count(); ++i) {
      const sms::Field& field = fields[static_cast<std::size_t>(i)];
      QCOMPARE(text_at(i, 0), text_of(field.name));
      QCOMPARE(text_at(i, 1), text_of(field.typed));
      QCOMPARE(text_at(i, 2), text_of(field.meaning));
      for (int column = 0; column < 3; ++column)
        QVERIFY(!(cell(i, column).flags() & Qt::ItemIsEditable));
      if (field.name == "TP-OA") sender = i;
    }
    QVERIFY(sender > 0);
    QCOMPARE(text_at(sender, 1), u"0B 91 1346610089F6"_s);
    QCOMPARE(text_at(sender, 2),
             u"+31641600986, international, ISDN, sender"_s);

    // The focus lands on the first row without choosing it; each Down
    // chooses the next one.
    rows->setFocus();
    QCOMPARE(QApplication::focusWidget(), rows);
    QCOMPARE(rows->currentIndex().row(), 0);
    for (int i = 0; i < sender; ++i) QTest::keyClick(rows, Qt::Key_Down);
    QCOMPARE(rows->selectionModel()->selectedRows(),
             QModelIndexList{cell(sender)});
    QCOMPARE(selected(app_->hex_box()), u"0B911346610089F6"_s);
    QCOMPARE(QApplication::focusWidget(), rows);

    // Every row selects exactly the digits the core gives for it.
    for (int i = sender + 1; i < row_count(); ++i) {
      QTest::keyClick(rows, Qt::Key_Down);
      const sms::Span digits = fields[static_cast<std::size_t>(i)].digits;
      const qsizetype begin = read_from + static_cast<qsizetype>(digits.begin);
      QCOMPARE(
          selected(app_->hex_box()),
          kReply.mid(begin, static_cast<qsizetype>(digits.end - digits.begin)));
    }
    QCOMPARE(QApplication::focusWidget(), rows);
  }

  // A row selects the units that wrote its digits wherever they stand: in
  // a listing, whose PDUs each get a heading row selecting the whole PDU,
  // and in a shape, where a field's digits are spread over its items.
  void rows_select_where_the_digits_stand_data() {
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("written_as");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("selection");
    QString bytes_0x;
    for (qsizetype i = 0; i < kPdu.size(); i += 2)
      bytes_0x += (i > 0 ? u", 0x"_s : u"0x"_s) + kPdu.mid(i, 2);
    QTest::newRow("a listing, the second PDU")
        << u"+CMGL: 1,0,,29\n"_s + kPdu + u"\n+CMGL: 2,0,,29\n"_s + kPdu +
               u"\nOK"_s
        << u"Automatic"_s << u"PDU 2 of 2: SMS-DELIVER, +31641600986"_s << kPdu;
    QTest::newRow("0x bytes, the sender")
        << bytes_0x << u"0x bytes"_s << u"TP-OA"_s
        << u"0x0B, 0x91, 0x13, 0x46, 0x61, 0x00, 0x89, 0xF6"_s;
  }
  void rows_select_where_the_digits_stand() {
    QFETCH(QString, hex);
    QFETCH(QString, written_as);
    QFETCH(QString, row);
    QFETCH(QString, selection);
    show_active();
    app_->read_as()->setCurrentIndex(app_->read_as()->findText(u"SMS PDU"_s));
    const int shape = app_->written_as()->findText(written_as);
    QVERIFY(shape >= 0);
    app_->written_as()->setCurrentIndex(shape);
    app_->hex_box()->set_content(hex);
    const auto boxes = click(*app_, kConvertHex);
    QVERIFY(boxes && boxes->isEmpty());
    QVERIFY(app_->pdu_panel()->isVisible());
    const QModelIndexList found = table()->model()->match(
        cell(0), Qt::DisplayRole, row, -1, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    // A heading is one line across the table, with no digits of its own.
    const int at = found.front().row();
    QCOMPARE(table()->isFirstColumnSpanned(at, QModelIndex()),
             text_at(at, 1).isEmpty());
    table()->setFocus();
    table()->setCurrentIndex(found.front());
    QCOMPARE(selected(app_->hex_box()), selection);
    QCOMPARE(QApplication::focusWidget(), table());
  }

  // The panel speaks of what was read: another reading of the Hex box, a
  // refusal included, an edit of it, or the undo of the reading takes the
  // panel and its rows away.
  void the_panel_goes_with_its_reading_data() {
    QTest::addColumn<QString>("read_as");
    QTest::addColumn<int>("error_boxes");
    QTest::newRow("read automatically") << u"Automatic"_s << 0;
    QTest::newRow("refused as GSM 7-bit") << u"GSM 7-bit (unpacked)"_s << 1;
    QTest::newRow("edited") << QString() << 0;
    QTest::newRow("undone") << u"undo"_s << 0;
  }
  void the_panel_goes_with_its_reading() {
    QFETCH(QString, read_as);
    QFETCH(int, error_boxes);
    show_active();
    read_pdu(kReply);
    QVERIFY(app_->pdu_panel()->isVisible());
    QVERIFY(row_count() > 0);
    if (read_as == u"undo") {
      app_->text_box()->setFocus();
      QTest::keyClick(app_->text_box(), Qt::Key_Z, Qt::ControlModifier);
      QCOMPARE(app_->text_box()->content(), QString());
    } else if (read_as.isEmpty()) {
      QTextCursor end = app_->hex_box()->textCursor();
      end.movePosition(QTextCursor::End);
      app_->hex_box()->setTextCursor(end);
      app_->hex_box()->setFocus();
      QTest::keyClick(app_->hex_box(), Qt::Key_Space);
      QCOMPARE(app_->hex_box()->content(), kReply + u' ');
    } else {
      const int index = app_->read_as()->findText(read_as);
      QVERIFY(index >= 0);
      app_->read_as()->setCurrentIndex(index);
      const auto boxes = click(*app_, kConvertHex);
      QVERIFY(boxes);
      QCOMPARE(boxes->size(), error_boxes);
      QCOMPARE(app_->hex_box()->content(), kReply);
    }
    QVERIFY(!app_->pdu_panel()->isVisible());
    QCOMPARE(row_count(), 0);
  }

  // Ctrl+Tab reaches the rows after the window's choices and leaves them
  // for the next control; Ctrl+Shift+Tab goes back the same way.
  void ctrl_tab_reaches_and_leaves_the_rows() {
    show_active();
    read_pdu(kReply);
    QTreeView* rows = table();
    app_->written_as()->setFocus();
    QTest::keyClick(app_->written_as(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), rows);
    QTest::keyClick(rows, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), app_->text_box());
    QTest::keyClick(app_->text_box(), Qt::Key_Backtab,
                    Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), rows);
    QTest::keyClick(rows, Qt::Key_Backtab,
                    Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), app_->written_as());
    // Passing through chose no row: the Hex box keeps its caret.
    QVERIFY(rows->selectionModel()->selectedRows().isEmpty());
  }

  // At the window's minimum size, the usual one or a small screen's free
  // area, the panel takes its rows and scrolls the rest; the boxes give up
  // the height, and every control stays whole inside the window, in its
  // order from top to bottom.
  void the_window_at_its_minimum_keeps_every_control_data() {
    QTest::addColumn<QSize>("screen");
    QTest::newRow("a screen that takes the usual minimum") << QSize(1280, 800);
    QTest::newRow("a screen smaller than it") << QSize(800, 480);
  }
  void the_window_at_its_minimum_keeps_every_control() {
    QFETCH(QSize, screen);
    app_->fit_to(screen);
    QCOMPARE(app_->minimumSize(), window_sizes(screen).minimum);
    app_->resize(app_->minimumSize());
    show_active();
    read_pdu(kReply);
    QCOMPARE(app_->size(), app_->minimumSize());
    QTreeView* rows = table();
    QVERIFY(row_count() > PduPanel::kRowsShown);
    QVERIFY(rows->verticalScrollBar()->isVisible());
    const int row_height = rows->sizeHintForRow(0);
    QVERIFY(rows->viewport()->height() >= PduPanel::kRowsShown * row_height);
    QVERIFY(rows->viewport()->height() <
            (PduPanel::kRowsShown + 1) * row_height);
    const auto top_of = [&](const QWidget* widget) {
      return widget->mapTo(app_.get(), QPoint(0, 0)).y();
    };
    QVERIFY(top_of(app_->hex_box()) + app_->hex_box()->height() <=
            top_of(app_->pdu_panel()));
    QVERIFY(top_of(app_->pdu_panel()) + app_->pdu_panel()->height() <=
            top_of(app_->status_line()));
    for (const QWidget* control : app_->findChildren<QWidget*>()) {
      if (!control->isVisible() || control->isWindow()) continue;
      const QRect in_window(control->mapTo(app_.get(), QPoint(0, 0)),
                            control->size());
      QVERIFY2(app_->rect().contains(in_window),
               qPrintable(control->objectName() + u' ' +
                          control->metaObject()->className()));
    }
    for (const TextBox* box : {app_->text_box(), app_->hex_box()}) {
      QVERIFY2(box->height() >= box->minimumSizeHint().height(),
               qPrintable(box->objectName()));
    }
  }
};

}  // namespace tavrolin

QTEST_MAIN(tavrolin::PduPanelTest)
#include "pdu_panel_test.moc"
