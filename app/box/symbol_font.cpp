#include "app/box/symbol_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace tavrolin {

namespace {

QString load_family(const QString& resource) {
  const int id = QFontDatabase::addApplicationFont(resource);
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  return families.isEmpty() ? QString() : families.front();
}

}  // namespace

QString symbol_font_family() {
  static const QString family =
      load_family(QStringLiteral(":/fonts/TavrolinSymbols.ttf"));
  return family;
}

QString marks_font_family(bool cells) {
  static const QString family =
      load_family(QStringLiteral(":/fonts/TavrolinMarks.ttf"));
  static const QString cells_family =
      load_family(QStringLiteral(":/fonts/TavrolinMarksCells.ttf"));
  return cells ? cells_family : family;
}

QFont with_marks(const QFont& base, bool cells) {
  const QString marks = marks_font_family(cells);
  if (marks.isEmpty()) return base;
  QStringList families = base.families();
  if (families.isEmpty()) families.append(base.family());
  if (families.contains(marks)) return base;
  families.removeAll(marks_font_family(!cells));
  // A list is matched family by family, and a generic name ("monospace")
  // matches none: the marks font would become the box font. The family the
  // base is drawn in goes first.
  const QString drawn_in = QFontInfo(base).family();
  families.removeAll(drawn_in);
  families.prepend(drawn_in);
  families.append(marks);
  QFont font = base;
  font.setFamilies(families);
  return font;
}

QFont symbol_font(const QFont& base) {
  const QString family = symbol_font_family();
  if (family.isEmpty()) return base;
  QFont font = base;
  font.setFamily(family);
  return font;
}

}  // namespace tavrolin
