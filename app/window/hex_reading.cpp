#include "app/window/hex_reading.h"

#include <QStringView>
#include <algorithm>
#include <utility>

#include "app/box/utf16_bridge.h"

namespace tavrolin {
namespace {

QStringView view(std::u16string_view units) {
  return {units.data(), static_cast<qsizetype>(units.size())};
}

// The offer of the shape the core hints at: its name and the start of its
// text for the status line, and the reading its button takes.
LikelierReading shape_offer(const ShapeHint& hint, QString& name,
                            QString& preview) {
  name = status::shape_name_of(hint.shape);
  preview = to_qstring(hint.preview);
  return LikelierReading{.encoding = hint.encoding,
                         .shape = hint.shape,
                         .button = QStringLiteral("Read as ") + name};
}

// What the automatic reading of every digit, or of a shape's bytes, has
// plainly likelier: the paste in a shape (only for every digit), else its
// bytes in another encoding (in a shape, only one with no mark to take).
void offer_likelier(std::u16string_view hex, const DecodedText& decoded,
                    Shape shape, status::Decoded& done, HexReading& reading) {
  if (shape == Shape::plain) {
    if (const std::optional<ShapeHint> shaped = shape_hint(hex, &decoded)) {
      reading.likelier =
          shape_offer(*shaped, done.likelier_shape, done.likelier_preview);
      return;
    }
  }
  const std::optional<OtherReading> other = likelier_reading(decoded);
  if (!other || (shape != Shape::plain && other->mark_taken())) return;
  done.likelier = other->encoding;
  done.likelier_preview = to_qstring(other->preview);
  done.likelier_takes_mark = other->mark_taken();
  reading.likelier = LikelierReading{
      .encoding = other->encoding,
      .mark_bytes = other->mark_bytes,
      .button = QStringLiteral("Read as ") + status::name_of(other->encoding)};
}

QString name_of(sms::SmsKind kind) {
  const std::string_view name = sms::sms_kind_name(kind);
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QStringList sentences(const std::vector<std::string>& notes) {
  QStringList shown;
  for (const std::string& note : notes) shown << QString::fromStdString(note);
  return shown;
}

// `digits` read as SMS, as `kind` says, into `reading`.
void read_sms_as(std::u16string_view digits, sms::SmsKind kind,
                 status::Decoded& done, HexReading& reading) {
  done.sms = name_of(kind);
  if (kind == sms::SmsKind::pdu) {
    sms::SmsReading read = sms::read_sms(digits);
    done.pdus = read.messages.size();
    done.bytes = read.hex_digits / 2;
    for (const sms::SmsMessage& message : read.messages)
      done.notes << sentences(message.notes);
    done.notes << sentences(read.notes);
    reading.text = std::move(read.text);
    reading.messages = std::move(read.messages);
    reading.unit_digits = std::move(read.unit_digits);
    return;
  }
  sms::Gsm7Reading read = kind == sms::SmsKind::gsm7_packed
                              ? sms::read_gsm7_packed(digits)
                              : sms::read_gsm7_unpacked(digits);
  done.bytes = read.hex_digits / 2;
  done.ignored = read.ignored;
  done.notes = sentences(read.notes);
  reading.text = std::move(read.text);
  reading.unit_digits = std::move(read.unit_digits);
}

// An SMS reading of `hex` plainly likelier than `automatic`: a PDU that
// reads whole (`pdu`), the strongest evidence a paste can give and offered
// before any other, or GSM 7-bit text, the weakest and offered after all.
std::optional<LikelierReading> sms_offer(std::u16string_view hex,
                                         const DecodedText& automatic, bool pdu,
                                         QString& name, QString& preview) {
  const std::optional<sms::SmsHint> hint =
      sms::likelier_sms_reading(hex, automatic);
  if (!hint || (hint->kind == sms::SmsKind::pdu) != pdu) return std::nullopt;
  name = name_of(hint->kind);
  preview = to_qstring(hint->preview);
  LikelierReading offer;
  offer.sms = hint->kind;
  offer.button = QStringLiteral("Read as ") + name;
  return offer;
}

// An SMS reading of a shape's canonical digits, its spans moved to the
// units of the paste that wrote them: each character's, in one read, and
// each PDU's and field's.
void to_paste_units(std::u16string_view hex, const ShapeMap& map,
                    HexReading& reading) {
  std::vector<ShapeMap::Span> digits(reading.unit_digits.size());
  std::transform(reading.unit_digits.begin(), reading.unit_digits.end(),
                 digits.begin(), [](sms::Span span) {
                   return ShapeMap::Span{span.begin, span.end};
                 });
  digits = map.paste_of_each(digits, hex);
  std::transform(digits.begin(), digits.end(), reading.unit_digits.begin(),
                 [](ShapeMap::Span span) {
                   return sms::Span{span.begin, span.end};
                 });
  const auto in_paste = [&](sms::Span& span) {
    const ShapeMap::Span units = map.paste_of({span.begin, span.end}, hex);
    span = {units.begin, units.end};
  };
  for (sms::SmsMessage& message : reading.messages) {
    in_paste(message.digits);
    for (sms::Field& field : message.fields) in_paste(field.digits);
  }
}

// A paste the chosen shape could not read may be written in another
// shape, or be hex that Written as: Automatic reads: offered as the status
// line offers any likelier reading, so that a shape chosen once does not
// stand in the way of the next paste.
void offer_every_digit(std::u16string_view hex, const HexChoices& choices,
                       status::Unreadable& refused, HexReading& reading) {
  if (choices.sms) return;
  const Shape other = recognise_shape(hex);
  if (other != Shape::plain) {
    if (other == choices.shape) return;
    if (const std::optional<ShapeHint> shaped = shape_hint(hex, nullptr)) {
      reading.likelier = shape_offer(*shaped, refused.likelier_shape,
                                     refused.likelier_preview);
    }
    return;
  }
  std::u16string text;
  try {
    text = (choices.encoding == Encoding::none
                ? decode_hex(hex)
                : decode_hex_as(hex, choices.encoding))
               .text;
  } catch (const CodecError&) {
    return;
  }
  if (text.empty()) return;
  refused.likelier_shape = status::shape_name_of(Shape::plain);
  // As long as the core's hints make their previews.
  constexpr std::size_t kPreviewUnits = 24;
  std::u16string preview = text.substr(0, kPreviewUnits);
  if (preview.size() < text.size() && is_high_surrogate(preview.back()))
    preview.pop_back();
  refused.likelier_preview = to_qstring(preview);
  reading.likelier = LikelierReading{
      .encoding = choices.encoding,
      .button = QStringLiteral("Read as ") + refused.likelier_shape,
      .every_digit = true};
}

}  // namespace

HexReading read_hex(std::u16string_view hex, HexChoices choices, bool selection,
                    bool mark_taken) {
  HexReading reading;
  const bool automatic = choices.encoding == Encoding::none && !choices.sms;
  try {
    ShapedHex shaped;
    std::u16string_view digits = hex;
    if (choices.shape != Shape::plain) {
      shaped = read_shape(hex, choices.shape);
      digits = shaped.digits;
    }
    if (choices.sms) {
      status::Decoded done;
      read_sms_as(digits, *choices.sms, done, reading);
      done.characters = static_cast<qsizetype>(count_code_points(reading.text));
      done.selection = selection;
      if (choices.shape != Shape::plain) {
        done.shape = status::shape_name_of(choices.shape);
        done.left_out = status::left_out(shaped.counts);
      }
      reading.outcome = done;
      // No encoding made this text: the window links it by unit_digits.
      reading.link = DigitLink::decoded({}, DecodedText{});
      if (choices.shape != Shape::plain) {
        reading.shaped = BoxLink::Shaped{
            std::u16string(hex), ShapeMap::build(hex, choices.shape), {}};
        to_paste_units(hex, reading.shaped->map, reading);
      }
      return reading;
    }
    // Units and code points are UTF-16BE whatever the choice of encoding.
    const Encoding encoding =
        shaped.utf16be ? Encoding::utf16be : choices.encoding;
    DecodedText decoded = encoding == Encoding::none
                              ? decode_hex(digits)
                              : decode_hex_as(digits, encoding);
    status::Decoded done;
    done.encoding = decoded.encoding;
    done.bytes = decoded.bytes();
    done.characters = static_cast<qsizetype>(count_code_points(decoded.text));
    done.ignored = decoded.ignored;
    // An x is never a digit, so "0x" is looked for only when some
    // character was dropped.
    done.zero_x = decoded.ignored > 0 && status::holds_zero_x(view(hex));
    done.chosen = !automatic && !shaped.utf16be;
    done.selection = selection;
    done.mark_taken = mark_taken;
    if (choices.shape != Shape::plain) {
      done.shape = status::shape_name_of(choices.shape);
      done.left_out = status::left_out(shaped.counts);
    }
    if (automatic && choices.shape == Shape::plain) {
      reading.likelier = sms_offer(hex, decoded, true, done.likelier_sms,
                                   done.likelier_preview);
    }
    if (automatic && !shaped.utf16be && !reading.likelier)
      offer_likelier(hex, decoded, choices.shape, done, reading);
    if (automatic && choices.shape == Shape::plain && !reading.likelier) {
      reading.likelier = sms_offer(hex, decoded, false, done.likelier_sms,
                                   done.likelier_preview);
    }
    if (choices.shape == Shape::plain) {
      reading.link = DigitLink::decoded(hex, decoded);
    } else {
      reading.link = DigitLink::decoded(shaped.digits, decoded);
      reading.shaped = BoxLink::Shaped{std::u16string(hex),
                                       ShapeMap::build(hex, choices.shape),
                                       std::move(shaped.digits)};
    }
    reading.outcome = done;
    reading.text = std::move(decoded.text);
  } catch (const OddHexDigitCount& odd) {
    status::OddDigits refused;
    refused.hex_digits = odd.hex_digits();
    refused.zero_x = status::holds_zero_x(view(hex));
    if (automatic) {
      // The sentence names an SMS reading as it names a shape.
      reading.likelier =
          sms_offer(hex, DecodedText{}, true, refused.likelier_shape,
                    refused.likelier_preview);
    }
    if (automatic && !reading.likelier) {
      if (const std::optional<ShapeHint> shaped = shape_hint(hex, nullptr)) {
        reading.likelier = shape_offer(*shaped, refused.likelier_shape,
                                       refused.likelier_preview);
      }
    }
    reading.outcome = refused;
    reading.failure = QString::fromUtf8(odd.what());
  } catch (const NotInShape& misfit) {
    reading.failure = QString::fromUtf8(misfit.what());
    status::Unreadable refused{reading.failure};
    offer_every_digit(hex, choices, refused, reading);
    reading.outcome = refused;
    reading.unreadable = DigitLink::Span{misfit.begin(), misfit.end()};
  } catch (const sms::MalformedPdu& malformed) {
    reading.failure = QString::fromUtf8(malformed.what());
    reading.outcome = status::Unreadable{reading.failure};
    if (choices.shape == Shape::plain) {
      reading.unreadable =
          DigitLink::Span{malformed.digits().begin, malformed.digits().end};
    }
  } catch (const MalformedBytes& malformed) {
    reading.failure = QString::fromUtf8(malformed.what());
    reading.outcome = status::Unreadable{reading.failure};
    DigitLink::Span digits{malformed.hex_begin(), malformed.hex_end()};
    // Digits of a shaped reading stand for the items that wrote them.
    if (choices.shape != Shape::plain) {
      digits = ShapeMap::build(hex, choices.shape).paste_of(digits, hex);
    }
    reading.unreadable = digits;
  } catch (const CodecError& error) {
    reading.failure = QString::fromUtf8(error.what());
    reading.outcome = status::Unreadable{reading.failure};
  }
  return reading;
}

}  // namespace tavrolin
