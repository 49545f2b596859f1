#include "app/text_box.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

#include "app/symbol_painter.h"
#include "app/text_box_accessible.h"

namespace tavrolin {
namespace {

constexpr char16_t kLineFeed = u'\n';
constexpr char16_t kParagraphSeparator = u'\u2029';
constexpr char16_t kObjectReplacement = u'\uFFFC';

// The character format property of a block separator that is a break
// between two chunks of one line, not part of the content.
constexpr int kChunkBreakProperty = QTextFormat::UserProperty + 0x7B;

// Dynamic properties of a document this box made: whether it may hold shown
// units or chunk breaks (without, reading it needs no look at formats), and
// the chunk length its long lines were cut at.
constexpr const char* kMayHoldMarks = "tavrolinMayHoldMarks";
constexpr const char* kChunkUnitsUsed = "tavrolinChunkUnits";
// Where a document keeps its RowSteps (below).
constexpr const char* kRowSteps = "tavrolinRowSteps";

// The chunk length of a fixed-pitch box, before rounding down to whole rows.
constexpr int kFixedPitchChunkUnits = 1024;

// After an edit in fixed-pitch mode, how long the box waits for the next
// key before it cuts the edited line's chunks again at whole rows, and the
// most chunk breaks it moves for that: an edit near the start of a line of
// many megabytes keeps its short row.
constexpr int kRowsAfterEditMs = 300;
constexpr int kMostChunksRecut = 4096;

// Below this many units the box cannot fill more than a screen, so the
// scroll bar is left to decide for itself.
constexpr qsizetype kScrollBarEstimateUnits = 4096;

// How many replaced documents the undo history keeps at most, and how many
// units they may hold together; the latest one is always kept.
constexpr std::size_t kKeptDocuments = 16;
constexpr qsizetype kKeptUnits = qsizetype{64} << 20;

[[nodiscard]] bool is_high_surrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
[[nodiscard]] bool is_low_surrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Number of units from `text[at]` on that go into the document as they are:
// up to the next unit that is shown otherwise, a paired surrogate aside.
[[nodiscard]] qsizetype plain_run_length(QStringView text, qsizetype at) {
  const qsizetype size = text.size();
  qsizetype end = at;
  while (end < size) {
    const char16_t unit = text[end].unicode();
    if (is_high_surrogate(unit) && end + 1 < size &&
        is_low_surrogate(text[end + 1].unicode())) {
      end += 2;
    } else if (shown_as(unit) != nullptr) {
      break;
    } else {
      ++end;
    }
  }
  return end - at;
}

[[nodiscard]] qsizetype longest_line(QStringView text) {
  qsizetype longest = 0;
  for (qsizetype line = 0; line <= text.size();) {
    qsizetype end = text.indexOf(QChar(kLineFeed), line);
    if (end < 0) end = text.size();
    longest = std::max(longest, end - line);
    line = end + 1;
  }
  return longest;
}

// Removes the units at `positions` (ascending) from `units`, closing up.
void remove_units_at(QString& units, const std::vector<qsizetype>& positions) {
  if (positions.empty()) return;
  qsizetype kept = positions.front();
  std::size_t next = 0;
  for (qsizetype i = kept; i < units.size(); ++i) {
    if (next < positions.size() && positions[next] == i) {
      ++next;
      continue;
    }
    units[kept++] = units[i];
  }
  units.truncate(kept);
}

[[nodiscard]] bool may_hold_marks(const QTextDocument* document) {
  return document->property(kMayHoldMarks).toBool();
}

// Whether the separator that ends the block before `block` is a chunk
// break.
[[nodiscard]] bool follows_chunk_break(const QTextBlock& block) {
  return block.isValid() && block.position() > 0 &&
         block.charFormat().hasProperty(kChunkBreakProperty);
}

// The steps of a document's undo history that only cut an edited line
// again at whole rows, each as the span of undo commands it holds (Qt counts
// its history in commands), and the top of that history when the box last
// changed it. Kept on the document, which goes off to the box's own history
// and comes back.
struct RowSteps {
  struct Span {
    int start;
    int end;
  };
  QList<Span> spans;
  int top = 0;

  [[nodiscard]] static RowSteps of(const QTextDocument* doc) {
    RowSteps rows;
    const QList<int> flat = doc->property(kRowSteps).value<QList<int>>();
    if (flat.isEmpty()) return rows;
    rows.top = flat.front();
    for (qsizetype i = 1; i + 1 < flat.size(); i += 2) {
      rows.spans.append({flat[i], flat[i + 1]});
    }
    return rows;
  }
  void store(QTextDocument* doc) const {
    QList<int> flat{top};
    for (const Span& span : spans) flat << span.start << span.end;
    doc->setProperty(kRowSteps, QVariant::fromValue(flat));
  }
  [[nodiscard]] bool ends_at(int command) const {
    return std::any_of(
        spans.cbegin(), spans.cend(),
        [command](const Span& span) { return span.end == command; });
  }
  [[nodiscard]] bool starts_at(int command) const {
    return std::any_of(
        spans.cbegin(), spans.cend(),
        [command](const Span& span) { return span.start == command; });
  }
};

// Whether every hex digit of `font` takes the same width, so that rows of
// digits are all as long.
[[nodiscard]] bool holds_hex_in_even_cells(const QFont& font) {
  const QFontMetricsF metrics(font);
  const qreal cell = metrics.horizontalAdvance(QLatin1Char('0'));
  const QLatin1StringView digits("0123456789ABCDEFabcdef");
  return std::all_of(digits.begin(), digits.end(), [&](char digit) {
    return metrics.horizontalAdvance(QLatin1Char(digit)) == cell;
  });
}

// The system's fixed-width font, or where that family is missing and the
// font it falls back to is not fixed-width (Courier New in a bare Wine
// prefix), the first of the common fixed-width families that is.
[[nodiscard]] QFont hex_cell_font() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (holds_hex_in_even_cells(font)) return font;
  for (const char* family : {"Consolas", "Cascadia Mono", "Lucida Console",
                             "DejaVu Sans Mono", "Liberation Mono",
                             "Noto Sans Mono", "Courier New"}) {
    QFont candidate = font;
    candidate.setFamilies({QString::fromLatin1(family)});
    if (holds_hex_in_even_cells(candidate)) return candidate;
  }
  return font;
}

[[nodiscard]] QTextCharFormat symbol_format(char16_t unit) {
  QTextCharFormat format;
  format.setObjectType(kSymbolObjectType);
  format.setProperty(kOriginalUnitProperty, static_cast<int>(unit));
  return format;
}

[[nodiscard]] bool is_symbol(const QTextCharFormat& format) {
  return format.objectType() == kSymbolObjectType;
}

// Whether the unit at document position `at` is shown as a symbol.
[[nodiscard]] bool symbol_at(const QTextDocument* doc, int at) {
  if (doc->characterAt(at) != QChar(kObjectReplacement)) return false;
  QTextCursor probe(const_cast<QTextDocument*>(doc));
  probe.setPosition(at + 1);
  return is_symbol(probe.charFormat());
}

// Where a word key that Qt takes from `from` to `to` stops once symbols
// count as punctuation. Qt's word rules see only the object a symbol
// stands as, a letter to them, so "alpha␍beta" would be one word; a run of
// symbols is a stop of its own instead, as a run of punctuation is.
[[nodiscard]] int word_stop(const QTextDocument* doc, int from, int to) {
  const auto space = [doc](int at) { return doc->characterAt(at).isSpace(); };
  const auto symbol = [doc](int at) { return symbol_at(doc, at); };
  int at = from;
  if (to > from) {
    while (at < to && space(at)) ++at;
    if (at < to && symbol(at)) {
      while (at < to && symbol(at)) ++at;
      while (at < to && space(at)) ++at;
      return at;
    }
    while (at < to && !symbol(at)) ++at;
    return at;
  }
  while (at > to && space(at - 1)) --at;
  if (at > to && symbol(at - 1)) {
    while (at > to && symbol(at - 1)) --at;
    return at;
  }
  while (at > to && !symbol(at - 1)) --at;
  return at;
}

}  // namespace

TextBox::TextBox(QWidget* parent)
    : QPlainTextEdit(parent),
      symbols_(std::make_unique<SymbolPainter>(this)),
      documents_(new QObject(this)),
      rows_timer_(new QTimer(this)) {
  rows_timer_->setSingleShot(true);
  rows_timer_->setInterval(kRowsAfterEditMs);
  connect(rows_timer_, &QTimer::timeout, this,
          &TextBox::make_edited_rows_whole);
  // Breaking anywhere keeps long hex lines cheap to lay out; breaking at
  // words makes a single long line cost quadratic time.
  setWordWrapMode(QTextOption::WrapAnywhere);
  // The widget's own first document knows nothing of shown units.
  setDocument(make_document());
  TextBoxAccessible::attach(this);
}

TextBox::~TextBox() {
  // The painter goes before the documents whose layouts still point at it.
  setDocument(nullptr);
}

QTextDocument* TextBox::make_document() {
  const QTextDocument* current = document();
  auto* fresh = new QTextDocument(documents_);
  auto* layout = new QPlainTextDocumentLayout(fresh);
  if (const auto* current_layout =
          qobject_cast<QPlainTextDocumentLayout*>(current->documentLayout())) {
    layout->setCursorWidth(current_layout->cursorWidth());
  }
  layout->registerHandler(kSymbolObjectType, symbols_.get());
  fresh->setDocumentLayout(layout);
  fresh->setDefaultFont(font());
  fresh->setDefaultTextOption(current->defaultTextOption());
  fresh->setDocumentMargin(current->documentMargin());
  fresh->setProperty(kChunkUnitsUsed, chunk_units());
  // A new edit in this document ends whatever could be redone past it. Qt
  // merges typing into the step before it without a new undo command, so
  // any change but the box's own replays counts.
  connect(fresh, &QTextDocument::contentsChange, this,
          [this, fresh](int position, int /*removed*/, int added) {
            if (replaying_ || document() != fresh) return;
            drop_redo_documents();
            if (fixed_pitch_rows_) note_edit(position, position + added);
          });
  return fresh;
}

QString TextBox::content() const {
  return content_between(0, document()->characterCount() - 1);
}

QString TextBox::content_between(int from, int to) const {
  return read_between(from, to, Reading::content);
}

QString TextBox::spoken_between(int from, int to) const {
  return read_between(from, to, Reading::spoken);
}

QString TextBox::read_between(int from, int to, Reading reading) const {
  const QTextDocument* doc = document();
  const int end = doc->characterCount() - 1;
  from = std::clamp(from, 0, end);
  to = std::clamp(to, from, end);
  if (from == to) return {};

  // The raw units, with U+2029 between blocks; no other U+2029 can stand in
  // the document, since every one that comes in is shown as an object. The
  // whole text comes in one sweep; a selection's text costs a lookup per
  // fragment.
  QString units;
  if (from == 0 && to == end) {
    units = doc->toRawText();
  } else {
    QTextCursor range(const_cast<QTextDocument*>(doc));
    range.setPosition(from);
    range.setPosition(to, QTextCursor::KeepAnchor);
    units = range.selectedText();
  }
  units.replace(QChar(kParagraphSeparator), QChar(kLineFeed));
  if (!may_hold_marks(doc)) return units;

  // Formats are looked up by index, and most blocks and fragments share one.
  int plain_break_format = -1;
  int plain_format = -1;
  std::vector<qsizetype> chunk_breaks;
  const QTextBlock last = doc->findBlock(to);
  for (QTextBlock block = doc->findBlock(from); block.isValid();
       block = block.next()) {
    const int break_before = block.position() - 1;
    if (break_before >= from && break_before < to &&
        block.charFormatIndex() != plain_break_format) {
      if (block.charFormat().hasProperty(kChunkBreakProperty)) {
        chunk_breaks.push_back(break_before - from);
      } else {
        plain_break_format = block.charFormatIndex();
      }
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.charFormatIndex() == plain_format) continue;
      const QTextCharFormat format = fragment.charFormat();
      if (!is_symbol(format)) {
        plain_format = fragment.charFormatIndex();
        continue;
      }
      const auto recorded =
          static_cast<char16_t>(format.intProperty(kOriginalUnitProperty));
      const Shown* shown = shown_as(recorded);
      const QChar original = reading == Reading::content || shown == nullptr
                                 ? QChar(recorded)
                                 : shown->spoken;
      const int begin = std::max(from, fragment.position());
      const int stop = std::min(to, fragment.position() + fragment.length());
      for (int pos = begin; pos < stop; ++pos) {
        QChar& unit = units[pos - from];
        if (unit.unicode() == kObjectReplacement) unit = original;
      }
    }
    if (block == last) break;
  }

  if (reading == Reading::content) {
    remove_units_at(units, chunk_breaks);
  } else {
    // One unit each, so offsets stay the document's; a reader passes over
    // a word joiner without a sound.
    for (const qsizetype at : chunk_breaks) units[at] = QChar(u'\u2060');
  }
  return units;
}

void TextBox::set_content(QStringView text) {
  const bool reserved = reserve_scroll_bar(text.size());

  // A fresh document is far cheaper than emptying the old one, which
  // reports and lays out the removal. The old one is kept as it is, to come
  // back on undo; whatever it could redo is over.
  KeptDocument replaced = keep_current();
  replaced.document->clearUndoRedoStacks(QTextDocument::RedoStack);
  drop_redo_documents();
  undo_documents_.push_back(replaced);

  QTextDocument* fresh = make_document();
  setDocument(fresh);
  fresh->setUndoRedoEnabled(false);
  QTextCursor cursor(fresh);
  // One edit block: the layout hears of the change once, at the end.
  cursor.beginEditBlock();
  insert_units(cursor, text);
  cursor.endEditBlock();
  fresh->setUndoRedoEnabled(true);
  fresh->setModified(false);
  forget_edits();
  other_width_cuts_ = false;
  // The caret at the start, as after setPlainText, with the view there.
  setTextCursor(QTextCursor(fresh));
  trim_undo_documents();

  if (reserved) setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void TextBox::insert_at_cursor(QStringView text) {
  QTextCursor cursor = textCursor();
  cursor.beginEditBlock();
  cursor.removeSelectedText();
  insert_units(cursor, text);
  cursor.endEditBlock();
  // The widget's own cursor, at the same place, has moved past the text.
}

void TextBox::insert_units(QTextCursor& cursor, QStringView text) {
  QTextDocument* doc = cursor.document();
  const int start = cursor.position();
  // What already stands on the line the text goes into, before and after.
  const qsizetype line_before = doc->findBlock(start).length() - 1;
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
    // A run of the same shown unit goes in with one insertion.
    const char16_t unit = text[at].unicode();
    qsizetype same = 1;
    while (at + same < size && text[at + same].unicode() == unit &&
           !is_high_surrogate(unit)) {
      ++same;
    }
    cursor.insertText(QString(same, QChar(kObjectReplacement)),
                      symbol_format(unit));
    marked = true;
    at += same;
  }

  // Only a line that came out longer than a chunk needs cutting, and none
  // is longer than the longest line of the text plus what stood on its
  // line before.
  if (longest_line(text) + line_before > chunk_units()) {
    marked = cut_long_blocks(cursor, start, cursor.position()) || marked;
  }
  if (marked) doc->setProperty(kMayHoldMarks, true);
}

bool TextBox::cut_long_blocks(QTextCursor& editor, int from, int to) const {
  QTextDocument* doc = editor.document();
  const int chunk = std::max(1, chunk_units());
  QTextCharFormat chunk_break;
  chunk_break.setProperty(kChunkBreakProperty, true);
  QTextCursor cutter(doc);
  bool cut = false;
  for (QTextBlock block = doc->findBlock(from);
       block.isValid() && block.position() <= to;) {
    if (block.length() - 1 <= chunk) {
      block = block.next();
      continue;
    }
    int at = block.position() + chunk;
    // A surrogate pair stays within one chunk.
    if (is_high_surrogate(doc->characterAt(at - 1).unicode()) &&
        is_low_surrogate(doc->characterAt(at).unicode())) {
      --at;
    }
    cutter.setPosition(at);
    cutter.insertBlock(QTextBlockFormat(), chunk_break);
    cut = true;
    ++to;
    block = doc->findBlock(at + 1);
  }
  return cut;
}

int TextBox::chunk_units() const {
  // The plain-text layout lays out a whole block at once, and only the
  // blocks in view, so a long line costs only the chunks in view.
  if (!fixed_pitch_rows_) return kChunkUnits;
  const int columns = row_columns();
  // Rows are whole however short the chunks, so they can be as short as a
  // keystroke needs: it lays out only the chunk it lands in.
  return std::max(columns, kFixedPitchChunkUnits / columns * columns);
}

namespace {

// How many `digit`s the layout puts in one row `width` wide, found the way
// the layout finds it.
int digits_in_row(const QTextDocument* doc, QChar digit, qreal width) {
  const QFont font = doc->defaultFont();
  const qreal advance = QFontMetricsF(font).horizontalAdvance(digit);
  const qsizetype length =
      static_cast<qsizetype>(width / std::max<qreal>(1, advance)) + 8;
  QTextLayout probe(QString(length, digit), font);
  QTextOption option = doc->defaultTextOption();
  option.setWrapMode(QTextOption::WrapAnywhere);
  probe.setTextOption(option);
  probe.beginLayout();
  QTextLine row = probe.createLine();
  row.setLineWidth(std::max<qreal>(1, width));
  probe.endLayout();
  return std::max(1, row.textLength());
}

// The widest row width up to `width` at which a row holds as many hex
// digits whichever digit ends it. The layout keeps a glyph's ink that
// overhangs its advance inside the row (the A of DejaVu Sans Mono at 9 pt
// overhangs by a pixel), so at some widths a row ending in such a digit
// holds one digit less than the rest, and no cut is at whole rows.
int width_for_whole_rows(const QTextDocument* doc, int width) {
  const QFontMetricsF metrics(doc->defaultFont());
  // The digits whose ink reaches farthest and least far past their cells.
  QChar most = u'0';
  QChar least = u'0';
  qreal most_bearing = metrics.rightBearing(most);
  qreal least_bearing = most_bearing;
  for (const QChar digit : QStringView(u"0123456789ABCDEFabcdef")) {
    const qreal bearing = metrics.rightBearing(digit);
    if (bearing < most_bearing) {
      most = digit;
      most_bearing = bearing;
    }
    if (bearing > least_bearing) {
      least = digit;
      least_bearing = bearing;
    }
  }
  if (most == least) return width;
  // Rows hold one digit less for every advance the width loses, so one
  // advance down holds a width where both agree, if any does.
  const int lowest =
      width - static_cast<int>(metrics.horizontalAdvance(least)) - 1;
  for (int fitted = width; fitted > std::max(0, lowest); --fitted) {
    if (digits_in_row(doc, most, fitted) == digits_in_row(doc, least, fitted)) {
      return fitted;
    }
  }
  return width;
}

}  // namespace

int TextBox::row_columns() const {
  // The row length the layout will give a line of digits at this width.
  const QTextDocument* doc = document();
  return digits_in_row(doc, u'0',
                       viewport()->width() - 2 * doc->documentMargin());
}

void TextBox::recut_chunks() {
  QTextDocument* doc = document();
  if (!may_hold_marks(doc)) return;
  if (doc->isUndoAvailable() || doc->isRedoAvailable()) {
    // A cut here would be a step of the edit history: in fixed-pitch mode
    // the rows are made whole the way an edit's are, once resizing pauses,
    // as part of the last edit's step. Not while an edit can be redone,
    // which any new step would end.
    if (fixed_pitch_rows_ && !doc->isRedoAvailable()) {
      note_edit(0, doc->characterCount() - 1);
    } else {
      other_width_cuts_ = fixed_pitch_rows_;
    }
    return;
  }
  const int chunk = chunk_units();
  if (doc->property(kChunkUnitsUsed).toInt() == chunk) return;
  doc->setProperty(kChunkUnitsUsed, chunk);
  const QScopedValueRollback replay(replaying_, true);
  doc->setUndoRedoEnabled(false);
  QTextCursor editor(doc);
  editor.beginEditBlock();
  const int end = join_chunks(editor, 0, doc->characterCount() - 1);
  cut_long_blocks(editor, 0, end);
  editor.endEditBlock();
  doc->setUndoRedoEnabled(true);
}

int TextBox::join_chunks(QTextCursor& editor, int from, int to) const {
  QTextDocument* doc = editor.document();
  for (QTextBlock block = doc->findBlock(from).next();
       block.isValid() && block.position() <= to;) {
    if (!follows_chunk_break(block)) {
      block = block.next();
      continue;
    }
    const int at = block.position() - 1;
    editor.setPosition(at);
    editor.deleteChar();
    --to;
    block = doc->findBlock(at).next();
  }
  return to;
}

void TextBox::note_edit(int from, int to) {
  QTextDocument* doc = document();
  // The edit ended whatever could be redone, and the steps that made rows
  // whole there with it. Until the box has made such a step there is
  // nothing to keep, and a keystroke touches no property.
  RowSteps rows = RowSteps::of(doc);
  if (!rows.spans.isEmpty()) {
    rows.spans.removeIf(
        [&rows](const RowSteps::Span& span) { return span.end > rows.top; });
    rows.top = doc->availableUndoSteps();
    rows.store(doc);
  }
  const int end = doc->characterCount() - 1;
  from = std::clamp(from, 0, end);
  to = std::clamp(to, from, end);
  if (edited_from_.isNull() || edited_from_.document() != doc) {
    edited_from_ = QTextCursor(doc);
    edited_from_.setPosition(from);
    edited_to_ = QTextCursor(doc);
    edited_to_.setPosition(to);
  } else {
    if (from < edited_from_.position()) edited_from_.setPosition(from);
    if (to > edited_to_.position()) edited_to_.setPosition(to);
  }
  // Once typing pauses, so that a burst of keys stays one undo step.
  rows_timer_->start();
}

void TextBox::forget_edits() {
  rows_timer_->stop();
  edited_from_ = QTextCursor();
  edited_to_ = QTextCursor();
}

void TextBox::make_edited_rows_whole() {
  QTextDocument* doc = document();
  const bool noted = !edited_from_.isNull() && edited_from_.document() == doc;
  const int from = noted ? edited_from_.position() : 0;
  const int to = noted ? edited_to_.position() : 0;
  forget_edits();
  // The cut follows the edit on the undo history: not an undo or redo.
  if (!noted || !fixed_pitch_rows_ || !doc->isUndoAvailable() ||
      doc->isRedoAvailable()) {
    return;
  }
  // Not under an input method's text still being composed.
  if (!textCursor().block().layout()->preeditAreaText().isEmpty()) {
    note_edit(from, to);
    return;
  }
  // From the chunk holding the first edited unit to the end of the line
  // holding the last: an edit moves every row after it on its line.
  const int columns = row_columns();
  struct Span {
    QTextBlock first;
    QTextBlock last;
    int breaks = 0;
    bool whole = true;
  };
  const auto span_of = [doc, columns](int start, int stop) {
    Span span{doc->findBlock(start), doc->findBlock(stop)};
    while (follows_chunk_break(span.last.next())) span.last = span.last.next();
    for (QTextBlock block = span.first; block != span.last;
         block = block.next()) {
      if (!follows_chunk_break(block.next())) continue;
      ++span.breaks;
      span.whole = span.whole && (block.length() - 1) % columns == 0;
    }
    return span;
  };
  Span span = span_of(from, to);
  if (other_width_cuts_) {
    other_width_cuts_ = false;
    // Every line, as far as that stays within the limit.
    const Span all = span_of(0, doc->characterCount() - 1);
    if (all.breaks <= kMostChunksRecut) span = all;
  }
  if (span.whole || span.breaks > kMostChunksRecut) return;
  const QTextBlock first = span.first;
  const QTextBlock last = span.last;

  const QScopedValueRollback replay(replaying_, true);
  RowSteps rows = RowSteps::of(doc);
  const int start = doc->availableUndoSteps();
  // The view scrolls by blocks and their rows, which the cut renumbers;
  // the unit at its top stays there.
  const QTextCursor top = cursorForPosition(QPoint(0, 0));
  QTextCursor editor(doc);
  editor.beginEditBlock();
  const int end = join_chunks(editor, first.position(),
                              last.position() + last.length() - 1);
  cut_long_blocks(editor, first.position(), end);
  editor.endEditBlock();
  const QTextBlock top_block = top.block();
  doc->documentLayout()->blockBoundingRect(top_block);
  const QTextLine top_row =
      top_block.layout()->lineForTextPosition(top.positionInBlock());
  if (top_row.isValid()) {
    verticalScrollBar()->setValue(top_block.firstLineNumber() +
                                  top_row.lineNumber());
  }
  // A step of its own (Qt's undo will not join it to typing), which undo
  // and redo take together with the edit before it.
  rows.spans.append({start, doc->availableUndoSteps()});
  rows.top = doc->availableUndoSteps();
  rows.store(doc);
}

void TextBox::use_fixed_pitch_rows() {
  fixed_pitch_rows_ = true;
  // The vertical scroll bar comes and goes with the content, and with it
  // the width of a row; whole rows cut at one width would show short rows
  // at the other. While the bar is hidden its place stays empty, so rows
  // keep one width whatever the content does.
  verticalScrollBar()->parentWidget()->installEventFilter(this);
  fit_text_width();
  setFont(hex_cell_font());
  fit_symbols_to_font();
  document()->setProperty(kChunkUnitsUsed, chunk_units());
}

void TextBox::fit_text_width() {
  const QWidget* bar_area = verticalScrollBar()->parentWidget();
  const int bar =
      bar_area->isHidden() ? verticalScrollBar()->sizeHint().width() : 0;
  // The room rows would have without either, and the part of it where rows
  // of digits are whole.
  const int margins = qRound(2 * document()->documentMargin());
  const int room = viewport()->width() + viewportMargins().right() - bar;
  const int unused =
      room - margins - width_for_whole_rows(document(), room - margins);
  const int right = bar + std::max(0, unused);
  if (viewportMargins().right() != right) setViewportMargins(0, 0, right, 0);
}

bool TextBox::eventFilter(QObject* watched, QEvent* event) {
  if (fixed_pitch_rows_ && watched == verticalScrollBar()->parentWidget() &&
      (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
    fit_text_width();
  }
  return QPlainTextEdit::eventFilter(watched, event);
}

void TextBox::fit_symbols_to_font() {
  symbols_->set_cell_width(
      fixed_pitch_rows_
          ? QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0'))
          : 0);
}

TextBox::KeptDocument TextBox::keep_current() const {
  const QTextCursor cursor = textCursor();
  return {document(), cursor.anchor(), cursor.position(),
          verticalScrollBar()->value()};
}

void TextBox::show_document(const KeptDocument& kept) {
  kept.document->setDefaultFont(font());
  setDocument(kept.document);
  other_width_cuts_ = false;
  recut_chunks();
  const int end = kept.document->characterCount() - 1;
  QTextCursor cursor(kept.document);
  cursor.setPosition(std::clamp(kept.anchor, 0, end));
  cursor.setPosition(std::clamp(kept.position, 0, end),
                     QTextCursor::KeepAnchor);
  setTextCursor(cursor);
  verticalScrollBar()->setValue(kept.scroll);
}

void TextBox::drop_redo_documents() {
  for (const KeptDocument& kept : redo_documents_) delete kept.document;
  redo_documents_.clear();
}

void TextBox::trim_undo_documents() {
  qsizetype units = 0;
  for (const KeptDocument& kept : undo_documents_) {
    units += kept.document->characterCount();
  }
  while (undo_documents_.size() > 1 &&
         (undo_documents_.size() > kKeptDocuments || units > kKeptUnits)) {
    units -= undo_documents_.front().document->characterCount();
    delete undo_documents_.front().document;
    undo_documents_.erase(undo_documents_.begin());
  }
}

bool TextBox::can_undo() const {
  return document()->isUndoAvailable() || !undo_documents_.empty();
}

bool TextBox::can_redo() const {
  return document()->isRedoAvailable() || !redo_documents_.empty();
}

void TextBox::undo_edit() { step(true, undo_documents_, redo_documents_); }

void TextBox::redo_edit() { step(false, redo_documents_, undo_documents_); }

void TextBox::step(bool back, std::vector<KeptDocument>& from,
                   std::vector<KeptDocument>& to) {
  if (isReadOnly()) return;
  // Rows still to be made whole belong to the step about to be undone, or
  // to none.
  forget_edits();
  QTextDocument* doc = document();
  if (back ? doc->isUndoAvailable() : doc->isRedoAvailable()) {
    const QScopedValueRollback replay(replaying_, true);
    // Steps that only made rows whole (after an edit, or after a resize)
    // go with the edit before them.
    RowSteps rows = RowSteps::of(doc);
    if (back) {
      while (rows.ends_at(doc->availableUndoSteps()) &&
             doc->isUndoAvailable()) {
        undo();
      }
      if (doc->isUndoAvailable()) undo();
    } else {
      redo();
      while (rows.starts_at(doc->availableUndoSteps()) &&
             doc->isRedoAvailable()) {
        redo();
      }
    }
    if (!rows.spans.isEmpty()) {
      rows.top = doc->availableUndoSteps();
      rows.store(doc);
    }
    // The cuts the step brought back were made at the width of their day.
    other_width_cuts_ = fixed_pitch_rows_;
    return;
  }
  if (from.empty()) return;
  to.push_back(keep_current());
  const KeptDocument kept = from.back();
  from.pop_back();
  show_document(kept);
}

void TextBox::keyPressEvent(QKeyEvent* event) {
  const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
  // Tab is text in a box; Ctrl+Tab and Ctrl+Shift+Tab take the focus on.
  if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
      (modifiers & Qt::ControlModifier)) {
    const bool back =
        event->key() == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier);
    // QPlainTextEdit's own focusNextPrevChild refuses in an editable box
    // (Tab is text there); the widget's moves the focus along the window.
    QWidget::focusNextPrevChild(!back);
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Undo)) {
    undo_edit();
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Redo) ||
      event->keyCombination() ==
          QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
      event->keyCombination() ==
          QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)) {
    redo_edit();
    event->accept();
    return;
  }
  if (!isReadOnly() &&
      (event->matches(QKeySequence::InsertParagraphSeparator) ||
       event->matches(QKeySequence::InsertLineSeparator))) {
    // The widget would make a block copying the formats around the caret,
    // and Shift+Enter a U+2028; either way the user means a line break.
    insert_at_cursor(u"\n");
    ensureCursorVisible();
    event->accept();
    return;
  }

  if (!isReadOnly() && event->matches(QKeySequence::DeleteEndOfLine)) {
    // The widget deletes to the end of the block; the user means the line,
    // whatever chunks it is held in.
    QTextCursor line_end = textCursor();
    QTextBlock last = line_end.block();
    while (follows_chunk_break(last.next())) last = last.next();
    line_end.setPosition(last.position() + last.length() - 1,
                         QTextCursor::KeepAnchor);
    line_end.removeSelectedText();
    setTextCursor(line_end);
    ensureCursorVisible();
    event->accept();
    return;
  }

  // A chunk break is not content: a key that would only step over or delete
  // it acts beyond it instead, by character or by word as the key goes.
  QTextCursor cursor = textCursor();
  const QTextBlock block = cursor.block();
  if (!isReadOnly() && !cursor.hasSelection()) {
    const bool deletes_back = event->matches(QKeySequence::Backspace) ||
                              event->key() == Qt::Key_Backspace ||
                              event->matches(QKeySequence::DeleteStartOfWord);
    const bool deletes_on = event->matches(QKeySequence::Delete) ||
                            event->matches(QKeySequence::DeleteEndOfWord);
    if (deletes_back && cursor.atBlockStart() && follows_chunk_break(block)) {
      cursor.movePosition(QTextCursor::PreviousCharacter);
      setTextCursor(cursor);
    } else if (deletes_on && cursor.atBlockEnd() &&
               follows_chunk_break(block.next())) {
      cursor.movePosition(QTextCursor::NextCharacter);
      setTextCursor(cursor);
    }
    const bool deletes_word_on = event->matches(QKeySequence::DeleteEndOfWord);
    if (deletes_word_on || event->matches(QKeySequence::DeleteStartOfWord)) {
      // The widget deletes to Qt's word stop, which a symbol is not.
      QTextCursor word = textCursor();
      QTextCursor probe = word;
      probe.movePosition(deletes_word_on ? QTextCursor::NextWord
                                         : QTextCursor::PreviousWord);
      word.setPosition(word_stop(document(), word.position(), probe.position()),
                       QTextCursor::KeepAnchor);
      word.removeSelectedText();
      setTextCursor(word);
      ensureCursorVisible();
      event->accept();
      return;
    }
  }
  const int before = textCursor().position();
  QPlainTextEdit::keyPressEvent(event);
  const bool selects = event->matches(QKeySequence::SelectNextChar) ||
                       event->matches(QKeySequence::SelectPreviousChar) ||
                       event->matches(QKeySequence::SelectNextWord) ||
                       event->matches(QKeySequence::SelectPreviousWord);
  const bool char_step = event->matches(QKeySequence::MoveToNextChar) ||
                         event->matches(QKeySequence::MoveToPreviousChar) ||
                         event->matches(QKeySequence::SelectNextChar) ||
                         event->matches(QKeySequence::SelectPreviousChar);
  const bool word_step = event->matches(QKeySequence::MoveToNextWord) ||
                         event->matches(QKeySequence::MoveToPreviousWord) ||
                         event->matches(QKeySequence::SelectNextWord) ||
                         event->matches(QKeySequence::SelectPreviousWord);
  cursor = textCursor();
  const int after = cursor.position();
  if ((char_step || word_step) && std::abs(after - before) == 1) {
    const QTextBlock later = document()->findBlock(std::max(before, after));
    if (later.position() == std::max(before, after) &&
        follows_chunk_break(later)) {
      if (word_step) {
        QPlainTextEdit::keyPressEvent(event);
      } else {
        cursor.movePosition(
            after > before ? QTextCursor::NextCharacter
                           : QTextCursor::PreviousCharacter,
            selects ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        setTextCursor(cursor);
      }
    }
  }
  if (word_step) {
    QTextCursor moved = textCursor();
    const int stop = word_stop(document(), before, moved.position());
    if (stop != moved.position()) {
      moved.setPosition(
          stop, selects ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
      setTextCursor(moved);
    }
  }
}

void TextBox::mousePressEvent(QMouseEvent* event) {
  // A press soon after a double-click and near it is a triple-click, the
  // way the widget tells one.
  const bool triple =
      event->button() == Qt::LeftButton &&
      !(event->modifiers() & Qt::ShiftModifier) && double_clicked_.isValid() &&
      !double_clicked_.hasExpired(QApplication::doubleClickInterval()) &&
      (event->position().toPoint() - double_click_at_).manhattanLength() <
          QApplication::startDragDistance();
  double_clicked_.invalidate();
  picked_ = QTextCursor();
  meant_ = QTextCursor();
  QPlainTextEdit::mousePressEvent(event);
  // A triple-click selects the block under the pointer, which in a long
  // line is one chunk of it; the user means the line.
  const QTextCursor block = textCursor();
  selecting_lines_ = triple && block.hasSelection();
  if (selecting_lines_) setTextCursor(whole_lines(block));
}

QTextCursor TextBox::whole_lines(const QTextCursor& selection) const {
  const QTextDocument* doc = document();
  QTextBlock first = doc->findBlock(selection.selectionStart());
  QTextBlock last = doc->findBlock(selection.selectionEnd());
  // A selection that ends just after a break ends with the line before it.
  if (last != first && last.position() == selection.selectionEnd()) {
    last = last.previous();
  }
  while (follows_chunk_break(first)) first = first.previous();
  while (follows_chunk_break(last.next())) last = last.next();
  const int start = first.position();
  // With the line's break, as the widget selects a block with its own.
  const int end =
      std::min(last.position() + last.length(), doc->characterCount() - 1);
  const bool upward = selection.position() < selection.anchor();
  QTextCursor lines = selection;
  lines.setPosition(upward ? end : start);
  lines.setPosition(upward ? start : end, QTextCursor::KeepAnchor);
  return lines;
}

void TextBox::mouseMoveEvent(QMouseEvent* event) {
  QPlainTextEdit::mouseMoveEvent(event);
  if (!(event->buttons() & Qt::LeftButton)) return;
  const QTextCursor now = textCursor();
  if (selecting_lines_) {
    // The widget extends a triple-click's selection block by block, which
    // in a long line is chunk by chunk.
    const QTextCursor lines = whole_lines(now);
    if (lines.anchor() != now.anchor() || lines.position() != now.position()) {
      setTextCursor(lines);
    }
    return;
  }
  // While the button is held after a double-click, the widget puts back
  // the word it picked whenever the pointer is within it; the word the
  // user meant goes back instead.
  if (!meant_.isNull() && now.selectionStart() == picked_.selectionStart() &&
      now.selectionEnd() == picked_.selectionEnd()) {
    setTextCursor(meant_);
  }
}

void TextBox::mouseDoubleClickEvent(QMouseEvent* event) {
  picked_ = QTextCursor();
  meant_ = QTextCursor();
  selecting_lines_ = false;
  QPlainTextEdit::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) {
    double_clicked_.start();
    double_click_at_ = event->position().toPoint();
  }
  QTextCursor word = textCursor();
  if (event->button() != Qt::LeftButton || !word.hasSelection()) return;
  // Qt picks the word with rules that take a symbol for a letter; of what
  // it picked, the run of symbols or of other units under the pointer is
  // the word, as a run of punctuation is beside letters.
  const int start = word.selectionStart();
  const int end = word.selectionEnd();
  const int hit = cursorForPosition(event->position().toPoint()).position();
  const int at = std::clamp(hit, start, end - 1);
  const QTextDocument* doc = document();
  const bool symbols = symbol_at(doc, at);
  int from = at;
  while (from > start && symbol_at(doc, from - 1) == symbols) --from;
  int to = at + 1;
  while (to < end && symbol_at(doc, to) == symbols) ++to;
  if (from == start && to == end) return;
  picked_ = word;
  word.setPosition(from);
  word.setPosition(to, QTextCursor::KeepAnchor);
  meant_ = word;
  setTextCursor(word);
}

void TextBox::inputMethodEvent(QInputMethodEvent* event) {
  const QString commit = event->commitString();
  const bool needs_insertion =
      std::any_of(commit.cbegin(), commit.cend(), [](QChar unit) {
        return unit == QChar(kLineFeed) || shown_as(unit.unicode()) != nullptr;
      });
  if (isReadOnly() || !needs_insertion) {
    QPlainTextEdit::inputMethodEvent(event);
    return;
  }
  // The widget would put the committed text in as it is, and make a break
  // of a CR. The commit goes in here the way the widget places it: over
  // the selection and the units the event replaces, in one undo step;
  // whatever is still being composed is left to the widget.
  QTextCursor cursor = textCursor();
  cursor.beginEditBlock();
  cursor.removeSelectedText();
  if (event->replacementLength() > 0 || event->replacementStart() != 0) {
    const int at = cursor.position() + event->replacementStart();
    const int end = cursor.document()->characterCount() - 1;
    cursor.setPosition(std::clamp(at, 0, end));
    cursor.setPosition(std::clamp(at + event->replacementLength(), 0, end),
                       QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
  }
  insert_units(cursor, commit);
  cursor.endEditBlock();
  setTextCursor(cursor);
  QInputMethodEvent composing(event->preeditString(), event->attributes());
  QPlainTextEdit::inputMethodEvent(&composing);
  ensureCursorVisible();
  event->accept();
}

void TextBox::insertFromMimeData(const QMimeData* source) {
  if (source == nullptr || !source->hasText() || isReadOnly()) return;
  const QString text = source->text();
  // Nothing to paste leaves the selection, as in any Qt editor.
  if (text.isEmpty()) return;
  insert_at_cursor(text);
  // A drop calls this inside an edit block of its own, where the layout
  // has not heard of the text yet: the caret is shown once that is over.
  QTimer::singleShot(0, this, &TextBox::ensureCursorVisible);
}

void TextBox::dropEvent(QDropEvent* event) {
  const QMimeData* mime = event->mimeData();
  if (isReadOnly() || mime == nullptr || !mime->hasText()) {
    QPlainTextEdit::dropEvent(event);
    return;
  }
  // Qt's own drop finds its place from a point it has already moved by the
  // scroll offset, so in a scrolled box the text lands off the pointer.
  const QTextCursor target = cursorForPosition(event->position().toPoint());
  QTextCursor edit = textCursor();
  const bool moved_here =
      (event->source() == this || event->source() == viewport()) &&
      event->dropAction() == Qt::MoveAction;
  if (moved_here && target.position() >= edit.selectionStart() &&
      target.position() <= edit.selectionEnd()) {
    // Dropped onto itself: nothing moves.
    event->ignore();
  } else {
    const int at = target.position();
    QTextCursor place(document());
    place.setPosition(at);
    edit.beginEditBlock();
    // The dragged text leaves its place in the same undo step; `place`
    // follows the removal.
    if (moved_here) edit.removeSelectedText();
    edit.setPosition(place.position());
    insert_units(edit, mime->text());
    edit.endEditBlock();
    setTextCursor(edit);
    event->acceptProposedAction();
  }
  // Ends the drag's own state in the widget: its marker and auto-scroll.
  QDragLeaveEvent leave;
  QPlainTextEdit::dragLeaveEvent(&leave);
  ensureCursorVisible();
}

QMimeData* TextBox::createMimeDataFromSelection() const {
  const QTextCursor selection = textCursor();
  auto* mime = new QMimeData;
  mime->setText(
      content_between(selection.selectionStart(), selection.selectionEnd()));
  return mime;
}

void TextBox::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu(event->pos());
  // Undo and Redo step over replacements too.
  for (QAction* action : menu->actions()) {
    const QString name = action->objectName();
    if (name == QLatin1String("edit-undo")) {
      action->disconnect();
      action->setEnabled(!isReadOnly() && can_undo());
      connect(action, &QAction::triggered, this, &TextBox::undo_edit);
    } else if (name == QLatin1String("edit-redo")) {
      action->disconnect();
      action->setEnabled(!isReadOnly() && can_redo());
      connect(action, &QAction::triggered, this, &TextBox::redo_edit);
    }
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

bool TextBox::event(QEvent* event) {
  if (event->type() == QEvent::Paint && viewportMargins().right() > 0) {
    // The scroll bar's kept place, in the colour of the text area.
    QPainter painter(this);
    const QRect view = viewport()->geometry();
    painter.fillRect(QRect(view.right() + 1, view.top(),
                           viewportMargins().right(), view.height()),
                     palette().base());
  }
  if (event->type() == QEvent::ToolTip) {
    // Names the unit under the mouse that is shown as a symbol.
    const auto* help = static_cast<QHelpEvent*>(event);
    const QPoint at = viewport()->mapFrom(this, help->pos());
    const QTextCursor cursor = cursorForPosition(at);
    const QTextDocument* doc = document();
    for (const int pos : {cursor.position(), cursor.position() - 1}) {
      if (pos < 0 || !symbol_at(doc, pos)) continue;
      QTextCursor probe(const_cast<QTextDocument*>(doc));
      probe.setPosition(pos + 1);
      const QTextCharFormat format = probe.charFormat();
      const QRect left = cursorRect(probe);
      probe.setPosition(pos);
      const QRect right = cursorRect(probe);
      if (at.x() < std::min(left.x(), right.x()) - 1 ||
          at.x() > std::max(left.x(), right.x()) + 1) {
        continue;
      }
      const int unit = format.intProperty(kOriginalUnitProperty);
      QToolTip::showText(
          help->globalPos(),
          QStringLiteral("U+%1").arg(unit, 4, 16, QLatin1Char('0')).toUpper(),
          this);
      return true;
    }
    QToolTip::hideText();
    event->ignore();
    return true;
  }
  return QPlainTextEdit::event(event);
}

void TextBox::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  if (fixed_pitch_rows_) {
    fit_text_width();
    recut_chunks();
  }
}

void TextBox::changeEvent(QEvent* event) {
  QPlainTextEdit::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    fit_symbols_to_font();
    if (fixed_pitch_rows_) {
      fit_text_width();
      recut_chunks();
    }
  }
}

bool TextBox::reserve_scroll_bar(qsizetype units) {
  if (units < kScrollBarEstimateUnits ||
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
  if (units / chars_per_line < 2 * static_cast<qsizetype>(lines_shown)) {
    return false;
  }
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return true;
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
