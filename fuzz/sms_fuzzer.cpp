// Feeds arbitrary input to the SMS readers: whole pastes, PDUs written as
// hex with and without an AT header, and packed septets. Checks that every
// span they give lies in the paste, that each unit of text has its digits,
// that no unpaired surrogate comes out, that the one failure is a
// CodecError, and that the two GSM 7-bit decoders agree.
//
// The first byte picks the bit offset of the septets (modulo 7) and the
// length the AT header claims (the input's own, or one off).
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "sms/sms.h"

namespace tavrolin::fuzzing {
namespace {

bool has_unpaired_surrogate(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_high_surrogate(text[i])) {
      if (i + 1 == text.size() || !is_low_surrogate(text[i + 1])) return true;
      ++i;
    } else if (is_low_surrogate(text[i])) {
      return true;
    }
  }
  return false;
}

void check_span(sms::Span span, std::u16string_view paste, const char* what) {
  if (span.begin > span.end || span.end > paste.size()) fail(what, paste);
}

void check_reading(std::u16string_view paste) {
  sms::SmsReading reading;
  try {
    reading = sms::read_sms(paste);
  } catch (const sms::MalformedPdu& error) {
    check_span(error.digits(), paste, "refusal's span outside the paste");
    return;
  } catch (const CodecError&) {
    return;
  }
  if (reading.messages.empty()) fail("read with no message", paste);
  if (reading.unit_digits.size() != reading.text.size())
    fail("text and its spans differ in length", paste);
  if (has_unpaired_surrogate(reading.text))
    fail("unpaired surrogate in the text", paste);
  for (const sms::Span span : reading.unit_digits)
    check_span(span, paste, "a unit's digits outside the paste");
  for (const sms::SmsMessage& message : reading.messages) {
    check_span(message.digits, paste, "a PDU's digits outside the paste");
    if (message.unit_digits.size() != message.text.size())
      fail("a message's text and spans differ in length", paste);
    for (const sms::Field& field : message.fields)
      check_span(field.digits, paste, "a field outside the paste");
  }
}

void check_gsm7(std::u16string_view hex) {
  for (const bool packed : {true, false}) {
    try {
      const sms::Gsm7Reading reading =
          packed ? sms::read_gsm7_packed(hex) : sms::read_gsm7_unpacked(hex);
      if (reading.unit_digits.size() != reading.text.size())
        fail("GSM 7-bit text and spans differ in length", hex);
      for (const sms::Span span : reading.unit_digits)
        check_span(span, hex, "GSM 7-bit span outside the input");
    } catch (const CodecError&) {
    }
  }
}

std::u16string hex_of(const std::uint8_t* data, std::size_t size) {
  static constexpr char16_t digits[] = u"0123456789ABCDEF";
  std::u16string hex;
  for (std::size_t i = 0; i < size; ++i) {
    hex += digits[data[i] >> 4];
    hex += digits[data[i] & 0xF];
  }
  return hex;
}

}  // namespace
}  // namespace tavrolin::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace tavrolin;
  using namespace tavrolin::fuzzing;
  // Each byte as one unit, as a pasted AT log reaches the reader.
  check_reading(std::u16string(data, data + size));
  if (size == 0) return 0;
  // The rest as a PDU's bytes, bare and behind a header.
  const std::u16string hex = hex_of(data + 1, size - 1);
  check_reading(hex);
  const std::string claimed = std::to_string(size - 1 - (data[0] & 1));
  check_reading(u"+CMGL: 1,0,," +
                std::u16string(claimed.begin(), claimed.end()) + u"\r\n" + hex);
  check_gsm7(hex);
  // The two septet decoders agree at every offset the first byte picks.
  const std::string_view octets(reinterpret_cast<const char*>(data + 1),
                                size - 1);
  const unsigned offset = data[0] % 7;
  const std::size_t count = sms::septets_without_length(octets, offset);
  const sms::Gsm7Text fast = sms::decode_gsm7_packed(octets, count, offset);
  const sms::Gsm7Text plain =
      sms::decode_gsm7(sms::unpack_septets(octets, count, offset));
  if (fast.text != plain.text || fast.unknown_escapes != plain.unknown_escapes)
    fail("packed and unpacked decoders differ", hex);
  // Text without odd escapes writes back to the same septets.
  if (plain.unknown_escapes.empty() &&
      sms::decode_gsm7(sms::encode_gsm7(plain.text)).text != plain.text)
    fail("GSM 7-bit text does not write back", hex);
  (void)sms::sms_cost(std::u16string(data, data + size));
  return 0;
}
