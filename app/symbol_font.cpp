#include "app/symbol_font.h"

#include <QFontDatabase>
#include <QStringList>

// Resources of a static library are registered only when asked for by name,
// which must happen outside any namespace.
static void register_font_resources() { Q_INIT_RESOURCE(fonts); }

namespace tavrolin {

QString symbol_font_family() {
  static const QString family = [] {
    register_font_resources();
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
