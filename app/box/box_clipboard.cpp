#include "app/box/box_clipboard.h"

#include <QDropEvent>
#include <QMimeData>

namespace tavrolin {
namespace {

// Qt decodes UTF-8 from another program the way QString::fromUtf8 does,
// which drops a leading byte-order mark; here U+FEFF is content like any
// other unit, so where the raw UTF-8 can be had (X11 programs that offer
// text/plain;charset=utf-8) it comes back.
const QString& utf8_text_format() {
  static const QString format = QStringLiteral("text/plain;charset=utf-8");
  return format;
}

}  // namespace

bool holds_text(const QMimeData* mime) {
  return mime != nullptr &&
         (mime->hasText() || mime->hasFormat(utf8_text_format()));
}

QString text_of(const QMimeData& mime) {
  QString text = mime.text();
  constexpr char16_t kByteOrderMark = u'\uFEFF';
  if (!text.startsWith(QChar(kByteOrderMark)) &&
      mime.hasFormat(utf8_text_format()) &&
      mime.data(utf8_text_format()).startsWith("\xEF\xBB\xBF")) {
    text.prepend(QChar(kByteOrderMark));
  }
  return text;
}

std::optional<int> drop_position(int target, int selection_start,
                                 int selection_end, bool moved) {
  if (!moved) return target;
  // Dropped onto itself: nothing moves.
  if (target >= selection_start && target <= selection_end) {
    return std::nullopt;
  }
  return target < selection_start ? target
                                  : target - (selection_end - selection_start);
}

void BoxClipboard::paste(const QMimeData* source) {
  if (!holds_text(source) || box_.read_only()) return;
  const QString text = text_of(*source);
  // Nothing to paste leaves the selection, as in any Qt editor.
  if (text.isEmpty()) return;
  // The widget's own cursor, at the same place, moves past the text.
  QTextCursor cursor = box_.caret();
  const int at = cursor.selectionStart();
  box_.replace_units(cursor, at, at, text);
  // A drop calls this inside an edit block of its own, where the layout
  // has not heard of the text yet: the caret is shown once that is over.
  box_.show_caret_later();
}

void BoxClipboard::drop(QDropEvent* event) {
  const QMimeData* mime = event->mimeData();
  if (box_.read_only() || !holds_text(mime)) {
    box_.widget_drop(event);
    return;
  }
  // Qt's own drop finds its place from a point it has already moved by the
  // scroll offset, so in a scrolled box the text lands off the pointer.
  const int target = box_.position_at(event->position().toPoint());
  QTextCursor edit = box_.caret();
  const bool moved = box_.drags_from_here(event->source()) &&
                     event->dropAction() == Qt::MoveAction;
  const std::optional<int> at =
      drop_position(target, edit.selectionStart(), edit.selectionEnd(), moved);
  if (at) {
    // The dragged text leaves its place in the same undo step; a copy
    // leaves the selection's text where it is.
    if (!moved) edit.clearSelection();
    box_.replace_units(edit, *at, *at, text_of(*mime));
    box_.set_caret(edit, false);
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
  box_.end_widget_drag();
  box_.show_caret();
}

std::unique_ptr<QMimeData> BoxClipboard::selection_data() const {
  ++given_;
  const QTextCursor selection = box_.caret();
  auto mime = std::make_unique<QMimeData>();
  mime->setText(box_.units().read(selection.selectionStart(),
                                  selection.selectionEnd(),
                                  UnitDocument::Reading::content));
  return mime;
}

}  // namespace tavrolin
