#include "app/link/box_link.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPalette>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <string>

#include "app/box/marks.h"
#include "app/box/text_box.h"
#include "app/box/unit_document.h"
#include "app/box/utf16_bridge.h"
#include "sms/sms.h"

namespace tavrolin {
namespace {

using namespace Qt::Literals::StringLiterals;
using Span = DigitLink::Span;

// Up to this many units a highlight in the Hex box is a few extra selections,
// one a run of digits. A longer one would be hundreds, which the box walks
// on every move of its caret; it is drawn as formats of the rows in view.
constexpr std::size_t kMostSelectedUnits = 64;

// Reads content units of `box`, as the link asks for them, counted from
// its unit `offset`.
DigitLink::Reader reader_of(const TextBox* box, std::size_t offset = 0) {
  return [box, offset](std::size_t begin, std::size_t end) {
    const UnitDocument units = box->units();
    const QString part = box->content_between(
        units.position_of_unit(static_cast<qsizetype>(offset + begin)),
        units.position_of_unit(static_cast<qsizetype>(offset + end)));
    return std::u16string(units_of(part));
  };
}

Span shifted(Span span, std::size_t by) {
  return {span.begin + by, span.end + by};
}

Span shifted_back(Span span, std::size_t by) {
  return {span.begin - by, span.end - by};
}

// Where the first `most` and the last `most` units of `units` of a paste
// read in a shape stand that count, first to last, each once. Windows from
// each end, each twice the one before, so a wide span costs what its ends
// hold of wrappers and noise.
std::vector<std::size_t> counting_at_ends(const BoxLink::Shaped& shaped,
                                          Span units, std::size_t most) {
  constexpr std::size_t kFirstLook = 64;
  std::vector<std::size_t> front;
  std::size_t at = units.begin;
  for (std::size_t look = kFirstLook; at < units.end && front.size() < most;
       look *= 2) {
    const Span window{at, std::min(units.end, at + look)};
    const std::vector<bool> counts =
        shaped.map.counting_units(window, shaped.paste);
    for (std::size_t i = 0; i < counts.size() && front.size() < most; ++i) {
      if (counts[i]) front.push_back(window.begin + i);
    }
    at = window.end;
  }
  // Fewer than `most` from the front are all there are.
  const std::size_t floor = front.size() < most ? units.end : front.back() + 1;
  std::vector<std::size_t> back;
  std::size_t end = units.end;
  for (std::size_t look = kFirstLook; end > floor && back.size() < most;
       look *= 2) {
    const Span window{end - std::min(look, end - floor), end};
    const std::vector<bool> counts =
        shaped.map.counting_units(window, shaped.paste);
    for (std::size_t i = counts.size(); i > 0 && back.size() < most; --i) {
      if (counts[i - 1]) back.push_back(window.begin + i - 1);
    }
    end = window.begin;
  }
  front.insert(front.end(), back.rbegin(), back.rend());
  return front;
}

// Whether `units` is one character: a unit, or a surrogate pair.
bool one_character(QStringView units) {
  return units.size() == 1 ||
         (units.size() == 2 && units[0].isHighSurrogate() &&
          units[1].isLowSurrogate());
}

// What the caret line speaks of in `box`, in content units: the selection,
// or the one character at the caret (the one after it, or before it at the
// end of a line or of the content). Empty for nothing, as in an empty line.
Span described_units(const TextBox* box) {
  const QTextCursor cursor = box->textCursor();
  const UnitDocument units = box->units();
  const auto at = [&units](int position) {
    return static_cast<std::size_t>(units.units_before(position));
  };
  if (cursor.hasSelection())
    return {at(cursor.selectionStart()), at(cursor.selectionEnd())};
  const std::size_t caret = at(cursor.position());
  const auto read = [&](std::size_t begin, std::size_t end) {
    return box->content_between(
        units.position_of_unit(static_cast<qsizetype>(begin)),
        units.position_of_unit(static_cast<qsizetype>(end)));
  };
  // A caret between the halves of a pair stands on the whole character.
  if (caret > 0 && one_character(read(caret - 1, caret + 1)) &&
      read(caret - 1, caret + 1).size() == 2) {
    return {caret - 1, caret + 1};
  }
  QString next = read(caret, caret + 2);
  if (next.size() == 2 && !one_character(next)) next.truncate(1);
  const auto size = [](const QString& part) {
    return static_cast<std::size_t>(part.size());
  };
  if (!next.isEmpty() && next != u"\n") return {caret, caret + size(next)};
  QString before = read(caret >= 2 ? caret - 2 : 0, caret);
  if (before.size() == 2 && !one_character(before)) before.remove(0, 1);
  if (!before.isEmpty() && before != u"\n")
    return {caret - size(before), caret};
  return {caret, caret};
}

}  // namespace

BoxLink::BoxLink(TextBox* text_box, TextBox* hex_box) : QObject(text_box) {
  text_.box = text_box;
  hex_.box = hex_box;
  for (TextBox* box : {text_box, hex_box}) {
    connect(box, &QPlainTextEdit::cursorPositionChanged, this,
            [this, box] { caret_moved(box); });
    connect(box, &QPlainTextEdit::selectionChanged, this,
            [this, box] { caret_moved(box); });
    // An edit ends the link; an undo back to the conversion brings it back.
    connect(box, &QPlainTextEdit::modificationChanged, this,
            [this, box] { caret_moved(box); });
  }
  // What counted as hex is shown for what is in view.
  connect(hex_box->verticalScrollBar(), &QScrollBar::valueChanged, this,
          [this] { paint(hex_); });
  // The box that takes the focus highlights from its own caret.
  connect(qApp, &QApplication::focusChanged, this,
          [this](QWidget* /*old*/, QWidget* now) {
            if (now != text_.box && now != hex_.box) {
              announce_caret();
              return;
            }
            TextBox* box = now == text_.box ? text_.box : hex_.box;
            side_of(box).answered.fill(-1);
            caret_moved(box);
          });
}

void BoxLink::set(DigitLink link, bool hex_was_read,
                  std::size_t source_offset) {
  this->link(std::move(link), hex_was_read, source_offset, nullptr, nullptr);
}

void BoxLink::set_shaped(DigitLink link, Shaped shaped,
                         std::size_t source_offset) {
  this->link(std::move(link), true, source_offset,
             std::make_shared<const Shaped>(std::move(shaped)), nullptr);
}

void BoxLink::set_units(std::vector<Span> unit_digits,
                        std::size_t source_offset, std::size_t hex_units,
                        std::vector<Field> fields,
                        std::optional<Shaped> shaped) {
  auto units = std::make_shared<Units>();
  units->hex_units = hex_units;
  units->fields = std::move(fields);
  units->shaped = std::move(shaped);
  // Which units made anything is asked for every row in view: once sorted
  // and merged, a row costs a search and a walk along it.
  std::vector<Span>& covered = units->covered;
  for (const Span span : unit_digits) {
    if (span.begin < span.end) covered.push_back(span);
  }
  std::sort(covered.begin(), covered.end(), [](Span a, Span b) {
    return a.begin < b.begin || (a.begin == b.begin && a.end < b.end);
  });
  std::size_t kept = 0;
  for (const Span span : covered) {
    if (kept > 0 && span.begin <= covered[kept - 1].end) {
      covered[kept - 1].end = std::max(covered[kept - 1].end, span.end);
    } else {
      covered[kept++] = span;
    }
  }
  covered.resize(kept);
  units->unit_digits = std::move(unit_digits);
  link(std::nullopt, true, source_offset, nullptr, std::move(units));
}

void BoxLink::link(std::optional<DigitLink> link, bool hex_was_read,
                   std::size_t source_offset,
                   std::shared_ptr<const Shaped> shaped,
                   std::shared_ptr<const Units> units) {
  link_ = std::move(link);
  hex_was_read_ = hex_was_read;
  source_offset_ = source_offset;
  shaped_ = std::move(shaped);
  units_ = std::move(units);
  counting_.reset();
  if (shaped_ || units_) {
    // A row is one run of positions, each a unit of the content.
    counting_ = std::make_shared<const HexRowFormats::Counting>(
        [this](int from, int to) {
          const auto first =
              static_cast<std::size_t>(hex_.box->units().units_before(from));
          return counting_units(
              {first, first + static_cast<std::size_t>(to - from)});
        });
  }
  for (Side* side : {&text_, &hex_}) {
    side->document = side->box->document();
    // An edit from here on marks the document modified; an undo back here
    // clears the mark again.
    side->document->setModified(false);
    side->highlight.reset();
    // A box the conversion left as it was, its caret too, was answered
    // for the link before: it is answered again for this one.
    side->answered.fill(-1);
  }
  TextBox* focused = hex_.box->hasFocus() ? hex_.box : text_.box;
  caret_moved(focused);
  paint(focused == text_.box ? hex_ : text_);
}

bool BoxLink::holds() const {
  if (!link_ && !units_) return false;
  for (const Side* side : {&text_, &hex_}) {
    if (side->box->document() != side->document ||
        side->document->isModified()) {
      return false;
    }
  }
  return true;
}

std::optional<Span> BoxLink::highlighted(const TextBox* box) const {
  return box == text_.box ? text_.highlight : hex_.highlight;
}

BoxLink::Side& BoxLink::side_of(const TextBox* box) {
  return box == text_.box ? text_ : hex_;
}

BoxLink::Side& BoxLink::other_than(const TextBox* box) {
  return box == text_.box ? hex_ : text_;
}

std::size_t BoxLink::offset_of(const TextBox* box) const {
  return box == (hex_was_read_ ? hex_.box : text_.box) ? source_offset_ : 0;
}

std::size_t BoxLink::covered_in(const TextBox* box) const {
  if (units_) {
    return box == text_.box ? units_->unit_digits.size() : units_->hex_units;
  }
  if (box == text_.box) return link_->text_units();
  return shaped_ ? shaped_->paste.size() : link_->hex_units();
}

std::vector<bool> BoxLink::counting_units(Span units) const {
  const std::u16string part = reader_of(hex_.box)(units.begin, units.end);
  std::vector<bool> counts(part.size());
  std::transform(part.begin(), part.end(), counts.begin(), is_hex_digit);
  if (units_) {
    // In the part read as SMS, a digit counts when it made some unit of
    // the text: a header's and a PDU field's digits made none.
    const std::vector<Span>& covered = units_->covered;
    const std::size_t from = std::max(units.begin, source_offset_);
    const std::size_t to = std::min(units.begin + counts.size(),
                                    source_offset_ + units_->hex_units);
    if (from >= to) return counts;
    auto range = std::upper_bound(
        covered.begin(), covered.end(), from - source_offset_,
        [](std::size_t unit, Span span) { return unit < span.end; });
    for (std::size_t at = from; at < to; ++at) {
      const std::size_t unit = at - source_offset_;
      while (range != covered.end() && range->end <= unit) ++range;
      if (range == covered.end() || unit < range->begin)
        counts[at - units.begin] = false;
    }
    // Read in a shape, a digit of a wrapper (the 0 of 0x) made nothing
    // either.
    if (const std::optional<Shaped>& shaped = units_->shaped) {
      const std::vector<bool> in_paste = shaped->map.counting_units(
          {from - source_offset_, to - source_offset_}, shaped->paste);
      for (std::size_t k = 0; k < in_paste.size(); ++k)
        if (!in_paste[k]) counts[from - units.begin + k] = false;
    }
    return counts;
  }
  if (!shaped_) return counts;
  // The part read in a shape counts by the shape; what lies outside it was
  // never read, and counts as hex digits do anywhere else.
  const std::size_t from = std::max(units.begin, source_offset_);
  const std::size_t to = std::min(units.begin + counts.size(),
                                  source_offset_ + shaped_->paste.size());
  if (from >= to) return counts;
  const std::vector<bool> in_paste = shaped_->map.counting_units(
      {from - source_offset_, to - source_offset_}, shaped_->paste);
  std::copy(in_paste.begin(), in_paste.end(),
            counts.begin() + static_cast<std::ptrdiff_t>(from - units.begin));
  return counts;
}

Span BoxLink::units_of_digits(Span digits) const {
  if (!shaped_) return shifted(digits, offset_of(hex_.box));
  const Span items = shaped_->map.paste_of(digits, shaped_->paste);
  const std::vector<std::size_t> ends = counting_at_ends(*shaped_, items, 1);
  if (ends.empty()) {
    const std::size_t at = std::min(items.begin, items.end);
    return shifted({at, at}, source_offset_);
  }
  return shifted({ends.front(), ends.back() + 1}, source_offset_);
}

std::optional<Span> BoxLink::digits_of_units(Span units) const {
  // A dump's od groups hold their bytes last to first, so the digits of a
  // group's first units need not come first: the items at each end of the
  // units, as far as the widest group reaches, are all asked.
  constexpr std::size_t kWidestGroup = 16;
  std::optional<Span> digits;
  for (const std::size_t unit : counting_at_ends(
           *shaped_, shifted_back(units, source_offset_), kWidestGroup)) {
    const std::optional<Span> item =
        shaped_->map.digits_of(unit, shaped_->paste);
    if (!item) continue;
    digits = digits ? Span{std::min(digits->begin, item->begin),
                           std::max(digits->end, item->end)}
                    : *item;
  }
  return digits;
}

std::size_t BoxLink::digits_in(Span units) const {
  const auto hex_digits = [this](Span part) {
    const std::u16string read = reader_of(hex_.box)(part.begin, part.end);
    return static_cast<std::size_t>(
        std::count_if(read.begin(), read.end(), is_hex_digit));
  };
  if (units_ && holds()) {
    const std::vector<bool> counts = counting_units(units);
    return static_cast<std::size_t>(
        std::count(counts.begin(), counts.end(), true));
  }
  if (!shaped_ || !holds()) return hex_digits(units);
  // In the part read in a shape, the digits its items there wrote: a
  // character that stands for itself is the digits of its bytes, and a
  // wrapper's digits are none. Around it, the hex digits.
  const Span read{source_offset_, source_offset_ + shaped_->paste.size()};
  const Span inside{std::clamp(units.begin, read.begin, read.end),
                    std::clamp(units.end, read.begin, read.end)};
  std::size_t digits = hex_digits({units.begin, inside.begin}) +
                       hex_digits({inside.end, units.end});
  if (const std::optional<Span> wrote = digits_of_units(inside))
    digits += wrote->end - wrote->begin;
  return digits;
}

std::optional<DigitLink::Made> BoxLink::made_at(const TextBox* box) const {
  if (!holds()) return std::nullopt;
  const Span selection = described_units(box);
  const std::size_t offset = offset_of(box);
  const std::size_t covered = covered_in(box);
  // Outside the part the conversion read, nothing made anything; nor did
  // a selection of nothing, or only of what the Hex box ignored.
  if (selection.begin == selection.end || selection.end <= offset ||
      selection.begin >= offset + covered) {
    return std::nullopt;
  }
  Span in_link{std::clamp(selection.begin, offset, offset + covered) - offset,
               std::clamp(selection.end, offset, offset + covered) - offset};
  if (box == hex_.box && shaped_) {
    // The units of the selection that count, as the digits they wrote.
    const std::optional<Span> digits =
        digits_of_units(shifted(in_link, offset));
    if (!digits) return std::nullopt;
    in_link = *digits;
  } else if (box == hex_.box) {
    const std::u16string part = reader_of(box)(selection.begin, selection.end);
    if (std::none_of(part.begin(), part.end(), is_hex_digit))
      return std::nullopt;
  }
  if (units_) return made_of_units(box, in_link);
  const std::size_t text_offset = offset_of(text_.box);
  const DigitLink::Reader text = reader_of(text_.box, text_offset);
  const DigitLink::Reader hex =
      shaped_ ? DigitLink::Reader(
                    [shaped = shaped_](std::size_t begin, std::size_t end) {
                      const std::u16string& digits = shaped->digits;
                      begin = std::min(begin, digits.size());
                      return digits.substr(begin, std::max(end, begin) - begin);
                    })
              : reader_of(hex_.box, offset_of(hex_.box));
  DigitLink::Made made = box == text_.box ? link_->from_text(in_link, text, hex)
                                          : link_->from_hex(in_link, text, hex);
  if (made.units.begin == made.units.end) return std::nullopt;
  made.units = shifted(made.units, text_offset);
  made.digits = units_of_digits(made.digits);
  return made;
}

std::optional<DigitLink::Made> BoxLink::made_of_units(const TextBox* box,
                                                      Span in_link) const {
  const std::vector<Span>& spans = units_->unit_digits;
  std::optional<Span> text;
  std::optional<Span> digits;
  const auto take = [&digits](Span span) {
    if (span.begin == span.end) return;
    digits = digits ? Span{std::min(digits->begin, span.begin),
                           std::max(digits->end, span.end)}
                    : span;
  };
  if (box == text_.box) {
    // A surrogate pair of UCS-2 user data is one character, its halves
    // never apart.
    Span whole = in_link;
    const DigitLink::Reader read = reader_of(text_.box);
    const auto pair_at = [&read](std::size_t high) {
      const std::u16string units = read(high, high + 2);
      return units.size() == 2 && QChar::isHighSurrogate(units[0]) &&
             QChar::isLowSurrogate(units[1]);
    };
    if (whole.begin > 0 && pair_at(whole.begin - 1)) --whole.begin;
    if (whole.end < spans.size() && whole.end > whole.begin &&
        pair_at(whole.end - 1)) {
      ++whole.end;
    }
    for (std::size_t i = whole.begin; i < whole.end; ++i) take(spans[i]);
    text = whole;
  } else {
    // Septets share octets, so the digits may have helped make more than
    // one character; the parts of a concatenated message are joined in
    // their order, so the characters are looked for in the whole text.
    for (std::size_t i = 0; i < spans.size(); ++i) {
      if (spans[i].begin >= in_link.end || in_link.begin >= spans[i].end)
        continue;
      take(spans[i]);
      text = text ? Span{text->begin, i + 1} : Span{i, i + 1};
    }
  }
  if (!text || !digits) return std::nullopt;
  // Septets are no bytes of an encoding the caret line could name: the
  // link knows the digits alone.
  DigitLink::Made made;
  made.units = *text;
  made.digits = shifted(*digits, source_offset_);
  return made;
}

void BoxLink::caret_moved(TextBox* box) {
  Side& here = side_of(box);
  Side& there = other_than(box);
  const std::array<int, 4> now = state_of(box);
  if (now == here.answered) return;
  here.answered = now;
  here.highlight.reset();
  there.highlight.reset();
  here.made = made_at(box);
  if (here.made) {
    there.highlight =
        there.box == hex_.box ? here.made->digits : here.made->units;
  }
  paint(here);
  paint(there);

  // The other box shows the highlight, its own caret and focus kept.
  if (there.highlight) {
    there.box->show_position(there.box->units().position_of_unit(
        static_cast<qsizetype>(there.highlight->begin)));
  }
  announce_caret();
}

void BoxLink::paint(Side& side) {
  TextBox* box = side.box;
  const QPalette& palette = box->palette();
  const bool linked = holds();
  // Between the selection's colour and the box's, so it reads as neither.
  const QColor selected = palette.color(QPalette::Highlight);
  const QColor base = palette.color(QPalette::Base);
  const QColor highlight =
      QColor::fromRgbF(0.35F * selected.redF() + 0.65F * base.redF(),
                       0.35F * selected.greenF() + 0.65F * base.greenF(),
                       0.35F * selected.blueF() + 0.65F * base.blueF());
  const UnitDocument units = box->units();
  const auto position = [&units](std::size_t unit) {
    return units.position_of_unit(static_cast<qsizetype>(unit));
  };

  QList<QTextEdit::ExtraSelection> spans;
  const auto select = [&](std::size_t begin, std::size_t end) {
    QTextCharFormat format;
    format.setBackground(highlight);
    QTextCursor span(box->document());
    span.setPosition(position(begin));
    span.setPosition(position(end), QTextCursor::KeepAnchor);
    spans.append({span, format});
  };
  HexRowFormats::Shading shading;
  if (side.highlight && linked) {
    const Span span = *side.highlight;
    if (box != hex_.box) {
      select(span.begin, span.end);
    } else if (span.end - span.begin <= kMostSelectedUnits) {
      // Only the digits: the noise between them is no part of any byte.
      const std::vector<bool> digits = counting_units(span);
      std::size_t run = 0;
      for (std::size_t i = 0; i <= digits.size(); ++i) {
        if (i < digits.size() && digits[i]) continue;
        if (i > run) select(span.begin + run, span.begin + i);
        run = i + 1;
      }
    } else {
      shading.highlight_from = position(span.begin);
      shading.highlight_to = position(span.end);
      shading.highlight = highlight;
      shading.counting = counting_;
    }
  }
  if (box == hex_.box) {
    // After reading the Hex box, what was ignored as not hex digits, or
    // as no digit of the shape it was read in.
    if (linked && hex_was_read_) {
      shading.muted_from = position(source_offset_);
      shading.muted_to = position(source_offset_ + covered_in(box));
      shading.muted = muted(palette.color(QPalette::Text), base);
      shading.counting = counting_;
    }
    if (shading.highlight_from == shading.highlight_to &&
        shading.muted_from == shading.muted_to) {
      hex_rows_.clear();
    } else {
      hex_rows_.show(box, shading);
    }
  }

  // Handing a box the same selections again costs it a repaint of each; a
  // move of the other box's caret changes nothing here.
  const Painted painted{side.highlight, linked, box->document(),
                        box->document()->revision(), palette.cacheKey()};
  if (side.painted && *side.painted == painted) return;
  side.painted = painted;
  box->setExtraSelections(spans);
}

std::array<int, 4> BoxLink::state_of(const TextBox* box) const {
  const QTextCursor cursor = box->textCursor();
  return {cursor.anchor(), cursor.position(), box->document()->revision(),
          holds() ? 1 : 0};
}

const TextBox* BoxLink::focused() const {
  return hex_.box->hasFocus()    ? hex_.box
         : text_.box->hasFocus() ? text_.box
                                 : nullptr;
}

CaretFacts BoxLink::caret_facts() const {
  const TextBox* box = focused();
  if (box == nullptr) return {};
  return caret_facts(box, made_at(box));
}

CaretFacts BoxLink::caret_facts(
    const TextBox* box, const std::optional<DigitLink::Made>& made) const {
  const bool in_text = box == text_.box;
  const Span described = described_units(box);
  if (described.begin == described.end) return {};
  const QString part =
      to_qstring(reader_of(box)(described.begin, described.end));
  const auto linked = [&](CaretCharacter facts) {
    if (!units_) facts.bytes = made->bytes;
    facts.digits = made->digits;
    return facts;
  };
  // The encoding the Text box's characters are counted in: the one the
  // link reads, or UTF-16BE, the Hex box's.
  const Encoding encoding =
      holds() && link_ ? link_->encoding() : Encoding::utf16be;

  if (!one_character(part)) {
    if (!in_text) {
      const auto digits = static_cast<qsizetype>(digits_in(described));
      return SelectedDigits{
          static_cast<qsizetype>(count_code_points(units_of(part))), digits};
    }
    SelectedCharacters selected{
        static_cast<qsizetype>(count_code_points(units_of(part))),
        part.size(),
        2 * part.size(),
        Encoding::utf16be,
        0,
        false};
    // Sending the selection as an SMS: what a writer trims to fit.
    const sms::SmsCost cost = sms::sms_cost(units_of(part));
    selected.sms_parts = static_cast<qsizetype>(cost.parts);
    selected.sms_fits_gsm7 = cost.fits_gsm7;
    if (encoding != Encoding::utf16be) {
      // A character the encoding cannot hold has no bytes in it: then the
      // count is of UTF-16BE, as for a text never converted.
      try {
        selected.bytes = static_cast<qsizetype>(
            text_to_bytes(units_of(part), encoding).size());
        selected.encoding = encoding;
      } catch (const CodecError&) {
      }
    }
    return selected;
  }

  CaretCharacter facts;
  facts.units = part;
  if (!in_text && units_ && holds() && described.begin >= source_offset_)
    facts.field = field_at(described.begin - source_offset_);
  if (!made) return facts;
  if (in_text) {
    if (encoding != Encoding::utf16be) {
      // An edit moves the caret before the box reports the change, so the
      // link may be asked once about a character the reading never made,
      // which its encoding need not hold: then there are no bytes to give.
      try {
        facts.encoded = text_to_bytes(units_of(part), encoding);
        facts.encoding = encoding;
      } catch (const CodecError&) {
        facts.encoded.clear();
      }
    }
    return linked(std::move(facts));
  }
  // In the Hex box: the character the digit at the caret helped make.
  const QString made_text =
      to_qstring(reader_of(text_.box)(made->units.begin, made->units.end));
  if (!one_character(made_text)) return facts;
  facts.makes = made_text;
  if (encoding != Encoding::utf16be) {
    try {
      facts.encoded = text_to_bytes(units_of(made_text), encoding);
      facts.encoding = encoding;
    } catch (const CodecError&) {
      facts.encoded.clear();
    }
  }
  return linked(std::move(facts));
}

QString BoxLink::field_at(std::size_t unit) const {
  const Field* narrowest = nullptr;
  for (const Field& field : units_->fields) {
    if (unit < field.units.begin || unit >= field.units.end) continue;
    if (narrowest == nullptr ||
        field.units.end - field.units.begin <
            narrowest->units.end - narrowest->units.begin)
      narrowest = &field;
  }
  return narrowest != nullptr ? narrowest->name : QString();
}

void BoxLink::announce_caret() {
  const TextBox* box = focused();
  // The answer the last move of the focused box got, if it still stands.
  emit caret_changed(box == nullptr ? CaretFacts()
                     : side_of(box).answered == state_of(box)
                         ? caret_facts(box, side_of(box).made)
                         : caret_facts(box, made_at(box)));
}

}  // namespace tavrolin
