// The boxes linked after a conversion: a caret or selection in one marks
// what made it, or what it made, in the other; an edit ends the link and an
// undo back to the conversion brings it back; the caret line says what
// stands at the caret.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QString>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>

#include "app/box/text_box.h"
#include "app/box/unit_document.h"
#include "app/link/box_link.h"
#include "app/window/app.h"
#include "codec/hex_codec.h"
#include "sms/sms.h"
#include "tests/support/window_test_support.h"

namespace tavrolin {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::click;

const QString kConvertText = QStringLiteral("Convert Text \u2192 UTF-16BE Hex");
const QString kConvertHex = QStringLiteral("Convert Hex \u2192 Text");

// Sets the selection of `box` to content units [begin, end), the caret at
// `end`.
void select_units(TextBox* box, qsizetype begin, qsizetype end) {
  const UnitDocument units = box->units();
  QTextCursor cursor = box->textCursor();
  cursor.setPosition(units.position_of_unit(begin));
  cursor.setPosition(units.position_of_unit(end), QTextCursor::KeepAnchor);
  box->setTextCursor(cursor);
}

// The runs of `box` its rows draw with `property` of their own (a colour,
// a background), row by row.
QList<QString> formatted_in(const TextBox* box,
                            QTextFormat::Property property) {
  QList<QString> runs;
  for (QTextBlock row = box->document()->firstBlock(); row.isValid();
       row = row.next()) {
    for (const auto& range : row.layout()->formats()) {
      if (range.format.hasProperty(property))
        runs << row.text().mid(range.start, range.length);
    }
  }
  return runs;
}

QList<QString> muted_in(const TextBox* box) {
  return formatted_in(box, QTextFormat::ForegroundBrush);
}

// What `box` draws on the mark's background: its extra selections, or the
// runs its rows format so.
QList<QString> marked_digits_in(const TextBox* box) {
  QList<QString> runs;
  for (const auto& selection : box->extraSelections())
    runs << selection.cursor.selectedText();
  return runs + formatted_in(box, QTextFormat::BackgroundBrush);
}

// The link as a plain model sees it: the hex of a text as UTF-16BE, its
// digits at known places among noise.
struct LinkModel {
  QString text;
  QString hex;
  QList<qsizetype> digit_at;  // hex position of each digit
  // Where each side starts in its box: after Convert Selection, the box it
  // read holds more than its side.
  qsizetype text_offset = 0;
  qsizetype hex_offset = 0;

  // `little_endian`: each unit's two bytes the other way round, as a
  // UTF-16LE dump has them; its four digits stand where they would.
  static LinkModel of(const QString& text, QRandomGenerator& random, bool noisy,
                      bool little_endian = false) {
    static const QList<QString> kNoise = {u" "_s, u","_s, u"\n"_s, u"U+"_s,
                                          u", "_s};
    LinkModel model{text, {}, {}};
    for (const QChar unit : text) {
      QString digits =
          QString::number(unit.unicode(), 16).toUpper().rightJustified(4, u'0');
      if (little_endian) digits = digits.mid(2) + digits.left(2);
      for (const QChar digit : digits) {
        if (noisy && random.bounded(4) == 0)
          model.hex += kNoise[random.bounded(kNoise.size())];
        model.digit_at << model.hex.size();
        model.hex += digit;
      }
    }
    return model;
  }

  // `text` as 16-bit values in a C array, each "0x" and four digits, apart
  // by commas and blanks, maybe after a declaration that holds digits of
  // its own: all but the values' digits are noise.
  static LinkModel in_units_0x(const QString& text, QRandomGenerator& random) {
    static const QList<QString> kApart = {u", "_s, u","_s, u" "_s, u",\n  "_s};
    const bool declared = random.bounded(2) == 0;
    LinkModel model{
        text, declared ? u"const uint16_t s[] = {"_s : QString(), {}};
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (i > 0) model.hex += kApart[random.bounded(kApart.size())];
      model.hex += u"0x"_s;
      const QString digits = QString::number(text[i].unicode(), 16)
                                 .toUpper()
                                 .rightJustified(4, u'0');
      for (const QChar digit : digits) {
        model.digit_at << model.hex.size();
        model.hex += digit;
      }
    }
    if (declared) model.hex += u"};"_s;
    return model;
  }

  [[nodiscard]] bool pair_at(qsizetype unit) const {
    return unit + 1 < text.size() && text[unit].isHighSurrogate() &&
           text[unit + 1].isLowSurrogate();
  }

  // Text units [begin, end) grown to whole characters; empty: the one
  // after, or before at the end.
  [[nodiscard]] std::pair<qsizetype, qsizetype> characters(
      qsizetype begin, qsizetype end) const {
    if (begin == end) {
      if (begin == text.size()) {
        begin = end - (end >= 2 && pair_at(end - 2) ? 2 : 1);
      } else {
        end = begin + 1;
      }
    }
    if (begin > 0 && pair_at(begin - 1)) --begin;
    if (end < text.size() && pair_at(end - 1)) ++end;
    return {begin, end};
  }

  [[nodiscard]] DigitLink::Span digits_of(qsizetype begin,
                                          qsizetype end) const {
    const auto [first, last] = characters(begin, end);
    return {static_cast<std::size_t>(digit_at[4 * first]),
            static_cast<std::size_t>(digit_at[4 * last - 1] + 1)};
  }

  [[nodiscard]] DigitLink::Span units_of(qsizetype begin, qsizetype end) const {
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype d = 0; d < digit_at.size(); ++d) {
      if (digit_at[d] >= begin && digit_at[d] < end) {
        if (first < 0) first = d;
        last = d;
      }
    }
    if (first < 0) {
      first = digit_at.size() - 1;
      for (qsizetype d = 0; d < digit_at.size(); ++d) {
        if (digit_at[d] >= begin) {
          first = d;
          break;
        }
      }
      last = first;
    }
    const auto [from, to] = characters(first / 4, last / 4 + 1);
    return {static_cast<std::size_t>(from), static_cast<std::size_t>(to)};
  }
};

// What the caret line speaks of in a box holding `content` with the
// selection [begin, end): the selection, or the one character at the caret,
// after it or, at the end of a line or of the content, before it.
std::pair<qsizetype, qsizetype> described(const QString& content,
                                          qsizetype begin, qsizetype end) {
  if (begin != end) return {begin, end};
  const auto pair_at = [&content](qsizetype at) {
    return at >= 0 && at + 1 < content.size() &&
           content[at].isHighSurrogate() && content[at + 1].isLowSurrogate();
  };
  if (pair_at(begin - 1)) return {begin - 1, begin + 1};
  if (begin < content.size() && content[begin] != u'\n')
    return {begin, begin + (pair_at(begin) ? 2 : 1)};
  if (begin > 0 && content[begin - 1] != u'\n')
    return {begin - (pair_at(begin - 2) ? 2 : 1), begin};
  return {begin, begin};
}

// What a selection [begin, end) of a box's content highlights in the other
// box: what the caret line speaks of, when it lies in the side the model
// covers and, in the Hex box, holds a digit.
std::optional<DigitLink::Span> mark_of(const LinkModel& model, bool in_text,
                                       const QString& content, qsizetype begin,
                                       qsizetype end) {
  std::tie(begin, end) = described(content, begin, end);
  const qsizetype offset = in_text ? model.text_offset : model.hex_offset;
  const qsizetype covered = in_text ? model.text.size() : model.hex.size();
  if (begin == end || end <= offset || begin >= offset + covered)
    return std::nullopt;
  begin = std::clamp(begin, offset, offset + covered) - offset;
  end = std::clamp(end, offset, offset + covered) - offset;
  // The model's digits are those that count: noise holds none, or only
  // those of a wrapper.
  if (!in_text &&
      std::lower_bound(model.digit_at.begin(), model.digit_at.end(), begin) ==
          std::lower_bound(model.digit_at.begin(), model.digit_at.end(), end)) {
    return std::nullopt;
  }
  const DigitLink::Span span =
      in_text ? model.digits_of(begin, end) : model.units_of(begin, end);
  const auto by =
      static_cast<std::size_t>(in_text ? model.hex_offset : model.text_offset);
  return DigitLink::Span{span.begin + by, span.end + by};
}

// "first–last" of the caret line, counted from 1.
QString shown_range(DigitLink::Span span) {
  return span.end <= span.begin + 1
             ? QString::number(span.begin + 1)
             : u"%1\u2013%2"_s.arg(span.begin + 1).arg(span.end);
}

// The code point name of the character `units` hold.
QString name_of_character(const QString& units) {
  return QString::fromStdString(code_point_name(units.toUcs4().value(0)));
}

// A text of `units` units: letters, accents, CJK and emoji.
QString random_text(QRandomGenerator& random, int units) {
  QString text;
  while (text.size() < units) {
    switch (random.bounded(4)) {
      case 0:
        text += QChar(u'a' + random.bounded(26));
        break;
      case 1:
        text += QChar(0x00C0 + random.bounded(64));
        break;
      case 2:
        text += QChar(0x4E00 + random.bounded(512));
        break;
      default:
        text += QString::fromUcs4(U"\U0001F600");
        break;
    }
  }
  return text;
}

}  // namespace

class LinkTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<App> app_;

  // Reads the Hex box's units [begin, end), or all of them, in the shape the
  // status line offers after a reading as plain hex; whether it offered one.
  [[nodiscard]] bool read_in_shape(qsizetype begin = 0, qsizetype end = -1) {
    TextBox* hex = app_->hex_box();
    const std::optional<QList<testing::SeenBox>> read =
        end < 0 ? click(*app_, kConvertHex) : testing::boxes_shown_by([&] {
          hex->setFocus();
          select_units(hex, begin, end);
          QTest::keyClick(hex, Qt::Key_Return,
                          Qt::ControlModifier | Qt::ShiftModifier);
        });
    QPushButton* take = app_->likelier_button();
    if (!read || take->isHidden() || !take->text().startsWith(u"Read as "_s))
      return false;
    QTest::mouseClick(take, Qt::LeftButton);
    // A refusal's message box took the window's focus away.
    app_->activateWindow();
    return QTest::qWaitForWindowActive(app_.get()) &&
           app_->status_line()->text().contains(u" from "_s) &&
           app_->link()->holds();
  }

  [[nodiscard]] QString marked_in(const TextBox* box) const {
    const std::optional<DigitLink::Span> span = app_->link()->highlighted(box);
    if (!span) return u"(none)"_s;
    return box->content().mid(static_cast<qsizetype>(span->begin),
                              static_cast<qsizetype>(span->end - span->begin));
  }

 private slots:
  void init() {
    app_ = std::make_unique<App>();
    app_->show();
    app_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(app_.get()));
  }

  void cleanup() { app_.reset(); }

  void marks_the_other_side_data() {
    QTest::addColumn<QString>("convert");  // the box converted from
    QTest::addColumn<QString>("reading");  // Read as
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("from");  // the box the selection is in
    QTest::addColumn<int>("begin");     // content units
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("marked");
    const QString text = u"text"_s;
    const QString hex = u"hex"_s;
    const QString automatic = u"Automatic"_s;
    QTest::newRow("encoded: a character")
        << text << automatic << u"Hi"_s << text << 1 << 2 << u"0069"_s;
    QTest::newRow("encoded: caret at the start is the character after it")
        << text << automatic << u"Hi"_s << text << 0 << 0 << u"0048"_s;
    QTest::newRow("encoded: caret at the end is the one before it")
        << text << automatic << u"Hi"_s << text << 2 << 2 << u"0069"_s;
    QTest::newRow("encoded: half a pair is the whole pair")
        << text << automatic << u"A\U0001F600B"_s << text << 1 << 2
        << u"D83DDE00"_s;
    QTest::newRow("encoded: digits of a pair make the pair")
        << text << automatic << u"A\U0001F600B"_s << hex << 9 << 10
        << u"\U0001F600"_s;
    QTest::newRow("decoded UTF-16BE: noise between digits is in the span")
        << hex << automatic << u"00 48 00 69"_s << text << 1 << 2 << u"00 69"_s;
    QTest::newRow("decoded UTF-16BE: a leading BOM is a character")
        << hex << automatic << u"FEFF0041"_s << text << 1 << 2 << u"0041"_s;
    QTest::newRow("decoded UTF-8: three bytes of one character")
        << hex << u"UTF-8"_s << u"E4 B8 AD E6 96 87"_s << text << 1 << 2
        << u"E6 96 87"_s;
    QTest::newRow("decoded UTF-8: one digit is its whole character")
        << hex << u"UTF-8"_s << u"E4 B8 AD E6 96 87"_s << hex << 7 << 8
        << u"\u4E2D"_s;
    QTest::newRow("decoded UTF-8: a caret on a blank is no digit's")
        << hex << u"UTF-8"_s << u"E4 B8 AD E6 96 87"_s << hex << 8 << 8
        << u"(none)"_s;
    QTest::newRow("decoded UTF-8: a caret before a digit is its")
        << hex << u"UTF-8"_s << u"E4 B8 AD E6 96 87"_s << hex << 9 << 9
        << u"\u6587"_s;
    QTest::newRow("decoded ISO-8859-1: one byte a character")
        << hex << automatic << u"48E9"_s << text << 1 << 2 << u"E9"_s;
    QTest::newRow("decoded after a header that counted as digits")
        << hex << automatic << u"AT+CMGR=12\n00480069"_s << hex << 12 << 13
        << u"H"_s;
  }

  void marks_the_other_side() {
    QFETCH(QString, convert);
    QFETCH(QString, reading);
    QFETCH(QString, input);
    QFETCH(QString, from);
    QFETCH(int, begin);
    QFETCH(int, end);
    QFETCH(QString, marked);
    app_->read_as()->setCurrentIndex(app_->read_as()->findText(reading));
    TextBox* source = convert == u"text" ? app_->text_box() : app_->hex_box();
    source->set_content(input);
    const auto boxes =
        click(*app_, convert == u"text" ? kConvertText : kConvertHex);
    QVERIFY(boxes);
    QCOMPARE(boxes->size(), 0);
    QVERIFY(app_->link()->holds());
    TextBox* in = from == u"text" ? app_->text_box() : app_->hex_box();
    TextBox* other =
        in == app_->text_box() ? app_->hex_box() : app_->text_box();
    in->setFocus();
    select_units(in, begin, end);
    QCOMPARE(marked_in(other), marked);
    QCOMPARE(app_->link()->highlighted(in), std::nullopt);
    // The content never changes and the other box keeps its caret.
    QCOMPARE(source->content(), input);
    QVERIFY(!other->textCursor().hasSelection());
  }

  // Convert Selection links the part it read: a caret or selection outside
  // it marks nothing, one that reaches past its edge marks what is inside.
  void a_converted_selection_links_its_part_data() {
    QTest::addColumn<QString>("convert");  // the box converted from
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("part_begin");  // the selection converted
    QTest::addColumn<int>("part_end");
    QTest::addColumn<QString>("from");  // the box the selection is in
    QTest::addColumn<int>("begin");     // content units
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("marked");
    const QString text = u"text"_s;
    const QString hex = u"hex"_s;
    const QString line = u"AT+CMGS=5 0048 0069 OK"_s;
    QTest::newRow("hex: a character of the text")
        << hex << line << 10 << 19 << text << 1 << 2 << u"0069"_s;
    QTest::newRow("hex: a digit of the part")
        << hex << line << 10 << 19 << hex << 15 << 16 << u"i"_s;
    QTest::newRow("hex: the caret at the part's end, on the blank after it")
        << hex << line << 10 << 19 << hex << 19 << 19 << u"(none)"_s;
    QTest::newRow("hex: the caret before the part's last digit")
        << hex << line << 10 << 19 << hex << 18 << 18 << u"i"_s;
    QTest::newRow("hex: a caret before the part")
        << hex << line << 10 << 19 << hex << 3 << 3 << u"(none)"_s;
    QTest::newRow("hex: a caret after the part")
        << hex << line << 10 << 19 << hex << 20 << 20 << u"(none)"_s;
    QTest::newRow("hex: a selection that ends where the part starts")
        << hex << line << 10 << 19 << hex << 4 << 10 << u"(none)"_s;
    QTest::newRow("hex: a selection across the part's start")
        << hex << line << 10 << 19 << hex << 5 << 12 << u"H"_s;
    QTest::newRow("text: a character of the part")
        << text << u"xHiy"_s << 1 << 3 << text << 2 << 3 << u"0069"_s;
    QTest::newRow("text: the caret at the part's start")
        << text << u"xHiy"_s << 1 << 3 << text << 1 << 1 << u"0048"_s;
    QTest::newRow("text: a caret before the part")
        << text << u"xHiy"_s << 1 << 3 << text << 0 << 0 << u"(none)"_s;
    QTest::newRow("text: a selection across the part's end")
        << text << u"xHiy"_s << 1 << 3 << text << 2 << 4 << u"0069"_s;
    QTest::newRow("text: digits of the hex")
        << text << u"xHiy"_s << 1 << 3 << hex << 4 << 5 << u"i"_s;
  }

  void a_converted_selection_links_its_part() {
    QFETCH(QString, convert);
    QFETCH(QString, input);
    QFETCH(int, part_begin);
    QFETCH(int, part_end);
    QFETCH(QString, from);
    QFETCH(int, begin);
    QFETCH(int, end);
    QFETCH(QString, marked);
    TextBox* source = convert == u"text" ? app_->text_box() : app_->hex_box();
    source->set_content(input);
    source->setFocus();
    select_units(source, part_begin, part_end);
    QTest::keyClick(source, Qt::Key_Return,
                    Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(app_->link()->holds());
    TextBox* in = from == u"text" ? app_->text_box() : app_->hex_box();
    TextBox* other =
        in == app_->text_box() ? app_->hex_box() : app_->text_box();
    in->setFocus();
    select_units(in, begin, end);
    QCOMPARE(marked_in(other), marked);
    QCOMPARE(source->content(), input);
  }

  // The selection Convert Selection read, left as it was, marks what it
  // made at once, though it stood the same under the link before.
  void a_converted_selection_marks_at_once() {
    TextBox* text = app_->text_box();
    text->set_content(u"xHiy"_s);
    text->setFocus();
    select_units(text, 1, 3);
    for (int round = 0; round < 2; ++round) {
      QTest::keyClick(text, Qt::Key_Return,
                      Qt::ControlModifier | Qt::ShiftModifier);
      QVERIFY(app_->link()->holds());
      QCOMPARE(marked_in(app_->hex_box()), u"00480069"_s);
    }
  }

  // Only the noise of the part a selection conversion read is muted; the
  // caret line counts bytes in that part and digits in the Hex box.
  void a_converted_selection_mutes_and_counts_its_part() {
    app_->hex_box()->set_content(u"AT+CMGS=5 0048,0069 OK"_s);
    app_->hex_box()->setFocus();
    select_units(app_->hex_box(), 10, 19);
    QTest::keyClick(app_->hex_box(), Qt::Key_Return,
                    Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(app_->text_box()->content(), u"Hi"_s);
    QCOMPARE(muted_in(app_->hex_box()), QList<QString>{u","_s});
    app_->text_box()->setFocus();
    select_units(app_->text_box(), 1, 1);
    QCOMPARE(app_->caret_line()->text(),
             u"U+0069 i \u00B7 UTF-16 0069 \u00B7 bytes 3\u20134 \u00B7 "
             u"digits 16\u201319"_s);
  }

  // After a reading in a shape, a character marks the digits that count of
  // the items that wrote it, a wrapper's digits left unmarked; a digit of
  // an item marks the character it made; a wrapper, a separator or a line
  // the shape leaves out is no item's, and marks nothing.
  void a_shaped_reading_links_its_items_data() {
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("character");          // a unit of the Text box
    QTest::addColumn<QString>("marked");         // its span in the Hex box
    QTest::addColumn<QList<QString>>("digits");  // drawn marked there
    QTest::addColumn<QString>("line");           // how the caret line ends
    QTest::addColumn<int>("digit");              // a unit of the Hex box
    QTest::addColumn<QString>("made");           // the character it marks
    QTest::addColumn<QList<int>>("wrappers");    // units marking nothing
    QTest::newRow("a C array of bytes")
        << u"{0x00, 0x48, 0x00, 0x69}"_s << u"Hi"_s << 1 << u"00, 0x69"_s
        << QList<QString>{u"00"_s, u"69"_s} << u"digits 16\u201323"_s << 9
        << u"H"_s << QList<int>{0, 1, 2, 5, 6, 13, 23};
    QTest::newRow("16-bit units")
        << u"{0x0048, 0x0069, 0x0021}"_s << u"Hi!"_s << 1 << u"0069"_s
        << QList<QString>{u"0069"_s} << u"digits 12\u201315"_s << 13 << u"i"_s
        << QList<int>{1, 2, 7, 9, 10};
    QTest::newRow("\\u escapes and a code point above U+FFFF")
        << u"\\u0048\\U0001F600\\u0069"_s << u"H\U0001F600i"_s << 2
        << u"0001F600"_s << QList<QString>{u"0001F600"_s}
        << u"digits 9\u201316"_s << 12 << u"\U0001F600"_s
        << QList<int>{0, 1, 6, 7, 16, 17};
    QTest::newRow("a surrogate pair in two \\u escapes")
        << u"\\uD83D\\uDE00\\U00000021"_s << u"\U0001F600!"_s << 1
        << u"D83D\\uDE00"_s << QList<QString>{u"D83D"_s, u"DE00"_s}
        << u"digits 3\u201312"_s << 8 << u"\U0001F600"_s
        << QList<int>{0, 1, 6, 7, 12, 13};
    QTest::newRow("U+ code points")
        << u"U+0048 U+0069 U+1F600"_s << u"Hi\U0001F600"_s << 3 << u"1F600"_s
        << QList<QString>{u"1F600"_s} << u"digits 17\u201321"_s << 12 << u"i"_s
        << QList<int>{0, 1, 6, 7, 8, 14};
    QTest::newRow("\\x escapes in a string, letters standing for bytes")
        << u"b'\\x00H\\x00i'"_s << u"Hi"_s << 1 << u"00i"_s
        << QList<QString>{u"00i"_s} << u"digits 10\u201312"_s << 6 << u"H"_s
        << QList<int>{0, 1, 2, 3, 7, 12};
    QTest::newRow("an xxd line")
        << u"00000000: 0048 0069 0021 000a  .H.i.!.."_s << u"Hi!\n"_s << 1
        << u"0069"_s << QList<QString>{u"0069"_s} << u"digits 16\u201319"_s
        << 17 << u"i"_s << QList<int>{0, 3, 7, 8, 9, 14, 31, 32};
    QTest::newRow("an od dump, its words little-endian")
        << u"0000000 4800 6900\n0000004"_s << u"Hi"_s << 0 << u"4800"_s
        << QList<QString>{u"4800"_s} << u"digits 9\u201312"_s << 10 << u"H"_s
        << QList<int>{0, 6, 7, 12, 18, 24};
    QTest::newRow("an AT reply under a header line")
        << u"+CMGR: 0,,4\n0048 0069\nOK"_s << u"Hi"_s << 0 << u"0048"_s
        << QList<QString>{u"0048"_s} << u"digits 13\u201316"_s << 18 << u"i"_s
        << QList<int>{1, 2, 7, 10, 16, 22};
  }

  void a_shaped_reading_links_its_items() {
    QFETCH(QString, hex);
    QFETCH(QString, text);
    QFETCH(int, character);
    QFETCH(QString, marked);
    QFETCH(QList<QString>, digits);
    QFETCH(QString, line);
    QFETCH(int, digit);
    QFETCH(QString, made);
    QFETCH(QList<int>, wrappers);
    TextBox* text_box = app_->text_box();
    TextBox* hex_box = app_->hex_box();
    hex_box->set_content(hex);
    QVERIFY(read_in_shape());
    QCOMPARE(text_box->content(), text);

    text_box->setFocus();
    select_units(text_box, character, character);
    QCOMPARE(marked_in(hex_box), marked);
    QCOMPARE(marked_digits_in(hex_box), digits);
    const QString said = app_->caret_line()->text();
    QVERIFY2(said.endsWith(line), qPrintable(said));

    hex_box->setFocus();
    select_units(hex_box, digit, digit);
    QCOMPARE(marked_in(text_box), made);
    QVERIFY2(app_->caret_line()->text().startsWith(u"Makes "_s +
                                                   name_of_character(made)),
             qPrintable(app_->caret_line()->text()));
    for (const int wrapper : wrappers) {
      select_units(hex_box, wrapper, wrapper);
      QVERIFY2(!app_->link()->highlighted(text_box),
               qPrintable(u"unit %1 marked %2"_s.arg(wrapper).arg(
                   marked_in(text_box))));
      QVERIFY(!app_->caret_line()->text().contains(u"digits"_s));
    }
    // A selection of wrappers and separators alone marks nothing either; one
    // that takes in a digit marks what its item made.
    select_units(hex_box, wrappers.front(), wrappers.front() + 1);
    QCOMPARE(app_->link()->highlighted(text_box), std::nullopt);
    select_units(hex_box, wrappers.front(), digit + 1);
    QVERIFY(app_->link()->highlighted(text_box).has_value());
    QCOMPARE(hex_box->content(), hex);
  }

  // After a reading in a shape, every unit it does not count is muted, a
  // wrapper's digits too, which a plain reading of the same paste reads as
  // data; the caret line counts the digits the selected items wrote.
  void a_shaped_reading_mutes_its_wrappers() {
    const QString hex = u"{0x00, 0x48, 0x00, 0x69}"_s;
    app_->hex_box()->set_content(hex);
    QVERIFY(click(*app_, kConvertHex));
    QCOMPARE(muted_in(app_->hex_box()),
             (QList<QString>{u"{"_s, u"x"_s, u", "_s, u"x"_s, u", "_s, u"x"_s,
                             u", "_s, u"x"_s, u"}"_s}));
    QVERIFY(app_->likelier_button()->isVisible());
    QTest::mouseClick(app_->likelier_button(), Qt::LeftButton);
    QCOMPARE(app_->text_box()->content(), u"Hi"_s);
    QCOMPARE(
        muted_in(app_->hex_box()),
        (QList<QString>{u"{0x"_s, u", 0x"_s, u", 0x"_s, u", 0x"_s, u"}"_s}));
    app_->hex_box()->setFocus();
    select_units(app_->hex_box(), 0, 11);
    QCOMPARE(app_->caret_line()->text(), u"4 digits \u00B7 2 bytes selected"_s);
    // An edit ends the link, and with it the muting; its undo brings both
    // back.
    QTest::keyClicks(app_->hex_box(), u" "_s);
    QCOMPARE(muted_in(app_->hex_box()), QList<QString>{});
    QTest::keyClick(app_->hex_box(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(muted_in(app_->hex_box()).size(), 5);
  }

  // However long the mark after a reading in a shape, it marks the digits
  // that count alone: never the 0 of an 0x.
  void a_long_shaped_mark_marks_counted_digits_only() {
    app_->hex_box()->set_content(u"0x00, 0x41, "_s.repeated(3000));
    QVERIFY(read_in_shape());
    QCOMPARE(app_->text_box()->content(), u"A"_s.repeated(3000));
    app_->text_box()->setFocus();
    app_->text_box()->selectAll();
    QVERIFY(app_->hex_box()->extraSelections().isEmpty());
    // Every marked run starts after the x of its 0x: the 0 before the x
    // is never marked.
    int runs = 0;
    for (QTextBlock row = app_->hex_box()->document()->firstBlock();
         row.isValid(); row = row.next()) {
      for (const auto& range : row.layout()->formats()) {
        if (!range.format.hasProperty(QTextFormat::BackgroundBrush)) continue;
        ++runs;
        QVERIFY2(range.start == 0 || row.text()[range.start - 1] == u'x',
                 qPrintable(row.text().mid(range.start, range.length)));
        QVERIFY(range.length <= 2);
      }
    }
    QCOMPARE_GT(runs, 20);
    QCOMPARE(muted_in(app_->hex_box()).front(), u"0x"_s);
    QCOMPARE(muted_in(app_->hex_box()).at(1), u", 0x"_s);
  }

  // An od dump writes each group as a little-endian number, its bytes last
  // to first: a selection across groups marks every character its digits
  // made, however far before its first digit's the first of them stands.
  void an_od_dump_links_its_bytes_in_their_order() {
    const QString hex = u"0000000 44434241 48474645\n0000010"_s;
    app_->hex_box()->set_content(hex);
    QVERIFY(read_in_shape());
    QCOMPARE(app_->text_box()->content(), u"ABCDEFGH"_s);
    app_->text_box()->setFocus();
    select_units(app_->text_box(), 0, 0);
    QCOMPARE(marked_in(app_->hex_box()), u"41"_s);
    select_units(app_->text_box(), 2, 5);
    QCOMPARE(marked_in(app_->hex_box()), u"44434241 48474645"_s);
    TextBox* hex_box = app_->hex_box();
    hex_box->setFocus();
    for (const auto& [begin, end, made] :
         {std::tuple{8, 8, u"D"_s}, std::tuple{10, 14, u"BC"_s},
          std::tuple{12, 19, u"ABCDEFGH"_s}, std::tuple{10, 21, u"ABCDEFGH"_s},
          std::tuple{19, 23, u"FG"_s}}) {
      select_units(hex_box, begin, end);
      QCOMPARE(marked_in(app_->text_box()), made);
    }
  }

  // A part of the Hex box read in a shape links that part: its items mark
  // the characters they made, and a caret outside it marks nothing.
  void a_shaped_reading_of_a_selection_links_its_part() {
    const QString hex = u"sent 0x00 0x48 0x00 0x69 at 0x0C"_s;
    app_->hex_box()->set_content(hex);
    const auto part = static_cast<int>(hex.indexOf(u"0x00"_s));
    QVERIFY(read_in_shape(part, part + 19));
    QCOMPARE(app_->text_box()->content(), u"Hi"_s);
    app_->text_box()->setFocus();
    select_units(app_->text_box(), 1, 1);
    QCOMPARE(marked_in(app_->hex_box()), u"00 0x69"_s);
    QCOMPARE(app_->caret_line()->text(),
             u"U+0069 i \u00B7 UTF-16 0069 \u00B7 bytes 3\u20134 \u00B7 "
             u"digits 18\u201324"_s);
    QCOMPARE(muted_in(app_->hex_box()),
             (QList<QString>{u"0x"_s, u" 0x"_s, u" 0x"_s, u" 0x"_s}));
    TextBox* hex_box = app_->hex_box();
    hex_box->setFocus();
    for (const auto& [at, made] :
         {std::pair{part + 3, u"H"_s}, std::pair{part + 17, u"i"_s},
          std::pair{0, u"(none)"_s}, std::pair{part + 22, u"(none)"_s},
          std::pair{static_cast<int>(hex.size()) - 1, u"(none)"_s}}) {
      select_units(hex_box, at, at);
      QCOMPARE(marked_in(app_->text_box()), made);
    }
  }

  // After a reading as SMS, a character marks the digits of its septets or
  // bytes (an extension character: its escape's too); a digit marks every
  // character whose septet holds bits of it; a header line and a PDU's
  // fields made no character, mark nothing and are muted.
  void an_sms_reading_links_its_units_data() {
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("character");          // a unit of the Text box
    QTest::addColumn<QString>("marked");         // its span in the Hex box
    QTest::addColumn<QList<QString>>("digits");  // drawn marked there
    QTest::addColumn<int>("digit");              // a unit of the Hex box
    QTest::addColumn<QString>("made");           // what it marks
    QTest::addColumn<QList<int>>("nothing");     // units marking nothing
    QTest::addColumn<int>("header");  // the units before the first digit
    QTest::addColumn<QList<QString>>("muted");
    QTest::addColumn<QString>("shape");  // Written as; empty: Automatic
    const QString packed = u"GSM 7-bit (packed)"_s;
    QTest::newRow("packed septets, a digit of one character")
        << packed << u"C8329BFD06"_s << u"Hello"_s << 1 << u"C832"_s
        << QList<QString>{u"C832"_s} << 8 << u"o"_s << QList<int>{} << 0
        << QList<QString>{} << QString();
    QTest::newRow("packed septets, an octet holding bits of two")
        << packed << u"C8329BFD06"_s << u"Hello"_s << 4 << u"FD06"_s
        << QList<QString>{u"FD06"_s} << 6 << u"lo"_s << QList<int>{} << 0
        << QList<QString>{} << QString();
    QTest::newRow("unpacked septets, an escape and its character")
        << u"GSM 7-bit (unpacked)"_s << u"48, 65, 1B 65"_s << u"He\u20AC"_s << 2
        << u"1B 65"_s << QList<QString>{u"1B"_s, u"65"_s} << 12 << u"\u20AC"_s
        << QList<int>{2, 3, 6, 10} << 0 << QList<QString>{u", "_s, u", "_s}
        << QString();
    QTest::newRow("a PDU in UCS-2 under an AT header")
        << u"SMS PDU"_s
        << u"+CMGR: 0,,29\n07911326040000F0040B911346610089F60008204011329070"
           u"000A00480065006C006C006F\nOK"_s
        << u"Hello"_s << 0 << u"0048"_s << QList<QString>{u"0048"_s} << 70
        << u"H"_s << QList<int>{0, 7, 10, 13, 28, 30, 40, 50, 66, 89} << 67
        << QList<QString>{u"+CMGR: 0,,29"_s,
                          u"07911326040000F0040B911346610089F60008204011329070"
                          u"000A"_s,
                          u"OK"_s}
        << QString();
    QTest::newRow("septets written as 0x bytes")
        << packed << u"{0xC8, 0x32, 0x9B, 0xFD, 0x06}"_s << u"Hello"_s << 1
        << u"0xC8, 0x32"_s << QList<QString>{u"C8"_s, u"32"_s} << 21 << u"lo"_s
        << QList<int>{0, 5, 11} << 0
        << QList<QString>{u"{0x"_s,  u", 0x"_s, u", 0x"_s,
                          u", 0x"_s, u", 0x"_s, u"}"_s}
        << u"0x bytes"_s;
  }

  void an_sms_reading_links_its_units() {
    QFETCH(QString, reading);
    QFETCH(QString, hex);
    QFETCH(QString, text);
    QFETCH(int, character);
    QFETCH(QString, marked);
    QFETCH(QList<QString>, digits);
    QFETCH(int, digit);
    QFETCH(QString, made);
    QFETCH(QList<int>, nothing);
    QFETCH(int, header);
    QFETCH(QList<QString>, muted);
    QFETCH(QString, shape);
    TextBox* text_box = app_->text_box();
    TextBox* hex_box = app_->hex_box();
    app_->read_as()->setCurrentIndex(app_->read_as()->findText(reading));
    if (!shape.isEmpty()) {
      app_->written_as()->setCurrentIndex(app_->written_as()->findText(shape));
    }
    hex_box->set_content(hex);
    QVERIFY(click(*app_, kConvertHex));
    QCOMPARE(text_box->content(), text);
    QVERIFY(app_->link()->holds());
    QCOMPARE(muted_in(hex_box), muted);

    text_box->setFocus();
    select_units(text_box, character, character);
    QCOMPARE(marked_in(hex_box), marked);
    QCOMPARE(marked_digits_in(hex_box), digits);

    hex_box->setFocus();
    select_units(hex_box, digit, digit);
    QCOMPARE(marked_in(text_box), made);
    for (const int unit : nothing) {
      select_units(hex_box, unit, unit);
      QVERIFY2(!app_->link()->highlighted(text_box),
               qPrintable(
                   u"unit %1 marked %2"_s.arg(unit).arg(marked_in(text_box))));
    }
    // A selection of what made nothing marks nothing; one that takes in a
    // digit of a character marks it.
    if (header > 0) {
      select_units(hex_box, 0, header);
      QCOMPARE(app_->link()->highlighted(text_box), std::nullopt);
      select_units(hex_box, 0, header + 1);
      QCOMPARE(marked_in(text_box), text.left(1));
    }

    // An edit ends the link and its muting; the undo brings both back.
    QTest::keyClicks(hex_box, u" "_s);
    QVERIFY(!app_->link()->holds());
    QCOMPARE(muted_in(hex_box), QList<QString>{});
    QTest::keyClick(hex_box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(hex_box->content(), hex);
    QVERIFY(app_->link()->holds());
    QCOMPARE(muted_in(hex_box), muted);
    select_units(hex_box, digit, digit);
    QCOMPARE(marked_in(text_box), made);
  }

  // After a reading as SMS PDU the caret line says which field a digit of
  // the Hex box stands in, and what the field means; a digit of the user
  // data says the character it made, then its field.
  void the_caret_line_names_a_pdu_field() {
    const QString pdu =
        u"07911326040000F0040B911346610089F60008204011329070000A00480065006C"
        u"006C006F"_s;
    const QString hex = u"+CMGR: 0,,29\n"_s + pdu + u"\nOK"_s;
    TextBox* hex_box = app_->hex_box();
    app_->read_as()->setCurrentIndex(app_->read_as()->findText(u"SMS PDU"_s));
    hex_box->set_content(hex);
    QVERIFY(click(*app_, kConvertHex));
    QCOMPARE(app_->text_box()->content(), u"Hello"_s);
    const sms::SmsReading read = sms::read_sms(units_of(hex));
    QCOMPARE(read.messages.size(), std::size_t{1});
    const auto meaning_of = [&](const std::string& name) {
      for (const sms::Field& field : read.messages.front().fields) {
        if (field.name == name) return QString::fromStdString(field.meaning);
      }
      return QString();
    };
    hex_box->setFocus();
    const qsizetype address = hex.indexOf(u"0B9113"_s);
    for (const qsizetype at : {address, address + 15}) {
      select_units(hex_box, at + 0, at + 0);
      QCOMPARE(app_->caret_line()->text(),
               u"In TP-OA: "_s + meaning_of("TP-OA"));
    }
    // The H of "Hello": "0048" in the user data.
    select_units(hex_box, hex.indexOf(u"0048"_s) + 3,
                 hex.indexOf(u"0048"_s) + 3);
    const QString said = app_->caret_line()->text();
    QVERIFY2(said.startsWith(u"Makes U+0048 H"_s), qPrintable(said));
    QVERIFY2(said.endsWith(u" \u00B7 in TP-UD: "_s + meaning_of("TP-UD")),
             qPrintable(said));
    // The AT header says what it counts; the OK line is no field.
    select_units(hex_box, 2, 2);
    QCOMPARE(app_->caret_line()->text(),
             u"In +CMGR: "_s + meaning_of("+CMGR:"));
    select_units(hex_box, hex.size() - 1, hex.size() - 1);
    QVERIFY2(!app_->caret_line()->text().startsWith(u"In "_s),
             qPrintable(app_->caret_line()->text()));
  }

  // A selection read as SMS links its part alone: what lies around it is
  // neither muted nor linked.
  void a_selection_read_as_sms_links_its_part() {
    const QString hex = u"note: 48, 65, 1B 65 end"_s;
    TextBox* hex_box = app_->hex_box();
    TextBox* text_box = app_->text_box();
    app_->read_as()->setCurrentIndex(
        app_->read_as()->findText(u"GSM 7-bit (unpacked)"_s));
    hex_box->set_content(hex);
    hex_box->setFocus();
    select_units(hex_box, 6, 19);
    QTest::keyClick(hex_box, Qt::Key_Return,
                    Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(text_box->content(), u"He\u20AC"_s);
    QVERIFY(app_->link()->holds());
    QCOMPARE(muted_in(hex_box), (QList<QString>{u", "_s, u", "_s}));
    for (const auto& [unit, made] :
         {std::pair{6, u"H"_s}, std::pair{18, u"\u20AC"_s},
          std::pair{3, u"(none)"_s}, std::pair{20, u"(none)"_s}}) {
      select_units(hex_box, unit, unit);
      QCOMPARE(marked_in(text_box), made);
    }
    text_box->setFocus();
    select_units(text_box, 1, 3);
    QCOMPARE(marked_in(hex_box), u"65, 1B 65"_s);
  }

  // An edit of either box ends the link; an undo back to the conversion
  // brings it back, and a redo of the edit ends it again.
  void edits_end_the_link() {
    app_->text_box()->set_content(u"Hi"_s);
    QVERIFY(click(*app_, kConvertText));
    TextBox* text = app_->text_box();
    text->setFocus();
    select_units(text, 0, 1);
    QCOMPARE(marked_in(app_->hex_box()), u"0048"_s);
    QCOMPARE(marked_digits_in(app_->hex_box()), QList<QString>{u"0048"_s});

    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, u"!"_s);
    QVERIFY(!app_->link()->holds());
    QCOMPARE(app_->link()->highlighted(app_->hex_box()), std::nullopt);
    QCOMPARE(marked_digits_in(app_->hex_box()), QList<QString>{});

    QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(text->content(), u"Hi"_s);
    QVERIFY(app_->link()->holds());
    select_units(text, 1, 2);
    QCOMPARE(marked_in(app_->hex_box()), u"0069"_s);

    QTest::keyClick(text, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(!app_->link()->holds());

    // So does an edit of the other box.
    QVERIFY(click(*app_, kConvertText));
    QVERIFY(app_->link()->holds());
    app_->hex_box()->setFocus();
    QTest::keyClicks(app_->hex_box(), u"0"_s);
    QVERIFY(!app_->link()->holds());
  }

  // The other box scrolls its mark into view, its caret left where it
  // was; so does the box the mark comes from.
  void the_mark_is_scrolled_into_view() {
    app_->text_box()->set_content(u"line of text\n"_s.repeated(2000));
    QVERIFY(click(*app_, kConvertText));
    TextBox* text = app_->text_box();
    TextBox* hex = app_->hex_box();
    hex->moveCursor(QTextCursor::Start);
    text->setFocus();
    const qsizetype end = text->content().size();
    select_units(text, end - 3, end - 2);
    const std::optional<DigitLink::Span> mark = app_->link()->highlighted(hex);
    QVERIFY(mark.has_value());
    QTextCursor at(hex->document());
    at.setPosition(
        hex->units().position_of_unit(static_cast<qsizetype>(mark->begin)));
    QVERIFY(hex->viewport()->rect().contains(hex->cursorRect(at)));
    QCOMPARE(hex->textCursor().position(), 0);
    QVERIFY(text->viewport()->rect().contains(text->cursorRect()));
  }

  // After reading the Hex box, what was ignored is drawn muted; the
  // content stays as it is, and an edit draws it plain again.
  void noise_is_muted_while_linked() {
    app_->hex_box()->set_content(u"ok: 00 48, 00 69"_s);
    QVERIFY(click(*app_, kConvertHex));
    // Blanks look the same either way and are left as they are.
    QCOMPARE(muted_in(app_->hex_box()), (QList<QString>{u"ok: "_s, u", "_s}));
    QCOMPARE(app_->hex_box()->content(), u"ok: 00 48, 00 69"_s);
    app_->hex_box()->setFocus();
    QTest::keyClicks(app_->hex_box(), u"x"_s);
    QCOMPARE(muted_in(app_->hex_box()), QList<QString>{});
    QTest::keyClick(app_->hex_box(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(muted_in(app_->hex_box()).size(), 2);
    // Reading the Text box into the Hex box leaves nothing muted.
    QVERIFY(click(*app_, kConvertText));
    QCOMPARE(muted_in(app_->hex_box()), QList<QString>{});
  }

  // The noise between the digits of a mark stays unmarked.
  void a_short_mark_marks_digits_only() {
    app_->hex_box()->set_content(u"00 48, 00 69"_s);
    QVERIFY(click(*app_, kConvertHex));
    app_->text_box()->setFocus();
    select_units(app_->text_box(), 0, 2);
    QCOMPARE(marked_digits_in(app_->hex_box()),
             (QList<QString>{u"00"_s, u"48"_s, u"00"_s, u"69"_s}));
  }

  // However long the marked span, the noise between its digits stays
  // unmarked, in every row in view.
  void a_long_mark_marks_digits_only() {
    app_->hex_box()->set_content(u"0041, "_s.repeated(3000));
    QVERIFY(click(*app_, kConvertHex));
    app_->text_box()->setFocus();
    app_->text_box()->selectAll();
    const QList<QString> marked = marked_digits_in(app_->hex_box());
    QCOMPARE_GT(marked.size(), 20);
    QCOMPARE(marked.front(), u"0041"_s);
    for (const QString& run : marked) {
      QVERIFY2(
          std::all_of(run.begin(), run.end(),
                      [](QChar unit) { return is_hex_digit(unit.unicode()); }),
          qPrintable(run));
    }
    QCOMPARE(muted_in(app_->hex_box()).front(), u", "_s);
  }

  // Text an input method is composing in a row keeps its own look there,
  // whatever the link draws in the other rows.
  void composing_keeps_its_look() {
    app_->hex_box()->set_content(u"ok: 00 48\n"_s.repeated(60));
    QVERIFY(click(*app_, kConvertHex));
    TextBox* hex = app_->hex_box();
    hex->setFocus();
    select_units(hex, 30, 30);  // the start of the fourth row
    hex->verticalScrollBar()->setValue(0);
    QTextCharFormat underlined;
    underlined.setFontUnderline(true);
    QInputMethodEvent composing(
        u"ab"_s, {{QInputMethodEvent::TextFormat, 0, 2,
                   QVariant::fromValue(QTextFormat(underlined))}});
    QApplication::sendEvent(hex, &composing);
    QVERIFY(app_->link()->holds());
    // A scroll formats the rows in view again.
    hex->verticalScrollBar()->setValue(1);
    const QList<QTextLayout::FormatRange> composed =
        hex->document()->findBlockByNumber(3).layout()->formats();
    QVERIFY(std::any_of(composed.begin(), composed.end(),
                        [](const QTextLayout::FormatRange& range) {
                          return range.format.fontUnderline();
                        }));
    QCOMPARE(hex->document()->findBlockByNumber(4).layout()->formats().size(),
             1);
  }

  // Only the rows in view are muted: those that left it are drawn plain,
  // so a long paste carries formats on a screenful of rows at most.
  void noise_is_muted_in_view_only() {
    app_->hex_box()->set_content(u"00 41, 00 42\n"_s.repeated(3000));
    QVERIFY(click(*app_, kConvertHex));
    TextBox* hex = app_->hex_box();
    const auto muted_rows = [hex] {
      QList<int> rows;
      for (QTextBlock row = hex->document()->firstBlock(); row.isValid();
           row = row.next()) {
        if (!row.layout()->formats().isEmpty()) rows << row.blockNumber();
      }
      return rows;
    };
    QVERIFY(muted_rows().contains(0));
    hex->verticalScrollBar()->setValue(hex->verticalScrollBar()->maximum());
    const QList<int> rows = muted_rows();
    QVERIFY(!rows.isEmpty());
    QVERIFY(!rows.contains(0));
    QVERIFY(rows.contains(2999));
    QCOMPARE_LT(rows.size(), 200);
  }

  // Random conversions, carets and selections in either box, checked at
  // each step against the model; an edit ends the link and its undo brings
  // it back. TAVROLIN_MODEL_SEED and TAVROLIN_MODEL_STEPS walk further by
  // hand.
  void random_moves_match_the_model() {
    bool ok = false;
    const quint32 seed =
        qEnvironmentVariable("TAVROLIN_MODEL_SEED").toUInt(&ok);
    const int steps = qEnvironmentVariableIntValue("TAVROLIN_MODEL_STEPS");
    const QList<quint32> seeds =
        ok ? QList<quint32>{seed} : QList<quint32>{1, 2, 3};
    for (const quint32 walk : seeds) {
      QRandomGenerator random(walk);
      LinkModel model;
      for (int step = 0; step < (steps > 0 ? steps : 150); ++step) {
        const QByteArray where = "seed " + QByteArray::number(walk) +
                                 ", step " + QByteArray::number(step);
        const int action = model.text.isEmpty() ? 0 : random.bounded(13);
        if (action == 12) {
          // 16-bit values in 0x, whose 0s the automatic reading takes as
          // data: the status line offers the shape, maybe for a selection.
          model = LinkModel::in_units_0x(
              random_text(random, 1 + random.bounded(30)), random);
          const bool part = random.bounded(2) == 0;
          const QString before =
              part ? random_text(random, random.bounded(4)) + u' ' : QString();
          app_->hex_box()->set_content(before + model.hex +
                                       (part ? u" ok"_s : QString()));
          QVERIFY2(part ? read_in_shape(before.size(),
                                        before.size() + model.hex.size())
                        : read_in_shape(),
                   qPrintable(QString::fromLatin1(where) + u": "_s +
                              app_->status_line()->text()));
          QCOMPARE(app_->text_box()->content(), model.text);
          QCOMPARE(app_->written_as()->currentText(), u"0x 16-bit units"_s);
          model.text_offset = 0;
          model.hex_offset = before.size();
          // The next readings read every digit again; the boxes stay.
          app_->written_as()->setCurrentIndex(0);
          continue;
        }
        if (action == 11) {
          // Convert Selection of any units of the Text box: an edge inside
          // a surrogate pair takes in the pair, a selection of nothing
          // converts nothing.
          TextBox* text = app_->text_box();
          const QString content = text->content();
          auto begin = static_cast<qsizetype>(
              random.bounded(static_cast<int>(content.size()) + 1));
          auto end = static_cast<qsizetype>(
              random.bounded(static_cast<int>(content.size()) + 1));
          if (end < begin) std::swap(begin, end);
          text->setFocus();
          select_units(text, begin, end);
          const QString hex_before = app_->hex_box()->content();
          QTest::keyClick(text, Qt::Key_Return,
                          Qt::ControlModifier | Qt::ShiftModifier);
          if (begin == end) {
            QCOMPARE(app_->hex_box()->content(), hex_before);
            continue;
          }
          if (begin > 0 && content[begin].isLowSurrogate() &&
              content[begin - 1].isHighSurrogate()) {
            --begin;
          }
          if (content[end - 1].isHighSurrogate() && end < content.size() &&
              content[end].isLowSurrogate()) {
            ++end;
          }
          const QString part = content.mid(begin, end - begin);
          model = LinkModel::of(part, random, false);
          model.text_offset = begin;
          QCOMPARE(app_->hex_box()->content(), model.hex);
          QVERIFY2(app_->link()->holds(), where.constData());
          continue;
        }
        if (action == 10) {
          // A UTF-16LE dump: the automatic reading offers UTF-16LE, taken as
          // one step with the choice; undo takes back both, redo makes both.
          QString letters;
          for (int i = 4 + random.bounded(20); i > 0; --i)
            letters += QChar(u'a' + random.bounded(26));
          model = LinkModel::of(letters, random, random.bounded(2) == 0, true);
          app_->hex_box()->set_content(model.hex);
          QVERIFY2(click(*app_, kConvertHex), where.constData());
          QPushButton* take = app_->likelier_button();
          QVERIFY2(!take->isHidden(), where.constData());
          QTest::mouseClick(take, Qt::LeftButton);
          QCOMPARE(app_->text_box()->content(), model.text);
          QVERIFY2(app_->link()->holds(), where.constData());
          app_->text_box()->setFocus();
          QTest::keyClick(app_->text_box(), Qt::Key_Z, Qt::ControlModifier);
          QCOMPARE(app_->read_as()->currentText(), u"Automatic"_s);
          QVERIFY2(!app_->link()->holds(), where.constData());
          QTest::keyClick(app_->text_box(), Qt::Key_Y, Qt::ControlModifier);
          QCOMPARE(app_->read_as()->currentText(), u"UTF-16LE"_s);
          QVERIFY2(app_->link()->holds(), where.constData());
          model.text_offset = 0;
          model.hex_offset = 0;
          // The next readings are automatic again; the boxes stay.
          app_->read_as()->setCurrentIndex(0);
          continue;
        }
        if (action == 0) {
          // A conversion, either way; the hex read back is UTF-16BE.
          const bool noisy = random.bounded(2) == 0;
          model = LinkModel::of(random_text(random, 2 + random.bounded(40)),
                                random, noisy);
          // Or Convert Selection of that side amid more content.
          const bool part = random.bounded(3) == 0;
          const QString before =
              part ? random_text(random, random.bounded(4)) : QString();
          const QString after =
              part ? random_text(random, random.bounded(4)) : QString();
          const bool from_text = random.bounded(2) == 0;
          TextBox* source = from_text ? app_->text_box() : app_->hex_box();
          const QString side = from_text ? model.text : model.hex;
          source->set_content(before + side + after);
          if (part) {
            source->setFocus();
            select_units(source, before.size(), before.size() + side.size());
            QTest::keyClick(source, Qt::Key_Return,
                            Qt::ControlModifier | Qt::ShiftModifier);
          } else {
            QVERIFY2(click(*app_, from_text ? kConvertText : kConvertHex),
                     where.constData());
          }
          (from_text ? model.text_offset : model.hex_offset) = before.size();
          if (from_text) {
            model.hex = app_->hex_box()->content();
            model.digit_at.clear();
            for (qsizetype i = 0; i < model.hex.size(); ++i)
              model.digit_at << i;
          }
          QCOMPARE(app_->text_box()->content().mid(model.text_offset,
                                                   model.text.size()),
                   model.text);
          QVERIFY2(app_->link()->holds(), where.constData());
          continue;
        }
        const bool in_text = random.bounded(2) == 0;
        TextBox* box = in_text ? app_->text_box() : app_->hex_box();
        TextBox* other = in_text ? app_->hex_box() : app_->text_box();
        const qsizetype size = box->content().size();
        if (action == 9) {
          // An edit ends the link; its undo brings it back.
          box->setFocus();
          QTest::keyClick(box, Qt::Key_Z, Qt::NoModifier);
          QVERIFY2(!app_->link()->holds(), where.constData());
          QCOMPARE(app_->link()->highlighted(other), std::nullopt);
          QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
          QVERIFY2(app_->link()->holds(), where.constData());
          continue;
        }
        qsizetype begin = random.bounded(static_cast<int>(size) + 1);
        qsizetype end =
            action < 4 ? begin : random.bounded(static_cast<int>(size) + 1);
        if (end < begin) std::swap(begin, end);
        box->setFocus();
        select_units(box, begin, end);
        const QString content = box->content();
        const std::optional<DigitLink::Span> want =
            mark_of(model, in_text, content, begin, end);
        const std::optional<DigitLink::Span> got =
            app_->link()->highlighted(other);
        const auto shown = [](const std::optional<DigitLink::Span>& span) {
          return span ? u"%1-%2"_s.arg(span->begin).arg(span->end)
                      : u"nothing"_s;
        };
        QVERIFY2(got == want,
                 qPrintable(QString::fromLatin1(where) +
                            u": %1-%2 in the %3 box of “%4” marked "
                            u"%5, not %6"_s.arg(begin)
                                .arg(end)
                                .arg(in_text ? u"Text"_s : u"Hex"_s)
                                .arg(box->content())
                                .arg(shown(got))
                                .arg(shown(want))));
        // The caret line names the character it gives the figures of.
        if (begin != end) continue;
        const QString line = app_->caret_line()->text();
        const auto [first, last] = described(content, begin, end);
        const QString character = content.mid(first, last - first);
        const auto says = [&](bool fact, const QString& what) {
          QVERIFY2(fact, qPrintable(QString::fromLatin1(where) + u": at "_s +
                                    QString::number(begin) + u" of “"_s +
                                    content + u"” the caret line says “"_s +
                                    line + u"”, "_s + what));
        };
        if (character.isEmpty()) {
          says(line.isEmpty(), u"not nothing"_s);
        } else if (!want) {
          says(line.startsWith(name_of_character(character)) &&
                   !line.contains(u"digits"_s),
               u"not the unlinked "_s + name_of_character(character));
        } else if (in_text) {
          says(line.startsWith(name_of_character(character)) &&
                   line.endsWith(u"digits "_s + shown_range(*want)),
               u"not "_s + name_of_character(character) + u" with digits "_s +
                   shown_range(*want));
        } else {
          const QString made = app_->text_box()->content().mid(
              static_cast<qsizetype>(want->begin),
              static_cast<qsizetype>(want->end - want->begin));
          says(line.startsWith(u"Makes "_s + name_of_character(made)),
               u"not what "_s + name_of_character(made) + u" made"_s);
        }
      }
    }
  }

  void caret_line_data() {
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("begin");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("line");
    QTest::newRow("a character read as UTF-8")
        << u"UTF-8"_s << u"41 C3 A9"_s << u"text"_s << 1 << 1
        << u"U+00E9 \u00E9 LATIN SMALL LETTER E WITH ACUTE \u00B7 UTF-16 00E9 "
           u"\u00B7 UTF-8 C3 A9 \u00B7 "
           u"bytes 2\u20133 \u00B7 digits 4\u20138"_s;
    QTest::newRow("a pair read as UTF-16BE")
        << u"Automatic"_s << u"D83DDE00"_s << u"text"_s << 0 << 0
        << u"U+1F600 \U0001F600 GRINNING FACE \u00B7 UTF-16 D83D DE00 \u00B7 "
           u"bytes "
           u"1\u20134 \u00B7 digits 1\u20138"_s;
    QTest::newRow("a digit in the Hex box")
        << u"UTF-8"_s << u"41 C3 A9"_s << u"hex"_s << 3 << 3
        << u"Makes U+00E9 \u00E9 LATIN SMALL LETTER E WITH ACUTE \u00B7 UTF-8 "
           u"C3 A9 \u00B7 bytes 2\u20133 "
           u"\u00B7 digits 4\u20138"_s;
    QTest::newRow("a blank in the Hex box makes nothing")
        << u"UTF-8"_s << u"41 C3 A9"_s << u"hex"_s << 2 << 2
        << u"U+0020 \u2423 SPACE \u00B7 UTF-16 0020"_s;
    QTest::newRow("before a line feed: the character before, its figures")
        << u"Automatic"_s << u"0041 0042 000A 0043 0044"_s << u"text"_s << 2
        << 2
        << u"U+0042 B \u00B7 UTF-16 0042 \u00B7 bytes 3\u20134 \u00B7 "
           u"digits 6\u20139"_s;
    QTest::newRow("a line's last character, read as UTF-8")
        << u"UTF-8"_s << u"44 0A C3 BC"_s << u"text"_s << 1 << 1
        << u"U+0044 D \u00B7 UTF-16 0044 \u00B7 UTF-8 44 \u00B7 bytes 1 "
           u"\u00B7 digits 1\u20132"_s;
    QTest::newRow("digits selected in the Hex box")
        << u"UTF-8"_s << u"41 C3 A9"_s << u"hex"_s << 0 << 8
        << u"6 digits \u00B7 3 bytes selected"_s;
    QTest::newRow("one byte selected in the Hex box")
        << u"UTF-8"_s << u"41 C3 A9"_s << u"hex"_s << 3 << 5
        << u"2 digits \u00B7 1 byte selected"_s;
    QTest::newRow("a tab, as its Control Picture")
        << u"ISO-8859-1"_s << u"09 7F"_s << u"text"_s << 0 << 0
        << u"U+0009 \u2409 CHARACTER TABULATION \u00B7 UTF-16 0009 \u00B7 "
           u"ISO-8859-1 09 \u00B7 "
           u"bytes 1 \u00B7 digits 1\u20132"_s;
    QTest::newRow("DEL, as its Control Picture")
        << u"ISO-8859-1"_s << u"09 7F"_s << u"text"_s << 1 << 1
        << u"U+007F \u2421 DELETE \u00B7 UTF-16 007F \u00B7 ISO-8859-1 7F "
           u"\u00B7 "
           u"bytes 2 \u00B7 digits 4\u20135"_s;
    QTest::newRow("an extension character read as septets: its digits alone")
        << u"GSM 7-bit (unpacked)"_s << u"48 65 1B 65"_s << u"text"_s << 2 << 2
        << u"U+20AC \u20AC EURO SIGN \u00B7 UTF-16 20AC \u00B7 digits "
           u"7\u201311"_s;
    QTest::newRow("a digit of a septet in the Hex box")
        << u"GSM 7-bit (unpacked)"_s << u"48 65 1B 65"_s << u"hex"_s << 7 << 7
        << u"Makes U+20AC \u20AC EURO SIGN \u00B7 digits 7\u201311"_s;
    QTest::newRow("a PDU's fields and text selected: the text's digits")
        << u"SMS PDU"_s
        << u"+CMGR: 0,,29\n07911326040000F0040B911346610089F60008204011329070"
           u"000A00480065006C006C006F\nOK"_s
        << u"hex"_s << 0 << 75 << u"8 digits \u00B7 4 bytes selected"_s;
    QTest::newRow("a selection, in the bytes read")
        << u"UTF-8"_s << u"41 C3 A9"_s << u"text"_s << 0 << 2
        << u"2 characters \u00B7 2 UTF-16 units \u00B7 3 UTF-8 bytes "
           u"selected \u00B7 as SMS, GSM 7-bit 1 part"_s;
  }

  void caret_line() {
    QFETCH(QString, reading);
    QFETCH(QString, hex);
    QFETCH(QString, box);
    QFETCH(int, begin);
    QFETCH(int, end);
    QFETCH(QString, line);
    app_->read_as()->setCurrentIndex(app_->read_as()->findText(reading));
    app_->hex_box()->set_content(hex);
    QVERIFY(click(*app_, kConvertHex));
    TextBox* in = box == u"text" ? app_->text_box() : app_->hex_box();
    in->setFocus();
    select_units(in, begin, end);
    QCOMPARE(app_->caret_line()->text(), line);
    QCOMPARE(app_->caret_line()->accessibleName(), line);
  }

  // A selection left in a box that lost the focus does not hide the
  // highlight the other box's caret puts under it.
  void the_highlight_shows_through_an_inactive_selection() {
    app_->show();
    QVERIFY(QTest::qWaitForWindowExposed(app_.get()));
    app_->text_box()->set_content(u"AB"_s);
    QVERIFY(click(*app_, kConvertText));
    TextBox* hex = app_->hex_box();
    hex->setFocus();
    QTest::keyClick(hex, Qt::Key_A, Qt::ControlModifier);
    QTest::mouseClick(app_->text_box()->viewport(), Qt::LeftButton, {},
                      app_->text_box()->cursorRect().center());
    QTRY_VERIFY(app_->text_box()->hasFocus());
    select_units(app_->text_box(), 0, 0);
    QCOMPARE(marked_in(hex), u"0041"_s);
    QVERIFY(hex->textCursor().hasSelection());
    // The background at the top left of a highlighted digit's cell and of
    // one only selected.
    const QImage shot = hex->viewport()->grab().toImage();
    const auto background_at = [&](int position) {
      QTextCursor at(hex->document());
      at.setPosition(position);
      const QRect cell = hex->cursorRect(at);
      return shot.pixelColor(cell.left() + 1, cell.top() + 1);
    };
    QVERIFY(background_at(1) != background_at(5));
  }

  // After a part of the Text box was converted, a caret at the part's end
  // speaks of the character after it, outside the part: its name, and no
  // figures of the part's last character.
  void caret_after_a_converted_part_names_what_follows() {
    app_->text_box()->set_content(u"hello ABC world"_s);
    TextBox* text = app_->text_box();
    text->setFocus();
    select_units(text, 6, 9);
    app_->convert_selection(text);
    QCOMPARE(app_->hex_box()->content(), u"004100420043"_s);
    select_units(text, 8, 8);
    QCOMPARE(app_->caret_line()->text(),
             u"U+0043 C \u00B7 UTF-16 0043 \u00B7 bytes 5\u20136 \u00B7 "
             u"digits 9\u201312"_s);
    select_units(text, 9, 9);
    QCOMPARE(app_->caret_line()->text(),
             u"U+0020 \u2423 SPACE \u00B7 UTF-16 0020"_s);
  }

  // Typing into the Text box moves its caret before the box tells anyone it
  // changed, so the caret line is asked once about a character the reading
  // never made, one its encoding may not hold at all; then the link ends.
  void typing_a_character_the_reading_cannot_hold_ends_the_link_data() {
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("typed");
    QTest::newRow("the euro sign after ISO-8859-1")
        << u"ISO-8859-1"_s << u"\u20AC"_s;
    QTest::newRow("a Control Picture after ISO-8859-1")
        << u"ISO-8859-1"_s << u"\u240D"_s;
    QTest::newRow("a CJK character after ISO-8859-1")
        << u"ISO-8859-1"_s << u"\u4E2D"_s;
  }

  void typing_a_character_the_reading_cannot_hold_ends_the_link() {
    QFETCH(QString, reading);
    QFETCH(QString, typed);
    app_->show();
    QVERIFY(QTest::qWaitForWindowExposed(app_.get()));
    app_->read_as()->setCurrentIndex(app_->read_as()->findText(reading));
    app_->hex_box()->set_content(u"41"_s);
    QVERIFY(click(*app_, kConvertHex));
    TextBox* text = app_->text_box();
    text->setFocus();
    text->moveCursor(QTextCursor::End);
    testing::type_text(text, typed);
    QCOMPARE(text->content(), u"A"_s + typed);
    QVERIFY(!app_->link()->holds());
    QVERIFY(app_->caret_line()->text().startsWith(
        QString::fromStdString(code_point_name(typed[0].unicode()))));
    QVERIFY(!app_->caret_line()->text().contains(u"bytes"_s));
  }
};

}  // namespace tavrolin

QTEST_MAIN(tavrolin::LinkTest)
#include "link_test.moc"
