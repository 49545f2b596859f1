#include "app/box/unit_document.h"

#include <QAbstractUndoItem>
#include <QTextDocument>
#include <QTextFragment>
#include <algorithm>
#include <vector>

#include "app/box/marks.h"
#include "codec/hex_codec.h"

namespace tavrolin {
namespace {

constexpr char16_t kLineFeed = u'\n';
constexpr char16_t kParagraphSeparator = u'\u2029';
constexpr char16_t kObjectReplacement = u'\uFFFC';
constexpr char16_t kWordJoiner = u'\u2060';

// Dynamic properties of a box's document: whether it may hold marks or
// chunk breaks, and the chunk length its long lines were cut at.
constexpr const char* kMayHoldMarks = "tavrolinMayHoldMarks";
constexpr const char* kCutAt = "tavrolinChunkUnits";
constexpr const char* kMadeBy = "tavrolinMadeBy";
constexpr const char* kMadeByNote = "tavrolinMadeByNote";
constexpr const char* kRedoCaret = "tavrolinRedoCaret";

// A step of the undo history that changes nothing; when redone it tells
// where the caret belongs, through the document.
class RedoCaret final : public QAbstractUndoItem {
 public:
  RedoCaret(QTextDocument* document, int position)
      : document_(document), position_(position) {}
  void undo() override {}
  void redo() override { document_->setProperty(kRedoCaret, position_); }

 private:
  QTextDocument* document_;
  int position_;
};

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

}  // namespace

int UnitDocument::end() const { return document_->characterCount() - 1; }

int UnitDocument::clamp(int position) const {
  return std::clamp(position, 0, end());
}

QString UnitDocument::content() const {
  return read(0, end(), Reading::content);
}

QString UnitDocument::read(int from, int to, Reading reading) const {
  const QTextDocument* doc = document_;
  const int last_position = end();
  from = std::clamp(from, 0, last_position);
  to = std::clamp(to, from, last_position);
  if (from == to) return {};

  // The raw units, with U+2029 between blocks; no other U+2029 can stand in
  // the document, since every one that comes in is a mark. The whole text
  // comes in one sweep; a selection's text costs a lookup per fragment.
  QString units;
  if (from == 0 && to == last_position) {
    units = doc->toRawText();
  } else {
    // Block by block: a cursor placed at `from` would lay out its row first,
    // which costs far more than the read when the row is out of view.
    units.reserve(to - from);
    for (QTextBlock block = doc->findBlock(from);
         block.isValid() && block.position() < to; block = block.next()) {
      const int start = block.position();
      const int separator = start + block.length() - 1;
      const int begin = std::max(from, start);
      units += QStringView(block.text())
                   .sliced(begin - start, std::min(to, separator) - begin);
      if (to > separator) units += QChar(kParagraphSeparator);
    }
  }
  units.replace(QChar(kParagraphSeparator), QChar(kLineFeed));
  if (!may_hold_marks()) return units;

  // Stand-ins first: an object's unit, put back below, lies in their range.
  swap_out_stand_ins(units.data(), units.size(), reading == Reading::spoken);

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
      if (!is_mark(format)) {
        plain_format = fragment.charFormatIndex();
        continue;
      }
      const char16_t recorded = marked_unit(format);
      const Mark* mark = mark_for(recorded);
      const QChar original = reading == Reading::content || mark == nullptr
                                 ? QChar(recorded)
                                 : mark->spoken;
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
    for (const qsizetype at : chunk_breaks) units[at] = QChar(kWordJoiner);
  }
  return units;
}

void UnitDocument::insert(QTextCursor& cursor, QStringView text,
                          int chunk_units) {
  const int start = cursor.position();
  // What already stands on the line the text goes into, before and after.
  const qsizetype line_before = document_->findBlock(start).length() - 1;
  const QTextCharFormat plain_format;
  bool marked = false;
  // The text goes in as the document holds it, each marked unit as its
  // stand-in, a piece at a time through a buffer small enough to stay in
  // the cache; the document joins the pieces into one.
  constexpr qsizetype kPiece = 16384;
  std::vector<char16_t> held(
      static_cast<std::size_t>(std::min<qsizetype>(text.size(), kPiece) + 1));
  const qsizetype size = text.size();
  qsizetype at = 0;
  while (at < size) {
    const qsizetype copied = copy_with_stand_ins(
        text, at, std::min(size, at + kPiece), held.data(), marked);
    if (copied > 0) {
      // Wraps the buffer; the document copies it into its own, which is
      // never null (it holds the first block's break), so it cannot end up
      // sharing the buffer instead.
      cursor.insertText(
          QString::fromRawData(reinterpret_cast<const QChar*>(held.data()),
                               copied),
          plain_format);
      at += copied;
    }
    if (at < size && is_stand_in(text[at].unicode())) {
      // A unit of the stand-in range itself goes in as an object.
      cursor.insertText(QString(QChar(kObjectReplacement)),
                        mark_format(text[at].unicode()));
      marked = true;
      ++at;
    }
  }

  // Only a line that came out longer than a chunk needs cutting, and none
  // is longer than the longest line of the text plus what stood on its
  // line before.
  if (longest_line(text) + line_before > chunk_units &&
      cut_long_blocks(start, cursor.position(), chunk_units)) {
    marked = true;
    // Last in the edit's step, so a redo of it ends here. Dropped by a
    // document without undo.
    document_->appendUndoItem(new RedoCaret(document_, cursor.position()));
  }
  if (marked) document_->setProperty(kMayHoldMarks, true);
}

void UnitDocument::replace(QTextCursor& cursor, int from, int to,
                           QStringView text, int chunk_units) {
  cursor.beginEditBlock();
  cursor.removeSelectedText();
  cursor.setPosition(clamp(from));
  cursor.setPosition(clamp(to), QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  insert(cursor, text, chunk_units);
  cursor.endEditBlock();
}

bool UnitDocument::cut_long_blocks(int from, int to, int chunk_units) {
  const int chunk = std::max(1, chunk_units);
  QTextCharFormat chunk_break;
  chunk_break.setProperty(kChunkBreakProperty, true);
  QTextCursor cutter(document_);
  bool cut = false;
  for (QTextBlock block = document_->findBlock(from);
       block.isValid() && block.position() <= to;) {
    if (block.length() - 1 <= chunk) {
      block = block.next();
      continue;
    }
    int at = block.position() + chunk;
    // A surrogate pair stays within one chunk.
    if (is_high_surrogate(document_->characterAt(at - 1).unicode()) &&
        is_low_surrogate(document_->characterAt(at).unicode())) {
      --at;
    }
    cutter.setPosition(at);
    cutter.insertBlock(QTextBlockFormat(), chunk_break);
    cut = true;
    ++to;
    block = document_->findBlock(at + 1);
  }
  return cut;
}

int UnitDocument::join_chunks(QTextCursor& editor, int from, int to) {
  for (QTextBlock block = document_->findBlock(from).next();
       block.isValid() && block.position() <= to;) {
    if (!follows_chunk_break(block)) {
      block = block.next();
      continue;
    }
    const int at = block.position() - 1;
    editor.setPosition(at);
    editor.deleteChar();
    --to;
    block = document_->findBlock(at).next();
  }
  return to;
}

void UnitDocument::recut_outside_history(int chunk_units) {
  set_cut_at(chunk_units);
  document_->setUndoRedoEnabled(false);
  QTextCursor editor(document_);
  editor.beginEditBlock();
  const int stop = join_chunks(editor, 0, end());
  cut_long_blocks(0, stop, chunk_units);
  editor.endEditBlock();
  document_->setUndoRedoEnabled(true);
}

UnitDocument::Line UnitDocument::line_of(const QTextBlock& chunk) const {
  Line line{chunk, chunk};
  while (follows_chunk_break(line.first)) line.first = line.first.previous();
  while (follows_chunk_break(line.last.next())) line.last = line.last.next();
  return line;
}

UnitDocument::Line UnitDocument::line_at(int position) const {
  return line_of(document_->findBlock(clamp(position)));
}

namespace {

// Where a document's chunk breaks stand, as of one revision of it: each
// break's position and how many content units come before it. Asked for
// at every caret move of a linked box, the map from units to positions
// must not walk every block each time; it walks them once per change.
class ChunkBreakIndex final : public QObject {
 public:
  explicit ChunkBreakIndex(QTextDocument* document) : QObject(document) {}

  // Brought up to date with `document` if it changed since.
  const ChunkBreakIndex& of(const QTextDocument* document) {
    if (revision_ == document->revision() && built_) return *this;
    positions_.clear();
    units_before_.clear();
    // Formats are looked up by index, and most blocks share one.
    int chunk_format = -1;
    int plain_format = -1;
    for (QTextBlock block = document->firstBlock().next(); block.isValid();
         block = block.next()) {
      const int index = block.charFormatIndex();
      bool chunk = index == chunk_format;
      if (!chunk && index != plain_format) {
        chunk = block.charFormat().hasProperty(kChunkBreakProperty);
        (chunk ? chunk_format : plain_format) = index;
      }
      if (!chunk) continue;
      const int separator = block.position() - 1;
      units_before_.push_back(separator -
                              static_cast<qsizetype>(positions_.size()));
      positions_.push_back(separator);
    }
    revision_ = document->revision();
    built_ = true;
    return *this;
  }

  // Breaks at positions before `position`.
  [[nodiscard]] qsizetype before_position(int position) const {
    return std::lower_bound(positions_.begin(), positions_.end(), position) -
           positions_.begin();
  }
  // Breaks before the content's unit `unit`.
  [[nodiscard]] qsizetype before_unit(qsizetype unit) const {
    return std::upper_bound(units_before_.begin(), units_before_.end(), unit) -
           units_before_.begin();
  }

 private:
  int revision_ = -1;
  bool built_ = false;
  std::vector<int> positions_;
  std::vector<qsizetype> units_before_;
};

ChunkBreakIndex& chunk_breaks_of(QTextDocument* document) {
  // By name: without a meta-object of its own, a cast by type would take
  // any child for it.
  static const QString name = QStringLiteral("tavrolinChunkBreaks");
  auto* index = static_cast<ChunkBreakIndex*>(
      document->findChild<QObject*>(name, Qt::FindDirectChildrenOnly));
  if (index == nullptr) {
    index = new ChunkBreakIndex(document);
    index->setObjectName(name);
  }
  return *index;
}

}  // namespace

int UnitDocument::position_of_unit(qsizetype unit) const {
  if (unit <= 0) return 0;
  if (!may_hold_marks()) return clamp(static_cast<int>(unit));
  const qsizetype breaks =
      chunk_breaks_of(document_).of(document_).before_unit(unit);
  return clamp(static_cast<int>(unit + breaks));
}

qsizetype UnitDocument::units_before(int position) const {
  position = clamp(position);
  if (!may_hold_marks()) return position;
  // A break at `position` itself stands before the unit there.
  return position -
         chunk_breaks_of(document_).of(document_).before_position(position);
}

bool UnitDocument::follows_chunk_break(const QTextBlock& block) {
  return block.isValid() && block.position() > 0 &&
         block.charFormat().hasProperty(kChunkBreakProperty);
}

bool UnitDocument::mark_at(int position) const {
  return marked_unit_at(position).has_value();
}

std::optional<char16_t> UnitDocument::marked_unit_at(int position) const {
  if (position < 0 || position >= end()) return std::nullopt;
  const char16_t held = document_->characterAt(position).unicode();
  if (is_stand_in(held)) return unit_of_stand_in(held);
  if (held != kObjectReplacement) return std::nullopt;
  // A cursor's format is the one of the unit before it.
  QTextCursor probe(document_);
  probe.setPosition(position + 1);
  const QTextCharFormat format = probe.charFormat();
  if (!is_mark(format)) return std::nullopt;
  return marked_unit(format);
}

int UnitDocument::word_stop(int from, int to) const {
  // Qt's word rules see only the object a mark stands as, a letter to them,
  // so "alpha␍beta" would be one word; a run of marks is a stop of its own
  // instead, as a run of punctuation is.
  const auto space = [this](int at) {
    return document_->characterAt(at).isSpace();
  };
  const auto mark = [this](int at) { return mark_at(at); };
  int at = from;
  if (to > from) {
    while (at < to && space(at)) ++at;
    if (at < to && mark(at)) {
      while (at < to && mark(at)) ++at;
      while (at < to && space(at)) ++at;
      return at;
    }
    while (at < to && !mark(at)) ++at;
    return at;
  }
  while (at > to && space(at - 1)) --at;
  if (at > to && mark(at - 1)) {
    while (at > to && mark(at - 1)) --at;
    return at;
  }
  while (at > to && !mark(at - 1)) --at;
  return at;
}

namespace {

// A unit that Qt's word rules keep within a word.
[[nodiscard]] bool word_unit(QChar unit) {
  return unit.isLetterOrNumber() || unit.isMark() || unit == u'_';
}

// From position `at` over the units that `take` holds and the chunk breaks
// among them, forward to at most `end`, or back to at least 0.
template <typename Take>
[[nodiscard]] int on_over(const QTextDocument* doc, int end, int at,
                          Take take) {
  while (at < end) {
    const QTextBlock here = doc->findBlock(at);
    if (at == here.position() + here.length() - 1 &&
        UnitDocument::follows_chunk_break(here.next())) {
      ++at;
    } else if (take(doc->characterAt(at))) {
      ++at;
    } else {
      break;
    }
  }
  return at;
}

template <typename Take>
[[nodiscard]] int back_over(const QTextDocument* doc, int at, Take take) {
  while (at > 0) {
    const QTextBlock here = doc->findBlock(at);
    if (at == here.position() && UnitDocument::follows_chunk_break(here)) {
      --at;
    } else if (take(doc->characterAt(at - 1))) {
      --at;
    } else {
      break;
    }
  }
  return at;
}

constexpr auto kNothing = [](QChar) { return false; };
// Blanks, not the end of a line (which the document reads as U+2029).
constexpr auto kSpace = [](QChar unit) {
  return unit.isSpace() && unit != QChar(kParagraphSeparator);
};
constexpr auto kWordUnit = [](QChar unit) { return word_unit(unit); };

}  // namespace

int UnitDocument::word_stop_across_chunks(int stop, bool forward) const {
  stop = clamp(stop);
  const QTextDocument* doc = document_;
  const QTextBlock block = doc->findBlock(stop);
  const bool chunk_end = stop == block.position() + block.length() - 1;
  if (forward) {
    // Qt stopped at a chunk's end, which no word rule asked for: the rest
    // of the word and the blanks after it lie beyond the break.
    if (!chunk_end || !follows_chunk_break(block.next())) return stop;
    const bool in_word =
        stop > block.position() && word_unit(doc->characterAt(stop - 1));
    int at = on_over(doc, end(), stop, kNothing);
    if (in_word) at = on_over(doc, end(), at, kWordUnit);
    return on_over(doc, end(), at, kSpace);
  }
  // Qt stopped at a chunk's start: the word may have begun before the
  // break, or only blanks led back to it.
  if (stop != block.position() || !follows_chunk_break(block)) return stop;
  if (word_unit(doc->characterAt(stop))) {
    const int before_break = back_over(doc, stop, kNothing);
    if (before_break == 0 || !word_unit(doc->characterAt(before_break - 1))) {
      return stop;
    }
    return back_over(doc, before_break, kWordUnit);
  }
  if (!chunk_end && !kSpace(doc->characterAt(stop))) return stop;
  return back_over(doc, back_over(doc, stop, kSpace), kWordUnit);
}

QTextCursor UnitDocument::whole_word(const QTextCursor& word) const {
  const int start = word.selectionStart();
  const int stop = word.selectionEnd();
  const QTextDocument* doc = document_;
  if (start == stop || !word_unit(doc->characterAt(start)) ||
      !word_unit(doc->characterAt(stop - 1))) {
    return word;
  }
  // Back to the word's start and on to its end, across chunk breaks.
  const int first = word_stop_across_chunks(start, false);
  const QTextBlock block = doc->findBlock(stop);
  const bool goes_on = stop == block.position() + block.length() - 1 &&
                       follows_chunk_break(block.next()) &&
                       word_unit(doc->characterAt(stop + 1));
  const int last = goes_on ? on_over(doc, end(), stop, kWordUnit) : stop;
  if (first == start && last == stop) return word;
  QTextCursor grown = word;
  const bool upward = word.position() < word.anchor();
  grown.setPosition(upward ? last : first);
  grown.setPosition(upward ? first : last, QTextCursor::KeepAnchor);
  return grown;
}

QTextCursor UnitDocument::whole_lines(const QTextCursor& selection) const {
  QTextBlock first = document_->findBlock(selection.selectionStart());
  QTextBlock last = document_->findBlock(selection.selectionEnd());
  // A selection that ends just after a break ends with the line before it.
  if (last != first && last.position() == selection.selectionEnd()) {
    last = last.previous();
  }
  const int start = line_of(first).start();
  // With the line's break, as the widget selects a block with its own.
  const int stop = std::min(line_of(last).stop() + 1, end());
  const bool upward = selection.position() < selection.anchor();
  QTextCursor lines = selection;
  lines.setPosition(upward ? stop : start);
  lines.setPosition(upward ? start : stop, QTextCursor::KeepAnchor);
  return lines;
}

bool UnitDocument::may_hold_marks() const {
  return document_->property(kMayHoldMarks).toBool();
}

std::optional<int> UnitDocument::take_redo_caret() {
  const QVariant caret = document_->property(kRedoCaret);
  if (!caret.isValid()) return std::nullopt;
  document_->setProperty(kRedoCaret, QVariant());
  return caret.toInt();
}

QString UnitDocument::made_by() const {
  return document_->property(kMadeBy).toString();
}

QVariant UnitDocument::made_by_note() const {
  return document_->property(kMadeByNote);
}

void UnitDocument::set_made_by(const QString& action, const QVariant& note) {
  document_->setProperty(kMadeBy, action);
  document_->setProperty(kMadeByNote, note);
}

int UnitDocument::cut_at() const { return document_->property(kCutAt).toInt(); }

void UnitDocument::set_cut_at(int chunk_units) {
  document_->setProperty(kCutAt, chunk_units);
}

}  // namespace tavrolin
