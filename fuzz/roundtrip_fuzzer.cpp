// Feeds arbitrary text to the encoder and the result back to the decoder:
// encoding must fail exactly on an unpaired surrogate, match ICU's UTF-16BE
// otherwise, and the text must come back whenever it has two units or none.
#include <cstdint>
#include <cstring>
#include <string>

#include "codec/hex_codec.h"
#include "fuzz_check.h"
#include "tests/support/reference_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using tavrolin::fuzzing::fail;
  namespace reference = tavrolin::reference;

  std::u16string text(size / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);

  const auto bytes = reference::utf16be_bytes(text);
  if (bytes.has_value() == reference::has_unpaired_surrogate(text)) {
    fail("ICU disagrees with itself on unpaired surrogates", text);
  }
  std::u16string hex;
  try {
    hex = tavrolin::text_to_utf16be_hex(text);
  } catch (const tavrolin::CodecError&) {
    if (bytes) fail("encoding failed on well-formed text", text);
    return 0;
  }
  if (!bytes) fail("encoding took an unpaired surrogate", text);
  if (hex != reference::upper_hex(*bytes)) fail("hex differs from ICU", text);

  const tavrolin::DecodedText back = tavrolin::decode_hex(hex);
  if (text.size() == 1) {
    // One unit takes the UTF-8 or Latin-1 step; the reference knows which.
    const tavrolin::DecodedText expected = reference::decode_bytes(*bytes);
    if (back.text != expected.text || back.encoding != expected.encoding) {
      fail("one unit decoded unlike the reference", text);
    }
    return 0;
  }
  if (back.text != text) fail("text did not come back", text);
  const auto step =
      text.empty() ? tavrolin::Encoding::none : tavrolin::Encoding::utf16be;
  if (back.encoding != step) fail("came back by the wrong step", text);
  return 0;
}
