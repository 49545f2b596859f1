#include "app/window/hex_reading.h"

#include <QStringView>
#include <utility>

#include "app/box/utf16_bridge.h"

namespace tavrolin {
namespace {

QStringView view(std::u16string_view units) {
  return {units.data(), static_cast<qsizetype>(units.size())};
}

// What the automatic reading of every digit, or of a shape's bytes, has
// plainly likelier: the paste in a shape (only for every digit), else its
// bytes in another encoding (in a shape, only one with no mark to take).
void offer_likelier(std::u16string_view hex, const DecodedText& decoded,
                    Shape shape, status::Decoded& done, HexReading& reading) {
  if (shape == Shape::plain) {
    if (const std::optional<ShapeHint> shaped = shape_hint(hex, &decoded)) {
      done.likelier_shape = status::shape_name_of(shaped->shape);
      done.likelier_preview = to_qstring(shaped->preview);
      reading.likelier =
          LikelierReading{shaped->encoding, 0, shaped->shape,
                          QStringLiteral("Read as ") + done.likelier_shape};
      return;
    }
  }
  const std::optional<OtherReading> other = likelier_reading(decoded);
  if (!other || (shape != Shape::plain && other->mark_taken())) return;
  done.likelier = other->encoding;
  done.likelier_preview = to_qstring(other->preview);
  done.likelier_takes_mark = other->mark_taken();
  reading.likelier = LikelierReading{
      other->encoding, other->mark_bytes, Shape::plain,
      QStringLiteral("Read as ") + status::name_of(other->encoding)};
}

}  // namespace

HexReading read_hex(std::u16string_view hex, HexChoices choices, bool selection,
                    bool mark_taken) {
  HexReading reading;
  const bool automatic = choices.encoding == Encoding::none;
  try {
    ShapedHex shaped;
    std::u16string_view digits = hex;
    if (choices.shape != Shape::plain) {
      shaped = read_shape(hex, choices.shape);
      digits = shaped.digits;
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
    if (automatic && !shaped.utf16be)
      offer_likelier(hex, decoded, choices.shape, done, reading);
    // Which characters of a shaped paste made which character is not
    // linked: the link holds nothing.
    reading.link = choices.shape == Shape::plain
                       ? DigitLink::decoded(hex, decoded)
                       : DigitLink::decoded({}, DecodedText{});
    reading.outcome = done;
    reading.text = std::move(decoded.text);
  } catch (const OddHexDigitCount& odd) {
    status::OddDigits refused;
    refused.hex_digits = odd.hex_digits();
    refused.zero_x = status::holds_zero_x(view(hex));
    if (automatic) {
      if (const std::optional<ShapeHint> shaped = shape_hint(hex, nullptr)) {
        refused.likelier_shape = status::shape_name_of(shaped->shape);
        refused.likelier_preview = to_qstring(shaped->preview);
        reading.likelier = LikelierReading{
            shaped->encoding, 0, shaped->shape,
            QStringLiteral("Read as ") + refused.likelier_shape};
      }
    }
    reading.outcome = refused;
    reading.failure = QString::fromUtf8(odd.what());
  } catch (const NotInShape& misfit) {
    reading.failure = QString::fromUtf8(misfit.what());
    reading.outcome = status::Unreadable{reading.failure};
    reading.unreadable = DigitLink::Span{misfit.begin(), misfit.end()};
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
