// The text box holds every UTF-16 unit it is given, shows the ones that
// would vanish or break lines as marks, and keeps them through copying,
// typing, undo, redo and clearing.
#include "app/box/text_box.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>

#include "app/box/marks.h"
#include "app/box/utf16_bridge.h"
#include "codec/hex_codec.h"
#include "tests/support/window_test_support.h"

using tavrolin::TextBox;
using tavrolin::testing::type_text;
using tavrolin::testing::units;
using namespace Qt::Literals::StringLiterals;

namespace {

QString all_c0_controls() {
  QString text;
  for (char16_t unit = 0; unit < 0x20; ++unit) text.append(QChar(unit));
  return text;
}

bool has_unpaired_surrogate(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i].isHighSurrogate() && i + 1 < text.size() &&
        text[i + 1].isLowSurrogate()) {
      ++i;
    } else if (text[i].isSurrogate()) {
      return true;
    }
  }
  return false;
}

std::u16string_view view(const QString& text) {
  return tavrolin::units_of(text);
}

QString hex_of(const QString& text) {
  return units(tavrolin::text_to_utf16be_hex(view(text)));
}

}  // namespace

class TextBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    if (tavrolin::testing::listed_to_skip())
      QSKIP("pure box logic, run in full by the native and sanitizer builds");
    box_ = tavrolin::testing::shown_box();
    QVERIFY(box_ != nullptr);
  }
  void cleanup() { box_.reset(); }

  void holds_units_exactly_data();
  void holds_units_exactly();
  void survives_round_trip_through_core_data() { holds_units_exactly_data(); }
  void survives_round_trip_through_core();
  void copies_exact_units_data() { holds_units_exactly_data(); }
  void copies_exact_units();
  void copies_part_of_selection_exactly();
  void shows_marks_for_hidden_units_data() { holds_units_exactly_data(); }
  void shows_marks_for_hidden_units();
  void marks_take_no_piece_of_their_own();
  void typing_next_to_marks_keeps_units_data();
  void typing_next_to_marks_keeps_units();
  void undo_and_redo_keep_marks();
  void typing_over_a_selected_mark_replaces_it();
  void clear_empties_and_box_fills_again();
  void replacing_content_replaces_not_appends();
  void widget_editing_slots_go_through_the_box();
  void assistive_tools_edit_through_the_box();
  void accessible_children_are_the_boxs_parts();
  void screen_readers_read_a_long_line_row_by_row();
  void typed_units_are_marked_data();
  void typed_units_are_marked();
  void content_does_not_borrow_the_callers_units();
  void large_single_line_keeps_default_scroll_bar_data();
  void large_single_line_keeps_default_scroll_bar();
  void long_lines_held_exactly_data();
  void long_lines_held_exactly();
  void long_line_copies_across_its_chunks();
  void kept_glyphs_stay_few_and_follow_edits();
  void line_breaks_made_inside_a_long_line_are_content();
  void screen_readers_get_spoken_text();

 private:
  std::unique_ptr<TextBox> box_;
};

void TextBoxTest::holds_units_exactly_data() {
  QTest::addColumn<QString>("text");
  QTest::newRow("empty") << QString();
  QTest::newRow("plain") << QStringLiteral("Hello, world");
  QTest::newRow("CR") << units(u"AT\rOK");
  QTest::newRow("CR LF") << units(u"AT\r\nOK\r\n");
  QTest::newRow("lone LF and trailing LF") << units(u"a\nb\n");
  QTest::newRow("only LF") << units(u"\n\n");
  QTest::newRow("NUL") << units(u"a\0b\0");
  QTest::newRow("all C0 controls") << all_c0_controls();
  QTest::newRow("tab and DEL") << units(u"a\tb\x7F");
  QTest::newRow("no-break space") << units(u"1\u00A0000\u00A0");
  QTest::newRow("line separator") << units(u"a\u2028b");
  QTest::newRow("paragraph separator") << units(u"a\u2029b");
  QTest::newRow("U+FDD0 and U+FDD1") << units(u"\uFDD0x\uFDD1");
  QTest::newRow("U+FEFF at start") << units(u"\uFEFFAB");
  QTest::newRow("U+FFFE and U+FFFF") << units(u"\uFFFE\uFFFF");
  QTest::newRow("bidi controls") << units(u"a\u202Eb\u200Fc");
  QTest::newRow("combining marks") << units(u"e\u0301\u0308 a\u20DD");
  QTest::newRow("lone high surrogate") << units(u"x\xD83Dy");
  QTest::newRow("lone low surrogate") << units(u"x\xDE00y");
  QTest::newRow("high surrogate last") << units(u"ab\xD800");
  QTest::newRow("two high then low") << units(u"\xD800\xD800\xDC00");
  QTest::newRow("emoji pair") << units(u"\U0001F600\U0001F600");
  QTest::newRow("same mark repeated") << units(u"\r\r\r\x01\x01");
  QTest::newRow("mixed") << units(
      u"\uFEFF+CSQ: 21,99\r\n\0OK\u00A0\u2028\u2029\r\U0001F600");
}

void TextBoxTest::holds_units_exactly() {
  QFETCH(QString, text);
  box_->set_content(text);
  QCOMPARE(box_->content(), text);
  QCOMPARE(box_->content().size(), box_->document()->characterCount() - 1);
}

void TextBoxTest::survives_round_trip_through_core() {
  QFETCH(QString, text);
  // A single BMP unit is read back as UTF-8 or Latin-1, and a lone
  // surrogate has no UTF-16 form at all.
  if (text.size() < 2 || has_unpaired_surrogate(text)) {
    QSKIP("the core does not round-trip this text");
  }
  TextBox hex_box;
  const QString hex = hex_of(text);
  hex_box.set_content(hex);
  QCOMPARE(hex_box.content(), hex);

  const QString decoded =
      units(tavrolin::decode_hex_auto(view(hex_box.content())));
  QCOMPARE(decoded, text);
  box_->set_content(decoded);
  QCOMPARE(hex_of(box_->content()), hex);
}

void TextBoxTest::copies_exact_units() {
  QFETCH(QString, text);
  // An empty selection copies nothing, so the clipboard keeps this.
  const QString before = QStringLiteral("clipboard before");
  QGuiApplication::clipboard()->setText(before);
  box_->set_content(text);
  box_->selectAll();
  box_->copy();
  QCOMPARE(QGuiApplication::clipboard()->text(),
           text.isEmpty() ? before : text);
}

void TextBoxTest::copies_part_of_selection_exactly() {
  const QString text = units(
      u"ab\r\ncd\u00A0\u2029e\x01"
      u"f");
  box_->set_content(text);
  // Every unit is one document position, so positions index the units.
  for (int from = 0; from < text.size(); ++from) {
    for (int to = from + 1; to <= text.size(); ++to) {
      QTextCursor cursor = box_->textCursor();
      cursor.setPosition(from);
      cursor.setPosition(to, QTextCursor::KeepAnchor);
      box_->setTextCursor(cursor);
      box_->copy();
      QCOMPARE(QGuiApplication::clipboard()->text(), text.mid(from, to - from));
    }
  }
}

void TextBoxTest::shows_marks_for_hidden_units() {
  QFETCH(QString, text);
  box_->set_content(text);
  bool has_hidden = false;
  for (const QChar unit : text) {
    has_hidden |=
        tavrolin::mark_for(unit.unicode()) != nullptr && !unit.isSurrogate();
  }
  // Outside the marks' own objects the document holds no unit that is
  // shown otherwise but stand-ins, and no lone surrogate.
  for (QTextBlock block = box_->document()->begin(); block.isValid();
       block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.charFormat().objectType() == tavrolin::kMarkObjectType) {
        continue;
      }
      const QString shown = fragment.text();
      for (qsizetype i = 0; i < shown.size(); ++i) {
        QVERIFY2(shown[i].isSurrogate() ||
                     tavrolin::mark_for(shown[i].unicode()) == nullptr ||
                     tavrolin::is_stand_in(shown[i].unicode()),
                 qPrintable(QStringLiteral("unit U+%1 shown raw at %2")
                                .arg(shown[i].unicode(), 4, 16, QChar(u'0'))
                                .arg(i)));
      }
      QVERIFY2(!has_unpaired_surrogate(shown), "lone surrogate shown raw");
    }
  }
  if (has_hidden || has_unpaired_surrogate(text)) {
    QVERIFY(box_->toPlainText() != text);
  }
  QCOMPARE(box_->content(), text);
}

void TextBoxTest::marks_take_no_piece_of_their_own() {
  // Random bytes as a binary capture reads, a quarter of them marks, mixed
  // with letters: the document holds them as one piece a block, as it would
  // letters, since a piece for each mark is what made such content fill,
  // paste and scroll many times slower.
  QString text;
  for (int i = 0; i < 3000; ++i) {
    text += QChar(static_cast<char16_t>((i * 151 + i / 7) & 0xFF));
  }
  text += units(u"\xD800 \xDC00\u2029\uFFFC\u202E end");
  box_->set_content(text);
  QCOMPARE(box_->content(), text);
  const QTextDocument* doc = box_->document();
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    int pieces = 0;
    for (auto it = block.begin(); !it.atEnd(); ++it) ++pieces;
    QVERIFY2(pieces <= 1, qPrintable(QStringLiteral("%1 pieces in block %2")
                                         .arg(pieces)
                                         .arg(block.blockNumber())));
  }
  // And a paste of it adds none either.
  box_->selectAll();
  box_->insertPlainText(text);
  QCOMPARE(box_->content(), text);
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    int pieces = 0;
    for (auto it = block.begin(); !it.atEnd(); ++it) ++pieces;
    QVERIFY(pieces <= 1);
  }
}

void TextBoxTest::typing_next_to_marks_keeps_units_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("position");
  QTest::newRow("after CR") << units(u"A\rB") << 2;
  QTest::newRow("before CR") << units(u"A\rB") << 1;
  QTest::newRow("start of block led by NUL") << units(u"x\n\0y") << 2;
  QTest::newRow("after last mark") << units(u"ab\x1B") << 3;
  QTest::newRow("between two marks") << units(u"\r\r") << 1;
  QTest::newRow("after lone surrogate") << units(u"\xD800") << 1;
  QTest::newRow("after paragraph separator") << units(u"p\u2029") << 2;
}

void TextBoxTest::typing_next_to_marks_keeps_units() {
  QFETCH(QString, text);
  QFETCH(int, position);
  box_->set_content(text);
  QTextCursor cursor = box_->textCursor();
  cursor.setPosition(position);
  box_->setTextCursor(cursor);
  // The marks themselves, typed, are text like any other.
  type_text(box_.get(), QStringLiteral("\u2400\u240Dz"));

  QString expected = text;
  expected.insert(position, QStringLiteral("\u2400\u240Dz"));
  QCOMPARE(box_->content(), expected);
}

void TextBoxTest::undo_and_redo_keep_marks() {
  const QString text = units(u"AT\r\nOK\r\n\x01\u2029");
  box_->set_content(text);
  QVERIFY(!box_->document()->isUndoAvailable());

  // Delete the CR LF pair and the SOH, then type over where they stood.
  QTextCursor cursor = box_->textCursor();
  cursor.setPosition(2);
  box_->setTextCursor(cursor);
  QTest::keyClick(box_.get(), Qt::Key_Delete);
  QTest::keyClick(box_.get(), Qt::Key_Delete);
  QTest::keyClicks(box_.get(), QStringLiteral("!"));
  cursor = box_->textCursor();
  cursor.movePosition(QTextCursor::End);
  box_->setTextCursor(cursor);
  QTest::keyClick(box_.get(), Qt::Key_Backspace);
  QTest::keyClick(box_.get(), Qt::Key_Backspace);
  const QString edited = units(u"AT!OK\r\n");
  QCOMPARE(box_->content(), edited);

  while (box_->document()->isUndoAvailable()) box_->undo();
  QCOMPARE(box_->content(), text);
  while (box_->document()->isRedoAvailable()) box_->redo();
  QCOMPARE(box_->content(), edited);
}

void TextBoxTest::typing_over_a_selected_mark_replaces_it() {
  box_->set_content(units(u"a\rb"));
  QTextCursor cursor = box_->textCursor();
  cursor.setPosition(1);
  cursor.setPosition(2, QTextCursor::KeepAnchor);
  box_->setTextCursor(cursor);
  QTest::keyClicks(box_.get(), QStringLiteral("q"));
  QCOMPARE(box_->content(), QStringLiteral("aqb"));
}

void TextBoxTest::clear_empties_and_box_fills_again() {
  box_->set_content(units(u"\r\n\x01\uFEFF"));
  box_->clear();
  QCOMPARE(box_->content(), QString());
  QTest::keyClicks(box_.get(), QStringLiteral("ab"));
  QCOMPARE(box_->content(), QStringLiteral("ab"));
  box_->clear();
  box_->set_content(units(u"\r"));
  QCOMPARE(box_->content(), units(u"\r"));
}

void TextBoxTest::widget_editing_slots_go_through_the_box() {
  // Called as a QPlainTextEdit's, they would drop the undo history, take a
  // CR for a line break, or skip the box's marks.
  box_->set_content(units(u"a\r"));
  box_->clear();
  QCOMPARE(box_->content(), QString());
  box_->undo();
  QCOMPARE(box_->content(), units(u"a\r"));
  box_->redo();
  QCOMPARE(box_->content(), QString());

  box_->setPlainText(units(u"b\r\0"));
  QCOMPARE(box_->content(), units(u"b\r\0"));
  QTextCursor end = box_->textCursor();
  end.movePosition(QTextCursor::End);
  box_->setTextCursor(end);
  box_->insertPlainText(units(u"\r\u2029"));
  box_->appendPlainText(units(u"c\r"));
  QCOMPARE(box_->content(), units(u"b\r\0\r\u2029\nc\r"));
  QVERIFY(box_->can_undo());
}

// A reader's line is the row the layout draws, so a long line is told a
// row at a time; the rows follow one another over the chunk breaks to the
// line's end, and a word is found without reading the whole text.
void TextBoxTest::screen_readers_read_a_long_line_row_by_row() {
  const QString line = u"ab\u00E9 "_s.repeated(10000);
  box_->set_content(line + u"\nz"_s);
  QAccessibleTextInterface* reader =
      QAccessible::queryAccessibleInterface(box_.get())->textInterface();
  QVERIFY(reader != nullptr);
  QString told;
  int start = 0;
  int end = 0;
  told += reader->textAtOffset(0, QAccessible::LineBoundary, &start, &end);
  QCOMPARE(start, 0);
  QVERIFY(end > 10 && end < 200);
  int rows = 1;
  while (!told.endsWith(u'\n')) {
    const QString row = reader->textAfterOffset(
        end - 1, QAccessible::LineBoundary, &start, &end);
    QVERIFY(!row.isEmpty());
    told += row;
    ++rows;
  }
  QCOMPARE(told, box_->spoken_between(0, end));
  // Two chunk breaks and the line feed.
  QCOMPARE(told.size(), line.size() + 3);
  QVERIFY(rows > 100);
  const int middle = TextBox::kChunkUnits + 2;
  QCOMPARE(
      reader->textAtOffset(middle, QAccessible::WordBoundary, &start, &end),
      u"ab\u00E9"_s);
  QCOMPARE(
      reader->textAtOffset(middle, QAccessible::ParagraphBoundary, &start, &end)
          .size(),
      line.size() + 3);
}

// Screen readers see the viewport and the scroll bars, in Qt's order, and
// not the child that only draws the frame over them.
void TextBoxTest::accessible_children_are_the_boxs_parts() {
  QAccessibleInterface* accessible =
      QAccessible::queryAccessibleInterface(box_.get());
  QVERIFY(accessible != nullptr);
  QList<QObject*> seen;
  for (int i = 0; i < accessible->childCount(); ++i) {
    QAccessibleInterface* part = accessible->child(i);
    QVERIFY(part != nullptr);
    QCOMPARE(accessible->indexOfChild(part), i);
    seen << part->object();
  }
  QVERIFY(seen.contains(box_->viewport()));
  QVERIFY(seen.contains(box_->verticalScrollBar()->parentWidget()));
  int drawing_only = 0;
  for (QWidget* child :
       box_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (child->testAttribute(Qt::WA_TransparentForMouseEvents)) {
      ++drawing_only;
      QVERIFY(!seen.contains(child));
    }
  }
  QCOMPARE(drawing_only, 1);
}

// Tools that write through the accessible interface put units in exactly,
// each edit one undo step.
void TextBoxTest::assistive_tools_edit_through_the_box() {
  box_->set_content(u"abc"_s);
  QAccessibleInterface* accessible =
      QAccessible::queryAccessibleInterface(box_.get());
  QVERIFY(accessible != nullptr);
  QAccessibleEditableTextInterface* editable =
      accessible->editableTextInterface();
  QVERIFY(editable != nullptr);
  editable->insertText(1, units(u"\r\u2029"));
  QCOMPARE(box_->content(), units(u"a\r\u2029bc"));
  QCOMPARE(box_->textCursor().position(), 3);
  editable->replaceText(3, 4, u"\uFEFF"_s);
  QCOMPARE(box_->content(), units(u"a\r\u2029\uFEFFc"));
  editable->deleteText(0, 2);
  QCOMPARE(box_->content(), units(u"\u2029\uFEFFc"));
  box_->undo_edit();
  QCOMPARE(box_->content(), units(u"a\r\u2029\uFEFFc"));
  accessible->setText(QAccessible::Value, units(u"x\0y"));
  QCOMPARE(box_->content(), units(u"x\0y"));
  box_->undo_edit();
  QCOMPARE(box_->content(), units(u"a\r\u2029\uFEFFc"));
  box_->setReadOnly(true);
  editable->deleteText(0, 5);
  QCOMPARE(box_->content(), units(u"a\r\u2029\uFEFFc"));
}

void TextBoxTest::typed_units_are_marked_data() {
  QTest::addColumn<QString>("typed");
  QTest::newRow("zero-width space") << units(u"\u200B");
  QTest::newRow("no-break space") << units(u"\u00A0");
  QTest::newRow("soft hyphen") << units(u"\u00AD");
  QTest::newRow("word joiner") << units(u"\u2060");
  QTest::newRow("right-to-left override") << units(u"\u202E");
  QTest::newRow("paragraph separator") << units(u"\u2029");
}

// Typed as a key carrying it, a unit the box marks is marked as when it is
// pasted or converted, and reads back as typed.
void TextBoxTest::typed_units_are_marked() {
  QFETCH(QString, typed);
  box_->set_content(u"ab"_s);
  QTextCursor cursor = box_->textCursor();
  cursor.setPosition(1);
  box_->setTextCursor(cursor);
  type_text(box_.get(), typed);
  QCOMPARE(box_->content(), u"a"_s + typed + u"b"_s);
  QCOMPARE(box_->units().marked_unit_at(1),
           std::optional<char16_t>(typed.front().unicode()));
  QCOMPARE(box_->textCursor().position(), 2);
  box_->undo_edit();
  QCOMPARE(box_->content(), u"ab"_s);
}

void TextBoxTest::replacing_content_replaces_not_appends() {
  box_->set_content(units(u"first\r"));
  box_->set_content(units(u"second\x02"));
  QCOMPARE(box_->content(), units(u"second\x02"));
  box_->set_content(QString());
  QCOMPARE(box_->content(), QString());
}

void TextBoxTest::content_does_not_borrow_the_callers_units() {
  // The box wraps the caller's units without a copy while it fills; the
  // document must still end up with its own.
  for (const qsizetype size : {qsizetype{5}, qsizetype{200'000}}) {
    std::u16string source(static_cast<std::size_t>(size), u'k');
    source[1] = u'\r';
    box_->set_content(
        QStringView(source.data(), static_cast<qsizetype>(source.size())));
    const QString expected = units(source);
    std::fill(source.begin(), source.end(), u'X');
    source.clear();
    source.shrink_to_fit();
    QCOMPARE(box_->content(), expected);
  }
}

void TextBoxTest::large_single_line_keeps_default_scroll_bar_data() {
  QTest::addColumn<int>("size");
  QTest::newRow("one block") << 60'000;
  QTest::newRow("several chunks") << 200'000;
}

void TextBoxTest::large_single_line_keeps_default_scroll_bar() {
  QFETCH(int, size);
  const QString line(size, QChar(u'A'));
  box_->set_content(line);
  QCOMPARE(box_->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  QVERIFY(box_->verticalScrollBar()->isVisible());
  QCOMPARE(box_->content(), line);

  box_->set_content(QStringLiteral("short"));
  QApplication::processEvents();
  QCOMPARE(box_->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  QVERIFY(!box_->verticalScrollBar()->isVisible());
}

namespace {

// A line of `size` units of varied letters.
QString long_line(qsizetype size) {
  QString line(size, Qt::Uninitialized);
  for (qsizetype i = 0; i < size; ++i) {
    line[i] = QChar(static_cast<char16_t>(u'a' + i % 26));
  }
  return line;
}

// `text` with `insert` put at each position of `at`, counted in `text`.
QString with_units_at(QString text, std::initializer_list<qsizetype> at,
                      const QString& insert) {
  for (auto it = std::rbegin(at); it != std::rend(at); ++it) {
    text.replace(*it, insert.size(), insert);
  }
  return text;
}

}  // namespace

void TextBoxTest::long_lines_held_exactly_data() {
  QTest::addColumn<QString>("text");
  // The lengths and positions straddle the size a long line is cut into,
  // and its multiples.
  constexpr qsizetype chunk = TextBox::kChunkUnits;
  QTest::newRow("exactly one chunk") << long_line(chunk);
  QTest::newRow("one more") << long_line(chunk + 1);
  QTest::newRow("three long lines") << long_line(chunk + 4000) + u'\n' +
                                           long_line(2 * chunk + 8000) + u'\n' +
                                           long_line(chunk + 1) + u'\n';
  QTest::newRow("pair across a cut") << with_units_at(
      long_line(4 * chunk), {chunk - 1, 2 * chunk - 2}, units(u"\U0001F600"));
  QTest::newRow("marks at cuts") << with_units_at(
      long_line(4 * chunk), {0, chunk - 1, chunk, 2 * chunk, 4 * chunk - 2},
      units(u"\r"));
  QTest::newRow("CR LF at a cut")
      << with_units_at(long_line(4 * chunk), {chunk - 1}, units(u"\r\n"));
  QTest::newRow("lone surrogate at a cut") << with_units_at(
      long_line(3 * chunk), {chunk - 1, chunk}, units(u"\xD800"));
}

void TextBoxTest::long_lines_held_exactly() {
  QFETCH(QString, text);
  box_->set_content(text);
  QCOMPARE(box_->content(), text);
  // Held in chunks, so no block costs more than one to lay out.
  for (QTextBlock block = box_->document()->begin(); block.isValid();
       block = block.next()) {
    QVERIFY(block.length() - 1 <= TextBox::kChunkUnits);
  }
  box_->selectAll();
  box_->copy();
  QCOMPARE(QGuiApplication::clipboard()->text(), text);
}

// The box keeps the shaping of the blocks it drew last, so a repaint shapes
// nothing again; scrolling through a long line lets go of those that left,
// and an edit in a kept block draws what the block now holds.
void TextBoxTest::kept_glyphs_stay_few_and_follow_edits() {
  box_->set_content(long_line(40 * TextBox::kChunkUnits));
  QScrollBar* bar = box_->verticalScrollBar();
  const auto kept = [this] {
    QList<int> blocks;
    for (QTextBlock block = box_->document()->firstBlock(); block.isValid();
         block = block.next()) {
      if (block.layout()->cacheEnabled()) blocks << block.blockNumber();
    }
    return blocks;
  };
  for (int step = 0; step <= 40; ++step) {
    bar->setValue(bar->maximum() * step / 40);
    box_->viewport()->repaint();
    const QTextBlock shown =
        box_->cursorForPosition(box_->viewport()->rect().center()).block();
    QVERIFY(kept().contains(shown.blockNumber()));
    QCOMPARE_LE(kept().size(), tavrolin::ShapedRows::kMostKept);
  }

  // An edit in a kept block is drawn as the same rows laid out afresh.
  bar->setValue(bar->maximum() / 2);
  box_->viewport()->repaint();
  box_->setFocus();
  box_->setTextCursor(
      box_->cursorForPosition(box_->viewport()->rect().center()));
  QVERIFY(kept().contains(box_->textCursor().block().blockNumber()));
  QTest::keyClicks(box_.get(), u"XYZ"_s);
  box_->clearFocus();
  box_->viewport()->repaint();
  const QImage drawn = box_->viewport()->grab().toImage();
  const int value = bar->value();
  QTextDocument* document = box_->document();
  for (QTextBlock block = document->firstBlock(); block.isValid();
       block = block.next()) {
    block.layout()->setCacheEnabled(false);
  }
  document->markContentsDirty(0, document->characterCount());
  box_->viewport()->repaint();
  QCOMPARE(bar->value(), value);
  QCOMPARE(drawn, box_->viewport()->grab().toImage());
}

void TextBoxTest::long_line_copies_across_its_chunks() {
  const QString text = long_line(300000);
  box_->set_content(text);
  QTextDocument* doc = box_->document();
  QVERIFY(doc->blockCount() > 1);
  // Positions in the document run one ahead of the units after each break
  // between chunks.
  const int first_chunk = doc->firstBlock().length() - 1;
  QTextCursor cursor = box_->textCursor();
  cursor.setPosition(first_chunk - 3);
  cursor.setPosition(first_chunk + 1 + 3, QTextCursor::KeepAnchor);
  box_->setTextCursor(cursor);
  box_->copy();
  QCOMPARE(QGuiApplication::clipboard()->text(), text.mid(first_chunk - 3, 6));

  // The break between two chunks is no character: Delete before it and
  // Backspace after it take the character beyond it.
  cursor.setPosition(first_chunk);
  box_->setTextCursor(cursor);
  QTest::keyClick(box_.get(), Qt::Key_Delete);
  QString expected = text;
  expected.remove(first_chunk, 1);
  QCOMPARE(box_->content(), expected);
  cursor.setPosition(first_chunk + 1);
  box_->setTextCursor(cursor);
  QTest::keyClick(box_.get(), Qt::Key_Backspace);
  expected.remove(first_chunk - 1, 1);
  QCOMPARE(box_->content(), expected);
}

void TextBoxTest::line_breaks_made_inside_a_long_line_are_content() {
  const QString text = long_line(300000);
  box_->set_content(text);
  QTextDocument* doc = box_->document();
  QVERIFY(doc->blockCount() > 1);
  // A position inside the second chunk, and the unit it stands before.
  const int position = doc->firstBlock().length() + 10;
  const qsizetype unit = position - 1;

  QTextCursor cursor = box_->textCursor();
  cursor.setPosition(position);
  box_->setTextCursor(cursor);
  QTest::keyClick(box_.get(), Qt::Key_Return);
  QString expected = text;
  expected.insert(unit, u'\n');
  QCOMPARE(box_->content(), expected);

  QGuiApplication::clipboard()->setText(units(u"x\ny\r\nz"));
  box_->paste();
  expected.insert(unit + 1, units(u"x\ny\r\nz"));
  QCOMPARE(box_->content(), expected);

  while (doc->isUndoAvailable()) box_->undo();
  QCOMPARE(box_->content(), text);
  while (doc->isRedoAvailable()) box_->redo();
  QCOMPARE(box_->content(), expected);
}

void TextBoxTest::screen_readers_get_spoken_text() {
  const QString line(TextBox::kChunkUnits + 5, QChar(u'w'));
  box_->set_content(units(u"a\r\nb\x01\u200B\u2029\xD800\n") + line);
  QAccessibleInterface* accessible =
      QAccessible::queryAccessibleInterface(box_.get());
  QVERIFY(accessible != nullptr);
  QCOMPARE(accessible->role(), QAccessible::EditableText);
  QVERIFY(accessible->state().editable && accessible->state().multiLine);
  QAccessibleTextInterface* text = accessible->textInterface();
  QVERIFY(text != nullptr);

  // One unit per document position: marks by the characters that name
  // them, the break between chunks by a word joiner.
  const int count = box_->document()->characterCount() - 1;
  QCOMPARE(text->characterCount(), count);
  const QString spoken = text->text(0, count);
  QCOMPARE(spoken.left(10), units(u"a\u240D\nb\u2401\u200B\u00B6\uFFFD\nw"));
  QCOMPARE(spoken.count(QChar(u'\u2060')), 1);
  QCOMPARE(accessible->text(QAccessible::Value), spoken);

  int start = 0;
  int end = 0;
  QCOMPARE(text->textAtOffset(3, QAccessible::LineBoundary, &start, &end),
           units(u"b\u2401\u200B\u00B6\uFFFD\n"));
  QCOMPARE(start, 3);

  // A selection made by the reader is the box's own: copying it gives the
  // units it stands for.
  text->setSelection(0, 1, 3);
  box_->copy();
  QCOMPARE(QGuiApplication::clipboard()->text(), units(u"\r\n"));
  QCOMPARE(text->selectionCount(), 1);
}

QTEST_MAIN(TextBoxTest)
#include "text_box_test.moc"
