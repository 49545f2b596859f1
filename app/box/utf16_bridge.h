// The one bridge between Qt's strings and the core's UTF-16 units.
//
// Both sides hold the same UTF-16 units, so crossing is a reinterpretation,
// never a decoding. In particular QString::fromUtf16 is not a bridge: it
// takes a leading U+FEFF for a byte-order mark and drops it, and that
// character is part of the text.
#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>
#include <string_view>

namespace tavrolin {

// The units of `text`, without a copy; valid while `text` is unchanged.
[[nodiscard]] inline std::u16string_view units_of(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()),
          static_cast<std::size_t>(text.size())};
}

// `units` as a view Qt takes, without a copy; valid while `units` lives.
[[nodiscard]] inline QStringView view_of(std::u16string_view units) {
  return {units.data(), static_cast<qsizetype>(units.size())};
}

// A QString holding exactly `units`.
[[nodiscard]] inline QString to_qstring(std::u16string_view units) {
  return view_of(units).toString();
}

}  // namespace tavrolin
