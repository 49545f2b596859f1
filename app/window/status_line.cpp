#include "app/window/status_line.h"

#include <QLabel>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <string>
#include <string_view>
#include <variant>

namespace tavrolin::status {
namespace {

using namespace Qt::Literals::StringLiterals;

// `count` in the default locale's digits and grouping: "1,000,000".
template <typename Count>
QString number(Count count) {
  return QLocale().toString(static_cast<qulonglong>(count));
}

template <typename Count>
QString counted(Count count, const char* one, const char* many) {
  return number(count) + u' ' + QString::fromLatin1(count == 1 ? one : many);
}

QString box_name(Box box) {
  return box == Box::text ? QStringLiteral("Text box")
                          : QStringLiteral("Hex box");
}

// Why the bytes did not stay with UTF-16, which users expect from a tool
// named after it. The cascade tries UTF-16 only for an even count of at
// least four bytes.
QString why_not_utf16(std::size_t bytes) {
  if (bytes == 2)
    return QStringLiteral("a single UTF-16 unit is never read as UTF-16");
  if (bytes % 2 != 0)
    return QStringLiteral("an odd number of bytes is never read as UTF-16");
  return QStringLiteral("the bytes are not well-formed UTF-16");
}

QString capitalised(QString sentence) {
  if (!sentence.isEmpty()) sentence[0] = sentence[0].toUpper();
  return sentence;
}

const QString kZeroX =
    u" A 0x prefix is not skipped: its 0 is a hex digit and shifts every digit "
    u"after it."_s;

const QString kSelectionOnly = u" Only the selection was converted."_s;

QString ignored_sentence(std::size_t ignored) {
  if (ignored == 0) return {};
  return u" Ignored "_s + counted(ignored, "character that is not a hex digit.",
                                  "characters that are not hex digits.");
}

QString line_for(const Encoded& done) {
  if (done.characters == 0)
    return u"The Text box is empty, so the Hex box is empty too."_s;
  // The units matter where they differ: a message holds 70 of them. What
  // this hex costs sent as UCS-2 is said where the cost sentence, which
  // speaks of GSM 7-bit then, does not.
  QStringList sizes;
  if (done.units != done.characters)
    sizes << counted(done.units, "UTF-16 unit", "UTF-16 units");
  if (done.fits_gsm7 || done.sms_cost.isEmpty()) {
    sizes << (done.sms == 1 ? u"1 SMS"_s : number(done.sms) + u" SMS parts"_s) +
                 (done.sms_cost.isEmpty() ? QString() : u" in UCS-2"_s);
  }
  return counted(done.characters, "character", "characters") +
         (sizes.isEmpty() ? QString() : u" ("_s + sizes.join(u", ") + u')') +
         u" \u2192 "_s + counted(done.hex_digits, "hex digit.", "hex digits.") +
         (done.sms_cost.isEmpty() ? QString() : u' ' + done.sms_cost) +
         (done.selection ? kSelectionOnly : QString());
}

QString line_for(const Decoded& done) {
  const QString tail =
      ignored_sentence(done.ignored) + (done.zero_x ? kZeroX : QString());
  if (!done.sms.isEmpty()) {
    QString text =
        u"Read as "_s + done.sms +
        (done.shape.isEmpty() ? QString()
                              : u" from "_s + done.shape + done.left_out) +
        u" (chosen): "_s;
    if (done.pdus > 0) text += counted(done.pdus, "PDU", "PDUs") + u", "_s;
    text += counted(done.bytes, "byte", "bytes") + u" \u2192 "_s +
            counted(done.characters, "character.", "characters.");
    for (const QString& note : done.notes) text += u' ' + note;
    if (done.selection) text += kSelectionOnly;
    return text;
  }
  if (done.encoding == Encoding::none) {
    return (done.ignored == 0
                ? u"The Hex box is empty, so the Text box is empty too."_s
                : u"No hex digits, so the Text box is empty."_s) +
           tail;
  }
  QString text =
      u"Read as "_s + name_of(done.encoding) +
      (done.shape.isEmpty() ? QString()
                            : u" from "_s + done.shape + done.left_out) +
      (done.chosen ? u" (chosen): "_s : u": "_s) +
      counted(done.bytes, "byte", "bytes") + u" \u2192 "_s +
      counted(done.characters, "character.", "characters.");
  // Why the cascade went past UTF-16; a chosen encoding needs no reason.
  if (!done.chosen && done.encoding == Encoding::utf8) {
    text += u' ' + capitalised(why_not_utf16(done.bytes)) + u'.';
  } else if (!done.chosen && done.encoding == Encoding::latin1) {
    text += u" Not UTF-8, and "_s + why_not_utf16(done.bytes) + u'.';
  }
  if (done.mark_taken)
    text += u" The byte-order mark before them was taken as one."_s;
  if (done.selection) text += kSelectionOnly;
  text += tail;
  if (!done.likelier_shape.isEmpty() || !done.likelier_sms.isEmpty()) {
    text += u" Also readable as "_s +
            (done.likelier_sms.isEmpty() ? done.likelier_shape
                                         : done.likelier_sms) +
            u": \u201C"_s + one_line_preview(done.likelier_preview) +
            u"\u201D"_s;
  } else if (done.likelier != Encoding::none) {
    text += u" Also readable as "_s + name_of(done.likelier) +
            (done.likelier_takes_mark ? u", its byte-order mark taken as one"_s
                                      : QString()) +
            u": \u201C"_s + one_line_preview(done.likelier_preview) +
            u"\u201D"_s;
  }
  return text;
}

QString line_for(const Unreadable& done) {
  QString text = done.reason + u" The Text box keeps what it had."_s;
  if (!done.likelier_shape.isEmpty()) {
    text += u" Also readable as "_s + done.likelier_shape + u": \u201C"_s +
            one_line_preview(done.likelier_preview) + u"\u201D"_s;
  }
  return text;
}

QString line_for(const OddDigits& done) {
  QString text = counted(done.hex_digits, "hex digit", "hex digits") +
                 u": the count must be even."_s +
                 (done.zero_x ? kZeroX : QString());
  if (!done.likelier_shape.isEmpty()) {
    text += u" Also readable as "_s + done.likelier_shape + u": \u201C"_s +
            one_line_preview(done.likelier_preview) + u"\u201D"_s;
  }
  return text;
}

QString line_for(const Refused& done) {
  return u"Not converted; the "_s + box_name(done.target) +
         u" keeps what it had."_s;
}

QString line_for(const Copied& done) {
  const QString as = done.style.isEmpty() ? QString() : u" as "_s + done.style;
  if (done.characters == 0) {
    // As hex, an empty text may still be something: "{}" as a C array.
    return u"Copied the empty "_s + box_name(done.box) + as +
           (as.isEmpty() ? u": the clipboard is empty now."_s : u"."_s);
  }
  return u"Copied "_s + counted(done.characters, "character", "characters") +
         u" from the "_s + box_name(done.box) + as + u'.';
}

QString line_for(const CulpritFound& done) {
  if (done.character.isEmpty())
    return u"GSM 7-bit writes every character of the Text box."_s;
  const std::string name =
      code_point_name(QStringView(done.character).toUcs4().value(0));
  return one_line_preview(done.character) + u" ("_s +
         QString::fromStdString(name) + u") at "_s + number(done.position) +
         u" needs UCS-2."_s;
}

QString line_for(const NotCopied& done) {
  return u"Not copied as "_s + done.style +
         u"; the clipboard keeps what it had."_s;
}

QString line_for(const Cleared& done) {
  if (done.characters == 0)
    return u"The "_s + box_name(done.box) + u" was already empty."_s;
  return u"Cleared "_s + counted(done.characters, "character", "characters") +
         u" from the "_s + box_name(done.box) + u'.';
}

QString line_for(const Stepped& done) {
  return (done.undone ? u"Undid "_s : u"Redid "_s) + done.action + u'.';
}

// `value` as `width` uppercase hex digits.
QString hex_digits(unsigned value, int width) {
  return QString::number(value, 16).toUpper().rightJustified(width, u'0');
}

// "C3 A9".
QString hex_bytes(const std::string& bytes) {
  QStringList parts;
  for (const char byte : bytes)
    parts << hex_digits(static_cast<unsigned char>(byte), 2);
  return parts.join(u' ');
}

QString caret_line_for(std::monostate /*nothing*/) { return {}; }

QString caret_line_for(const SelectedCharacters& selected) {
  return counted(selected.characters, "character", "characters") +
         u" \u00B7 "_s +
         counted(selected.units, "UTF-16 unit", "UTF-16 units") +
         u" \u00B7 "_s + number(selected.bytes) + u' ' +
         name_of(selected.encoding) +
         (selected.bytes == 1 ? u" byte selected"_s : u" bytes selected"_s) +
         (selected.sms_parts == 0
              ? QString()
              : u" \u00B7 as SMS, "_s +
                    (selected.sms_fits_gsm7 ? u"GSM 7-bit "_s : u"UCS-2 "_s) +
                    counted(selected.sms_parts, "part", "parts"));
}

QString caret_line_for(const SelectedDigits& selected) {
  if (selected.digits == 0) {
    return counted(selected.characters, "character", "characters") +
           u" selected, no hex digit among them"_s;
  }
  return counted(selected.digits, "digit", "digits") + u" \u00B7 "_s +
         counted(selected.digits / 2, "byte", "bytes") +
         (selected.digits % 2 != 0 ? u" and a digit"_s : QString()) +
         u" selected"_s;
}

// "U+00E9 é LATIN SMALL LETTER E WITH ACUTE" for the one character `units`
// holds. The name is left out for ASCII letters and digits, whose glyph says
// all, and for characters Unicode names none (private use, unassigned).
QString code_point(QStringView units) {
  char32_t c = units[0].unicode();
  if (units.size() == 2 && units[0].isHighSurrogate() &&
      units[1].isLowSurrogate()) {
    c = QChar::surrogateToUcs4(units[0], units[1]);
  }
  const QString shown = c == u' ' ? u"\u2423"_s : one_line_preview(units);
  QString line = QString::fromStdString(code_point_name(c)) + u' ' + shown;
  const bool plain = c < 0x80 && QChar::isLetterOrNumber(c);
  if (const std::string name = plain ? std::string() : unicode_name(c);
      !name.empty()) {
    line += u' ' + QString::fromStdString(name);
  }
  return line;
}

// "first–last", counted from 1, for the span [begin, end).
QString range(DigitLink::Span span) {
  if (span.end <= span.begin + 1) return number(span.begin + 1);
  return number(span.begin + 1) + u'\u2013' + number(span.end);
}

// In the Text box: "U+00E9 é · UTF-16 00E9 · UTF-8 C3 A9 · bytes 2–3 ·
// digits 4–8". In the Hex box, what the digit at the caret makes comes
// first: "Makes U+4E2D 中 · UTF-8 E4 B8 AD · bytes 3–5 · digits 5–10".
QString caret_line_for(const CaretCharacter& at) {
  if (at.units.isEmpty()) return {};
  // A digit of a PDU's field that made no character is told by its field.
  if (!at.field.isEmpty() && at.makes.isEmpty()) return u"In "_s + at.field;
  QString line;
  if (!at.makes.isEmpty()) {
    line = u"Makes "_s + code_point(at.makes);
  } else {
    QStringList utf16;
    for (const QChar unit : at.units) utf16 << hex_digits(unit.unicode(), 4);
    line = code_point(at.units) + u" \u00B7 UTF-16 "_s + utf16.join(u' ');
  }
  if (at.encoding != Encoding::none)
    line += u" \u00B7 "_s + name_of(at.encoding) + u' ' + hex_bytes(at.encoded);
  // After a reading as SMS the digits made septets, no bytes of an
  // encoding: the digits alone are said.
  if (at.bytes) line += u" \u00B7 bytes "_s + range(*at.bytes);
  if (at.digits) line += u" \u00B7 digits "_s + range(*at.digits);
  if (!at.field.isEmpty()) line += u" \u00B7 in "_s + at.field;
  return line;
}

}  // namespace

QString name_of(Encoding encoding) {
  if (encoding == Encoding::none) return {};
  const std::string_view name = tavrolin::encoding_name(encoding);
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QString shape_name_of(Shape shape) {
  const std::string_view name = shape_name(shape);
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QString hex_style_name_of(HexStyle style) {
  const std::string_view name = hex_style_name(style);
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QString describe_caret(const CaretFacts& facts) {
  return std::visit([](const auto& at) { return caret_line_for(at); }, facts);
}

void show_line(QLabel* line, const QString& text, const QString& name) {
  line->setText(text);
  // The tooltip shows a line cut short in full; the name is what a screen
  // reader says of the line.
  line->setToolTip(text);
  line->setAccessibleName(text.isEmpty() ? name : text);
}

QString one_line_preview(QStringView units) {
  QString line;
  line.reserve(units.size());
  for (const QChar unit : units) {
    const char16_t u = unit.unicode();
    if (u == u'\n') {
      line += QChar(0x23CE);
    } else if (u < 0x20) {
      line += QChar(0x2400 + u);
    } else if (u == 0x7F) {
      line += QChar(0x2421);
    } else if (u == 0x2028 || u == 0x2029) {
      line += QChar(0x23CE);
    } else {
      line += unit;
    }
  }
  return line;
}

QString describe(const Action& action) {
  return std::visit([](const auto& done) { return line_for(done); }, action);
}

qsizetype sms_parts(QStringView units) {
  constexpr qsizetype kSingle = 70;
  constexpr qsizetype kPart = 67;
  if (units.size() <= kSingle) return units.isEmpty() ? 0 : 1;
  qsizetype parts = 0;
  for (qsizetype at = 0; at < units.size(); ++parts) {
    qsizetype end = std::min(at + kPart, units.size());
    // A pair cut in two would show as two broken characters.
    if (end < units.size() && is_high_surrogate(units[end - 1].unicode()) &&
        is_low_surrogate(units[end].unicode())) {
      --end;
    }
    at = end;
  }
  return parts;
}

QString left_out(const ShapeCounts& counts) {
  QStringList parts;
  if (counts.declaration) parts << u"the declaration"_s;
  const auto add = [&parts](std::size_t count, const char* one,
                            const char* many) {
    if (count > 0) parts << counted(count, one, many);
  };
  add(counts.prefixes, "prefix", "prefixes");
  add(counts.offsets, "offset", "offsets");
  add(counts.character_columns, "character column", "character columns");
  add(counts.header_lines, "header line", "header lines");
  if (parts.isEmpty()) return {};
  return u" (left out: "_s + parts.join(u", "_s) + u')';
}

bool holds_zero_x(QStringView hex) {
  return hex.contains(u"0x", Qt::CaseInsensitive);
}

}  // namespace tavrolin::status
