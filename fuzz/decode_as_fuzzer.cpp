// Feeds arbitrary input to decode_hex_as with an encoding the first byte
// picks, and checks it against ICU reading the same bytes as that encoding
// alone: the text, the refusal and where it lies, the one odd-digit failure;
// and that reading as the encoding the cascade reported gives its text.
//
// The first byte modulo 5 picks the encoding in the order of the enum: none,
// UTF-16BE, UTF-16LE, UTF-8, ISO-8859-1, so a corpus file that starts with A,
// B, C, D or E reads as that one.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "codec/hex_codec.h"
#include "fuzz_check.h"
#include "tests/support/reference_codec.h"

namespace tavrolin::fuzzing {
namespace {

bool is_digit(char16_t unit) {
  return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f') ||
         (unit >= u'A' && unit <= u'F');
}

void check_refusal(std::u16string_view hex, const reference::Bytes& bytes,
                   Encoding encoding, const MalformedBytes& error) {
  const reference::StrictDecoding expected =
      reference::decode_bytes_as(bytes, encoding);
  if (expected.text) fail("refused bytes that ICU reads", hex);
  if (error.encoding() != encoding) fail("refusal names another encoding", hex);
  if (expected.error_offset && *expected.error_offset != error.byte_offset())
    fail("fault at another byte than ICU's", hex);
  const std::size_t begin = error.hex_begin();
  const std::size_t end = error.hex_end();
  if (begin >= end || end > hex.size()) fail("span outside the input", hex);
  if (!is_digit(hex[begin]) || !is_digit(hex[end - 1]))
    fail("span does not start and end on digits", hex);
  std::size_t before = 0;
  for (std::size_t i = 0; i < begin; ++i) before += is_digit(hex[i]);
  if (before != 2 * error.byte_offset())
    fail("span does not start at the byte's first digit", hex);
}

void check_reading(std::u16string_view hex, Encoding encoding) {
  if (encoding == Encoding::none) {
    try {
      (void)decode_hex_as(hex, encoding);
    } catch (const std::invalid_argument&) {
      return;
    }
    fail("no argument error for Encoding::none", hex);
  }
  const auto bytes = reference::bytes_of_hex(hex);
  if (!bytes) {
    try {
      (void)decode_hex_as(hex, encoding);
    } catch (const OddHexDigitCount&) {
      return;
    }
    fail("odd digit count: no failure", hex);
  }
  try {
    const DecodedText actual = decode_hex_as(hex, encoding);
    const reference::StrictDecoding expected =
        reference::decode_bytes_as(*bytes, encoding);
    if (!expected.text) fail("read bytes that ICU refuses", hex);
    if (actual.text != *expected.text) fail("text differs", hex);
    if (actual.encoding != (bytes->empty() ? Encoding::none : encoding))
      fail("wrong encoding reported", hex);
  } catch (const MalformedBytes& error) {
    check_refusal(hex, *bytes, encoding, error);
  }

  // The cascade's reading, and any likelier one it hints at, read alone.
  const DecodedText automatic = decode_hex(hex);
  if (automatic.encoding != Encoding::none &&
      decode_hex_as(hex, automatic.encoding).text != automatic.text)
    fail("reading as the cascade's encoding differs from the cascade", hex);
  if (const auto other = likelier_reading(automatic)) {
    const DecodedText reading = decode_hex_as(hex, other->encoding);
    std::u16string_view text = reading.text;
    // A mark the reading takes is its first unit, and left out.
    if (other->mark_taken()) {
      if (text.empty() || text.front() != u'\uFEFF')
        fail("a mark taken that the reading does not start with", hex);
      text.remove_prefix(1);
    }
    if (text.substr(0, other->preview.size()) != other->preview)
      fail("preview is not how the other reading starts", hex);
  }
}

}  // namespace
}  // namespace tavrolin::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using tavrolin::Encoding;
  using tavrolin::fuzzing::check_reading;
  if (size == 0) return 0;
  const auto encoding = static_cast<Encoding>(data[0] % 5);
  ++data;
  --size;
  // The rest as UTF-16 units, as a pasted text reaches the decoder.
  std::u16string units(size / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
  check_reading(units, encoding);
  // Each byte as one unit: most inputs then hold digits.
  check_reading(std::u16string(data, data + size), encoding);
  // The byte string itself, written as grouped hex, so that the fuzzer
  // steers the bytes one by one.
  std::u16string grouped;
  for (std::size_t i = 0; i < size; ++i) {
    static constexpr char16_t digits[] = u"0123456789abcdef";
    if (i % 2 == 0 && i != 0) grouped += u' ';
    grouped += digits[data[i] >> 4];
    grouped += digits[data[i] & 0xF];
  }
  check_reading(grouped, encoding);
  return 0;
}
