// The row arithmetic of the Hex box on its own: rows of digits measured by
// the layout itself, chunks of whole rows, and which chunks an edit moved.
#include "app/box/row_policy.h"

#include <QFontMetricsF>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <memory>

#include "app/box/unit_document.h"
#include "codec/hex_codec.h"

namespace rows = tavrolin::rows;
using namespace Qt::Literals::StringLiterals;

class RowPolicyTest : public QObject {
  Q_OBJECT

 private slots:
  void chunks_hold_whole_rows_data();
  void chunks_hold_whole_rows();
  void rows_are_whole_at_the_width_given();
  void edited_chunks_data();
  void edited_chunks();
  void free_chunks_keep_no_margin();
};

void RowPolicyTest::chunks_hold_whole_rows_data() {
  QTest::addColumn<int>("columns");
  QTest::addColumn<int>("chunk");
  QTest::newRow("one column") << 1 << 1024;
  QTest::newRow("rounded down to whole rows") << 100 << 1000;
  QTest::newRow("divides evenly") << 64 << 1024;
  QTest::newRow("a row longer than a chunk") << 2000 << 2000;
  QTest::newRow("no column is one") << 0 << 1024;
}

void RowPolicyTest::chunks_hold_whole_rows() {
  QFETCH(int, columns);
  QFETCH(int, chunk);
  QCOMPARE(rows::whole_row_chunk_units(columns), chunk);
}

void RowPolicyTest::rows_are_whole_at_the_width_given() {
  // At the width it gives, a row holds as many digits whichever digit ends
  // it, and that width is at most one digit narrower than asked.
  const QFont font = rows::hex_cell_font();
  const QTextOption option;
  const qreal advance = QFontMetricsF(font).horizontalAdvance(u'0');
  for (int width = 60; width < 400; width += 7) {
    const int fitted = rows::width_for_whole_rows(font, option, width);
    QVERIFY(fitted <= width);
    QVERIFY2(width - fitted <= advance + 1, qPrintable(QString::number(width)));
    const int columns = rows::digits_in_row(font, option, u'0', fitted);
    for (const char16_t digit : tavrolin::kHexDigitUnits) {
      QVERIFY2(
          rows::digits_in_row(font, option, QChar(digit), fitted) == columns,
          qPrintable(u"width %1, digit %2"_s.arg(width).arg(QChar(digit))));
    }
  }
}

void RowPolicyTest::edited_chunks_data() {
  QTest::addColumn<int>("cut_at");
  QTest::addColumn<int>("from");
  QTest::addColumn<int>("to");
  QTest::addColumn<int>("breaks");
  QTest::addColumn<bool>("whole");
  // Two lines of 24 digits with rows of 4 digits; positions of the first
  // line run 0-26 with chunks of 8 (two breaks), 0-27 with chunks of 6.
  QTest::newRow("chunks of whole rows") << 8 << 0 << 0 << 2 << true;
  QTest::newRow("chunks of short rows") << 6 << 0 << 0 << 3 << false;
  QTest::newRow("from the second chunk on") << 6 << 8 << 8 << 2 << false;
  QTest::newRow("a short last chunk is whole") << 6 << 21 << 21 << 0 << true;
}

void RowPolicyTest::edited_chunks() {
  QFETCH(int, cut_at);
  QFETCH(int, from);
  QFETCH(int, to);
  QFETCH(int, breaks);
  QFETCH(bool, whole);
  QTextDocument document;
  tavrolin::UnitDocument units(&document);
  QTextCursor cursor(&document);
  const QString line(24, u'A');
  units.insert(cursor, line + u'\n' + line, cut_at);
  const rows::EditedChunks chunks = rows::edited_chunks(&document, from, to, 4);
  QCOMPARE(chunks.breaks, breaks);
  QCOMPARE(chunks.whole, whole);
  // To the end of the edited line, not beyond.
  QCOMPARE(chunks.stop, units.line_at(from).stop());
}

void RowPolicyTest::free_chunks_keep_no_margin() {
  const tavrolin::FreeChunks free;
  QCOMPARE(free.chunk_units(), 16384);
  QCOMPARE(free.right_margin(500, 17), 0);
  QCOMPARE(free.mark_cell_width(QFont()), 0.0);
}

QTEST_MAIN(RowPolicyTest)
#include "row_policy_test.moc"
