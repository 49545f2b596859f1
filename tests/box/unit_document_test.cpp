// The unit document on its own, without a box: what goes in reads back
// exactly, long lines are cut into chunks (of 4 units here, so that every
// case shows its breaks), and lines, marks and word stops are told right
// across them.
#include "app/box/unit_document.h"

#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>

#include "app/box/marks.h"
#include "tests/support/window_test_support.h"

using tavrolin::UnitDocument;
using tavrolin::testing::units;
using Reading = tavrolin::UnitDocument::Reading;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kChunk = 4;

// A document holding `text` put in by the unit document, cut at kChunk.
std::unique_ptr<QTextDocument> document_of(const QString& text) {
  auto document = std::make_unique<QTextDocument>();
  UnitDocument doc(document.get());
  QTextCursor cursor(document.get());
  doc.insert(cursor, text, kChunk);
  return document;
}

// The length of every block, in order.
QList<int> block_lengths(const QTextDocument& document) {
  QList<int> lengths;
  for (QTextBlock block = document.begin(); block.isValid();
       block = block.next()) {
    lengths << block.length() - 1;
  }
  return lengths;
}

}  // namespace

class UnitDocumentTest : public QObject {
  Q_OBJECT

 private slots:
  void insert_reads_back_and_cuts_data();
  void insert_reads_back_and_cuts();
  void read_between_positions_data();
  void read_between_positions();
  void insert_into_a_line_cuts_it_again();
  void recut_keeps_the_content();
  void line_at_spans_its_chunks_data();
  void line_at_spans_its_chunks();
  void units_map_to_positions_data();
  void units_map_to_positions();
  void marks_are_told_apart_from_typed_objects();
  void stand_ins_are_told_apart_from_units_in_their_range();
  void word_stops_at_marks_data();
  void word_stops_at_marks();
  void whole_lines_cover_every_chunk();
  void words_go_on_across_chunk_breaks_data();
  void words_go_on_across_chunk_breaks();
};

void UnitDocumentTest::insert_reads_back_and_cuts_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("spoken");
  QTest::addColumn<QList<int>>("blocks");
  QTest::newRow("short line") << u"abc"_s << u"abc"_s << QList<int>{3};
  QTest::newRow("a chunk exactly") << u"abcd"_s << u"abcd"_s << QList<int>{4};
  QTest::newRow("long line, chunk breaks spoken as word joiners")
      << u"abcdefghij"_s << units(u"abcd\u2060efgh\u2060ij")
      << QList<int>{4, 4, 2};
  QTest::newRow("line feeds are line breaks, not chunk breaks")
      << u"ab\ncdefgh\n"_s << units(u"ab\ncdef\u2060gh\n")
      << QList<int>{2, 4, 2, 0};
  QTest::newRow("a surrogate pair stays in one chunk")
      << units(u"abc\U0001F600def") << units(u"abc\u2060\U0001F600de\u2060f")
      << QList<int>{3, 4, 1};
  QTest::newRow("marks: CR, NUL, U+2029 and a lone surrogate")
      << units(
             u"a\r\0\u2029\xD800"
             u"b")
      << units(u"a\u240D\u2400\u00B6\u2060\uFFFDb") << QList<int>{4, 2};
  QTest::newRow("a run of one mark")
      << units(u"\r\r\r\r\r") << units(u"\u240D\u240D\u240D\u240D\u2060\u240D")
      << QList<int>{4, 1};
  QTest::newRow("empty") << QString() << QString() << QList<int>{0};
}

void UnitDocumentTest::insert_reads_back_and_cuts() {
  QFETCH(QString, text);
  QFETCH(QString, spoken);
  QFETCH(QList<int>, blocks);
  const auto document = document_of(text);
  const UnitDocument doc(document.get());
  QCOMPARE(doc.content(), text);
  QCOMPARE(doc.read(0, doc.end(), Reading::spoken), spoken);
  QCOMPARE(block_lengths(*document), blocks);
}

void UnitDocumentTest::read_between_positions_data() {
  QTest::addColumn<int>("from");
  QTest::addColumn<int>("to");
  QTest::addColumn<QString>("content");
  // "ab\rd" "ef" in chunks: positions 0-3, the break at 4, then 5-6.
  QTest::newRow("within a chunk") << 1 << 3 << units(u"b\r");
  QTest::newRow("over a chunk break") << 2 << 6 << units(u"\rde");
  QTest::newRow("from the break") << 4 << 7 << units(u"ef");
  QTest::newRow("backwards is empty") << 5 << 2 << QString();
  QTest::newRow("clamped") << -3 << 99 << units(u"ab\rdef");
}

void UnitDocumentTest::read_between_positions() {
  QFETCH(int, from);
  QFETCH(int, to);
  QFETCH(QString, content);
  const auto document = document_of(units(u"ab\rdef"));
  QCOMPARE(UnitDocument(document.get()).read(from, to, Reading::content),
           content);
}

void UnitDocumentTest::insert_into_a_line_cuts_it_again() {
  const auto document = document_of(u"abc"_s);
  UnitDocument doc(document.get());
  QTextCursor cursor(document.get());
  cursor.setPosition(1);
  doc.insert(cursor, units(u"\r123"), kChunk);
  QCOMPARE(doc.content(), units(u"a\r123bc"));
  // After the text, beyond the chunk break the cut put before it.
  QCOMPARE(cursor.position(), 6);
  QCOMPARE(block_lengths(*document), (QList<int>{4, 3}));
}

void UnitDocumentTest::recut_keeps_the_content() {
  const QString text = units(u"abcdefgh\r\nijklmnopq");
  const auto document = document_of(text);
  UnitDocument doc(document.get());
  doc.recut_outside_history(3);
  QCOMPARE(doc.content(), text);
  QCOMPARE(doc.cut_at(), 3);
  QCOMPARE(block_lengths(*document), (QList<int>{3, 3, 3, 3, 3, 3}));
  QVERIFY(!document->isUndoAvailable());
  doc.recut_outside_history(100);
  QCOMPARE(block_lengths(*document), (QList<int>{9, 9}));
  QCOMPARE(doc.content(), text);
}

void UnitDocumentTest::line_at_spans_its_chunks_data() {
  QTest::addColumn<int>("position");
  QTest::addColumn<int>("start");
  QTest::addColumn<int>("stop");
  // "abcdefghij" LF "xy": chunks abcd|efgh|ij, breaks at 4 and 9; the line
  // break at 12.
  QTest::newRow("first chunk") << 0 << 0 << 12;
  QTest::newRow("on a chunk break") << 4 << 0 << 12;
  QTest::newRow("last chunk") << 11 << 0 << 12;
  QTest::newRow("on the line break") << 12 << 0 << 12;
  QTest::newRow("next line") << 13 << 13 << 15;
  QTest::newRow("past the end") << 99 << 13 << 15;
}

void UnitDocumentTest::line_at_spans_its_chunks() {
  QFETCH(int, position);
  QFETCH(int, start);
  QFETCH(int, stop);
  const auto document = document_of(u"abcdefghij\nxy"_s);
  const UnitDocument::Line line =
      UnitDocument(document.get()).line_at(position);
  QCOMPARE(line.start(), start);
  QCOMPARE(line.stop(), stop);
}

void UnitDocumentTest::units_map_to_positions_data() {
  QTest::addColumn<qsizetype>("unit");
  QTest::addColumn<int>("position");
  // "abcdefghij" LF "xy": chunks abcd|efgh|ij, breaks at 4 and 9; the line
  // break, unit 10, at 12.
  QTest::newRow("first") << qsizetype{0} << 0;
  QTest::newRow("last of a chunk") << qsizetype{3} << 3;
  QTest::newRow("first after a chunk break") << qsizetype{4} << 5;
  QTest::newRow("after the second break") << qsizetype{8} << 10;
  QTest::newRow("the line break") << qsizetype{10} << 12;
  QTest::newRow("next line") << qsizetype{11} << 13;
  QTest::newRow("end") << qsizetype{13} << 15;
}

void UnitDocumentTest::units_map_to_positions() {
  QFETCH(qsizetype, unit);
  QFETCH(int, position);
  const auto document = document_of(u"abcdefghij\nxy"_s);
  const UnitDocument doc(document.get());
  QCOMPARE(doc.position_of_unit(unit), position);
  QCOMPARE(doc.units_before(position), unit);
  // The content before a position is what the map counts.
  QCOMPARE(doc.read(0, position, Reading::content).size(), unit);
}

void UnitDocumentTest::marks_are_told_apart_from_typed_objects() {
  // A U+FFFC that came in is a mark of its own; one typed past the unit
  // document is not a mark at all.
  const auto document = document_of(units(u"a\uFFFC\r"));
  const UnitDocument doc(document.get());
  QTextCursor typed(document.get());
  typed.movePosition(QTextCursor::End);
  typed.insertText(u"\uFFFC"_s);
  QCOMPARE(doc.marked_unit_at(0), std::nullopt);
  QCOMPARE(doc.marked_unit_at(1), std::optional<char16_t>(u'\uFFFC'));
  QCOMPARE(doc.marked_unit_at(2), std::optional<char16_t>(u'\r'));
  QVERIFY(!doc.mark_at(3));
  QVERIFY(!doc.mark_at(-1));
  QVERIFY(!doc.mark_at(doc.end()));
}

void UnitDocumentTest::stand_ins_are_told_apart_from_units_in_their_range() {
  // A CR stands as its stand-in; that same unit coming in itself is kept
  // as an object that records it, and each reads back as what came in.
  const char16_t cr_stand_in = tavrolin::stand_in_for(u'\r');
  QVERIFY(tavrolin::is_stand_in(cr_stand_in));
  QCOMPARE(tavrolin::unit_of_stand_in(cr_stand_in), u'\r');
  const QString text = units(u"\r") + QChar(cr_stand_in) + units(u"\xDC00x");
  const auto document = document_of(text);
  const UnitDocument doc(document.get());
  QCOMPARE(document->characterAt(0).unicode(), cr_stand_in);
  QCOMPARE(document->characterAt(1), QChar::ObjectReplacementCharacter);
  QCOMPARE(doc.content(), text);
  QCOMPARE(doc.marked_unit_at(0), std::optional<char16_t>(u'\r'));
  QCOMPARE(doc.marked_unit_at(1), std::optional<char16_t>(cr_stand_in));
  QCOMPARE(doc.marked_unit_at(2), std::optional<char16_t>(u'\xDC00'));
  QCOMPARE(doc.marked_unit_at(3), std::nullopt);
  // Read aloud: the CR as its Control Picture, the lone surrogate as its
  // picture, the unit of the range as itself.
  QCOMPARE(doc.read(0, 3, Reading::spoken),
           QString(QChar(u'\u240D')) + QChar(cr_stand_in) + QChar(u'\uFFFD'));
  // Every marked unit outside the range has a stand-in of its own, and
  // the stand-ins fill the range.
  QSet<char16_t> seen;
  for (std::uint32_t unit = 0; unit < 0x10000; ++unit) {
    const auto marked = static_cast<char16_t>(unit);
    const char16_t stand_in = tavrolin::stand_in_for(marked);
    if (tavrolin::is_stand_in(marked) ||
        tavrolin::mark_for(marked) == nullptr) {
      QCOMPARE(stand_in, char16_t{0});
      continue;
    }
    QVERIFY(tavrolin::is_stand_in(stand_in));
    QCOMPARE(tavrolin::unit_of_stand_in(stand_in), marked);
    seen.insert(stand_in);
  }
  QCOMPARE(seen.size(), tavrolin::kStandIns);
}

void UnitDocumentTest::word_stops_at_marks_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("from");
  QTest::addColumn<int>("to");
  QTest::addColumn<int>("stop");
  // What Qt's word step gives is `to`; the unit document stops earlier
  // where marks stand.
  QTest::newRow("forward into marks stops after them")
      << units(u"ab\r\rcd") << 2 << 6 << 4;
  QTest::newRow("forward from letters stops at a mark")
      << units(u"ab\rcd") << 0 << 5 << 2;
  QTest::newRow("forward over spaces then marks")
      << units(u"  \r cd") << 0 << 6 << 4;
  QTest::newRow("backward over marks") << units(u"ab\r\rcd") << 4 << 0 << 2;
  QTest::newRow("backward over letters") << units(u"ab\rcd") << 5 << 0 << 3;
  QTest::newRow("no mark: Qt's stop") << u"abc def"_s << 0 << 4 << 4;
}

void UnitDocumentTest::word_stops_at_marks() {
  QFETCH(QString, text);
  QFETCH(int, from);
  QFETCH(int, to);
  QFETCH(int, stop);
  auto document = std::make_unique<QTextDocument>();
  UnitDocument doc(document.get());
  QTextCursor cursor(document.get());
  // One chunk, so that positions are units.
  doc.insert(cursor, text, 64);
  QCOMPARE(doc.word_stop(from, to), stop);
}

void UnitDocumentTest::whole_lines_cover_every_chunk() {
  // "abcdefghij" LF "xy" LF "z": a selection inside the second chunk grows
  // to the whole first line with its break; upward keeps its anchor below.
  const auto document = document_of(u"abcdefghij\nxy\nz"_s);
  const UnitDocument doc(document.get());
  QTextCursor selection(document.get());
  selection.setPosition(7);
  selection.setPosition(5, QTextCursor::KeepAnchor);
  const QTextCursor lines = doc.whole_lines(selection);
  QCOMPARE(lines.anchor(), 13);
  QCOMPARE(lines.position(), 0);
  // Ending just after a line break ends with the line before it.
  selection.setPosition(13);
  selection.setPosition(16, QTextCursor::KeepAnchor);
  const QTextCursor second = doc.whole_lines(selection);
  QCOMPARE(second.anchor(), 13);
  QCOMPARE(second.position(), 16);
  // The last line has no break to take.
  selection.setPosition(17);
  QCOMPARE(doc.whole_lines(selection).position(), 17);
}

void UnitDocumentTest::words_go_on_across_chunk_breaks_data() {
  QTest::addColumn<int>("qt_stop");
  QTest::addColumn<bool>("forward");
  QTest::addColumn<int>("stop");
  // "aa " + 10 b + " cc" in chunks "aa b" | "bbbb" | "bbbb" | "b cc":
  // breaks at 4, 9 and 14, "cc" from 17.
  QTest::newRow("forward from a chunk's end inside the word")
      << 4 << true << 17;
  QTest::newRow("forward, not at a chunk's end") << 2 << true << 2;
  QTest::newRow("back from a chunk's start inside the word")
      << 10 << false << 3;
  QTest::newRow("back from the last chunk's start") << 15 << false << 3;
  QTest::newRow("back, not at a chunk's start") << 17 << false << 17;
}

void UnitDocumentTest::words_go_on_across_chunk_breaks() {
  QFETCH(int, qt_stop);
  QFETCH(bool, forward);
  QFETCH(int, stop);
  const auto document = document_of(u"aa bbbbbbbbbb cc"_s);
  const UnitDocument doc(document.get());
  QCOMPARE(doc.word_stop_across_chunks(qt_stop, forward), stop);
  // Qt's pick of the word in the third chunk grows to the whole word.
  QTextCursor picked(document.get());
  picked.setPosition(10);
  picked.setPosition(14, QTextCursor::KeepAnchor);
  const QTextCursor word = doc.whole_word(picked);
  QCOMPARE(word.selectionStart(), 3);
  QCOMPARE(word.selectionEnd(), 16);
}

QTEST_MAIN(UnitDocumentTest)
#include "unit_document_test.moc"
