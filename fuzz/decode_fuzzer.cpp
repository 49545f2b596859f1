// Feeds arbitrary input to the decoder as hex text and checks it against the
// ICU reference: the step of the cascade, the text, the one failure, and that
// no unpaired surrogate comes out.
#include <cstdint>
#include <cstring>
#include <string>

#include "codec/hex_codec.h"
#include "fuzz_check.h"
#include "tests/support/reference_codec.h"

namespace tavrolin::fuzzing {
namespace {

void check_decoding(std::u16string_view hex) {
  const auto bytes = reference::bytes_of_hex(hex);
  if (!bytes) {
    try {
      (void)decode_hex(hex);
    } catch (const CodecError& error) {
      if (std::strcmp(error.what(), "Hex length must be even.") != 0) {
        fail("odd digit count: wrong message", hex);
      }
      return;
    }
    fail("odd digit count: no failure", hex);
  }
  const DecodedText expected = reference::decode_bytes(*bytes);
  const DecodedText actual = decode_hex(hex);
  if (actual.encoding != expected.encoding) fail("step differs", hex);
  if (actual.text != expected.text) fail("text differs", hex);
  if (reference::has_unpaired_surrogate(actual.text)) {
    fail("unpaired surrogate in the result", hex);
  }
  if (decode_hex_auto(hex) != actual.text) fail("decode_hex_auto differs", hex);
}

}  // namespace
}  // namespace tavrolin::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using tavrolin::fuzzing::check_decoding;
  // The input as UTF-16 units, as a pasted text reaches the decoder.
  std::u16string units(size / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
  check_decoding(units);
  // Each byte as one unit: most inputs then hold digits, and no unit is
  // above U+00FF.
  check_decoding(std::u16string(data, data + size));
  // The input as the byte string itself, written as grouped hex, so that the
  // fuzzer steers the cascade byte by byte.
  std::u16string grouped;
  for (std::size_t i = 0; i < size; ++i) {
    static constexpr char16_t digits[] = u"0123456789abcdef";
    if (i % 2 == 0 && i != 0) grouped += u' ';
    grouped += digits[data[i] >> 4];
    grouped += digits[data[i] & 0xF];
  }
  check_decoding(grouped);
  return 0;
}
