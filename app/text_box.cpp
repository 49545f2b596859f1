#include "text_box.h"

#include <QFontMetrics>
#include <QMimeData>
#include <QPalette>
#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>

namespace tavrolin {
namespace {

constexpr char16_t kLineFeed = u'\n';
constexpr char16_t kTab = u'\t';
constexpr char16_t kDelete = u'\x7F';
constexpr char16_t kLineSeparator = u'\u2028';
constexpr char16_t kParagraphSeparator = u'\u2029';
// The document uses these two noncharacters to mark frames and turns them
// into paragraph breaks on insertion.
constexpr char16_t kFrameStart = u'\uFDD0';
constexpr char16_t kFrameEnd = u'\uFDD1';
constexpr char16_t kReplacementCharacter = u'\uFFFD';
// Control Pictures: U+2400 + n shows C0 control n; U+2421 shows DEL.
constexpr char16_t kControlPictures = u'\u2400';
constexpr char16_t kSymbolForDelete = u'\u2421';
constexpr char16_t kSymbolForNewline = u'\u2424';
constexpr char16_t kPilcrow = u'\u00B6';

// Below this many units the box cannot fill more than a screen, so the
// scroll bar is left to decide for itself.
constexpr qsizetype kScrollBarEstimateUnits = 4096;

[[nodiscard]] bool is_high_surrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
[[nodiscard]] bool is_low_surrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Whether `unit` is one the document would change, drop from view or show as
// a line break, leaving surrogates aside (their pairing decides).
[[nodiscard]] bool needs_symbol(char16_t unit) {
  if (unit < 0x20) return unit != kLineFeed && unit != kTab;
  return unit == kDelete || unit == kLineSeparator ||
         unit == kParagraphSeparator || unit == kFrameStart ||
         unit == kFrameEnd;
}

// Number of units from `text[at]` on that go into the document as they are:
// up to the next unit that needs a symbol or an unpaired surrogate.
[[nodiscard]] qsizetype plain_run_length(QStringView text, qsizetype at) {
  const qsizetype size = text.size();
  qsizetype end = at;
  while (end < size) {
    const char16_t unit = text[end].unicode();
    if (unit < 0xD800) {
      if (needs_symbol(unit)) break;
      ++end;
    } else if (is_high_surrogate(unit)) {
      if (end + 1 >= size || !is_low_surrogate(text[end + 1].unicode())) break;
      end += 2;
    } else if (is_low_surrogate(unit) || needs_symbol(unit)) {
      break;
    } else {
      ++end;
    }
  }
  return end - at;
}

}  // namespace

TextBox::TextBox(QWidget* parent) : QPlainTextEdit(parent) {
  // Breaking anywhere keeps long hex lines cheap to lay out; breaking at
  // words makes a single long line cost quadratic time.
  setWordWrapMode(QTextOption::WrapAnywhere);
  connect(this, &QPlainTextEdit::cursorPositionChanged, this,
          &TextBox::drop_symbol_record_from_typing);
}

char16_t TextBox::shown_symbol(char16_t unit) {
  if (unit < 0x20) return static_cast<char16_t>(kControlPictures + unit);
  switch (unit) {
    case kDelete:
      return kSymbolForDelete;
    case kLineSeparator:
      return kSymbolForNewline;
    case kParagraphSeparator:
      return kPilcrow;
    case kFrameStart:
    case kFrameEnd:
      return kReplacementCharacter;
    default:
      break;
  }
  if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
    return kReplacementCharacter;
  }
  return unit;
}

QString TextBox::content() const {
  return units_between(0, document()->characterCount() - 1);
}

QString TextBox::units_between(int from, int to) const {
  QTextDocument* doc = document();
  from = std::clamp(from, 0, doc->characterCount() - 1);
  to = std::clamp(to, from, doc->characterCount() - 1);
  if (from == to) return {};

  QTextCursor range(doc);
  range.setPosition(from);
  range.setPosition(to, QTextCursor::KeepAnchor);
  // The raw units, with U+2029 between blocks; no other U+2029 can stand in
  // a document, as inserting one always starts a new block.
  QString units = range.selectedText();
  units.replace(QChar(kParagraphSeparator), QChar(kLineFeed));

  const QTextBlock last = doc->findBlock(to - 1);
  for (QTextBlock block = doc->findBlock(from); block.isValid();
       block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat format = fragment.charFormat();
      if (!format.hasProperty(kOriginalUnitProperty)) continue;
      const auto original =
          static_cast<char16_t>(format.intProperty(kOriginalUnitProperty));
      const char16_t symbol = shown_symbol(original);
      const int begin = std::max(from, fragment.position());
      const int end = std::min(to, fragment.position() + fragment.length());
      for (int pos = begin; pos < end; ++pos) {
        // Text typed into a symbol's format is not a symbol.
        QChar& unit = units[pos - from];
        if (unit.unicode() == symbol) unit = QChar(original);
      }
    }
    if (block == last) break;
  }
  return units;
}

void TextBox::set_content(QStringView text) {
  const bool reserved = reserve_scroll_bar(text);

  // A fresh document is far cheaper than emptying the old one, which
  // reports and lays out the removal; the old one is simply freed.
  // The widget frees the document it made itself when it is replaced; the
  // ones made here belong to the box.
  QTextDocument* old_document = document();
  const bool old_is_ours = old_document->parent() == this;
  QTextDocument* fresh = make_document();
  setDocument(fresh);
  if (old_is_ours) delete old_document;

  QTextCharFormat symbol_format;
  symbol_format.setForeground(palette().color(QPalette::PlaceholderText));
  const QTextCharFormat plain_format;

  fresh->setUndoRedoEnabled(false);
  QTextCursor cursor(fresh);
  // One edit block: the layout hears of the change once, at the end.
  cursor.beginEditBlock();
  const qsizetype size = text.size();
  qsizetype at = 0;
  while (at < size) {
    const qsizetype run = plain_run_length(text, at);
    if (run > 0) {
      // Wraps the caller's units; the document copies them once into its
      // own buffer.
      cursor.insertText(QString::fromRawData(text.data() + at, run),
                        plain_format);
      at += run;
      continue;
    }
    // A run of the same unit shown as a symbol goes in with one insertion.
    const char16_t unit = text[at].unicode();
    qsizetype same = 1;
    while (at + same < size && text[at + same].unicode() == unit &&
           !is_high_surrogate(unit)) {
      ++same;
    }
    symbol_format.setProperty(kOriginalUnitProperty, static_cast<int>(unit));
    cursor.insertText(QString(same, QChar(shown_symbol(unit))), symbol_format);
    at += same;
  }
  cursor.endEditBlock();
  fresh->setUndoRedoEnabled(true);
  fresh->setModified(false);

  if (reserved) setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

QTextDocument* TextBox::make_document() const {
  const QTextDocument* current = document();
  auto* fresh = new QTextDocument(const_cast<TextBox*>(this));
  auto* layout = new QPlainTextDocumentLayout(fresh);
  if (const auto* current_layout =
          qobject_cast<QPlainTextDocumentLayout*>(current->documentLayout())) {
    layout->setCursorWidth(current_layout->cursorWidth());
  }
  fresh->setDocumentLayout(layout);
  fresh->setDefaultFont(current->defaultFont());
  fresh->setDefaultTextOption(current->defaultTextOption());
  fresh->setDocumentMargin(current->documentMargin());
  return fresh;
}

bool TextBox::reserve_scroll_bar(QStringView text) {
  if (text.size() < kScrollBarEstimateUnits ||
      verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded) {
    return false;
  }
  const QScrollBar* bar = verticalScrollBar();
  const int width = viewport()->width() + (bar->isVisible() ? bar->width() : 0);
  const int lines_shown =
      std::max(1, viewport()->height() / fontMetrics().lineSpacing());
  const int char_width = std::max(1, fontMetrics().averageCharWidth());
  const qsizetype chars_per_line = std::max(1, width / char_width);
  // Twice a screenful by a rough count, so the guess cannot be near the
  // edge; a wrong guess costs only the second layout it tries to save.
  if (text.size() / chars_per_line < 2 * static_cast<qsizetype>(lines_shown)) {
    return false;
  }
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return true;
}

void TextBox::drop_symbol_record_from_typing() {
  const QTextCursor cursor = textCursor();
  // With a selection the format would be applied to the selected text and
  // wipe its records; typing over a selection is caught in units_between.
  if (cursor.hasSelection() ||
      !cursor.charFormat().hasProperty(kOriginalUnitProperty)) {
    return;
  }
  setCurrentCharFormat(QTextCharFormat());
}

QMimeData* TextBox::createMimeDataFromSelection() const {
  const QTextCursor selection = textCursor();
  auto* mime = new QMimeData;
  mime->setText(
      units_between(selection.selectionStart(), selection.selectionEnd()));
  return mime;
}

QSize TextBox::sizeHint() const {
  QSize hint = QPlainTextEdit::sizeHint();
  const int margins = contentsMargins().top() + contentsMargins().bottom() +
                      viewportMargins().top() + viewportMargins().bottom() +
                      2 * static_cast<int>(document()->documentMargin());
  hint.setHeight(10 * fontMetrics().lineSpacing() + margins);
  return hint;
}

}  // namespace tavrolin
