#include "text_box.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QPalette>
#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>
#include <vector>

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

// The plain-text layout lays out a whole block at once, and only the blocks
// in view. A line longer than this is therefore held as several blocks, of
// which only the visible ones are ever laid out: a megabyte line would
// otherwise cost about a second on every fill.
constexpr qsizetype kChunkUnits = 65536;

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

  // The raw units, with U+2029 between blocks; no other U+2029 can stand in
  // a document, as inserting one always starts a new block. The whole text
  // comes in one sweep; a selection's text costs a lookup per fragment.
  QString units;
  if (from == 0 && to == doc->characterCount() - 1) {
    units = doc->toRawText();
  } else {
    QTextCursor range(doc);
    range.setPosition(from);
    range.setPosition(to, QTextCursor::KeepAnchor);
    units = range.selectedText();
  }
  units.replace(QChar(kParagraphSeparator), QChar(kLineFeed));

  // A document that got neither symbols nor chunk breaks when it was filled
  // can never hold any: editing makes neither, and undo brings back only
  // what the document held before.
  if (doc == plain_document_) return units;

  // Formats are looked up by index, and most blocks and fragments share one.
  int plain_block_format = -1;
  int plain_format_index = -1;
  std::vector<qsizetype> chunk_breaks;
  const QTextBlock last = doc->findBlock(to);
  for (QTextBlock block = doc->findBlock(from); block.isValid();
       block = block.next()) {
    if (block.blockFormatIndex() != plain_block_format) {
      if (block.blockFormat().hasProperty(kChunkBreakProperty)) {
        const int break_before = block.position() - 1;
        if (break_before >= from && break_before < to) {
          chunk_breaks.push_back(break_before - from);
        }
      } else {
        plain_block_format = block.blockFormatIndex();
      }
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.charFormatIndex() == plain_format_index) continue;
      const QTextCharFormat format = fragment.charFormat();
      if (!format.hasProperty(kOriginalUnitProperty)) {
        plain_format_index = fragment.charFormatIndex();
        continue;
      }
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

  if (!chunk_breaks.empty()) {
    // Close up the breaks between the chunks of one line.
    qsizetype kept = chunk_breaks.front();
    std::size_t next_break = 0;
    for (qsizetype i = kept; i < units.size(); ++i) {
      if (next_break < chunk_breaks.size() && chunk_breaks[next_break] == i) {
        ++next_break;
        continue;
      }
      units[kept++] = units[i];
    }
    units.truncate(kept);
  }
  return units;
}

void TextBox::set_content(QStringView text) {
  const bool reserved = reserve_scroll_bar(text);

  // A fresh document is far cheaper than emptying the old one, which
  // reports and lays out the removal; the old one is simply freed. The
  // widget frees the document it made itself when that is replaced; the
  // ones made here belong to the box.
  QTextDocument* old_document = document();
  const bool old_is_ours = old_document->parent() == this;
  QTextDocument* fresh = make_document();
  setDocument(fresh);
  if (old_is_ours) delete old_document;

  fresh->setUndoRedoEnabled(false);
  QTextCursor cursor(fresh);
  // One edit block: the layout hears of the change once, at the end.
  cursor.beginEditBlock();
  const bool marked = insert_in_chunks(cursor, text);
  cursor.endEditBlock();
  plain_document_ = marked ? nullptr : fresh;
  fresh->setUndoRedoEnabled(true);
  fresh->setModified(false);

  if (reserved) setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

bool TextBox::insert_in_chunks(QTextCursor& cursor, QStringView text) const {
  // All units first, so the document's buffer grows once rather than once
  // per chunk; then the cuts, which are single characters.
  bool marked = insert_units(cursor, text);

  QTextBlockFormat chunk_break;
  chunk_break.setProperty(kChunkBreakProperty, true);
  const QTextCharFormat plain_format;
  QTextCursor cutter(cursor.document());
  // Until the first cut a unit's index is its document position; each cut
  // moves the ones after it on by one.
  qsizetype cuts_made = 0;
  for (qsizetype line = 0; line < text.size();) {
    qsizetype line_end = text.indexOf(QChar(kLineFeed), line);
    if (line_end < 0) line_end = text.size();
    for (qsizetype cut = line; line_end - cut > kChunkUnits;) {
      qsizetype next = cut + kChunkUnits;
      // A surrogate pair stays within one chunk.
      if (text[next - 1].isHighSurrogate() && text[next].isLowSurrogate()) {
        --next;
      }
      // The block after the cursor takes the given format, the one before
      // keeps its own, so the line break after the line stays a real one.
      cutter.setPosition(static_cast<int>(next + cuts_made));
      cutter.insertBlock(chunk_break, plain_format);
      ++cuts_made;
      marked = true;
      cut = next;
    }
    line = line_end + 1;
  }
  return marked;
}

bool TextBox::insert_units(QTextCursor& cursor, QStringView text) const {
  QTextCharFormat symbol_format;
  symbol_format.setForeground(palette().color(QPalette::PlaceholderText));
  const QTextCharFormat plain_format;

  bool marked = false;
  const qsizetype size = text.size();
  qsizetype at = 0;
  while (at < size) {
    const qsizetype run = plain_run_length(text, at);
    if (run > 0) {
      // Wraps the caller's units; the document copies them once into its
      // own buffer. That buffer is never null (it holds the first block's
      // break), so it cannot end up sharing the wrapped units instead.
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
    marked = true;
    at += same;
  }
  return marked;
}

void TextBox::keyPressEvent(QKeyEvent* event) {
  if (isReadOnly() || !event->matches(QKeySequence::InsertParagraphSeparator)) {
    QPlainTextEdit::keyPressEvent(event);
    return;
  }
  const BlockRepair repair(this);
  QPlainTextEdit::keyPressEvent(event);
}

void TextBox::insertFromMimeData(const QMimeData* source) {
  const BlockRepair repair(this);
  QPlainTextEdit::insertFromMimeData(source);
}

TextBox::BlockRepair::BlockRepair(TextBox* box)
    : box_(box), edit_(box->textCursor()) {
  edit_.beginEditBlock();
  first_block_ =
      box->document()->findBlock(edit_.selectionStart()).blockNumber();
}

TextBox::BlockRepair::~BlockRepair() {
  // A block made by the widget's editing copies the format of the block it
  // splits; one made inside a chunk would pass for a chunk break.
  const int last_block = box_->textCursor().blockNumber();
  QTextDocument* doc = box_->document();
  for (int number = first_block_ + 1; number <= last_block; ++number) {
    const QTextBlock block = doc->findBlockByNumber(number);
    QTextBlockFormat format = block.blockFormat();
    if (!format.hasProperty(kChunkBreakProperty)) continue;
    format.clearProperty(kChunkBreakProperty);
    QTextCursor fix(block);
    fix.setBlockFormat(format);
  }
  edit_.endEditBlock();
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
