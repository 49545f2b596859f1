// The box's clipboard rules without a box: the text another program's paste
// or drop carries comes in unit for unit, and a drop lands where the
// pointer is, a moved selection leaving its place in the same undo step.
#include "app/box/box_clipboard.h"

#include <QMimeData>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>

#include "tests/support/window_test_support.h"

using tavrolin::UnitDocument;
using tavrolin::testing::units;
using namespace Qt::Literals::StringLiterals;

namespace {

// Long enough that no line of these cases is cut into chunks, so that
// positions count units.
constexpr int kChunk = 1024;

const QString kUtf8Text = u"text/plain;charset=utf-8"_s;
const QByteArray kUtf8Bom("\xEF\xBB\xBF");

}  // namespace

class BoxClipboardTest : public QObject {
  Q_OBJECT

 private slots:
  void takes_text_qt_reads_data();
  void takes_text_qt_reads();
  void reads_text_with_its_leading_bom_data();
  void reads_text_with_its_leading_bom();
  void a_drop_lands_at_the_pointer_data();
  void a_drop_lands_at_the_pointer();
};

void BoxClipboardTest::takes_text_qt_reads_data() {
  QTest::addColumn<QString>("format");
  QTest::addColumn<bool>("taken");
  QTest::newRow("plain text") << u"text/plain"_s << true;
  // Qt reads it as text but does not count it as such.
  QTest::newRow("UTF-8 text alone") << kUtf8Text << true;
  QTest::newRow("HTML alone") << u"text/html"_s << false;
}

void BoxClipboardTest::takes_text_qt_reads() {
  QFETCH(QString, format);
  QFETCH(bool, taken);
  QMimeData mime;
  mime.setData(format, "ab");
  QCOMPARE(tavrolin::holds_text(&mime), taken);
}

void BoxClipboardTest::reads_text_with_its_leading_bom_data() {
  // Text as Qt holds it (set as a QString), or raw UTF-8 bytes as another
  // program offers them; either may be null.
  QTest::addColumn<QString>("text");
  QTest::addColumn<QByteArray>("utf8");
  QTest::addColumn<QString>("read");
  QTest::newRow("UTF-8 with a leading BOM")
      << QString() << kUtf8Bom + "ab" << units(u"\uFEFFab");
  QTest::newRow("a BOM alone is something to paste")
      << QString() << kUtf8Bom << units(u"\uFEFF");
  QTest::newRow("UTF-8 without a BOM gains none")
      << QString() << QByteArray("ab") << u"ab"_s;
  QTest::newRow("a BOM inside stays where it is")
      << QString() << "a" + kUtf8Bom + "b" << units(u"a\uFEFFb");
  QTest::newRow("text with its BOM is not given another")
      << units(u"\uFEFFab") << QByteArray() << units(u"\uFEFFab");
}

void BoxClipboardTest::reads_text_with_its_leading_bom() {
  QFETCH(QString, text);
  QFETCH(QByteArray, utf8);
  QFETCH(QString, read);
  QMimeData mime;
  if (!text.isNull()) mime.setText(text);
  if (!utf8.isNull()) mime.setData(kUtf8Text, utf8);
  QCOMPARE(tavrolin::text_of(mime), read);
}

void BoxClipboardTest::a_drop_lands_at_the_pointer_data() {
  // "ab\rdef": positions count units, the CR a mark.
  QTest::addColumn<int>("selection_start");
  QTest::addColumn<int>("selection_end");
  QTest::addColumn<int>("target");
  QTest::addColumn<bool>("moved");
  // The content after the drop; null where nothing moves.
  QTest::addColumn<QString>("after");
  QTest::newRow("copy into its own selection")
      << 1 << 3 << 2 << false << units(u"abb\r\rdef");
  QTest::newRow("copy to the end")
      << 1 << 3 << 6 << false << units(u"ab\rdefb\r");
  QTest::newRow("move to the start")
      << 2 << 4 << 0 << true << units(u"\rdabef");
  QTest::newRow("move to just before itself")
      << 2 << 4 << 1 << true << units(u"a\rdbef");
  QTest::newRow("move to just after itself")
      << 1 << 3 << 4 << true << units(u"adb\ref");
  QTest::newRow("move to the end") << 1 << 3 << 6 << true << units(u"adefb\r");
  QTest::newRow("move onto its start") << 1 << 3 << 1 << true << QString();
  QTest::newRow("move into itself") << 1 << 3 << 2 << true << QString();
  QTest::newRow("move onto its end") << 1 << 3 << 3 << true << QString();
}

void BoxClipboardTest::a_drop_lands_at_the_pointer() {
  QFETCH(int, selection_start);
  QFETCH(int, selection_end);
  QFETCH(int, target);
  QFETCH(bool, moved);
  QFETCH(QString, after);
  const QString before = units(u"ab\rdef");
  QTextDocument document;
  UnitDocument doc(&document);
  QTextCursor cursor(&document);
  doc.insert(cursor, before, kChunk);

  const std::optional<int> at =
      tavrolin::drop_position(target, selection_start, selection_end, moved);
  QCOMPARE(at.has_value(), !after.isNull());
  if (!at) return;
  QTextCursor edit(&document);
  edit.setPosition(selection_start);
  edit.setPosition(selection_end, QTextCursor::KeepAnchor);
  const QString dragged =
      doc.read(selection_start, selection_end, UnitDocument::Reading::content);
  if (!moved) edit.clearSelection();
  doc.replace(edit, *at, *at, dragged, kChunk);
  QCOMPARE(doc.content(), after);
  // The text goes in where it was dropped, the caret after it.
  QCOMPARE(doc.read(edit.position() - static_cast<int>(dragged.size()),
                    edit.position(), UnitDocument::Reading::content),
           dragged);
  // One undo step takes the whole drop back.
  document.undo();
  QCOMPARE(doc.content(), before);
}

QTEST_MAIN(BoxClipboardTest)
#include "box_clipboard_test.moc"
