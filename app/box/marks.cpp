#include "app/box/marks.h"

#include <QPalette>
#include <QTextCursor>
#include <QTextDocument>
#include <array>
#include <cstdint>
#include <vector>

#include "app/box/utf16_bridge.h"
#include "codec/hex_codec.h"

namespace tavrolin {
namespace {

struct MarkRange {
  char16_t first;
  char16_t last;
  Look look;
  // picture: the picture of every unit of the range. label: the name, or
  // none for the unit's number.
  char16_t picture;
  const char16_t* name;
};

// Every unit the box does not keep as it is, and how it shows instead. A
// unit is here when the document would drop it, change it or show it as a
// break (controls, separators, the document's own frame marks U+FDD0 and
// U+FDD1, a lone surrogate), when it has no width (format and bidi
// controls), or when it looks like another (spaces other than U+0020).
constexpr MarkRange kMarkRanges[] = {
    {0x0000, 0x0000, Look::label, 0, u"NUL"},
    {0x0001, 0x0001, Look::label, 0, u"SOH"},
    {0x0002, 0x0002, Look::label, 0, u"STX"},
    {0x0003, 0x0003, Look::label, 0, u"ETX"},
    {0x0004, 0x0004, Look::label, 0, u"EOT"},
    {0x0005, 0x0005, Look::label, 0, u"ENQ"},
    {0x0006, 0x0006, Look::label, 0, u"ACK"},
    {0x0007, 0x0007, Look::label, 0, u"BEL"},
    {0x0008, 0x0008, Look::label, 0, u"BS"},
    // Tab and line feed are text the box shows as such.
    {0x000B, 0x000B, Look::label, 0, u"VT"},
    {0x000C, 0x000C, Look::label, 0, u"FF"},
    {0x000D, 0x000D, Look::label, 0, u"CR"},
    {0x000E, 0x000E, Look::label, 0, u"SO"},
    {0x000F, 0x000F, Look::label, 0, u"SI"},
    {0x0010, 0x0010, Look::label, 0, u"DLE"},
    {0x0011, 0x0011, Look::label, 0, u"DC1"},
    {0x0012, 0x0012, Look::label, 0, u"DC2"},
    {0x0013, 0x0013, Look::label, 0, u"DC3"},
    {0x0014, 0x0014, Look::label, 0, u"DC4"},
    {0x0015, 0x0015, Look::label, 0, u"NAK"},
    {0x0016, 0x0016, Look::label, 0, u"SYN"},
    {0x0017, 0x0017, Look::label, 0, u"ETB"},
    {0x0018, 0x0018, Look::label, 0, u"CAN"},
    {0x0019, 0x0019, Look::label, 0, u"EM"},
    {0x001A, 0x001A, Look::label, 0, u"SUB"},
    {0x001B, 0x001B, Look::label, 0, u"ESC"},
    {0x001C, 0x001C, Look::label, 0, u"FS"},
    {0x001D, 0x001D, Look::label, 0, u"GS"},
    {0x001E, 0x001E, Look::label, 0, u"RS"},
    {0x001F, 0x001F, Look::label, 0, u"US"},
    {0x007F, 0x007F, Look::label, 0, u"DEL"},
    {0x0080, 0x009F, Look::label, 0, nullptr},
    {0x00A0, 0x00A0, Look::space, 0, nullptr},
    {0x00AD, 0x00AD, Look::label, 0, u"SHY"},
    {0x061C, 0x061C, Look::label, 0, u"ALM"},
    {0x1680, 0x1680, Look::space, 0, nullptr},
    {0x180E, 0x180E, Look::label, 0, u"MVS"},
    {0x2000, 0x200A, Look::space, 0, nullptr},
    {0x200B, 0x200B, Look::label, 0, u"ZWSP"},
    {0x200C, 0x200C, Look::label, 0, u"ZWNJ"},
    {0x200D, 0x200D, Look::label, 0, u"ZWJ"},
    {0x200E, 0x200E, Look::label, 0, u"LRM"},
    {0x200F, 0x200F, Look::label, 0, u"RLM"},
    {0x2028, 0x2028, Look::picture, 0x2424, nullptr},
    {0x2029, 0x2029, Look::picture, 0x00B6, nullptr},
    {0x202A, 0x202A, Look::label, 0, u"LRE"},
    {0x202B, 0x202B, Look::label, 0, u"RLE"},
    {0x202C, 0x202C, Look::label, 0, u"PDF"},
    {0x202D, 0x202D, Look::label, 0, u"LRO"},
    {0x202E, 0x202E, Look::label, 0, u"RLO"},
    {0x202F, 0x202F, Look::space, 0, nullptr},
    {0x205F, 0x205F, Look::space, 0, nullptr},
    {0x2060, 0x2060, Look::label, 0, u"WJ"},
    {0x2061, 0x2064, Look::label, 0, nullptr},
    {0x2066, 0x2066, Look::label, 0, u"LRI"},
    {0x2067, 0x2067, Look::label, 0, u"RLI"},
    {0x2068, 0x2068, Look::label, 0, u"FSI"},
    {0x2069, 0x2069, Look::label, 0, u"PDI"},
    {0x3000, 0x3000, Look::space, 0, nullptr},
    {0xD800, 0xDFFF, Look::picture, 0xFFFD, nullptr},
    {0xFDD0, 0xFDD1, Look::picture, 0xFFFD, nullptr},
    {0xFEFF, 0xFEFF, Look::label, 0, u"BOM"},
    {0xFFF9, 0xFFFB, Look::label, 0, nullptr},
    // The document's own object mark: as itself it would show as nothing.
    {0xFFFC, 0xFFFC, Look::label, 0, u"OBJ"},
    // The stand-ins, when they come in themselves: as themselves they would
    // show as marks. They are named by number.
    {kFirstStandIn, kFirstStandIn + kStandIns - 1, Look::label, 0, nullptr},
};

// The rows of the surrogates and of the stand-ins themselves, from 1.
constexpr std::uint8_t row_starting(char16_t first) {
  std::uint8_t row = 0;
  for (const MarkRange& range : kMarkRanges) {
    ++row;
    if (range.first == first) return row;
  }
  return 0;
}
constexpr std::uint8_t kSurrogateRow = row_starting(0xD800);
constexpr std::uint8_t kStandInRow = row_starting(kFirstStandIn);
static_assert(kStandInRow == std::size(kMarkRanges));

// For each unit, 1 + its row of kMarkRanges, or 0: one lookup per unit
// keeps filling a box with megabytes cheap.
constexpr auto kRangeOfUnit = [] {
  std::array<std::uint8_t, 0x10000> index{};
  std::uint8_t row = 0;
  for (const MarkRange& range : kMarkRanges) {
    ++row;
    for (std::uint32_t unit = range.first; unit <= range.last; ++unit) {
      index[unit] = row;
    }
  }
  return index;
}();
static_assert(std::size(kMarkRanges) < 0xFF);

// Where the marks of each row's units start in the table below, and
// how many units the rows hold together.
constexpr auto kFirstSlotOfRow = [] {
  std::array<std::uint16_t, std::size(kMarkRanges) + 1> first{};
  for (std::size_t row = 0; row < std::size(kMarkRanges); ++row) {
    first[row + 1] = static_cast<std::uint16_t>(
        first[row] + kMarkRanges[row].last - kMarkRanges[row].first + 1);
  }
  return first;
}();

[[nodiscard]] constexpr std::size_t slot_of(char16_t unit, std::uint8_t row) {
  return kFirstSlotOfRow[row - 1] +
         static_cast<std::size_t>(unit - kMarkRanges[row - 1].first);
}

// Every marked unit outside the stand-in range has a stand-in of its own.
constexpr std::size_t kSurrogates = 0x800;
constexpr std::size_t kUnitsBeforeSurrogates =
    kFirstSlotOfRow[kSurrogateRow - 1];
static_assert(kFirstSlotOfRow[kStandInRow - 1] == kStandIns);

// Where in the stand-in range the stand-in of `unit`, of row `row`, stands:
// the surrogates last, the units most content holds first.
constexpr std::size_t stand_in_place(char16_t unit, std::uint8_t row) {
  const std::size_t slot = slot_of(unit, row);
  if (row == kSurrogateRow) {
    return slot + (kStandIns - kSurrogates - kUnitsBeforeSurrogates);
  }
  return row > kSurrogateRow ? slot - kSurrogates : slot;
}

// The unit each stand-in stands for, by its place in the range.
constexpr auto kUnitOfStandIn = [] {
  std::array<char16_t, kStandIns> units{};
  for (std::uint8_t row = 1; row < kStandInRow; ++row) {
    const MarkRange& range = kMarkRanges[row - 1];
    for (std::uint32_t unit = range.first; unit <= range.last; ++unit) {
      units[stand_in_place(static_cast<char16_t>(unit), row)] =
          static_cast<char16_t>(unit);
    }
  }
  return units;
}();

// The stand-in of each unit, 0 for none: one lookup per unit of a fill.
constexpr auto kStandInOf = [] {
  std::array<char16_t, 0x10000> stand_in{};
  for (std::size_t place = 0; place < kStandIns; ++place) {
    stand_in[kUnitOfStandIn[place]] =
        static_cast<char16_t>(kFirstStandIn + place);
  }
  return stand_in;
}();

// The mark of each unit of the table, made once; only the units the table
// names take room.
const std::vector<Mark>& marks() {
  static const std::vector<Mark> table = [] {
    std::vector<Mark> units(kFirstSlotOfRow.back());
    for (std::uint32_t unit = 0; unit < 0x10000; ++unit) {
      const std::uint8_t row = kRangeOfUnit[unit];
      if (row == 0) continue;
      const MarkRange& range = kMarkRanges[row - 1];
      Mark& mark = units[slot_of(static_cast<char16_t>(unit), row)];
      mark.look = range.look;
      switch (range.look) {
        case Look::picture:
          mark.text = QChar(range.picture);
          break;
        case Look::label:
          mark.text = range.name != nullptr
                          ? to_qstring(range.name)
                          : QString::number(unit, 16).toUpper();
          break;
        case Look::space:
          mark.text = QChar(static_cast<char16_t>(unit));
          break;
      }
      // Control Pictures: U+2400 + n stands for C0 control n, U+2421 for DEL.
      if (unit < 0x20) {
        mark.spoken = QChar(static_cast<char16_t>(0x2400 + unit));
      } else if (unit == 0x7F) {
        mark.spoken = QChar(u'\u2421');
      } else if (range.look == Look::picture) {
        mark.spoken = mark.text[0];
      } else {
        mark.spoken = QChar(static_cast<char16_t>(unit));
      }
    }
    return units;
  }();
  return table;
}

}  // namespace

const Mark* mark_for(char16_t unit) {
  const std::uint8_t row = kRangeOfUnit[unit];
  if (row == 0) return nullptr;
  return &marks()[slot_of(unit, row)];
}

char16_t stand_in_for(char16_t unit) { return kStandInOf[unit]; }

char16_t unit_of_stand_in(char16_t stand_in) {
  return kUnitOfStandIn[static_cast<std::size_t>(stand_in - kFirstStandIn)];
}

qsizetype copy_with_stand_ins(QStringView text, qsizetype from, qsizetype to,
                              char16_t* out, bool& swapped) {
  const char16_t* in = reinterpret_cast<const char16_t*>(text.data());
  const qsizetype size = text.size();
  bool any = false;
  qsizetype at = from;
  while (at < to) {
    const char16_t unit = in[at];
    const char16_t held = kStandInOf[unit];
    // Surrogates and the stand-ins' own range are rare and looked at apart;
    // any other unit goes without a branch on what it is, since content of
    // marks mixed with letters would mispredict a quarter of them.
    if (!(is_surrogate(unit) | is_stand_in(unit))) {
      any |= held != 0;
      *out++ = static_cast<char16_t>(held + (held == 0 ? unit : 0));
      ++at;
    } else if (is_high_surrogate(unit) && at + 1 < size &&
               is_low_surrogate(in[at + 1])) {
      *out++ = unit;
      *out++ = in[at + 1];
      at += 2;
    } else if (is_stand_in(unit)) {
      break;
    } else {
      *out++ = held;
      any = true;
      ++at;
    }
  }
  swapped |= any;
  return at - from;
}

void swap_out_stand_ins(QChar* units, qsizetype size, bool spoken) {
  auto* at = reinterpret_cast<char16_t*>(units);
  if (spoken) {
    for (qsizetype i = 0; i < size; ++i) {
      if (is_stand_in(at[i])) {
        at[i] = mark_for(unit_of_stand_in(at[i]))->spoken.unicode();
      }
    }
    return;
  }
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t held = at[i];
    const auto place = static_cast<std::size_t>(held - kFirstStandIn);
    at[i] = place < kStandIns ? kUnitOfStandIn[place] : held;
  }
}

QTextCharFormat mark_format(char16_t unit) {
  QTextCharFormat format;
  format.setObjectType(kMarkObjectType);
  format.setProperty(kMarkedUnitProperty, static_cast<int>(unit));
  return format;
}

bool is_mark(const QTextFormat& format) {
  return format.objectType() == kMarkObjectType;
}

char16_t marked_unit(const QTextFormat& format) {
  return static_cast<char16_t>(format.intProperty(kMarkedUnitProperty));
}

QString unit_name(char16_t unit) {
  return QString::fromStdString(code_point_name(unit));
}

QColor muted(const QColor& text, const QColor& background) {
  // Part way from the background to the text, near enough to the text that
  // thin strokes stay readable.
  const auto mix = [](int ink, int paper) {
    return (ink * 7 + paper * 3) / 10;
  };
  return {mix(text.red(), background.red()),
          mix(text.green(), background.green()),
          mix(text.blue(), background.blue())};
}

}  // namespace tavrolin
