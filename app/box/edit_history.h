// A box's history beyond what Qt's own undo stack of one document holds:
// the documents that replacements took out of view, and the steps that only
// cut lines again at whole rows. Each plans what a step takes; the box
// carries it out.
#pragma once

#include <QtGlobal>
#include <cstddef>
#include <functional>
#include <vector>

class QTextDocument;

namespace tavrolin {

// A document taken out of view by a replacement, with where its cursor and
// scroll bar stood.
struct KeptDocument {
  QTextDocument* document = nullptr;
  int anchor = 0;
  int position = 0;
  int scroll = 0;
};

// The documents replacements took out of view, to come back on undo as they
// were, and the ones undo took back out, to come back on redo. Qt's undo
// stack in each document holds the edits within it; undo steps past the
// first edit of the current document into this history.
//
// It owns what it keeps. At most `most_documents` are kept on the undo side,
// holding at most `most_units` together; the latest one is always kept.
class ReplacedDocuments {
 public:
  ReplacedDocuments(std::size_t most_documents, qsizetype most_units);
  ~ReplacedDocuments();
  ReplacedDocuments(const ReplacedDocuments&) = delete;
  ReplacedDocuments& operator=(const ReplacedDocuments&) = delete;

  // `replaced` was taken out of view by a new content: it comes back on
  // undo, and whatever could be redone is over.
  void keep_replaced(const KeptDocument& replaced);
  // An edit of the document in view ends whatever could be redone past it.
  void drop_redo();

  [[nodiscard]] bool can_undo() const { return !undo_.empty(); }
  [[nodiscard]] bool can_redo() const { return !redo_.empty(); }
  // The document to show one step back (forward), keeping `current` for the
  // way back. Only when can_undo() (can_redo()).
  [[nodiscard]] KeptDocument undo(const KeptDocument& current);
  [[nodiscard]] KeptDocument redo(const KeptDocument& current);

  // How many documents each side holds.
  [[nodiscard]] std::size_t undo_count() const { return undo_.size(); }
  [[nodiscard]] std::size_t redo_count() const { return redo_.size(); }

 private:
  void trim();

  std::size_t most_documents_;
  qsizetype most_units_;
  std::vector<KeptDocument> undo_;
  std::vector<KeptDocument> redo_;
};

// The steps of a document's own undo history that only cut lines again at
// whole rows, which undo and redo take together with the edit before them.
// They are kept on the document, which goes off to ReplacedDocuments and
// comes back; Qt counts its history in commands, so each step is the span
// of commands it holds.
namespace row_steps {

// A new edit in `document`: the row steps past its history's top are over.
void edit_made(QTextDocument* document);

// The commands from `first_command` to the top of `document`'s history
// just cut lines again at whole rows.
void record(QTextDocument* document, int first_command);

// Takes one step back in `document`'s history through `undo_one` (which
// undoes one of Qt's steps): the row steps on top, then the edit before
// them. Only while `document` has something to undo.
void undo(QTextDocument* document, const std::function<void()>& undo_one);

// Takes one step forward through `redo_one`: the edit, then the row steps
// that follow it. Only while `document` has something to redo.
void redo(QTextDocument* document, const std::function<void()>& redo_one);

}  // namespace row_steps

}  // namespace tavrolin
