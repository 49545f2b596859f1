#include "app/link/hex_row_formats.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>

#include "codec/hex_codec.h"

namespace tavrolin {
namespace {

// The most rows in view that are formatted; past it the view is no sight a
// user reads.
constexpr int kMostRows = 1024;

// Gives `row` the formats `ranges` and lays it out again, unless it has
// them already.
void set_formats(QTextDocument* document, const QTextBlock& row,
                 const QList<QTextLayout::FormatRange>& ranges) {
  QTextLayout* layout = row.layout();
  // An input method's text being composed in the row has formats of its
  // own there.
  if (!layout->preeditAreaText().isEmpty()) return;
  if (layout->formats() == ranges) return;
  layout->setFormats(ranges);
  document->markContentsDirty(row.position(), row.length());
}

// The formats `shading` gives `row`: runs of units that look the same.
QList<QTextLayout::FormatRange> formats_of(
    const QTextBlock& row, const HexRowFormats::Shading& shading) {
  QTextCharFormat on_highlight;
  on_highlight.setBackground(shading.highlight);
  QTextCharFormat quiet;
  quiet.setForeground(shading.muted);
  QList<QTextLayout::FormatRange> ranges;
  const QString units = row.text();
  const int start = row.position();
  const auto stop = static_cast<int>(start + units.size());
  // A shape's counting is a read of the paste, asked only of rows that
  // show something of it.
  std::vector<bool> counts;
  if (shading.counting &&
      ((start < shading.highlight_to && stop > shading.highlight_from) ||
       (start < shading.muted_to && stop > shading.muted_from))) {
    counts = (*shading.counting)(start, stop);
  }
  const auto counts_at = [&](qsizetype at) {
    if (!shading.counting) return is_hex_digit(units[at].unicode());
    return static_cast<std::size_t>(at) < counts.size() &&
           counts[static_cast<std::size_t>(at)];
  };
  enum class Unit { plain, highlighted, muted };
  Unit run_look = Unit::plain;
  qsizetype run = 0;
  // Whether the muted run has ink: blanks look the same muted or not, and
  // marks are drawn muted anyway, so a run of them is left as it is. Every
  // format costs the row a draw of its own, and grouped hex is mostly
  // digits and blanks.
  bool inked = false;
  for (qsizetype at = 0; at <= units.size(); ++at) {
    Unit now = Unit::plain;
    if (at < units.size()) {
      const auto position = static_cast<int>(start + at);
      const bool digit = counts_at(at);
      if (digit && position >= shading.highlight_from &&
          position < shading.highlight_to) {
        now = Unit::highlighted;
      } else if (!digit && position >= shading.muted_from &&
                 position < shading.muted_to) {
        now = Unit::muted;
      }
    }
    if (now != run_look) {
      if (run_look == Unit::highlighted || (run_look == Unit::muted && inked)) {
        ranges.append({static_cast<int>(run), static_cast<int>(at - run),
                       run_look == Unit::highlighted ? on_highlight : quiet});
      }
      run_look = now;
      run = at;
      inked = false;
    }
    if (now == Unit::muted && units[at] != u' ' &&
        units[at] != QChar::ObjectReplacementCharacter) {
      inked = true;
    }
  }
  return ranges;
}

}  // namespace

HexRowFormats::~HexRowFormats() { clear(); }

void HexRowFormats::clear() {
  for (const QTextCursor& start : std::as_const(rows_)) {
    // A cursor into a document that is gone is null.
    if (!start.isNull()) set_formats(start.document(), start.block(), {});
  }
  rows_.clear();
  document_.clear();
  view_.fill(-1);
  shading_ = {};
}

void HexRowFormats::show(const QPlainTextEdit* box, const Shading& shading) {
  QTextDocument* document = box->document();
  const QRect view = box->viewport()->rect();
  const std::array<qint64, 3> key{box->verticalScrollBar()->value(),
                                  document->revision(),
                                  qint64{view.height()} << 32 | view.width()};
  if (key == view_ && shading == shading_ && document == document_) return;
  // An edit may have moved, joined or cut the rows formatted before; their
  // starts have moved along with it.
  if (document != document_ || key[1] != view_[1]) clear();
  view_ = key;
  shading_ = shading;
  document_ = document;

  const QTextBlock first = box->cursorForPosition(view.topLeft()).block();
  const QTextBlock last = box->cursorForPosition(view.bottomRight()).block();
  QList<QTextCursor> in_view;
  int last_formatted = first.blockNumber() - 1;
  for (QTextBlock row = first;
       row.isValid() && row.blockNumber() <= last.blockNumber() &&
       in_view.size() < kMostRows;
       row = row.next()) {
    set_formats(document, row, formats_of(row, shading));
    in_view.append(QTextCursor(row));
    last_formatted = row.blockNumber();
  }
  // Rows that left the view are drawn as they were, so that only the rows
  // in view carry formats.
  for (const QTextCursor& start : std::as_const(rows_)) {
    const int number = start.block().blockNumber();
    if (number < first.blockNumber() || number > last_formatted)
      set_formats(document, start.block(), {});
  }
  rows_ = std::move(in_view);
}

}  // namespace tavrolin
