// The boxes under a user's hands: real key, mouse, clipboard and drop events
// on the window, checked against a plain model of each box's content.
//
// The random walk runs a fixed set of seeds by default. By hand:
//   TAVROLIN_MODEL_SEED=123 TAVROLIN_MODEL_STEPS=5000 text_box_editing_tests
#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <memory>
#include <string>
#include <string_view>

#include "app/box/utf16_bridge.h"
#include "app/window/app.h"
#include "codec/hex_codec.h"
#include "tests/support/window_test_support.h"

using tavrolin::App;
using tavrolin::TextBox;
using tavrolin::testing::type_text;
using tavrolin::testing::units;
using namespace Qt::Literals::StringLiterals;

namespace {

std::u16string_view view(const QString& text) {
  return tavrolin::units_of(text);
}

// Presses the keys of `script`, blank-separated in QKeySequence's portable
// form ("Ctrl+Shift+End"), "Right*3" for three presses, and "'text'" for
// typed text.
void press_keys(QWidget* widget, const QString& script) {
  for (const QString& token : script.split(u' ', Qt::SkipEmptyParts)) {
    if (token.startsWith(u'@')) {
      // The caret to a document position, as a click would put it.
      auto* editor = qobject_cast<QPlainTextEdit*>(widget);
      QVERIFY(editor != nullptr);
      QTextCursor caret(editor->document());
      caret.setPosition(token.mid(1).toInt());
      editor->setTextCursor(caret);
      continue;
    }
    if (token.startsWith(u'\'')) {
      type_text(widget, token.mid(1, token.size() - 2));
      continue;
    }
    const qsizetype star = token.indexOf(u'*');
    const int times = star < 0 ? 1 : token.mid(star + 1).toInt();
    const QKeySequence keys(star < 0 ? token : token.left(star));
    QVERIFY2(keys.count() == 1, qPrintable(token));
    for (int i = 0; i < times; ++i) {
      QTest::keyClick(widget, keys[0].key(), keys[0].keyboardModifiers());
    }
  }
}

QString repeated(const QString& piece, int times) {
  return piece.repeated(times);
}

// "aa ", a word of b that runs over the first chunk break, and " cc".
QString word_over_a_chunk_break() {
  return QStringLiteral("aa ") + QString(TextBox::kChunkUnits + 3616, u'b') +
         QStringLiteral(" cc");
}

// Content offset of document position `position`: what the box reads
// before it.
qsizetype offset_of(const TextBox& box, int position) {
  return box.content_between(0, position).size();
}

// `text` with each unit the box shows as a mark (of those the word tables
// use) made a full stop, which Qt's word rules take for punctuation.
QString marks_as_stops(QString text) {
  for (QChar& unit : text) {
    if (unit == u'\r' || unit == u'\0' || unit == u'\u00A0' ||
        unit == u'\u200B') {
      unit = u'.';
    }
  }
  return text;
}

// A plain Qt editor of the box's size holding `text`, to hold the box's
// word keys against.
std::unique_ptr<QPlainTextEdit> shown_plain_editor(const TextBox& box,
                                                   const QString& text) {
  auto plain = std::make_unique<QPlainTextEdit>();
  plain->setWordWrapMode(box.wordWrapMode());
  plain->resize(box.size());
  plain->setPlainText(text);
  plain->show();
  if (!QTest::qWaitForWindowExposed(plain.get())) return nullptr;
  plain->setFocus();
  return plain;
}

// A point a quarter into the unit at document position `at`, which a
// click puts the caret before.
QPoint point_in_unit(QPlainTextEdit& editor, int at) {
  QTextCursor cursor(editor.document());
  cursor.setPosition(at);
  const QRect left = editor.cursorRect(cursor);
  cursor.setPosition(at + 1);
  const QRect right = editor.cursorRect(cursor);
  return {(3 * left.center().x() + right.center().x()) / 4, left.center().y()};
}

// One row as the layout draws it: document positions [start, end), and
// whether it ends its block (a line, or a chunk of a long one).
struct Row {
  int start;
  int end;
  bool ends_block;
};

// Every row of `box`'s document in order, each block laid out.
QList<Row> rows_of(const TextBox& box) {
  QList<Row> rows;
  const QTextDocument* doc = box.document();
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    doc->documentLayout()->blockBoundingRect(block);
    const QTextLayout* layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      const int start = block.position() + line.textStart();
      rows.append(
          {start, start + line.textLength(), i + 1 == layout->lineCount()});
    }
  }
  return rows;
}

// The row the box draws its caret on: the one whose top it is drawn at.
qsizetype drawn_row(const TextBox& box, const QList<Row>& rows) {
  const int top = box.drawn_caret_rect().top();
  for (qsizetype i = 0; i < rows.size(); ++i) {
    QTextCursor start(box.document());
    start.setPosition(rows[i].start);
    if (box.cursorRect(start).top() == top) return i;
  }
  return -1;
}

// Rows of a table named by where they lie: the last row of the line's
// first chunk, and the first row of its second.
constexpr int kFirstChunkEnd = -1;
constexpr int kSecondChunkStart = -2;

qsizetype row_index(const QList<Row>& rows, int row) {
  if (row >= 0) return row;
  qsizetype last = 0;
  while (last < rows.size() && !rows[last].ends_block) ++last;
  return row == kFirstChunkEnd ? last : last + 1;
}

// The document position `column` units into row `row`; a negative column
// counts from the row's end, -1 being the end itself.
int position_in(const QList<Row>& rows, int row, int column) {
  const Row& at = rows[row_index(rows, row)];
  return column >= 0 ? at.start + column : at.end + column + 1;
}

}  // namespace

class TextBoxEditingTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    box_ = tavrolin::testing::shown_box();
    QVERIFY(box_ != nullptr);
  }
  void cleanup() {
    box_.reset();
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
  }

  void keys_keep_every_unit_data();
  void keys_keep_every_unit();
  void input_method_keeps_every_unit_data();
  void input_method_keeps_every_unit();
  void paste_keeps_every_unit_data();
  void paste_keeps_every_unit();
  void drop_keeps_every_unit_data();
  void drop_keeps_every_unit();
  void word_keys_take_marks_for_punctuation_data();
  void word_keys_take_marks_for_punctuation();
  void double_click_takes_marks_for_punctuation_data();
  void double_click_takes_marks_for_punctuation();
  void triple_click_selects_the_line_data();
  void triple_click_selects_the_line();
  void press_in_a_selected_chunk_is_no_triple_click();
  void held_clicks_keep_their_selection_data();
  void held_clicks_keep_their_selection();
  void replacement_and_clear_undo_in_one_step();
  void hex_box_rows_are_whole_data();
  void hex_box_rows_are_whole();
  void hex_box_undo_goes_edit_by_edit();
  void hex_box_rows_are_whole_after_resize_with_edits();
  void hex_box_rows_are_whole_whichever_digit_ends_them();
  void row_keys_act_on_the_drawn_row_data();
  void row_keys_act_on_the_drawn_row();
  void caret_is_painted_at_the_row_end();
  void alt_keys_go_to_the_window_data();
  void alt_keys_go_to_the_window();
  void random_editing_matches_model();

 private:
  // Makes the box a Hex box of 400 x 200 holding `pieces` times "0041" on
  // one line, with the focus; returns what it holds.
  QString fill_hex_box(int pieces) {
    box_->use_fixed_pitch_rows();
    box_->resize(400, 200);
    const QString hex = repeated(QStringLiteral("0041"), pieces);
    box_->set_content(hex);
    box_->setFocus();
    return hex;
  }

  std::unique_ptr<TextBox> box_;
};

void TextBoxEditingTest::keys_keep_every_unit_data() {
  QTest::addColumn<QString>("start");
  QTest::addColumn<QString>("keys");
  QTest::addColumn<QString>("want");
  const QString w1500 = repeated(QStringLiteral("w"), 1500);
  const QString a500 = repeated(QStringLiteral("A"), 500);
  const QString long_a = repeated(QStringLiteral("a"), 65537);
  // Cutting the tail of a line taller than the box and pasting it back
  // scrolled to the caret before the layout knew of the text, and crashed.
  QTest::newRow("paste into a tall line")
      << w1500 << "Ctrl+End Left Shift+Left Shift+Left Ctrl+X Ctrl+V" << w1500;
  QTest::newRow("paste four into a tall line")
      << a500 << "Ctrl+End Left*4 Shift+Left*4 Ctrl+X Ctrl+V" << a500;
  QTest::newRow("paste hex into a tall line")
      << repeated(QStringLiteral("0123456789ABCDEF"), 125)
      << "Ctrl+End Left Shift+Left Shift+Left Ctrl+X Ctrl+V"
      << repeated(QStringLiteral("0123456789ABCDEF"), 125);
  // Deleting from a line start across chunks kept a chunk mark where a
  // real line break stood.
  QTest::newRow("delete long second line")
      << QStringLiteral("x\n") + long_a
      << "Ctrl+Home Down Home Ctrl+Shift+End Delete"
      << "x\n";
  QTest::newRow("type over long second line")
      << QStringLiteral("x\n") + long_a
      << "Ctrl+Home Down Home Ctrl+Shift+End 'q'"
      << "x\nq";
  // ... and a real line break deleted with a chunk came back.
  QTest::newRow("delete from a chunk start")
      << long_a + QStringLiteral("\ny") << "@16384 Right Ctrl+Shift+End Delete"
      << long_a.left(TextBox::kChunkUnits + 1);
  // Word keys at a chunk break act on the word it lies in.
  const QString rest = long_a.mid(TextBox::kChunkUnits) + QStringLiteral("\ny");
  QTest::newRow("Ctrl+Delete at a chunk's end")
      << long_a + QStringLiteral("\ny") << "@16384 Ctrl+Delete"
      << long_a.left(TextBox::kChunkUnits) + QStringLiteral("\ny");
  QTest::newRow("Ctrl+Backspace at a chunk's start")
      << long_a + QStringLiteral("\ny") << "@16385 Ctrl+Backspace" << rest;
  QTest::newRow("Ctrl+Right over a chunk break")
      << long_a << "@16384 Ctrl+Right 'x'" << long_a + u'x';
  // A word goes on across the chunk breaks of a long line.
  const QString long_word = word_over_a_chunk_break();
  QTest::newRow("Ctrl+Backspace takes a word over a chunk break")
      << long_word << "Ctrl+End Ctrl+Left Left Ctrl+Backspace"
      << QStringLiteral("aa  cc");
  QTest::newRow("Ctrl+Delete takes a word over a chunk break")
      << long_word << "Ctrl+Home Ctrl+Right Ctrl+Delete"
      << QStringLiteral("aa cc");
  QTest::newRow("Ctrl+Right steps over a word across a chunk break")
      << long_word << "Ctrl+Home Ctrl+Right Ctrl+Right 'x'"
      << QString(long_word).insert(long_word.size() - 2, u'x');
  QTest::newRow("Ctrl+Left steps over a word across a chunk break")
      << long_word << "Ctrl+End Ctrl+Left Ctrl+Left 'x'"
      << QString(long_word).insert(3, u'x');
  // A run of deletions across a chunk break is one undo step.
  QTest::newRow("Delete run over a chunk break, undone")
      << long_a << "@16383 Delete*3 Ctrl+Z" << long_a;
  QTest::newRow("Backspace run over a chunk break, undone")
      << long_a << "@16386 Backspace*3 Ctrl+Z" << long_a;
  QTest::newRow("Delete run over a chunk break")
      << long_a << "@16383 Delete*3"
      << QString(long_a).remove(TextBox::kChunkUnits - 1, 3);
  QTest::newRow("backspace joins lines across a chunk")
      << long_a + QStringLiteral("\ny") << "Ctrl+End Left Backspace"
      << long_a + QStringLiteral("y");
  // Typed characters equal to a mark stay what was typed.
  QTest::newRow("after CR at end")
      << units(u"a\r") << "Ctrl+End End '\u240D'" << units(u"a\r\u240D");
  QTest::newRow("before CR at start")
      << units(u"\rb") << "Ctrl+Home Home '\u240D'" << units(u"\u240D\rb");
  QTest::newRow("over a selected CR")
      << units(u"a\rb") << "Ctrl+Home Right Shift+Right '\u240D'"
      << units(u"a\u240Db");
  QTest::newRow("pilcrow after U+2029")
      << units(u"p\u2029") << "Ctrl+End '\u00B6'" << units(u"p\u2029\u00B6");
  QTest::newRow("U+FFFD after U+FDD0")
      << units(u"x\uFDD0") << "Ctrl+End End '\uFFFD'"
      << units(u"x\uFDD0\uFFFD");
  QTest::newRow("U+FFFC typed")
      << units(u"x\r") << "Ctrl+End '\uFFFC'" << units(u"x\r\uFFFC");
  QTest::newRow("cut backward and paste back")
      << units(u"a\r\u240Dx") << "Ctrl+Home Right*3 Shift+Left Ctrl+X Ctrl+V"
      << units(u"a\r\u240Dx");
  // Typed separators stay the units typed, not line breaks.
  QTest::newRow("U+2029 typed")
      << QStringLiteral("ab") << "Ctrl+Home Right '\u2029'"
      << units(u"a\u2029b");
  QTest::newRow("U+2028 typed")
      << QStringLiteral("ab") << "Ctrl+Home Right '\u2028'"
      << units(u"a\u2028b");
  QTest::newRow("U+2029 typed into an emptied chunk")
      << long_a + QStringLiteral("\nnext")
      << "@16385 Ctrl+Shift+End Delete '\u2029'"
      << long_a.left(TextBox::kChunkUnits) + units(u"\u2029");
  QTest::newRow("Enter after a mark")
      << units(u"a\r") << "Ctrl+End Return 'b'" << units(u"a\r\nb");
  QTest::newRow("Shift+Enter is a line break")
      << QStringLiteral("ab") << "Ctrl+Home Right Shift+Return"
      << QStringLiteral("a\nb");
  QTest::newRow("tab is text") << QStringLiteral("ab") << "Ctrl+Home Right Tab"
                               << QStringLiteral("a\tb");
  // X11 binds Ctrl+K to deleting to the end of the line: all of it, not
  // only the chunk the caret is in.
  if (QKeySequence::keyBindings(QKeySequence::DeleteEndOfLine)
          .contains(QKeySequence(Qt::ControlModifier | Qt::Key_K))) {
    QTest::newRow("Ctrl+K in a long line")
        << long_a + QStringLiteral("\ny") << "Ctrl+Home Right*3 Ctrl+K"
        << QStringLiteral("aaa\ny");
    QTest::newRow("Ctrl+K at a chunk's end")
        << long_a + QStringLiteral("\ny") << "@16384 Ctrl+K"
        << long_a.left(TextBox::kChunkUnits) + QStringLiteral("\ny");
    QTest::newRow("Ctrl+K at a line's end")
        << QStringLiteral("ab\ncd") << "Ctrl+Home End Ctrl+K"
        << QStringLiteral("ab\ncd");
  }
}

void TextBoxEditingTest::keys_keep_every_unit() {
  QFETCH(QString, start);
  QFETCH(QString, keys);
  QFETCH(QString, want);
  box_->set_content(start);
  press_keys(box_.get(), keys);
  QApplication::processEvents();
  QCOMPARE(box_->content(), want);
}

void TextBoxEditingTest::input_method_keeps_every_unit_data() {
  QTest::addColumn<QString>("start");
  QTest::addColumn<int>("caret");
  QTest::addColumn<int>("selected");  // units selected after the caret
  QTest::addColumn<QString>("preedit");
  QTest::addColumn<QString>("commit");
  QTest::addColumn<int>("replace_from");  // relative to the caret
  QTest::addColumn<int>("replace_length");
  QTest::addColumn<QString>("want");
  QTest::newRow("plain commit")
      << u"ab"_s << 1 << 0 << QString() << u"中"_s << 0 << 0 << u"a中b"_s;
  QTest::newRow("still composing")
      << u"ab"_s << 1 << 0 << u"zh"_s << QString() << 0 << 0 << u"ab"_s;
  QTest::newRow("CR committed") << u"ab"_s << 1 << 0 << QString()
                                << units(u"\r") << 0 << 0 << units(u"a\rb");
  // The widget's own insertion made a line break of the CR.
  QTest::newRow("CR committed while composing more")
      << u"ab"_s << 1 << 0 << u"k"_s << units(u"x\ry") << 0 << 0
      << units(u"ax\ryb");
  QTest::newRow("noncharacter committed while composing")
      << QString() << 0 << 0 << u"p"_s << units(u"\uFDD0") << 0 << 0
      << units(u"\uFDD0");
  QTest::newRow("commit replaces the unit before the caret")
      << u"ae"_s << 2 << 0 << QString() << units(u"\u00E9\u00A0") << -1 << 1
      << units(u"a\u00E9\u00A0");
  QTest::newRow("commit over a selection")
      << u"ab cd"_s << 1 << 3 << u"q"_s << units(u"\r") << 0 << 0
      << units(u"a\rd");
}

// An input method's events as a platform delivers them: what is still
// being composed stays out of the content, what is committed goes in unit
// for unit.
void TextBoxEditingTest::input_method_keeps_every_unit() {
  QFETCH(QString, start);
  QFETCH(int, caret);
  QFETCH(int, selected);
  QFETCH(QString, preedit);
  QFETCH(QString, commit);
  QFETCH(int, replace_from);
  QFETCH(int, replace_length);
  QFETCH(QString, want);
  box_->set_content(start);
  box_->setFocus();
  QTextCursor cursor(box_->document());
  cursor.setPosition(caret);
  cursor.setPosition(caret + selected, QTextCursor::KeepAnchor);
  box_->setTextCursor(cursor);

  QInputMethodEvent event(preedit, {});
  event.setCommitString(commit, replace_from, replace_length);
  QApplication::sendEvent(box_.get(), &event);
  QCOMPARE(box_->content(), want);
  // Composition ends; nothing of it stays behind.
  QInputMethodEvent done;
  QApplication::sendEvent(box_.get(), &done);
  QCOMPARE(box_->content(), want);
}

void TextBoxEditingTest::paste_keeps_every_unit_data() {
  QTest::addColumn<QString>("start");
  QTest::addColumn<QString>("pasted");
  QTest::newRow("AT command") << QString() << units(u"AT\r\n");
  QTest::newRow("every break")
      << QStringLiteral("[]")
      << units(u"a\rb\r\nc\u2029d\uFDD0e\uFDD1f\u2028\0");
  QTest::newRow("long line with marks")
      << QStringLiteral("<>") << repeated(units(u"0041\r000D"), 9000);
  QTest::newRow("lone surrogates")
      << QStringLiteral("ab") << units(u"\xD800x\xDC00");
}

void TextBoxEditingTest::paste_keeps_every_unit() {
  QFETCH(QString, start);
  QFETCH(QString, pasted);
  box_->set_content(start);
  QTextCursor cursor = box_->textCursor();
  cursor.setPosition(static_cast<int>(start.size() / 2));
  box_->setTextCursor(cursor);
  QGuiApplication::clipboard()->setText(pasted);
  QTest::keyClick(box_.get(), Qt::Key_V, Qt::ControlModifier);
  QString want = start;
  want.insert(start.size() / 2, pasted);
  QCOMPARE(box_->content(), want);

  // Cut out and pasted back in place, nothing changes.
  cursor = box_->textCursor();
  cursor.setPosition(0);
  cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  box_->setTextCursor(cursor);
  QTest::keyClick(box_.get(), Qt::Key_X, Qt::ControlModifier);
  QCOMPARE(box_->content(), QString());
  QCOMPARE(QGuiApplication::clipboard()->text(), want);
  QTest::keyClick(box_.get(), Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(box_->content(), want);

  // One undo step each.
  QTest::keyClick(box_.get(), Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(box_->content(), QString());
  QTest::keyClick(box_.get(), Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(box_->content(), want);
}

void TextBoxEditingTest::drop_keeps_every_unit_data() {
  QTest::addColumn<QString>("start");
  QTest::addColumn<QPoint>("at");
  QTest::addColumn<bool>("scrolled");
  const QString tall = repeated(QStringLiteral("w"), 3000);
  QTest::newRow("middle of a tall line") << tall << QPoint(200, 100) << false;
  QTest::newRow("scrolled tall line") << tall << QPoint(200, 100) << true;
  QTest::newRow("right of an empty first line")
      << units(u"\ne\u0301\t\u200B\u2029") << QPoint(300, 10) << false;
  QTest::newRow("below the text")
      << units(u"ab\ncd") << QPoint(30, 150) << false;
}

void TextBoxEditingTest::drop_keeps_every_unit() {
  QFETCH(QString, start);
  QFETCH(QPoint, at);
  QFETCH(bool, scrolled);
  box_->set_content(start);
  if (scrolled) {
    box_->verticalScrollBar()->setValue(box_->verticalScrollBar()->maximum() /
                                        2);
    QApplication::processEvents();
  }
  QMimeData mime;
  const QString dropped = units(u"\r\n\0\u2029x");
  mime.setText(dropped);
  QWidget* viewport = box_->viewport();
  const int position = box_->cursorForPosition(at).position();
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton,
                        Qt::NoModifier);
  QApplication::sendEvent(viewport, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton,
                      Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &drop);
  QApplication::processEvents();
  // Under the pointer, and one undo step.
  QString want = start;
  want.insert(offset_of(*box_, position), dropped);
  QCOMPARE(box_->content(), want);
  QTest::keyClick(box_.get(), Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(box_->content(), start);
}

// Marks stand in the document as objects, which Qt's word rules take for
// letters. Word keys instead stop at them as at punctuation: the box must
// do what a plain editor does with a full stop in each mark's place.
void TextBoxEditingTest::word_keys_take_marks_for_punctuation_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("keys");
  const QString line = units(u"alpha\rbeta gamma\u00A0delta\u200Bzeta");
  QTest::newRow("Ctrl+Right along") << line << "Ctrl+Home Ctrl+Right*7";
  QTest::newRow("Ctrl+Left along") << line << "Ctrl+End Ctrl+Left*7";
  QTest::newRow("select words forward")
      << line << "Ctrl+Home Right*3 Ctrl+Shift+Right*3";
  QTest::newRow("select words back") << line << "Ctrl+End Ctrl+Shift+Left*4";
  QTest::newRow("Ctrl+Backspace along") << line << "Ctrl+End Ctrl+Backspace*7";
  QTest::newRow("Ctrl+Delete along") << line << "Ctrl+Home Ctrl+Delete*7";
  QTest::newRow("runs of marks and blanks")
      << units(u"ab\r\r cd \0\0ef\r") << "Ctrl+Home Ctrl+Right*6 Ctrl+Left*6";
  QTest::newRow("Ctrl+Backspace over a run")
      << units(u"ab \r\r\rcd") << "Ctrl+End Left*2 Ctrl+Backspace*3";
  QTest::newRow("words over lines")
      << units(u"a\rb\nc\rd") << "Ctrl+Home Ctrl+Right*5 Ctrl+Shift+Left*3";
}

void TextBoxEditingTest::word_keys_take_marks_for_punctuation() {
  QFETCH(QString, text);
  QFETCH(QString, keys);
  box_->set_content(text);
  auto plain = shown_plain_editor(*box_, marks_as_stops(text));
  QVERIFY(plain != nullptr);
  box_->activateWindow();
  box_->setFocus();
  for (const QString& key : keys.split(u' ')) {
    press_keys(box_.get(), key);
    press_keys(plain.get(), key);
    const QTextCursor ours = box_->textCursor();
    const QTextCursor theirs = plain->textCursor();
    QCOMPARE(marks_as_stops(box_->content()), plain->toPlainText());
    QCOMPARE(ours.position(), theirs.position());
    QCOMPARE(ours.anchor(), theirs.anchor());
  }
}

// Double-clicking a word beside a mark selects the word alone; clicking a
// mark selects the run of marks it is in.
void TextBoxEditingTest::double_click_takes_marks_for_punctuation_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("unit");
  QTest::addColumn<int>("start");
  QTest::addColumn<int>("end");
  const QString line = units(u"alpha\rbeta gamma\u00A0delta\u200Bzeta");
  QTest::newRow("word before a CR") << line << 1 << 0 << 5;
  QTest::newRow("the CR") << line << 5 << 5 << 6;
  QTest::newRow("word after a CR") << line << 7 << 6 << 10;
  QTest::newRow("word before a no-break space") << line << 15 << 11 << 16;
  QTest::newRow("word between marks") << line << 19 << 17 << 22;
  QTest::newRow("word after a zero-width space") << line << 26 << 23 << 27;
  const QString runs = units(u"ab\r\r\0cd \rx");
  QTest::newRow("a run of marks") << runs << 3 << 2 << 5;
  QTest::newRow("word after a run") << runs << 5 << 5 << 7;
  QTest::newRow("mark after a blank") << runs << 8 << 8 << 9;
  // Past the chunk break of a long word: the whole word, break and all.
  const QString long_word = word_over_a_chunk_break();
  QTest::newRow("a word over a chunk break, past it")
      << long_word << TextBox::kChunkUnits + 5 << 3
      << TextBox::kChunkUnits + 3620;
  QTest::newRow("a word over a chunk break, before it")
      << long_word << 100 << 3 << TextBox::kChunkUnits + 3620;
}

void TextBoxEditingTest::double_click_takes_marks_for_punctuation() {
  QFETCH(QString, text);
  QFETCH(int, unit);
  QFETCH(int, start);
  QFETCH(int, end);
  box_->set_content(text);
  QTextCursor shown(box_->document());
  shown.setPosition(unit);
  box_->setTextCursor(shown);
  box_->ensureCursorVisible();
  QApplication::processEvents();
  QTest::mouseDClick(box_->viewport(), Qt::LeftButton, {},
                     point_in_unit(*box_, unit));
  const QTextCursor selection = box_->textCursor();
  QCOMPARE(selection.selectionStart(), start);
  QCOMPARE(selection.selectionEnd(), end);
}

// A long line is held in chunks, but a triple-click selects the whole line
// with its break, as in a plain editor; Ctrl+C then copies all of it.
void TextBoxEditingTest::triple_click_selects_the_line_data() {
  QTest::addColumn<bool>("hex");
  QTest::addColumn<QString>("before");
  QTest::addColumn<QString>("line");
  QTest::addColumn<QString>("after");
  const QString digits = repeated(QStringLiteral("00A1"), 10000);
  const QString letters = repeated(QStringLiteral("ab\u00E9 "), 10000);
  QTest::newRow("long hex line") << true << "first\n"
                                 << digits + u'\n' << "last";
  QTest::newRow("long hex line at the end") << true << "first\n"
                                            << digits << "";
  QTest::newRow("long text line") << false << "" << letters + u'\n' << "z";
  QTest::newRow("short line") << false << "first\n"
                              << "second\n"
                              << "third";
}

void TextBoxEditingTest::triple_click_selects_the_line() {
  QFETCH(bool, hex);
  QFETCH(QString, before);
  QFETCH(QString, line);
  QFETCH(QString, after);
  if (hex) box_->use_fixed_pitch_rows();
  box_->set_content(before + line + after);
  QTextCursor inside = box_->textCursor();
  inside.setPosition(static_cast<int>(before.size()) + 2);
  const QPoint at = box_->cursorRect(inside).center();
  QTest::mouseDClick(box_->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseClick(box_->viewport(), Qt::LeftButton, {}, at);
  const QTextCursor selection = box_->textCursor();
  QCOMPARE(box_->content_between(selection.selectionStart(),
                                 selection.selectionEnd()),
           line);
}

// A press in a selection that happens to be one chunk with its break, as a
// triple-click leaves one in Qt, starts a drag of that selection; it is no
// triple-click, and the selection stays as it is.
void TextBoxEditingTest::press_in_a_selected_chunk_is_no_triple_click() {
  const QString long_a = repeated(QStringLiteral("a"), 40000);
  box_->set_content(long_a);
  const QTextBlock chunk = box_->document()->firstBlock();
  QTextCursor selection = box_->textCursor();
  selection.setPosition(chunk.position());
  selection.setPosition(chunk.position() + chunk.length(),
                        QTextCursor::KeepAnchor);
  box_->setTextCursor(selection);
  QTextCursor inside = box_->textCursor();
  inside.setPosition(5);
  QTest::mousePress(box_->viewport(), Qt::LeftButton, {},
                    box_->cursorRect(inside).center());
  QCOMPARE(box_->textCursor().selectionStart(), selection.selectionStart());
  QCOMPARE(box_->textCursor().selectionEnd(), selection.selectionEnd());
  QTest::mouseRelease(box_->viewport(), Qt::LeftButton, {},
                      box_->cursorRect(inside).center());
}

// A hand moves the pointer a little while it holds the button after a
// double- or triple-click; the widget then puts back the word or block it
// picked, and the box what it meant. Dragging on from a triple-click
// selects whole lines, not the chunks of a long one.
void TextBoxEditingTest::held_clicks_keep_their_selection_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("clicks");
  QTest::addColumn<int>("unit");
  QTest::addColumn<int>("dragged_to");
  QTest::addColumn<QString>("selected");
  QTest::newRow("word beside a mark")
      << units(u"alpha\rbeta gamma") << 2 << 7 << 7 << "beta";
  const QString long_a = repeated(QStringLiteral("a"), 40000);
  QTest::newRow("long line")
      << QStringLiteral("x\n") + long_a + QStringLiteral("\ny") << 3 << 4 << 4
      << long_a + u'\n';
  QTest::newRow("dragged into a long line")
      << QStringLiteral("x\n") + long_a + QStringLiteral("\ny") << 3 << 0 << 4
      << QStringLiteral("x\n") + long_a + u'\n';
}

void TextBoxEditingTest::held_clicks_keep_their_selection() {
  QFETCH(QString, text);
  QFETCH(int, clicks);
  QFETCH(int, unit);
  QFETCH(int, dragged_to);
  QFETCH(QString, selected);
  box_->set_content(text);
  QWidget* viewport = box_->viewport();
  const QPoint at = point_in_unit(*box_, unit);
  // A pixel's move on the spot, else onto the unit dragged to.
  const QPoint to =
      dragged_to == unit ? at + QPoint(1, 0) : point_in_unit(*box_, dragged_to);
  const auto send = [viewport](QEvent::Type type, QPoint where,
                               Qt::MouseButtons held) {
    QMouseEvent event(type, where, viewport->mapToGlobal(where),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      held, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
  };
  send(QEvent::MouseButtonPress, at, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, at, Qt::NoButton);
  send(QEvent::MouseButtonDblClick, at, Qt::LeftButton);
  if (clicks == 3) {
    send(QEvent::MouseButtonRelease, at, Qt::NoButton);
    send(QEvent::MouseButtonPress, at, Qt::LeftButton);
  }
  send(QEvent::MouseMove, to, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, to, Qt::NoButton);
  const QTextCursor selection = box_->textCursor();
  QCOMPARE(box_->content_between(selection.selectionStart(),
                                 selection.selectionEnd()),
           selected);
}

void TextBoxEditingTest::replacement_and_clear_undo_in_one_step() {
  App app;
  app.show();
  QVERIFY(QTest::qWaitForWindowExposed(&app));
  TextBox* text = app.text_box();
  text->setFocus();
  type_text(text, QStringLiteral("typed"));
  text->set_content(units(u"first\r"));
  type_text(text, QStringLiteral("!"));
  text->set_content(units(u"second\0"));
  QVERIFY(
      tavrolin::testing::click(app, QStringLiteral("Clear Text")).has_value());
  QCOMPARE(text->content(), QString());

  const auto key = [&](const char* keys) {
    press_keys(text, QString::fromLatin1(keys));
  };
  key("Ctrl+Z");
  QCOMPARE(text->content(), units(u"second\0"));
  key("Ctrl+Z");
  QCOMPARE(text->content(), units(u"!first\r"));
  key("Ctrl+Z");
  QCOMPARE(text->content(), units(u"first\r"));
  key("Ctrl+Z");
  QCOMPARE(text->content(), QStringLiteral("typed"));
  key("Ctrl+Y");
  QCOMPARE(text->content(), units(u"first\r"));
  key("Ctrl+Shift+Z");
  QCOMPARE(text->content(), units(u"!first\r"));
  // A new edit ends what could be redone, also one Qt merges into the step
  // before it.
  type_text(text, QStringLiteral("?"));
  key("Ctrl+Y");
  QCOMPARE(text->content(), units(u"!?first\r"));
  QVERIFY(!text->can_redo());
}

namespace {

// Checks that every row of the first blocks of `box` holds as many digits
// as the first row, across chunks.
void check_rows_are_whole(TextBox* box) {
  int columns = -1;
  const QTextDocument* doc = box->document();
  QVERIFY(doc->blockCount() > 1);
  for (QTextBlock block = doc->begin();
       block.isValid() && block.blockNumber() < 3; block = block.next()) {
    QTextLayout* layout = block.layout();
    if (layout->lineCount() == 0) {
      // Not in view yet: lay it out the way the box would.
      box->setTextCursor(QTextCursor(block));
      box->ensureCursorVisible();
      QApplication::processEvents();
    }
    for (int row = 0; row + 1 < layout->lineCount(); ++row) {
      if (columns < 0) columns = layout->lineAt(row).textLength();
      QCOMPARE(layout->lineAt(row).textLength(), columns);
    }
    if (block.next().isValid()) {
      QCOMPARE(layout->lineAt(layout->lineCount() - 1).textLength(), columns);
    }
  }
  QVERIFY(columns > 10);
}

}  // namespace

void TextBoxEditingTest::hex_box_rows_are_whole_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("filled, then resized") << QStringLiteral("fill");
  // The scroll bar the pasted line brings takes no width from the rows.
  QTest::newRow("pasted into the empty box") << QStringLiteral("paste");
  // An edit moves every row after it on its line; once typing pauses the
  // line is cut again, in the same undo step as the edit.
  QTest::newRow("typed into") << QStringLiteral("Ctrl+Home Down*3 'AB' 'C'");
  QTest::newRow("deleted across chunks")
      << QStringLiteral("Ctrl+Home Down*3 Right Shift+Down*30 Delete");
  QTest::newRow("pasted into") << QStringLiteral("Ctrl+Home Down*3 Ctrl+V");
}

void TextBoxEditingTest::hex_box_rows_are_whole() {
  QFETCH(QString, how);
  box_->use_fixed_pitch_rows();
  box_->resize(400, 200);
  QApplication::processEvents();
  const QString hex = repeated(QStringLiteral("0041"), 60000);
  if (how == u"paste") {
    QGuiApplication::clipboard()->setText(hex);
    box_->setFocus();
    QTest::keyClick(box_.get(), Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
    QCOMPARE(box_->content(), hex);
    check_rows_are_whole(box_.get());
    return;
  }
  box_->set_content(hex);
  QApplication::processEvents();
  if (how == u"fill") {
    // Filled once, then resized: the chunks are cut again to the new rows.
    for (const int width : {400, 533, 701, 400}) {
      box_->resize(width, 200);
      QApplication::processEvents();
      QCOMPARE(box_->content(), hex);
      check_rows_are_whole(box_.get());
      if (QTest::currentTestFailed()) return;
    }
    return;
  }
  QGuiApplication::clipboard()->setText(QStringLiteral("12345"));
  box_->setFocus();
  // A redo with nothing to redo leaves the cut still to come.
  press_keys(box_.get(), how + QStringLiteral(" Ctrl+Shift+Z"));
  const QString edited = box_->content();
  const qsizetype caret = offset_of(*box_, box_->textCursor().position());
  QVERIFY(edited != hex);
  QTest::qWait(600);
  QCOMPARE(box_->content(), edited);
  check_rows_are_whole(box_.get());
  if (QTest::currentTestFailed()) return;
  press_keys(box_.get(), QStringLiteral("Ctrl+Z"));
  QCOMPARE(box_->content(), hex);
  check_rows_are_whole(box_.get());
  if (QTest::currentTestFailed()) return;
  press_keys(box_.get(), QStringLiteral("Ctrl+Shift+Z"));
  QCOMPARE(box_->content(), edited);
  // The caret is back where the edit left it, not where the cut was.
  QCOMPARE(offset_of(*box_, box_->textCursor().position()), caret);
  check_rows_are_whole(box_.get());
}

// A resize of a box with an edit history cuts its lines again once the
// resizing pauses, as part of the last edit's step; not while an edit can
// be redone, which the cut would end.
void TextBoxEditingTest::hex_box_rows_are_whole_after_resize_with_edits() {
  const QString hex = fill_hex_box(60000);
  // Typed into the middle of the line, in view; the cut renumbers the rows
  // the view scrolls by, yet the view stays on the same units.
  QScrollBar* bar = box_->verticalScrollBar();
  bar->setValue(bar->maximum() / 2);
  QTest::mouseClick(box_->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
  press_keys(box_.get(), QStringLiteral("'AB'"));
  const QString edited = box_->content();
  QTest::qWait(600);
  // The content offset of the unit at a point of the view.
  const auto offset_at = [this](QPoint at) {
    return offset_of(*box_, box_->cursorForPosition(at).position());
  };
  for (const int width : {533, 701, 400}) {
    box_->resize(width, 200);
    QApplication::processEvents();
    const qsizetype top = offset_at({0, 0});
    const qsizetype row = offset_at({box_->viewport()->width() - 1, 0}) - top;
    QTest::qWait(600);
    QVERIFY2(std::abs(offset_at({0, 0}) - top) <= 2 * row,
             "the view stays where it was, give or take a row");
    QCOMPARE(box_->content(), edited);
    check_rows_are_whole(box_.get());
    if (QTest::currentTestFailed()) return;
  }
  press_keys(box_.get(), QStringLiteral("Ctrl+Z"));
  QCOMPARE(box_->content(), hex);
  box_->resize(533, 200);
  QTest::qWait(600);
  press_keys(box_.get(), QStringLiteral("Ctrl+Shift+Z"));
  QCOMPARE(box_->content(), edited);
  press_keys(box_.get(), QStringLiteral("Ctrl+Z"));
  QCOMPARE(box_->content(), hex);
  // That undo brought back the cuts made at the old width; the next edit,
  // at the line's end, makes the rows before it whole too.
  press_keys(box_.get(), QStringLiteral("Ctrl+End 'C'"));
  QTest::qWait(600);
  QCOMPARE(box_->content(), hex + u'C');
  check_rows_are_whole(box_.get());
  press_keys(box_.get(), QStringLiteral("Ctrl+Z"));
  QCOMPARE(box_->content(), hex);
}

// A digit whose ink overhangs its advance (the A of DejaVu Sans Mono at
// 9 pt) ends its row one digit early at some widths, unless the box keeps
// out of those widths.
void TextBoxEditingTest::hex_box_rows_are_whole_whichever_digit_ends_them() {
  box_->use_fixed_pitch_rows();
  box_->resize(300, 200);
  box_->set_content(repeated(QStringLiteral("0123456789ABCDEF"), 256));
  for (int width = 300; width < 460; ++width) {
    box_->resize(width, 200);
    QApplication::processEvents();
    check_rows_are_whole(box_.get());
    if (QTest::currentTestFailed()) {
      qInfo("at a width of %d", width);
      return;
    }
  }
}

// Each pause in typing cuts the line again in a step of its own; undo and
// redo still go edit by edit.
void TextBoxEditingTest::hex_box_undo_goes_edit_by_edit() {
  const QString hex = fill_hex_box(20000);
  QList<QString> held{hex};
  for (const char* keys : {"Ctrl+Home Down*2 'AB'", "'C'", "Down*5 Delete*3"}) {
    press_keys(box_.get(), QString::fromLatin1(keys));
    held.append(box_->content());
    QTest::qWait(450);
    QCOMPARE(box_->content(), held.last());
    check_rows_are_whole(box_.get());
    if (QTest::currentTestFailed()) return;
  }
  for (qsizetype i = held.size() - 2; i >= 0; --i) {
    press_keys(box_.get(), QStringLiteral("Ctrl+Z"));
    QCOMPARE(box_->content(), held[i]);
  }
  for (qsizetype i = 1; i < held.size(); ++i) {
    press_keys(box_.get(), QStringLiteral("Ctrl+Shift+Z"));
    QCOMPARE(box_->content(), held[i]);
    check_rows_are_whole(box_.get());
    if (QTest::currentTestFailed()) return;
  }
}

void TextBoxEditingTest::row_keys_act_on_the_drawn_row_data() {
  QTest::addColumn<bool>("hex");
  QTest::addColumn<int>("row");
  QTest::addColumn<int>("column");
  QTest::addColumn<QString>("keys");
  QTest::addColumn<int>("want_anchor_row");
  QTest::addColumn<int>("want_anchor_column");
  QTest::addColumn<int>("want_row");
  QTest::addColumn<int>("want_column");
  const struct {
    const char* name;
    int row, column;
    const char* keys;
    int anchor_row, anchor_column, want_row, want_column;
  } cases[] = {
      {"End stays on its row", 1, 3, "End", 1, -1, 1, -1},
      {"Home after End returns to the row's start", 1, 3, "End Home", 1, 0, 1,
       0},
      {"Shift+Home after End selects the row", 1, 3, "End Shift+Home", 1, -1, 1,
       0},
      {"Shift+End from the row's start selects that row", 1, 0, "Shift+End", 1,
       0, 1, -1},
      {"Shift+End twice stays on the row", 1, 0, "Shift+End Shift+End", 1, 0, 1,
       -1},
      {"End twice stays on the row", 1, 3, "End End", 1, -1, 1, -1},
      {"Down from a row's end goes to the next row's end", 1, 3, "End Down", 2,
       -1, 2, -1},
      {"Up from a row's end goes to the row before's end", 2, 3, "End Up", 1,
       -1, 1, -1},
      {"Shift+Down from a row's end", 1, 0, "End Shift+Down", 1, -1, 2, -1},
      {"Home after Up from a row's end", 2, 3, "End Up Home", 1, 0, 1, 0},
      {"Up from the first row's end stays", 0, 3, "End Up", 0, -1, 0, -1},
      {"Left from a row's end stays on the row", 1, 3, "End Left", 1, -2, 1,
       -2},
      {"Right from a row's end goes into the next row", 1, 3, "End Right", 2, 1,
       2, 1},
      {"Home after End on a chunk's last row", kFirstChunkEnd, 3, "End Home",
       kFirstChunkEnd, 0, kFirstChunkEnd, 0},
      {"Shift+End on a chunk's first row", kSecondChunkStart, 0, "Shift+End",
       kSecondChunkStart, 0, kSecondChunkStart, -1},
      {"Home after End on a chunk's first row", kSecondChunkStart, 3,
       "End Home", kSecondChunkStart, 0, kSecondChunkStart, 0},
      {"Down from the end of a chunk's last row", kFirstChunkEnd, 3, "End Down",
       kSecondChunkStart, -1, kSecondChunkStart, -1},
      {"Up from the end of a chunk's first row", kSecondChunkStart, 3, "End Up",
       kFirstChunkEnd, -1, kFirstChunkEnd, -1},
  };
  for (const bool hex : {true, false}) {
    for (const auto& c : cases) {
      // The Text box's chunks end wherever 16 Ki units do, so rows next to
      // a break may differ in length and Up and Down land elsewhere.
      if (!hex && c.row < 0 &&
          std::string_view(c.keys).find("Up") != std::string_view::npos) {
        continue;
      }
      if (!hex && c.row < 0 &&
          std::string_view(c.keys).find("Down") != std::string_view::npos) {
        continue;
      }
      QTest::addRow("%s box: %s", hex ? "Hex" : "Text", c.name)
          << hex << c.row << c.column << QString::fromLatin1(c.keys)
          << c.anchor_row << c.anchor_column << c.want_row << c.want_column;
    }
  }
}

// Home, End and the arrows act on the row where the caret is drawn, in a
// line wrapped over many rows and cut into chunks; the caret after End is
// drawn at the end of its row, not at the start of the next one (the same
// position).
void TextBoxEditingTest::row_keys_act_on_the_drawn_row() {
  QFETCH(bool, hex);
  QFETCH(int, row);
  QFETCH(int, column);
  QFETCH(QString, keys);
  QFETCH(int, want_anchor_row);
  QFETCH(int, want_anchor_column);
  QFETCH(int, want_row);
  QFETCH(int, want_column);
  if (hex) {
    // About 3 chunks of whole rows.
    (void)fill_hex_box(700);
  } else {
    box_->set_content(QString(TextBox::kChunkUnits + 3000, u'a'));
    box_->setFocus();
  }
  QApplication::processEvents();
  const QList<Row> rows = rows_of(*box_);
  QVERIFY(row_index(rows, kSecondChunkStart) < rows.size());
  QVERIFY(row_index(rows, kFirstChunkEnd) > 2);
  QTextCursor start(box_->document());
  start.setPosition(position_in(rows, row, column));
  box_->setTextCursor(start);
  box_->ensureCursorVisible();

  press_keys(box_.get(), keys);
  const QTextCursor caret = box_->textCursor();
  QCOMPARE(caret.anchor(),
           position_in(rows, want_anchor_row, want_anchor_column));
  QCOMPARE(caret.position(), position_in(rows, want_row, want_column));
  QCOMPARE(drawn_row(*box_, rows), row_index(rows, want_row));
  if (want_column == -1) {
    // At the row's end: right of its last unit.
    QTextCursor last(box_->document());
    last.setPosition(caret.position() - 1);
    QVERIFY(box_->drawn_caret_rect().left() > box_->cursorRect(last).left());
  }
  QCOMPARE(box_->content().size(), hex ? 2800 : TextBox::kChunkUnits + 3000);

  // A screen reader is told the same offset, and the units on either side
  // of the caret keep their own rects, wherever the caret is drawn.
  QAccessibleTextInterface* text =
      QAccessible::queryAccessibleInterface(box_.get())->textInterface();
  QCOMPARE(text->cursorPosition(), caret.position());
  const QPoint origin = box_->viewport()->mapToGlobal(QPoint(0, 0));
  for (const int offset : {caret.position() - 1, caret.position()}) {
    QTextCursor unit(box_->document());
    unit.setPosition(offset);
    const QRect rect = text->characterRect(offset);
    QCOMPARE(rect.topLeft() - origin, box_->cursorRect(unit).topLeft());
    QVERIFY2(rect.width() > 0, qPrintable(QString::number(offset)));
  }
}

// The caret after End at a wrap is painted at the end of its row, and not
// at the start of the row below.
void TextBoxEditingTest::caret_is_painted_at_the_row_end() {
  (void)fill_hex_box(700);
  QApplication::setActiveWindow(box_.get());
  QVERIFY(QTest::qWaitForWindowActive(box_.get()));
  // No blinking: the caret is on whenever the box has the focus.
  const auto flash = qScopeGuard([time = QApplication::cursorFlashTime()] {
    QApplication::setCursorFlashTime(time);
  });
  QApplication::setCursorFlashTime(0);
  const auto ink_at = [&](QPoint at) {
    QApplication::processEvents();
    const QImage image = box_->viewport()->grab().toImage();
    const QColor background = box_->palette().base().color();
    return image.pixelColor(at) != background;
  };
  QTextCursor start(box_->document());
  start.setPosition(3);
  box_->setTextCursor(start);
  press_keys(box_.get(), QStringLiteral("End"));
  const QRect row_end = box_->drawn_caret_rect();
  const QRect next_row_start = box_->cursorRect();
  QVERIFY(row_end.top() < next_row_start.top());
  QVERIFY(ink_at(row_end.center()));
  // The start of the row below looks as it does with the caret elsewhere:
  // the first digit's own ink, which depends on the font, and no caret.
  const QPoint below(next_row_start.left(), next_row_start.center().y());
  const auto pixel_at = [&](QPoint at) {
    QApplication::processEvents();
    return box_->viewport()->grab().toImage().pixelColor(at);
  };
  const QColor with_caret_at_row_end = pixel_at(below);
  box_->setTextCursor(start);
  QCOMPARE(with_caret_at_row_end, pixel_at(below));
  press_keys(box_.get(), QStringLiteral("End"));
  QVERIFY(ink_at(row_end.center()));
  press_keys(box_.get(), QStringLiteral("Right Left"));
  QVERIFY(!ink_at(row_end.center()));
}

void TextBoxEditingTest::alt_keys_go_to_the_window_data() {
  QTest::addColumn<char>("key");
  QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
  QTest::addColumn<QString>("typed");
  QTest::newRow("Alt+H: no mnemonic takes it, nor the box")
      << 'h' << Qt::KeyboardModifiers(Qt::AltModifier) << QString();
  QTest::newRow("Alt+C: a hex digit, all the same")
      << 'c' << Qt::KeyboardModifiers(Qt::AltModifier) << QString();
  QTest::newRow("Alt+T") << 't' << Qt::KeyboardModifiers(Qt::AltModifier)
                         << QString();
  QTest::newRow("Alt+Shift+H")
      << 'H' << (Qt::AltModifier | Qt::ShiftModifier) << QString();
  QTest::newRow("Alt+1") << '1' << Qt::KeyboardModifiers(Qt::AltModifier)
                         << QString();
  // Windows sends AltGr as Ctrl+Alt: AltGr+Q types @ on a German keyboard.
  QTest::newRow("AltGr (Ctrl+Alt) types")
      << '@' << (Qt::ControlModifier | Qt::AltModifier) << u"@"_s;
  QTest::newRow("a plain key types")
      << 'h' << Qt::KeyboardModifiers(Qt::NoModifier) << u"h"_s;
  QTest::newRow("Shift types")
      << 'H' << Qt::KeyboardModifiers(Qt::ShiftModifier) << u"H"_s;
}

// A key with Alt types nothing: it goes on to the window, where a mnemonic
// may take it. AltGr, which comes as Ctrl+Alt on Windows, still types.
void TextBoxEditingTest::alt_keys_go_to_the_window() {
  QFETCH(char, key);
  QFETCH(Qt::KeyboardModifiers, modifiers);
  QFETCH(QString, typed);
  QWidget window;
  auto* box = new TextBox(&window);
  box->use_fixed_pitch_rows();
  window.resize(400, 200);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  box->setFocus();
  struct KeysReaching : QObject {
    int presses = 0;
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
      // A modifier's own press has no text and goes on either way.
      if (event->type() == QEvent::KeyPress &&
          !static_cast<QKeyEvent*>(event)->text().isEmpty()) {
        ++presses;
      }
      return false;
    }
  } reaching;
  window.installEventFilter(&reaching);
  QTest::keyClick(box, key, modifiers);
  QCOMPARE(box->content(), typed);
  // Only a key the box left goes on to the window.
  QCOMPARE(reaching.presses, typed.isEmpty() ? 1 : 0);
}

namespace {

// The plain model of one box: its content, and the contents it held before
// and after, for undo and redo.
struct BoxModel {
  QString content;
  QList<QString> past;
  QList<QString> future;
  // The content offset of the caret right after the edit that made each
  // content, where a redo must put it back; -1 where no edit made it (a
  // replacement, or a fill).
  qsizetype caret = -1;
  QList<qsizetype> past_carets;
  QList<qsizetype> future_carets;

  void change_to(const QString& next, qsizetype caret_after = -1) {
    if (next == content) return;
    past.append(content);
    past_carets.append(caret);
    future.clear();
    future_carets.clear();
    content = next;
    caret = caret_after;
  }
  void step_back() {
    future.prepend(content);
    future_carets.prepend(caret);
    content = past.takeLast();
    caret = past_carets.takeLast();
  }
  void step_forward() {
    past.append(content);
    past_carets.append(caret);
    content = future.takeFirst();
    caret = future_carets.takeFirst();
  }
};

// Home puts the caret at the start of the row it is drawn on; from there
// Shift+End selects exactly that row's units, Home goes back to its start,
// and End then Shift+Home select the row backwards. `context` says where in
// a walk.
void check_row_keys(TextBox* box, const QString& context) {
  press_keys(box, QStringLiteral("Home"));
  const QTextCursor home = box->textCursor();
  const QTextBlock block = home.block();
  box->document()->documentLayout()->blockBoundingRect(block);
  const QTextLine row =
      block.layout()->lineForTextPosition(home.positionInBlock());
  QVERIFY2(row.isValid(), qPrintable(context));
  const int start = block.position() + row.textStart();
  const int end = start + row.textLength();
  const auto check = [&](const char* keys, int anchor, int position) {
    if (keys != nullptr) press_keys(box, QString::fromLatin1(keys));
    const QTextCursor caret = box->textCursor();
    QVERIFY2(
        caret.anchor() == anchor && caret.position() == position,
        qPrintable(QStringLiteral("%1: after %2 the selection is "
                                  "%3-%4, want %5-%6 (the row)")
                       .arg(context, QString::fromLatin1(keys ? keys : "Home"))
                       .arg(caret.anchor())
                       .arg(caret.position())
                       .arg(anchor)
                       .arg(position)));
  };
  check(nullptr, start, start);
  check("Shift+End", start, end);
  check("Home", start, start);
  check("End Shift+Home", end, start);
}

// The seeds and steps of the walk: by hand from the environment, in CI a
// fixed set bounded to about a minute under the sanitizers.
struct Walk {
  QList<quint32> seeds;
  int steps;
};

Walk walk_from_environment() {
  bool ok = false;
  const quint32 seed = qEnvironmentVariable("TAVROLIN_MODEL_SEED").toUInt(&ok);
  const int steps = qEnvironmentVariableIntValue("TAVROLIN_MODEL_STEPS");
  if (ok) return {{seed}, steps > 0 ? steps : 2000};
  // Seed 22 cuts a selection of nothing but the chunk breaks around a chunk
  // that a deletion emptied, which once emptied the clipboard.
  return {{1, 2, 3, 4, 5, 6, 7, 8, 22}, steps > 0 ? steps : 2000};
}

}  // namespace

void TextBoxEditingTest::random_editing_matches_model() {
  box_.reset();
  const Walk walk = walk_from_environment();
  const bool trace = qEnvironmentVariableIsSet("TAVROLIN_MODEL_TRACE");
  for (const quint32 seed : walk.seeds) {
    QRandomGenerator random(seed);
    App app;
    app.resize(880, 560);
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    const tavrolin::testing::ModalBoxCatcher catcher;
    BoxModel text_model;
    BoxModel hex_model;
    QString clipboard_model;
    QGuiApplication::clipboard()->clear();

    const QList<QString> pieces = {
        QStringLiteral("a"), QStringLiteral("Z9"), units(u"\r"), units(u"\r\n"),
        QStringLiteral("\n"), units(u"\0"), units(u"\u2029"), units(u"\u2028"),
        units(u"\uFDD0"), units(u"\u240D"), units(u"\u00B6"), units(u"\uFFFD"),
        units(u"\uFFFC"), units(u"\U0001F600"), units(u"\xD83D"),
        units(u"\u00A0"), units(u"\u200B"), units(u"\u202E"), units(u"e\u0301"),
        units(u"\u4E2D"), QStringLiteral("\t"), QStringLiteral("00480069"),
        // Units of the range the box's marks stand in as, coming in
        // themselves.
        units(u"\uE100"), units(u"\uE10B")};
    const auto random_text = [&](int max_pieces) {
      QString text;
      const int count = static_cast<int>(random.bounded(max_pieces + 1));
      for (int i = 0; i < count; ++i) {
        text += pieces[static_cast<int>(random.bounded(pieces.size()))];
      }
      return text;
    };
    const auto long_text = [&] {
      QString line = repeated(QStringLiteral("0041"),
                              static_cast<int>(random.bounded(3000, 12000)));
      for (int i = 0; i < 8; ++i) {
        line.insert(random.bounded(line.size() + 1), random_text(2));
      }
      return line;
    };

    // Each box starts from a fill: short, or a line of several chunks.
    text_model.change_to(random.bounded(2) ? long_text() : random_text(20));
    hex_model.change_to(random.bounded(2) ? long_text() : random_text(20));
    app.text_box()->set_content(text_model.content);
    app.hex_box()->set_content(hex_model.content);

    for (int step = 0; step < walk.steps; ++step) {
      const bool on_text = random.bounded(2) == 0;
      TextBox* box = on_text ? app.text_box() : app.hex_box();
      BoxModel& model = on_text ? text_model : hex_model;
      box->setFocus();
      const QTextCursor cursor = box->textCursor();
      const qsizetype from = offset_of(*box, cursor.selectionStart());
      const qsizetype to = offset_of(*box, cursor.selectionEnd());
      const auto replace_selection = [&](const QString& with) {
        QString next = model.content;
        next.replace(from, to - from, with);
        model.change_to(next, from + with.size());
      };
      QString what;
      const auto op = random.bounded(100);
      if (op < 30) {
        static const char* const moves[] = {
            "Left",      "Right",    "Up",        "Down",
            "Home",      "End",      "Ctrl+Left", "Ctrl+Right",
            "Ctrl+Home", "Ctrl+End", "PgUp",      "PgDown"};
        const QString key = QString::fromLatin1(
            moves[random.bounded(static_cast<int>(std::size(moves)))]);
        const bool select = random.bounded(2) == 0;
        what = (select ? QStringLiteral("Shift+") : QString()) + key + u'*' +
               QString::number(random.bounded(1, 5));
        press_keys(box, what);
        if (op < 6) {
          // Then Home, End and their selections act on one row, wherever
          // the walk has put the caret.
          what += QStringLiteral(" Home Shift+End Home End Shift+Home");
          check_row_keys(box, QStringLiteral("seed %1 step %2 (%3)")
                                  .arg(seed)
                                  .arg(step)
                                  .arg(what));
          if (QTest::currentTestFailed()) return;
        }
      } else if (op < 36) {
        const QWidget* viewport = box->viewport();
        const QPoint at(random.bounded(viewport->width()),
                        random.bounded(viewport->height()));
        const bool shift = random.bounded(3) == 0;
        what = QStringLiteral("click %1,%2%3")
                   .arg(at.x())
                   .arg(at.y())
                   .arg(shift ? QStringLiteral(" with Shift") : QString());
        QTest::mouseClick(box->viewport(), Qt::LeftButton,
                          shift ? Qt::ShiftModifier : Qt::NoModifier, at);
      } else if (op < 50 && random.bounded(3) == 0) {
        // An input method commits anything, while composing what follows.
        const QString committed = random_text(3);
        if (committed.isEmpty()) continue;
        what = QStringLiteral("input method commits %1 units")
                   .arg(committed.size());
        QInputMethodEvent event(QStringLiteral("ka"), {});
        event.setCommitString(committed);
        QApplication::sendEvent(box, &event);
        QInputMethodEvent done;
        QApplication::sendEvent(box, &done);
        replace_selection(committed);
      } else if (op < 50) {
        const QString typed = random_text(3);
        what = QStringLiteral("type %1 units").arg(typed.size());
        // Keys carry only what a keyboard can: no controls, no
        // noncharacter, no lone surrogate.
        QString keyed;
        for (qsizetype i = 0; i < typed.size(); ++i) {
          const char16_t unit = typed[i].unicode();
          const bool pair = typed[i].isHighSurrogate() &&
                            i + 1 < typed.size() &&
                            typed[i + 1].isLowSurrogate();
          if (pair) {
            keyed += typed.mid(i++, 2);
          } else if (unit >= 0x20 && unit != 0xFDD0 &&
                     !typed[i].isSurrogate()) {
            keyed += typed[i];
          }
        }
        if (keyed.isEmpty()) continue;
        // Typing replaces the selection, then each key adds its text; a key
        // that carries a marked unit is an undo step of its own, so every
        // key's content is one the box held.
        const QString before = model.content;
        for (qsizetype typed_so_far = 0; typed_so_far < keyed.size();) {
          const qsizetype length =
              keyed[typed_so_far].isHighSurrogate() ? 2 : 1;
          type_text(box, keyed.mid(typed_so_far, length));
          typed_so_far += length;
          model.change_to(QString(before).replace(from, to - from,
                                                  keyed.left(typed_so_far)),
                          from + typed_so_far);
        }
      } else if (op < 54) {
        what = random.bounded(2) ? QStringLiteral("Return")
                                 : QStringLiteral("Shift+Return");
        press_keys(box, what);
        replace_selection(QStringLiteral("\n"));
      } else if (op < 64) {
        static const char* const deletes[] = {"Delete", "Backspace",
                                              "Ctrl+Delete", "Ctrl+Backspace"};
        what = QString::fromLatin1(deletes[random.bounded(4)]);
        if (from != to) {
          press_keys(box, what);
          replace_selection({});
        } else {
          // Without a selection a key removes what lies between the caret
          // and the next stop of its kind in the document, a chunk break
          // being no stop. A character key's stop is found here the way the
          // key finds it; a word key's depends on the layout of the moment,
          // so of that only its side of the caret is checked: the units
          // removed are next to the caret, the rest stays as it was.
          const bool forward = what.endsWith(QStringLiteral("Delete"));
          const bool word = what.startsWith(QStringLiteral("Ctrl"));
          if (word) {
            press_keys(box, what);
            const QString now = box->content();
            const qsizetype removed = model.content.size() - now.size();
            QVERIFY(removed >= 0);
            const qsizetype at = forward ? from : from - removed;
            QVERIFY(at >= 0);
            QString next = model.content;
            next.remove(at, removed);
            model.change_to(next, at);
          } else {
            QTextCursor probe = box->textCursor();
            const auto step_once = [&] {
              const int before = probe.position();
              if (forward) {
                probe.movePosition(QTextCursor::NextCharacter,
                                   QTextCursor::KeepAnchor);
              } else {
                // Backspace takes one code point.
                probe.setPosition(before - 1, QTextCursor::KeepAnchor);
                if (before >= 2 &&
                    box->document()->characterAt(before - 1).isLowSurrogate() &&
                    box->document()
                        ->characterAt(before - 2)
                        .isHighSurrogate()) {
                  probe.setPosition(before - 2, QTextCursor::KeepAnchor);
                }
              }
            };
            if (probe.position() > 0 || forward) step_once();
            qsizetype a = offset_of(*box, probe.selectionStart());
            qsizetype b = offset_of(*box, probe.selectionEnd());
            if (a == b && probe.position() != cursor.position()) {
              // Only a chunk break was in the way: the key acts beyond it.
              step_once();
              a = offset_of(*box, probe.selectionStart());
              b = offset_of(*box, probe.selectionEnd());
            }
            press_keys(box, what);
            QString next = model.content;
            next.remove(a, b - a);
            model.change_to(next, a);
          }
        }
      } else if (op < 68) {
        what = QStringLiteral("Ctrl+C");
        press_keys(box, what);
        if (from != to) clipboard_model = model.content.mid(from, to - from);
      } else if (op < 72) {
        what = QStringLiteral("Ctrl+X");
        press_keys(box, what);
        if (from != to) {
          clipboard_model = model.content.mid(from, to - from);
          replace_selection({});
        }
      } else if (op < 78) {
        if (random.bounded(3) == 0) {
          // Text copied in another program.
          clipboard_model = random_text(6);
          QGuiApplication::clipboard()->setText(clipboard_model);
        }
        what = QStringLiteral("Ctrl+V");
        press_keys(box, what);
        if (!clipboard_model.isEmpty()) replace_selection(clipboard_model);
      } else if (op < 81) {
        QMimeData mime;
        const QString dropped = random_text(4);
        // A drop from outside goes in under the pointer, selection or not.
        if (dropped.isEmpty()) continue;
        mime.setText(dropped);
        QWidget* viewport = box->viewport();
        const QPoint at(random.bounded(viewport->width()),
                        random.bounded(viewport->height()));
        what = QStringLiteral("drop %1 units at %2,%3 scrolled %4")
                   .arg(dropped.size())
                   .arg(at.x())
                   .arg(at.y())
                   .arg(box->verticalScrollBar()->value());
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        // Entering may scroll the view to the drop point's caret first.
        const qsizetype drop_at =
            offset_of(*box, box->cursorForPosition(at).position());
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QString next = model.content;
        next.insert(drop_at, dropped);
        model.change_to(next, drop_at + dropped.size());
      } else if (op < 88) {
        what = QStringLiteral("Ctrl+Z");
        press_keys(box, what);
        // Typing merges into one step, so undo may go back more than one
        // change, but only to a content the box held.
        const QString now = box->content();
        const qsizetype back = model.past.lastIndexOf(now);
        if (now != model.content) {
          QVERIFY2(
              back >= 0,
              qPrintable(
                  QStringLiteral("seed %1 step %2: undo gave %3, "
                                 "a content never held; was %4")
                      .arg(seed)
                      .arg(step)
                      .arg(QString::fromLatin1(
                               now.toUtf8().toHex(' ').left(300)),
                           QString::fromLatin1(
                               model.content.toUtf8().toHex(' ').left(300)))));
          while (model.past.size() > back) model.step_back();
        }
      } else if (op < 92) {
        what = random.bounded(2) ? QStringLiteral("Ctrl+Y")
                                 : QStringLiteral("Ctrl+Shift+Z");
        press_keys(box, what);
        const QString now = box->content();
        if (now != model.content) {
          const qsizetype ahead = model.future.indexOf(now);
          QVERIFY2(ahead >= 0,
                   qPrintable(QStringLiteral("seed %1 step %2: redo "
                                             "gave a content never held")
                                  .arg(seed)
                                  .arg(step)));
          const bool one_such = model.future.count(now) == 1;
          for (qsizetype i = 0; i <= ahead; ++i) model.step_forward();
          // The caret goes back to where the edit left it.
          if (one_such && model.caret >= 0) {
            QVERIFY2(
                offset_of(*box, box->textCursor().position()) == model.caret,
                qPrintable(
                    QStringLiteral("seed %1 step %2: redo put the "
                                   "caret at %3, the edit left it "
                                   "at %4")
                        .arg(seed)
                        .arg(step)
                        .arg(offset_of(*box, box->textCursor().position()))
                        .arg(model.caret)));
          }
        }
      } else if (op < 97) {
        what = QStringLiteral("Ctrl+Return");
        // The shortcut goes to the focus widget of the active window.
        QApplication::setActiveWindow(&app);
        box->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&app));
        press_keys(box, what);
        if (on_text) {
          try {
            hex_model.change_to(
                units(tavrolin::text_to_utf16be_hex(view(text_model.content))));
          } catch (const tavrolin::CodecError&) {
          }
        } else {
          try {
            text_model.change_to(
                units(tavrolin::decode_hex_auto(view(hex_model.content))));
          } catch (const tavrolin::CodecError&) {
          }
        }
      } else if (op == 99 && random.bounded(4) == 0) {
        // A pause in typing, or in resizing the window: the Hex box cuts
        // the lines it was edited in (all of them after a resize) again at
        // whole rows, a step of its own that undo and redo take with the
        // edit and that changes nothing the box holds.
        what = QStringLiteral("pause");
        if (random.bounded(2) == 0) {
          what = QStringLiteral("resize and pause");
          app.resize(static_cast<int>(random.bounded(700, 1000)), 560);
        }
        QTest::qWait(400);
      } else {
        what = on_text ? QStringLiteral("Clear Text")
                       : QStringLiteral("Clear Hex");
        QVERIFY(tavrolin::testing::click(app, what).has_value());
        model.change_to({});
      }
      QApplication::processEvents();
      if (trace) {
        qInfo("step %d %s box %s sel %lld-%lld clip %s", step,
              on_text ? "text" : "hex", qPrintable(what),
              static_cast<long long>(from), static_cast<long long>(to),
              clipboard_model.toUtf8().toHex(' ').left(60).constData());
      }
      // Where the box and its model part, for the failure message.
      const auto where = [&](const char* box_name, const QString& got,
                             const QString& want) {
        qsizetype at = 0;
        while (at < got.size() && at < want.size() && got[at] == want[at]) {
          ++at;
        }
        return QStringLiteral(
                   "seed %1 step %2 (%3) in the %4 box: %5 units, want %6; "
                   "first difference at %7: got ...%8, want ...%9")
            .arg(seed)
            .arg(step)
            .arg(what, QString::fromLatin1(box_name))
            .arg(got.size())
            .arg(want.size())
            .arg(at)
            .arg(
                QString::fromLatin1(got.mid(std::max<qsizetype>(0, at - 4), 12)
                                        .toUtf8()
                                        .toHex(' ')),
                QString::fromLatin1(want.mid(std::max<qsizetype>(0, at - 4), 12)
                                        .toUtf8()
                                        .toHex(' ')));
      };
      if (const QString got = app.text_box()->content();
          got != text_model.content) {
        QFAIL(qPrintable(where("Text", got, text_model.content)));
      }
      if (const QString got = app.hex_box()->content();
          got != hex_model.content) {
        QFAIL(qPrintable(where("Hex", got, hex_model.content)));
      }
      if (what.contains(QStringLiteral("Ctrl+C")) ||
          what.contains(QStringLiteral("Ctrl+X"))) {
        if (!clipboard_model.isEmpty()) {
          QCOMPARE(QGuiApplication::clipboard()->text(), clipboard_model);
        }
      }
    }
  }
}

QTEST_MAIN(TextBoxEditingTest)
#include "text_box_editing_test.moc"
