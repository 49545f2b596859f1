#include "app/box/symbol_font.h"

#include <QFontDatabase>
#include <QStringList>

namespace tavrolin {

QString symbol_font_family() {
  static const QString family = [] {
    const int id = QFontDatabase::addApplicationFont(
        QStringLiteral(":/fonts/TavrolinSymbols.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.front();
  }();
  return family;
}

QFont symbol_font(const QFont& base) {
  const QString family = symbol_font_family();
  if (family.isEmpty()) return base;
  QFont font = base;
  font.setFamily(family);
  return font;
}

}  // namespace tavrolin
