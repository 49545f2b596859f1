// The font the program carries for the symbols that stand in for invisible
// characters, so they render the same on a system with no font for them.
#pragma once

#include <QFont>
#include <QString>
#include <array>

namespace tavrolin {

// Every code point the bundled font holds a glyph for: the Control Pictures
// U+2400-U+2426, U+00B6 PILCROW SIGN, U+00B7 MIDDLE DOT, U+2027 HYPHENATION
// POINT, U+2038 CARET, U+237D SHOULDERED OPEN BOX, U+25AF WHITE VERTICAL
// RECTANGLE, U+25CC DOTTED CIRCLE, U+2B1A DOTTED SQUARE and U+FFFD.
// scripts/make-symbol-font.sh cuts the font to this set.
inline constexpr auto kSymbolFontCodePoints = [] {
  std::array<char32_t, 0x27 + 9> points{};
  std::size_t k = 0;
  for (char32_t c = 0x2400; c <= 0x2426; ++c) points[k++] = c;
  for (const char32_t c :
       {U'\u00B6', U'\u00B7', U'\u2027', U'\u2038', U'\u237D', U'\u25AF',
        U'\u25CC', U'\u2B1A', U'\uFFFD'})
    points[k++] = c;
  return points;
}();

// The bundled font's family name, loaded from the program's resources on the
// first call (needs a QGuiApplication). Empty if it could not be loaded.
[[nodiscard]] QString symbol_font_family();

// `base` (size, weight, style) in the bundled family, for drawing symbols of
// the set above. Returns `base` itself when the bundled font could not be
// loaded.
[[nodiscard]] QFont symbol_font(const QFont& base);

// The bundled marks font's family name, loaded as above: a glyph for each
// stand-in of app/box/marks.h, drawing its mark. In the Cells face every
// mark is a whole number of cells of 0.6 em, the pitch of common
// fixed-pitch fonts, so the columns after a mark stay in line.
[[nodiscard]] QString marks_font_family(bool cells);

// `base` with the marks family after its own: a stand-in, which no font but
// the marks font holds, is drawn from it, and everything else as before,
// rows as high as `base` makes them. Returns `base` itself when the marks
// font could not be loaded.
[[nodiscard]] QFont with_marks(const QFont& base, bool cells);

}  // namespace tavrolin
