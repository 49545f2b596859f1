// The caret line's sentences, from facts alone: no window, no box.
#include "app/window/status_line.h"

#include <QLabel>
#include <QLocale>
#include <QtTest>

namespace tavrolin {
namespace {

using namespace Qt::Literals::StringLiterals;
using Span = DigitLink::Span;

// Builds a CaretCharacter with only its UTF-16 units set. Every other field keeps its default, so
// rows built from this alone show no byte, digit, encoding, "Makes" or field clause.
CaretCharacter character(const QString& units) {
  CaretCharacter at;
  at.units = units;
  return at;
}

// Attaches the byte and digit spans. Spans are zero-based with an exclusive end, and the line
// shows them one-based and inclusive: {0, 4} reads "bytes 1–4" and {3, 8} reads "digits 4–8".
CaretCharacter linked(CaretCharacter at, Span bytes, Span digits) {
  at.bytes = bytes;
  at.digits = digits;
  return at;
}

}  // namespace

class StatusLineTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row pairs a CaretFacts with the exact line describe_caret must return. Clauses are joined
  // by " · ", and empty facts give an empty line.
  void caret_line_data() {
    QTest::addColumn<CaretFacts>("facts");
    QTest::addColumn<QString>("line");
    QTest::newRow("nothing at the caret") << CaretFacts() << QString();
    // The SelectedCharacters fields are characters, UTF-16 units, bytes, encoding, SMS parts and a
    // GSM flag. A part count of 0 leaves out the SMS clause entirely.
    QTest::newRow("a selection, its bytes named")
        << CaretFacts(SelectedCharacters{2, 3, 6, Encoding::utf16be, 0, false})
        << u"2 characters \u00B7 3 UTF-16 units \u00B7 6 UTF-16BE bytes "
           u"selected"_s;
    // The bytes clause names the encoding that was read, while the units clause always counts
    // UTF-16 units.
    QTest::newRow("a selection read as UTF-8")
        << CaretFacts(SelectedCharacters{2, 2, 3, Encoding::utf8, 0, false})
        << u"2 characters \u00B7 2 UTF-16 units \u00B7 3 UTF-8 bytes "
           u"selected"_s;
    // A true flag names GSM 7-bit and a false one names UCS-2. The part count picks the plural, so
    // 2 gives "parts" and 1 gives "part".
    QTest::newRow("a selection, what an SMS of it costs")
        << CaretFacts(
               SelectedCharacters{200, 200, 400, Encoding::utf16be, 2, true})
        << u"200 characters \u00B7 200 UTF-16 units \u00B7 400 UTF-16BE "
           u"bytes selected \u00B7 as SMS, GSM 7-bit 2 parts"_s;
    QTest::newRow("a selection that needs UCS-2")
        << CaretFacts(SelectedCharacters{2, 2, 4, Encoding::utf16be, 1, false})
        << u"2 characters \u00B7 2 UTF-16 units \u00B7 4 UTF-16BE bytes "
           u"selected \u00B7 as SMS, UCS-2 1 part"_s;
    // SelectedDigits holds the characters selected, then the hex digits among them. Bytes are the
    // digits halved, so 20 digits make 10 bytes.
    QTest::newRow("digits selected") << CaretFacts(SelectedDigits{29, 20})
                                     << u"20 digits \u00B7 10 bytes selected"_s;
    QTest::newRow("one byte's digits") << CaretFacts(SelectedDigits{2, 2})
                                       << u"2 digits \u00B7 1 byte selected"_s;
    // An odd count keeps the leftover digit: 3 digits make 1 byte and a digit.
    QTest::newRow("an odd digit count")
        << CaretFacts(SelectedDigits{4, 3})
        << u"3 digits \u00B7 1 byte and a digit selected"_s;
    // With zero digits the line counts the selected characters instead, here 5.
    QTest::newRow("no digit among them")
        << CaretFacts(SelectedDigits{5, 0})
        << u"5 characters selected, no hex digit among them"_s;
    QTest::newRow("a character, unlinked")
        << CaretFacts(character(u"\u00E9"_s))
        << u"U+00E9 \u00E9 LATIN SMALL LETTER E WITH ACUTE \u00B7 UTF-16 00E9"_s;
    // Invisible characters show a visible symbol in the glyph position: ␣ for space, ⏎ for line
    // feed and ␉ for tab.
    QTest::newRow("a space, shown as one")
        << CaretFacts(character(u" "_s))
        << u"U+0020 \u2423 SPACE \u00B7 UTF-16 0020"_s;
    QTest::newRow("a line feed, as its picture")
        << CaretFacts(character(u"\n"_s))
        << u"U+000A \u23CE LINE FEED \u00B7 UTF-16 000A"_s;
    // A character above U+FFFF prints five hex digits after U+ and lists both UTF-16 units of its
    // surrogate pair.
    QTest::newRow("a pair, linked, counted from 1")
        << CaretFacts(linked(character(u"\U0001F600"_s), {0, 4}, {0, 8}))
        << u"U+1F600 \U0001F600 GRINNING FACE \u00B7 UTF-16 D83D DE00 \u00B7 "
           u"bytes 1\u20134 "
           u"\u00B7 digits 1\u20138"_s;
    // Setting both an encoding and its encoded bytes adds a clause after the UTF-16 one, with each
    // byte in hex and separated by a space.
    CaretCharacter utf8 = linked(character(u"\u00E9"_s), {1, 3}, {3, 8});
    utf8.encoding = Encoding::utf8;
    utf8.encoded = "\xC3\xA9";
    QTest::newRow("its bytes in the encoding read")
        << CaretFacts(utf8)
        << u"U+00E9 \u00E9 LATIN SMALL LETTER E WITH ACUTE \u00B7 UTF-16 00E9 "
           u"\u00B7 UTF-8 C3 A9 \u00B7 bytes "
           u"2\u20133 \u00B7 digits 4\u20138"_s;
    // When makes is set, the line describes the made character after "Makes" and drops the caret's
    // own UTF-16 clause. The spans still follow.
    CaretCharacter digit = linked(character(u"C"_s), {1, 3}, {3, 8});
    digit.makes = u"\u00E9"_s;
    QTest::newRow("a digit: what it made comes first")
        << CaretFacts(digit)
        << u"Makes U+00E9 \u00E9 LATIN SMALL LETTER E WITH ACUTE \u00B7 bytes "
           u"2\u20133 \u00B7 digits "
           u"4\u20138"_s;
    // A one-element span prints a single number: {0, 1} gives "bytes 1" rather than a range.
    QTest::newRow("one byte, one digit pair")
        << CaretFacts(linked(character(u"\t"_s), {0, 1}, {0, 2}))
        << u"U+0009 \u2409 CHARACTER TABULATION \u00B7 UTF-16 0009 \u00B7 "
           u"bytes 1 \u00B7 digits "
           u"1\u20132"_s;
    // A field alone, with nothing made, gives only "In" and the field text.
    CaretCharacter field = character(u"B"_s);
    field.field = u"TP-OA: +31641600986, international, ISDN, sender"_s;
    QTest::newRow("a digit of a PDU field that made no character")
        << CaretFacts(field)
        << u"In TP-OA: +31641600986, international, ISDN, sender"_s;
    // With makes, digits and a field but no byte span, the field comes last and starts with a
    // lowercase "in". The bytes clause is left out.
    CaretCharacter septet = character(u"8"_s);
    septet.makes = u"H"_s;
    septet.digits = Span{58, 62};
    septet.field = u"TP-UD: UCS-2, 5 units"_s;
    QTest::newRow("a digit of the user data: what it made, then its field")
        << CaretFacts(septet)
        << u"Makes U+0048 H \u00B7 digits 59\u201362 \u00B7 in TP-UD: UCS-2, "
           u"5 units"_s;
  }

  void caret_line() {
    QFETCH(CaretFacts, facts);
    QFETCH(QString, line);
    QCOMPARE(status::describe_caret(facts), line);
  }

  // What a copy says: the box and its count, and the hex style the Text
  // box went onto the clipboard in, if it went as hex.
  void copy_line_data() {
    QTest::addColumn<status::Action>("action");
    QTest::addColumn<QString>("line");
    // Copied holds the box, the character count and a hex style. An empty style means the text
    // went as it is.
    QTest::newRow("the box as it is")
        << status::Action(status::Copied{status::Box::text, 3, {}})
        << u"Copied 3 characters from the Text box."_s;
    // A count of 0 with no style says the clipboard was emptied.
    QTest::newRow("an empty box as it is")
        << status::Action(status::Copied{status::Box::hex, 0, {}})
        << u"Copied the empty Hex box: the clipboard is empty now."_s;
    QTest::newRow("as a hex style, one character")
        << status::Action(status::Copied{status::Box::text, 1, u"C Array"_s})
        << u"Copied 1 character from the Text box as C Array."_s;
    QTest::newRow("as a hex style, many characters")
        << status::Action(
               status::Copied{status::Box::text, 5, u"\\u Escapes"_s})
        << u"Copied 5 characters from the Text box as \\u Escapes."_s;
    // "{}" for an empty text: the clipboard need not be empty.
    QTest::newRow("an empty box as a hex style")
        << status::Action(status::Copied{status::Box::text, 0, u"C Array"_s})
        << u"Copied the empty Text box as C Array."_s;
    // A refusal names the style and says the clipboard still holds what it had.
    QTest::newRow("refused by the style")
        << status::Action(status::NotCopied{u"UTF-8 Hex"_s})
        << u"Not copied as UTF-8 Hex; the clipboard keeps what it had."_s;
  }

  void copy_line() {
    QFETCH(status::Action, action);
    QFETCH(QString, line);
    QCOMPARE(status::describe(action), line);
  }

  // Counts are grouped as the default locale groups digits.
  void counts_follow_the_locale() {
    // The default locale is saved first and restored before any QCOMPARE. A failing QCOMPARE
    // returns from the test early, which would leave the US locale in force for the tests after
    // it.
    const QLocale kept;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    status::Decoded done;
    done.encoding = Encoding::utf16be;
    done.bytes = 1000000;
    done.characters = 500000;
    const QString line = status::describe(done);
    // 2,000,000 digits halve to 1,000,000 bytes, which shows grouping in both numbers.
    const QString caret =
        status::describe_caret(SelectedDigits{2000000, 2000000});
    QLocale::setDefault(kept);
    QCOMPARE(line,
             u"Read as UTF-16BE: 1,000,000 bytes \u2192 500,000 characters."_s);
    QCOMPARE(caret, u"2,000,000 digits \u00B7 1,000,000 bytes selected"_s);
  }

  // One call sets all three, and a line with nothing keeps a name for
  // screen readers.
  void show_line_sets_text_tooltip_and_name() {
    QLabel line;
    // A non-empty line is used for the text, the tooltip and the accessible name alike.
    status::show_line(&line, u"U+0041 A"_s, u"Caret"_s);
    QCOMPARE(line.text(), u"U+0041 A"_s);
    QCOMPARE(line.toolTip(), u"U+0041 A"_s);
    QCOMPARE(line.accessibleName(), u"U+0041 A"_s);
    // With empty text, the accessible name falls back to the third argument, so screen readers
    // still have a name.
    status::show_line(&line, QString(), u"Caret"_s);
    QVERIFY(line.text().isEmpty());
    QCOMPARE(line.accessibleName(), u"Caret"_s);
  }
};

}  // namespace tavrolin

QTEST_MAIN(tavrolin::StatusLineTest)
#include "status_line_test.moc"
