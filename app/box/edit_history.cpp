/*
 * Keeps two histories outside Qt's own undo stack. ReplacedDocuments owns pointers to documents
 * swapped out of view and keeps them in two vectors. Each undo or redo moves one entry across, and
 * trim drops the oldest undo entries by count and by total characters. The row_steps functions
 * keep a list of command spans in a property on each document, stored as a flat list of ints, so
 * the spans travel with the document while it is kept. Each of those functions reads the list,
 * acts through the caller's functions, and writes back the new top.
 */
#include "app/box/edit_history.h"

#include <QList>
#include <QTextDocument>
#include <QVariant>
#include <algorithm>

namespace tavrolin {

ReplacedDocuments::ReplacedDocuments(std::size_t most_documents,
                                     qsizetype most_units)
    : most_documents_(most_documents), most_units_(most_units) {}

ReplacedDocuments::~ReplacedDocuments() {
  drop_redo();
  for (const KeptDocument& kept : undo_) delete kept.document;
}

void ReplacedDocuments::keep_replaced(const KeptDocument& replaced) {
  drop_redo();
  undo_.push_back(replaced);
  trim();
}

void ReplacedDocuments::drop_redo() {
  for (const KeptDocument& kept : redo_) delete kept.document;
  redo_.clear();
}

KeptDocument ReplacedDocuments::undo(const KeptDocument& current) {
  // The caller must check can_undo() first: back() on an empty vector is undefined, and redo
  // likewise needs can_redo().
  redo_.push_back(current);
  const KeptDocument back = undo_.back();
  undo_.pop_back();
  return back;
}

KeptDocument ReplacedDocuments::redo(const KeptDocument& current) {
  undo_.push_back(current);
  const KeptDocument forward = redo_.back();
  redo_.pop_back();
  return forward;
}

void ReplacedDocuments::trim() {
  qsizetype units = 0;
  for (const KeptDocument& kept : undo_) {
    units += kept.document->characterCount();
  }
  // The newest entry always stays, even alone over both limits; with most_documents 3 and four
  // entries, only the oldest is freed.
  while (undo_.size() > 1 &&
         (undo_.size() > most_documents_ || units > most_units_)) {
    units -= undo_.front().document->characterCount();
    delete undo_.front().document;
    undo_.erase(undo_.begin());
  }
}

namespace row_steps {
namespace {

// Where a document keeps its row steps.
constexpr const char* kRowSteps = "tavrolinRowSteps";

// The row steps of one document, and the top of its history when they were
// last brought up to date.
struct Spans {
  struct Span {
    int start;
    int end;
  };
  QList<Span> spans;
  int top = 0;

  [[nodiscard]] static Spans of(const QTextDocument* doc) {
    Spans rows;
    // The flat list is top first, then start,end pairs, and an unpaired trailing value is ignored:
    // {5, 2, 4} gives top 5 and one span 2..4.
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

}  // namespace

void edit_made(QTextDocument* document) {
  // Until a row step is made there is nothing to keep, and a keystroke
  // touches no property.
  Spans rows = Spans::of(document);
  if (rows.spans.isEmpty()) return;
  // Spans ending above the top stored last were undone, and this new edit means they can no longer
  // be redone.
  rows.spans.removeIf(
      [&rows](const Spans::Span& span) { return span.end > rows.top; });
  rows.top = document->availableUndoSteps();
  rows.store(document);
}

void record(QTextDocument* document, int first_command) {
  Spans rows = Spans::of(document);
  rows.spans.append({first_command, document->availableUndoSteps()});
  rows.top = document->availableUndoSteps();
  rows.store(document);
}

void undo(QTextDocument* document, const std::function<void()>& undo_one) {
  Spans rows = Spans::of(document);
  // Loops while the count sits at some span's end, so adjacent row steps unwind together; the
  // undo_one after the loop then takes the edit they followed.
  while (rows.ends_at(document->availableUndoSteps()) &&
         document->isUndoAvailable()) {
    undo_one();
  }
  if (document->isUndoAvailable()) undo_one();
  // With no spans no property is written, as in edit_made.
  if (!rows.spans.isEmpty()) {
    rows.top = document->availableUndoSteps();
    rows.store(document);
  }
}

void redo(QTextDocument* document, const std::function<void()>& redo_one) {
  Spans rows = Spans::of(document);
  redo_one();
  // The edit is redone first, then each span starting at the new count follows it.
  while (rows.starts_at(document->availableUndoSteps()) &&
         document->isRedoAvailable()) {
    redo_one();
  }
  if (!rows.spans.isEmpty()) {
    rows.top = document->availableUndoSteps();
    rows.store(document);
  }
}

}  // namespace row_steps

}  // namespace tavrolin
