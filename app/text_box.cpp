#include "text_box.h"

#include <QFontMetrics>
#include <QTextOption>

namespace tavrolin {

TextBox::TextBox(QWidget* parent) : QPlainTextEdit(parent) {
  setWordWrapMode(QTextOption::WrapAnywhere);
}

QString TextBox::content() const { return toPlainText(); }

void TextBox::set_content(QStringView text) {
  setPlainText(text.toString());
}

QSize TextBox::sizeHint() const {
  QSize hint = QPlainTextEdit::sizeHint();
  const int margins = contentsMargins().top() + contentsMargins().bottom() +
                      viewportMargins().top() + viewportMargins().bottom() +
                      2 * static_cast<int>(document()->documentMargin());
  hint.setHeight(10 * fontMetrics().lineSpacing() + margins);
  return hint;
}

}  // namespace tavrolin
