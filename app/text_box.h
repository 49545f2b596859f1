// The plain-text box of the window, which holds text exactly.
#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <QTextCursor>

class QKeyEvent;
class QMimeData;
class QTextDocument;

namespace tavrolin {

// A QPlainTextEdit whose content reads back unit for unit what was put in,
// including characters the document would otherwise turn into line breaks or
// spaces (CR, U+2028, U+2029, U+00A0, ...).
//
// Such characters, and the ones that would be invisible, stand in the
// document as a visible symbol in a muted colour whose character format
// records the original unit. The record travels with the text through undo,
// redo and the widget's own editing, so nothing beside the document has to be
// kept in step, and the document is the only copy of the text.
//
// A line longer than 64 Ki units is held as several blocks, so that only the
// part in view is ever laid out; the breaks between them are marked in the
// block format and are not part of the content. Such a line shows a short
// row where one block ends, and moving the cursor over that point takes one
// extra step.
class TextBox : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TextBox(QWidget* parent = nullptr);

  // The whole text exactly as the box holds it; a line break is U+000A.
  [[nodiscard]] QString content() const;

  // Replaces the whole content with `text`. The box's undo history starts
  // afresh, as after setPlainText.
  void set_content(QStringView text);

  // Asks for a height of ten lines of the box's font.
  [[nodiscard]] QSize sizeHint() const override;

  // The units between document positions `from` and `to`, with every
  // shown symbol turned back into the unit it stands for.
  [[nodiscard]] QString units_between(int from, int to) const;

  // The character shown in place of `unit`, or `unit` itself when the box
  // keeps that unit as it is. A surrogate is shown as a symbol only where it
  // is unpaired, which its neighbours decide; here it maps to the symbol.
  [[nodiscard]] static char16_t shown_symbol(char16_t unit);

  // The character format property that holds the original unit of a symbol.
  static constexpr int kOriginalUnitProperty = QTextFormat::UserProperty + 0x7A;

  // The block format property of a block that continues the line of the
  // block before it: a line too long to lay out at once is held in chunks,
  // and the break between two chunks is not part of the content.
  static constexpr int kChunkBreakProperty = QTextFormat::UserProperty + 0x7B;

 protected:
  // Copying and dragging out of the box give the original units.
  [[nodiscard]] QMimeData* createMimeDataFromSelection() const override;

  // Pasting, dropping and the Enter key make real line breaks, also inside
  // a chunk of a long line.
  void insertFromMimeData(const QMimeData* source) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Keeps text typed next to a symbol from taking over its record.
  void drop_symbol_record_from_typing();

  // For its lifetime, one undo step; at its end, every block made since its
  // start becomes a real line break.
  class BlockRepair {
   public:
    explicit BlockRepair(TextBox* box);
    ~BlockRepair();
    BlockRepair(const BlockRepair&) = delete;
    BlockRepair& operator=(const BlockRepair&) = delete;

   private:
    TextBox* box_;
    QTextCursor edit_;
    int first_block_;
  };

  // Inserts `text` at `cursor`, a line longer than a chunk as several
  // blocks joined by chunk breaks. Returns whether it inserted any symbol
  // or chunk break.
  bool insert_in_chunks(QTextCursor& cursor, QStringView text) const;

  // Inserts `text` at `cursor`, each unit the box cannot show as it is as
  // its symbol, with the unit recorded in the symbol's format. Returns
  // whether it inserted any symbol.
  bool insert_units(QTextCursor& cursor, QStringView text) const;

  // A fresh, empty document with the settings of the current one.
  [[nodiscard]] QTextDocument* make_document() const;

  // Shows the vertical scroll bar before the first layout when `text` is
  // sure to need it, so the text is not laid out a second time when it
  // appears. Returns whether the policy was changed.
  bool reserve_scroll_bar(QStringView text);

  // The current document when it was filled without any symbol or chunk
  // break, so reading it needs no look at its formats.
  // Guarded, as a document freed by another owner may be followed by a new
  // one at the same address.
  QPointer<const QTextDocument> plain_document_;
};

}  // namespace tavrolin
