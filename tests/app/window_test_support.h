// Helpers for driving the window in tests: pressing its buttons by their
// text and answering the modal boxes they open.
#pragma once

#include <QApplication>
#include <QCursor>
#include <QList>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <optional>

namespace tavrolin::testing {

// What a modal box showed before it was closed.
struct SeenBox {
  QString title;
  QString text;
  // Whether the wait cursor was still up while the box was shown.
  bool wait_cursor = false;
};

// While alive, closes every modal box as soon as it appears and records
// what it showed. It polls, because the box's own event loop runs inside the
// click that opens it.
class ModalBoxCatcher {
 public:
  ModalBoxCatcher() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { close_open_box(); });
    timer_.start();
  }

  [[nodiscard]] const QList<SeenBox>& seen() const { return seen_; }

 private:
  void close_open_box() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    const QCursor* cursor = QApplication::overrideCursor();
    seen_.append({box->windowTitle(), box->text(),
                  cursor != nullptr && cursor->shape() == Qt::WaitCursor});
    box->done(QMessageBox::Ok);
  }

  QTimer timer_;
  QList<SeenBox> seen_;
};

// The one button of `window` showing `text`, or nullptr.
[[nodiscard]] inline QPushButton* find_button(const QWidget& window,
                                              const QString& text) {
  QPushButton* found = nullptr;
  for (QPushButton* button : window.findChildren<QPushButton*>()) {
    if (button->text() != text) continue;
    if (found != nullptr) return nullptr;
    found = button;
  }
  return found;
}

// Clicks the button showing `text` and returns the modal boxes it opened,
// or nothing when there is no such button.
[[nodiscard]] inline std::optional<QList<SeenBox>> click(const QWidget& window,
                                                         const QString& text) {
  QPushButton* button = find_button(window, text);
  if (button == nullptr) return std::nullopt;
  const ModalBoxCatcher catcher;
  QTest::mouseClick(button, Qt::LeftButton);
  return catcher.seen();
}

}  // namespace tavrolin::testing
