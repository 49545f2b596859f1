#include "app/muted_noise.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>

#include "codec/hex_codec.h"

namespace tavrolin {
namespace {

// The most rows in view that are muted; past it the view is no sight a
// user reads.
constexpr int kMostRows = 1024;

// Gives `row` the formats `ranges` and lays it out again, unless it has
// them already.
void set_formats(QTextDocument* document, const QTextBlock& row,
                 const QList<QTextLayout::FormatRange>& ranges) {
  QTextLayout* layout = row.layout();
  if (layout->formats() == ranges) return;
  layout->setFormats(ranges);
  document->markContentsDirty(row.position(), row.length());
}

}  // namespace

MutedNoise::~MutedNoise() { clear(); }

void MutedNoise::clear() {
  for (const QTextCursor& start : std::as_const(rows_)) {
    // A cursor into a document that is gone is null.
    if (!start.isNull()) set_formats(start.document(), start.block(), {});
  }
  rows_.clear();
  document_.clear();
  key_.fill(-1);
}

void MutedNoise::show(const QPlainTextEdit* box, const QColor& colour, int from,
                      int to) {
  QTextDocument* document = box->document();
  const QRect view = box->viewport()->rect();
  const std::array<qint64, 5> key{box->verticalScrollBar()->value(),
                                  document->revision(),
                                  qint64{view.height()} << 32 | view.width(),
                                  colour.rgba(), qint64{from} << 32 | to};
  if (key == key_ && document == document_) return;
  // An edit may have moved, joined or cut the rows muted before; their
  // starts have moved along with it.
  if (document != document_ || key[1] != key_[1] || key[3] != key_[3] ||
      key[4] != key_[4]) {
    clear();
  }
  key_ = key;
  document_ = document;

  const QTextBlock first = box->cursorForPosition(view.topLeft()).block();
  const QTextBlock last = box->cursorForPosition(view.bottomRight()).block();
  QList<QTextCursor> in_view;
  int last_muted = first.blockNumber() - 1;
  QTextCharFormat quiet;
  quiet.setForeground(colour);
  for (QTextBlock row = first;
       row.isValid() && row.blockNumber() <= last.blockNumber() &&
       in_view.size() < kMostRows;
       row = row.next()) {
    QList<QTextLayout::FormatRange> ranges;
    const QString units = row.text();
    const int start = row.position();
    qsizetype run = -1;
    for (qsizetype at = 0; at <= units.size(); ++at) {
      const bool noise = at < units.size() && start + at >= from &&
                         start + at < to && !is_hex_digit(units[at].unicode());
      if (noise && run < 0) run = at;
      if (!noise && run >= 0) {
        ranges.append(
            {static_cast<int>(run), static_cast<int>(at - run), quiet});
        run = -1;
      }
    }
    set_formats(document, row, ranges);
    in_view.append(QTextCursor(row));
    last_muted = row.blockNumber();
  }
  // Rows that left the view are drawn as they were, so that only the rows
  // in view carry formats.
  for (const QTextCursor& start : std::as_const(rows_)) {
    const int number = start.block().blockNumber();
    if (number < first.blockNumber() || number > last_muted)
      set_formats(document, start.block(), {});
  }
  rows_ = std::move(in_view);
}

}  // namespace tavrolin
