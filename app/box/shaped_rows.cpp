#include "app/box/shaped_rows.h"

#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>

namespace tavrolin {

ShapedRows::~ShapedRows() {
  for (const QTextCursor& start : std::as_const(kept_)) let_go(start);
}

void ShapedRows::keep(const QTextBlock& first, const QTextBlock& last) {
  QList<QTextCursor> kept;
  for (QTextBlock block = first;
       block.isValid() && block.blockNumber() <= last.blockNumber();
       block = block.next()) {
    block.layout()->setCacheEnabled(true);
    kept.append(QTextCursor(block));
  }
  // Never a block this paint draws, or every paint would shape it again.
  const qsizetype most = std::max(kMostKept, 2 * kept.size());
  QList<int> numbers;
  for (const QTextCursor& start : std::as_const(kept_)) {
    const int number = start.isNull() ? -1 : start.block().blockNumber();
    // A block drawn now, or one an edit joined with one kept nearer the
    // front, is kept once.
    if (start.isNull() ||
        (number >= first.blockNumber() && number <= last.blockNumber()) ||
        numbers.contains(number)) {
      continue;
    }
    numbers.append(number);
    if (kept.size() < most) {
      kept.append(start);
    } else {
      let_go(start);
    }
  }
  kept_ = std::move(kept);
}

void ShapedRows::keep_painted(
    const QTextBlock& first_shown, const QRect& area,
    const std::function<QRectF(const QTextBlock&)>& shown) {
  QTextBlock first;
  QTextBlock last;
  for (QTextBlock block = first_shown; block.isValid(); block = block.next()) {
    const QRectF place = shown(block);
    if (place.top() > area.bottom()) break;
    if (place.bottom() < area.top()) continue;
    if (!first.isValid()) first = block;
    last = block;
  }
  if (first.isValid()) keep(first, last);
}

void ShapedRows::let_go(const QTextCursor& start) {
  // A cursor into a document that is gone is null.
  if (!start.isNull()) start.block().layout()->setCacheEnabled(false);
}

}  // namespace tavrolin
