// The box's history on its own: replaced documents kept within their
// limits and handed back in order, and row steps taken together with the
// edit before them.
#include "app/box/edit_history.h"

#include <QPointer>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <vector>

using tavrolin::KeptDocument;
using tavrolin::ReplacedDocuments;
namespace row_steps = tavrolin::row_steps;
using namespace Qt::Literals::StringLiterals;

namespace {

KeptDocument kept(const QString& text) {
  return {new QTextDocument(text), 0, 0, 0};
}

// Types `text` at the end of `document` as one undo step.
void type(QTextDocument* document, const QString& text) {
  QTextCursor cursor(document);
  cursor.movePosition(QTextCursor::End);
  cursor.beginEditBlock();
  cursor.insertText(text);
  cursor.endEditBlock();
  row_steps::edit_made(document);
}

// Replaces the whole text of `document` as one step of its own that only
// moves rows: recorded as a row step.
void row_step(QTextDocument* document, const QString& text) {
  const int first = document->availableUndoSteps();
  QTextCursor cursor(document);
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.insertText(text);
  cursor.endEditBlock();
  row_steps::record(document, first);
}

}  // namespace

class EditHistoryTest : public QObject {
  Q_OBJECT

 private slots:
  void keeps_at_most_the_documents_it_may_data();
  void keeps_at_most_the_documents_it_may();
  void undo_and_redo_hand_back_in_order();
  void a_replacement_ends_the_redo_side();
  void row_steps_go_with_the_edit_before_them();
  void an_edit_after_undo_forgets_row_steps_past_it();
};

void EditHistoryTest::keeps_at_most_the_documents_it_may_data() {
  QTest::addColumn<int>("most_documents");
  QTest::addColumn<int>("most_units");
  QTest::addColumn<QStringList>("replaced");
  QTest::addColumn<int>("kept");
  // A document of n characters counts n + 1 units (its last break).
  QTest::newRow("within both limits") << 3 << 100 << QStringList{"a", "b"} << 2;
  QTest::newRow("too many documents: the oldest go")
      << 2 << 100 << QStringList{"a", "b", "c", "d"} << 2;
  QTest::newRow("too many units: the oldest go")
      << 9 << 8 << QStringList{"aaa", "bbb", "ccc"} << 2;
  QTest::newRow("the latest stays, however large")
      << 9 << 4 << QStringList{"a", "bbbbbbbbbb"} << 1;
}

void EditHistoryTest::keeps_at_most_the_documents_it_may() {
  QFETCH(int, most_documents);
  QFETCH(int, most_units);
  QFETCH(QStringList, replaced);
  QFETCH(int, kept);
  std::vector<QPointer<QTextDocument>> documents;
  {
    ReplacedDocuments history(static_cast<std::size_t>(most_documents),
                              most_units);
    for (const QString& text : replaced) {
      const KeptDocument one = ::kept(text);
      documents.emplace_back(one.document);
      history.keep_replaced(one);
    }
    QCOMPARE(history.undo_count(), static_cast<std::size_t>(kept));
    // The ones dropped are the oldest, and they are deleted.
    for (std::size_t i = 0; i < documents.size(); ++i) {
      QCOMPARE(documents[i].isNull(),
               i + static_cast<std::size_t>(kept) < documents.size());
    }
  }
  // The history owns what it keeps.
  for (const auto& document : documents) QVERIFY(document.isNull());
}

void EditHistoryTest::undo_and_redo_hand_back_in_order() {
  ReplacedDocuments history(16, 1000);
  const KeptDocument first = kept(u"first"_s);
  const KeptDocument second = kept(u"second"_s);
  KeptDocument current = kept(u"third"_s);
  history.keep_replaced(first);
  history.keep_replaced(second);
  QVERIFY(history.can_undo());
  QVERIFY(!history.can_redo());

  current = history.undo(current);
  QCOMPARE(current.document, second.document);
  current = history.undo(current);
  QCOMPARE(current.document, first.document);
  QVERIFY(!history.can_undo());
  QCOMPARE(history.redo_count(), std::size_t{2});
  current = history.redo(current);
  QCOMPARE(current.document, second.document);
  current = history.redo(current);
  QCOMPARE(current.document->toPlainText(), u"third"_s);
  QVERIFY(!history.can_redo());
  delete current.document;
}

void EditHistoryTest::a_replacement_ends_the_redo_side() {
  ReplacedDocuments history(16, 1000);
  history.keep_replaced(kept(u"old"_s));
  const KeptDocument newer = kept(u"new"_s);
  const QPointer<QTextDocument> undone = newer.document;
  const KeptDocument back = history.undo(newer);
  QVERIFY(history.can_redo());
  history.keep_replaced(back);
  QVERIFY(!history.can_redo());
  QVERIFY(undone.isNull());
  // An edit ends it as well.
  const KeptDocument again = kept(u"again"_s);
  const KeptDocument shown = history.undo(again);
  history.drop_redo();
  QVERIFY(!history.can_redo());
  delete shown.document;
}

void EditHistoryTest::row_steps_go_with_the_edit_before_them() {
  QTextDocument document;
  type(&document, u"ab"_s);
  type(&document, u"cd"_s);
  row_step(&document, u"ab\ncd"_s);
  const auto undo = [&document] { document.undo(); };
  const auto redo = [&document] { document.redo(); };

  // One undo takes the row step and the typing before it.
  row_steps::undo(&document, undo);
  QCOMPARE(document.toPlainText(), u"ab"_s);
  // One redo brings both back.
  row_steps::redo(&document, redo);
  QCOMPARE(document.toPlainText(), u"ab\ncd"_s);
  QVERIFY(!document.isRedoAvailable());
  // Each typing before it is a step of its own.
  row_steps::undo(&document, undo);
  QCOMPARE(document.toPlainText(), u"ab"_s);
  row_steps::undo(&document, undo);
  QCOMPARE(document.toPlainText(), QString());
  QVERIFY(!document.isUndoAvailable());
}

void EditHistoryTest::an_edit_after_undo_forgets_row_steps_past_it() {
  QTextDocument document;
  type(&document, u"ab"_s);
  row_step(&document, u"a\nb"_s);
  type(&document, u"c"_s);
  row_step(&document, u"a\nbc"_s);
  const auto undo = [&document] { document.undo(); };
  const auto redo = [&document] { document.redo(); };
  row_steps::undo(&document, undo);
  QCOMPARE(document.toPlainText(), u"a\nb"_s);
  // A new edit ends what could be redone, and the row step there with it:
  // the commands it spanned are the new edits' now, each undone alone.
  const QString typed = u"klmnopqrstuvwxyz"_s;
  for (const QChar key : typed) type(&document, key);
  for (qsizetype left = typed.size() - 1; left >= 0; --left) {
    row_steps::undo(&document, undo);
    QCOMPARE(document.toPlainText(), u"a\nb"_s + typed.left(left));
  }
  // The older row step still goes with its edit.
  row_steps::undo(&document, undo);
  QCOMPARE(document.toPlainText(), QString());
  row_steps::redo(&document, redo);
  QCOMPARE(document.toPlainText(), u"a\nb"_s);
}

QTEST_MAIN(EditHistoryTest)
#include "edit_history_test.moc"
