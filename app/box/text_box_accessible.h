// What screen readers see of a text box.
#pragma once

#include <QAccessibleWidget>

namespace tavrolin {

class TextBox;

// The box as editable text whose offsets are document positions and whose
// characters are the box's spoken forms (app/text_box.h): Qt's own
// interface would hand over the object marks the box draws as U+FFFC.
//
// Assistive tools that write (dictation, automation, Windows UI
// Automation's value pattern) edit it through the box, unit for unit, each
// edit one undo step.
class TextBoxAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
 public:
  explicit TextBoxAccessible(TextBox* box);

  // Gives `box` this interface; called once `box` is built, as its base
  // class already made Qt resolve one of its own.
  static void attach(TextBox* box);

  [[nodiscard]] void* interface_cast(QAccessible::InterfaceType type) override;
  [[nodiscard]] QString text(QAccessible::Text kind) const override;
  // The value (the whole text) replaced, as a replacement of the content.
  void setText(QAccessible::Text kind, const QString& text) override;
  [[nodiscard]] QAccessible::State state() const override;

  // The box's children as Qt lists them, without the one that only draws
  // the frame over them.
  [[nodiscard]] int childCount() const override;
  [[nodiscard]] QAccessibleInterface* child(int index) const override;
  [[nodiscard]] int indexOfChild(
      const QAccessibleInterface* child) const override;

  void selection(int selection_index, int* start_offset,
                 int* end_offset) const override;
  [[nodiscard]] int selectionCount() const override;
  void addSelection(int start_offset, int end_offset) override;
  void removeSelection(int selection_index) override;
  void setSelection(int selection_index, int start_offset,
                    int end_offset) override;
  [[nodiscard]] int cursorPosition() const override;
  void setCursorPosition(int position) override;
  [[nodiscard]] QString text(int start_offset, int end_offset) const override;
  [[nodiscard]] QString textBeforeOffset(int offset,
                                         QAccessible::TextBoundaryType boundary,
                                         int* start_offset,
                                         int* end_offset) const override;
  [[nodiscard]] QString textAfterOffset(int offset,
                                        QAccessible::TextBoundaryType boundary,
                                        int* start_offset,
                                        int* end_offset) const override;
  [[nodiscard]] QString textAtOffset(int offset,
                                     QAccessible::TextBoundaryType boundary,
                                     int* start_offset,
                                     int* end_offset) const override;
  [[nodiscard]] int characterCount() const override;
  [[nodiscard]] QRect characterRect(int offset) const override;
  [[nodiscard]] int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int start_index, int end_index) override;
  [[nodiscard]] QString attributes(int offset, int* start_offset,
                                   int* end_offset) const override;

  void deleteText(int start_offset, int end_offset) override;
  void insertText(int offset, const QString& text) override;
  void replaceText(int start_offset, int end_offset,
                   const QString& text) override;

 private:
  [[nodiscard]] TextBox* box() const;
  [[nodiscard]] QList<QWidget*> children() const;
  // The span of the `boundary` unit that holds `offset`.
  void span_at(int offset, QAccessible::TextBoundaryType boundary, int* start,
               int* end) const;
  // The span of the row the layout draws `offset` in.
  void row_at(int offset, int* start, int* end) const;
};

}  // namespace tavrolin
