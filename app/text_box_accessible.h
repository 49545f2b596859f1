// What screen readers see of a text box.
#pragma once

#include <QAccessibleWidget>

namespace tavrolin {

class TextBox;

// The box as editable text whose offsets are document positions and whose
// characters are the box's spoken forms (app/text_box.h): Qt's own
// interface would hand over the object marks the box draws as U+FFFC.
class TextBoxAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface {
 public:
  explicit TextBoxAccessible(TextBox* box);

  // Gives `box` this interface; called once `box` is built, as its base
  // class already made Qt resolve one of its own.
  static void attach(TextBox* box);

  [[nodiscard]] void* interface_cast(QAccessible::InterfaceType type) override;
  [[nodiscard]] QString text(QAccessible::Text kind) const override;
  [[nodiscard]] QAccessible::State state() const override;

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
  [[nodiscard]] QString textBeforeOffset(
      int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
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

 private:
  [[nodiscard]] TextBox* box() const;
  // The span of the `boundary` unit that holds `offset`.
  void span_at(int offset, QAccessible::TextBoundaryType boundary, int* start,
               int* end) const;
};

}  // namespace tavrolin
