/*
 * Wires up the Copy Hex As menu and runs its entries. add_copy_hex_as builds one menu whose
 * entries each call App::copy_hex_as with their own style, and shows that menu from the Hex box's
 * context menu and from a right-click on the Copy Hex button. copy_hex_as formats the Text box's
 * UTF-16 units in that style, then either copies the result or refuses with the error text;
 * neither box changes.
 */
#include "app/window/copy_hex_as.h"

#include <QAction>
#include <QMenu>
#include <QPoint>
#include <QPushButton>
#include <QString>
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "app/box/text_box.h"
#include "app/box/utf16_bridge.h"
#include "app/window/app.h"
#include "app/window/status_line.h"
#include "codec/hex_codec.h"

namespace tavrolin {

void add_copy_hex_as(App* app, TextBox* hex_box, QPushButton* copy_hex) {
  // Parented to the Hex box, so Qt deletes the menu with it; the button's popup reuses this same
  // menu rather than making a second one.
  auto* menu = new QMenu(QStringLiteral("Copy Hex As"), hex_box);
  menu->setObjectName(QStringLiteral("copy_hex_as"));
  for (const HexStyle style : kHexStyles) {
    QAction* entry = menu->addAction(status::hex_style_name_of(style));
    QObject::connect(entry, &QAction::triggered, app,
                     [app, style] { app->copy_hex_as(style); });
  }
  hex_box->addAction(menu->menuAction());
  // Not QPushButton::setMenu: that would turn the button's click into
  // opening the menu, and Copy Hex must stay one click.
  copy_hex->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(
      copy_hex, &QWidget::customContextMenuRequested, menu,
      [menu, copy_hex](QPoint at) { menu->popup(copy_hex->mapToGlobal(at)); });
}

// The slot beside the menu that runs it: all of Copy Hex As in one place.
void App::copy_hex_as(HexStyle style) {
  const QString name = status::hex_style_name_of(style);
  const QString label = QStringLiteral("Copy Hex As ") + name;
  const QString text = text_box()->content();
  // Any failure, whether a codec error, exhausted memory or another standard exception, becomes
  // the message for the Error box, and then nothing reaches the clipboard.
  std::optional<QString> failure;
  std::string hex;
  try {
    hex = format_hex_as(units_of(text), style);
  } catch (const CodecError& error) {
    failure = QString::fromUtf8(error.what());
  } catch (const std::bad_alloc&) {
    failure = QStringLiteral("Not enough memory for this conversion.");
  } catch (const std::exception& error) {
    failure = QString::fromUtf8(error.what());
  }
  if (failure) {
    refuse(status::NotCopied{name}, label, *failure);
    return;
  }
  // Counted in code points, so a surrogate pair counts as one character in the status line.
  const auto characters =
      static_cast<qsizetype>(count_code_points(units_of(text)));
  put_on_clipboard(
      QString::fromLatin1(hex.data(), static_cast<qsizetype>(hex.size())),
      status::Copied{status::Box::text, characters, name}, label);
}

}  // namespace tavrolin
