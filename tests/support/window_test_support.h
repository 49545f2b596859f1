// Helpers for driving the window in tests: writing exact units, typing,
// pressing the buttons and menu entries by their text and answering the
// modal boxes they open.
#pragma once

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QList>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <memory>
#include <optional>
#include <string_view>

#include "app/box/text_box.h"
#include "app/box/utf16_bridge.h"
#include "codec/hex_codec.h"

namespace tavrolin::testing {

// A QString of exactly these units: a leading U+FEFF or a lone surrogate
// stays as it is.
[[nodiscard]] inline QString units(std::u16string_view text) {
  return to_qstring(text);
}

// The whole literal, embedded NULs included.
template <std::size_t N>
[[nodiscard]] QString units(const char16_t (&literal)[N]) {
  return units(std::u16string_view(literal, N - 1));
}

// The message the core throws from `convert`, which the window must show
// as it is; empty if it converts.
template <typename Convert>
[[nodiscard]] QString core_failure(Convert&& convert) {
  try {
    (void)convert();
  } catch (const CodecError& error) {
    return QString::fromUtf8(error.what());
  }
  return {};
}

// Sends `text` as key presses that carry it, which also works for
// characters no key of a test keyboard produces; a surrogate pair goes in
// one press, as a keyboard or input method sends it.
inline void type_text(QWidget* widget, const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const qsizetype length =
        text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString piece = text.mid(i, length);
    i += length - 1;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, piece);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier,
                      piece);
    QApplication::sendEvent(widget, &release);
  }
}

// A text box of 400 x 200 on screen, as the box fixtures use it.
[[nodiscard]] inline std::unique_ptr<TextBox> shown_box() {
  auto box = std::make_unique<TextBox>();
  box->resize(400, 200);
  box->show();
  if (!QTest::qWaitForWindowExposed(box.get())) return nullptr;
  return box;
}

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

// The "Copy Hex As" submenu among the actions of `widget`, or nullptr.
[[nodiscard]] inline QMenu* copy_hex_as_menu(const QWidget* widget) {
  for (QAction* action : widget->actions()) {
    if (action->text() == u"Copy Hex As" && action->menu() != nullptr)
      return action->menu();
  }
  return nullptr;
}

// The entry of `menu` showing `text`, or nullptr (also for no menu).
[[nodiscard]] inline QAction* menu_entry(const QMenu* menu,
                                         const QString& text) {
  if (menu == nullptr) return nullptr;
  for (QAction* action : menu->actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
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

// Runs `action` and returns the modal boxes it opened.
template <typename Action>
[[nodiscard]] QList<SeenBox> boxes_shown_by(Action action) {
  const ModalBoxCatcher catcher;
  action();
  return catcher.seen();
}

// Runs the entry `style` of the Copy Hex As menu of `hex_box` and returns
// the modal boxes it opened, or nothing when there is no such entry.
[[nodiscard]] inline std::optional<QList<SeenBox>> copy_hex_as(
    const QWidget* hex_box, const QString& style) {
  QAction* entry = menu_entry(copy_hex_as_menu(hex_box), style);
  if (entry == nullptr) return std::nullopt;
  return boxes_shown_by([entry] { entry->trigger(); });
}

// Whether TAVROLIN_SKIP_FUNCTIONS (comma-separated) names the running test
// function. The Windows stage sets it for functions of pure box logic that
// the native and AddressSanitizer runs already cover in full, since under
// Wine every window a test shows costs about two seconds; what can differ on
// Windows (fonts, input, the clipboard, screen readers, the scroll bar) is
// never listed. Asked first thing in init(), before any window is shown:
//   if (testing::listed_to_skip()) QSKIP("...");
[[nodiscard]] inline bool listed_to_skip() {
  const QStringList listed =
      qEnvironmentVariable("TAVROLIN_SKIP_FUNCTIONS").split(u',');
  return listed.contains(QString::fromLatin1(QTest::currentTestFunction()));
}

// What a test left behind besides the window `kept`: visible top-level
// windows (a message box a slot never closed) and an override cursor (a
// busy cursor never taken back); empty when nothing. For each window
// suite's cleanup, before the window goes.
[[nodiscard]] inline QStringList left_behind(const QWidget* kept) {
  QStringList leaked;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget != kept && widget->isVisible()) {
      leaked << widget->metaObject()->className() + QStringLiteral(" ") +
                    widget->windowTitle();
    }
  }
  if (QApplication::overrideCursor() != nullptr)
    leaked << QStringLiteral("an override cursor");
  return leaked;
}

}  // namespace tavrolin::testing
