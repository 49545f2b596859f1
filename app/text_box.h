// The plain-text box of the window, which holds text exactly.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QStringView>

namespace tavrolin {

// A QPlainTextEdit whose content reads back unit for unit what was put in,
// including characters the document would otherwise turn into line breaks or
// spaces (CR, U+2028, U+2029, U+00A0, ...).
class TextBox : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TextBox(QWidget* parent = nullptr);

  // The whole text exactly as the box holds it; a line break is U+000A.
  [[nodiscard]] QString content() const;

  // Replaces the whole content with `text`.
  void set_content(QStringView text);

  // Asks for a height of ten lines of the box's font.
  [[nodiscard]] QSize sizeHint() const override;
};

}  // namespace tavrolin
