#include "app/box/row_policy.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>

#include "app/box/edit_history.h"
#include "app/box/unit_document.h"
#include "codec/hex_codec.h"

namespace tavrolin {
namespace rows {
namespace {

// The chunk length of whole rows, before rounding down to whole rows.
constexpr int kWholeRowChunkUnits = 1024;

}  // namespace

int digits_in_row(const QFont& font, const QTextOption& option, QChar digit,
                  qreal width) {
  const qreal advance = QFontMetricsF(font).horizontalAdvance(digit);
  // Enough digits to fill the row and more, however wide.
  const qsizetype length =
      static_cast<qsizetype>(width / std::max<qreal>(1, advance)) + 8;
  QTextLayout probe(QString(length, digit), font);
  QTextOption anywhere = option;
  anywhere.setWrapMode(QTextOption::WrapAnywhere);
  probe.setTextOption(anywhere);
  probe.beginLayout();
  QTextLine row = probe.createLine();
  row.setLineWidth(std::max<qreal>(1, width));
  probe.endLayout();
  return std::max(1, row.textLength());
}

int width_for_whole_rows(const QFont& font, const QTextOption& option,
                         int width) {
  const QFontMetricsF metrics(font);
  // The digits whose ink reaches farthest and least far past their cells.
  QChar most = u'0';
  QChar least = u'0';
  qreal most_bearing = metrics.rightBearing(most);
  qreal least_bearing = most_bearing;
  for (const char16_t unit : kHexDigitUnits) {
    const QChar digit(unit);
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
    if (digits_in_row(font, option, most, fitted) ==
        digits_in_row(font, option, least, fitted)) {
      return fitted;
    }
  }
  return width;
}

bool holds_hex_in_even_cells(const QFont& font) {
  const QFontMetricsF metrics(font);
  const qreal cell = metrics.horizontalAdvance(QLatin1Char('0'));
  return std::all_of(kHexDigitUnits.begin(), kHexDigitUnits.end(),
                     [&](char16_t digit) {
                       return metrics.horizontalAdvance(QChar(digit)) == cell;
                     });
}

QFont hex_cell_font() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (holds_hex_in_even_cells(font)) return font;
  for (const char* family :
       {"Consolas", "Cascadia Mono", "Lucida Console", "DejaVu Sans Mono",
        "Liberation Mono", "Noto Sans Mono", "Courier New"}) {
    QFont candidate = font;
    candidate.setFamilies({QString::fromLatin1(family)});
    if (holds_hex_in_even_cells(candidate)) return candidate;
  }
  return font;
}

int whole_row_chunk_units(int columns) {
  columns = std::max(1, columns);
  // Rows are whole however short the chunks, so they can be as short as a
  // keystroke needs.
  return std::max(columns, kWholeRowChunkUnits / columns * columns);
}

EditedChunks edited_chunks(QTextDocument* document, int from, int to,
                           int columns) {
  const UnitDocument units(document);
  const QTextBlock first = document->findBlock(units.clamp(from));
  const QTextBlock last = units.line_at(to).last;
  EditedChunks chunks{first.position(), last.position() + last.length() - 1};
  for (QTextBlock block = first; block != last; block = block.next()) {
    if (!UnitDocument::follows_chunk_break(block.next())) continue;
    ++chunks.breaks;
    chunks.whole = chunks.whole && (block.length() - 1) % columns == 0;
  }
  return chunks;
}

}  // namespace rows

int RowPolicy::right_margin(int /*room*/, int /*hidden_bar*/) const {
  return 0;
}
qreal RowPolicy::mark_cell_width(const QFont& /*font*/) const { return 0; }
void RowPolicy::edited(int /*from*/, int /*to*/) {}
void RowPolicy::resized_with_history() {}
void RowPolicy::replaced() {}
void RowPolicy::stepping() {}
void RowPolicy::stepped() {}

WholeRows::WholeRows(RowHost* host, QObject* parent)
    : QObject(parent),
      host_(host),
      pause_(new QTimer(this)),
      slicer_(new QTimer(this)) {
  pause_->setSingleShot(true);
  pause_->setInterval(kPauseMs);
  connect(pause_, &QTimer::timeout, this, &WholeRows::make_edited_rows_whole);
  slicer_->setSingleShot(true);
  slicer_->setInterval(0);
  connect(slicer_, &QTimer::timeout, this, &WholeRows::cut_slice);
}

int WholeRows::row_columns() const {
  const QTextDocument* doc = host_->rows_document();
  return rows::digits_in_row(doc->defaultFont(), doc->defaultTextOption(), u'0',
                             host_->row_width());
}

int WholeRows::chunk_units() const {
  return rows::whole_row_chunk_units(row_columns());
}

int WholeRows::right_margin(int room, int hidden_bar) const {
  // The vertical scroll bar comes and goes with the content, and with it
  // the width of a row; whole rows cut at one width would show short rows
  // at the other. While the bar is hidden its place stays empty, so rows
  // keep one width whatever the content does. Beside it the sliver where
  // a row ending in one digit would hold fewer digits than a row ending in
  // another stays unused.
  const QTextDocument* doc = host_->rows_document();
  const int margins = qRound(2 * doc->documentMargin());
  const int rows_room = room - hidden_bar - margins;
  const int unused =
      rows_room - rows::width_for_whole_rows(
                      doc->defaultFont(), doc->defaultTextOption(), rows_room);
  return hidden_bar + std::max(0, unused);
}

qreal WholeRows::mark_cell_width(const QFont& font) const {
  return QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'));
}

void WholeRows::edited(int from, int to) {
  // The edit ended whatever could be redone, and the row steps there with
  // it; a cut under way goes on after the next pause.
  row_steps::edit_made(host_->rows_document());
  stop_slicing(true);
  note(from, to);
}

void WholeRows::note(int from, int to) {
  QTextDocument* doc = host_->rows_document();
  const UnitDocument units(doc);
  from = units.clamp(from);
  to = std::clamp(to, from, units.end());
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
  pause_->start();
}

void WholeRows::resized_with_history() {
  // The rows are made whole the way an edit's are, once resizing pauses, as
  // part of the last edit's step; not while an edit can be redone, which
  // any new step would end.
  const QTextDocument* doc = host_->rows_document();
  if (doc->isRedoAvailable()) {
    other_width_cuts_ = true;
  } else {
    edited(0, doc->characterCount() - 1);
  }
}

void WholeRows::replaced() {
  forget_edits();
  other_width_cuts_ = false;
}

void WholeRows::stepping() {
  // Rows still to be made whole belong to the step about to be undone, or
  // to none.
  forget_edits();
}

void WholeRows::stepped() {
  // The cuts the step brought back were made at the width of their day.
  other_width_cuts_ = true;
}

void WholeRows::forget_edits() {
  stop_slicing(false);
  pause_->stop();
  edited_from_ = QTextCursor();
  edited_to_ = QTextCursor();
}

void WholeRows::make_edited_rows_whole() {
  QTextDocument* doc = host_->rows_document();
  const bool noted = !edited_from_.isNull() && edited_from_.document() == doc;
  const int from = noted ? edited_from_.position() : 0;
  const int to = noted ? edited_to_.position() : 0;
  forget_edits();
  // The cut follows the edit on the undo history: not an undo or redo.
  if (!noted || !doc->isUndoAvailable() || doc->isRedoAvailable()) return;
  // Not under an input method's text still being composed.
  if (host_->composing()) {
    note(from, to);
    return;
  }
  const int columns = row_columns();
  rows::EditedChunks chunks = rows::edited_chunks(doc, from, to, columns);
  if (other_width_cuts_) {
    other_width_cuts_ = false;
    // Every line, as far as that stays within the limit.
    const rows::EditedChunks all =
        rows::edited_chunks(doc, 0, doc->characterCount() - 1, columns);
    if (all.breaks <= kMostChunksRecut) chunks = all;
  }
  if (chunks.whole || chunks.breaks > kMostChunksRecut) return;

  slice_at_ = QTextCursor(doc);
  slice_at_.setPosition(chunks.start);
  slice_stop_ = QTextCursor(doc);
  slice_stop_.setPosition(chunks.stop);
  cut_slice();
}

void WholeRows::cut_slice() {
  QTextDocument* doc = host_->rows_document();
  if (slice_at_.isNull() || slice_at_.document() != doc) return;
  if (!doc->isUndoAvailable() || doc->isRedoAvailable()) {
    stop_slicing(false);
    return;
  }
  if (host_->composing()) {
    stop_slicing(true);
    return;
  }
  const int start = slice_at_.position();
  const int stop = slice_stop_.position();
  // The slice joins the chunk breaks before the next kSliceBreaks blocks,
  // as far as the cut goes.
  QTextBlock last = doc->findBlock(start);
  bool rest_left = true;
  for (int walked = 0; walked < kSliceBreaks; ++walked) {
    const QTextBlock next = last.next();
    if (!next.isValid() || next.position() > stop) {
      rest_left = false;
      break;
    }
    last = next;
  }
  const int slice_stop = rest_left ? last.position() : stop;
  // The end of the slice's last block, which moves with the joins and cuts
  // before it: the block holding it afterwards may be short, and the next
  // slice starts there.
  QTextCursor slice_end(doc);
  slice_end.setPosition(last.position() + last.length() - 1);
  const int chunk = chunk_units();
  host_->change_keeping_view([doc, start, slice_stop, chunk] {
    UnitDocument units(doc);
    const int first_command = doc->availableUndoSteps();
    QTextCursor editor(doc);
    editor.beginEditBlock();
    const int joined_stop = units.join_chunks(editor, start, slice_stop);
    units.cut_long_blocks(start, joined_stop, chunk);
    editor.endEditBlock();
    // A step of its own (Qt's undo will not join it to typing), which undo
    // and redo take together with the edit before it.
    row_steps::record(doc, first_command);
  });
  const int next_start = doc->findBlock(slice_end.position()).position();
  if (!rest_left) {
    stop_slicing(false);
    return;
  }
  slice_at_.setPosition(next_start);
  slicer_->start();
}

void WholeRows::stop_slicing(bool keep_rest) {
  slicer_->stop();
  if (slice_at_.isNull()) return;
  const int from = slice_at_.position();
  const int to = slice_stop_.position();
  const bool same_document = slice_at_.document() == host_->rows_document();
  slice_at_ = QTextCursor();
  slice_stop_ = QTextCursor();
  if (keep_rest && same_document) note(from, to);
}

}  // namespace tavrolin
