// Feeds arbitrary input to the shape reader, the recogniser, the map and
// the hint, and checks what holds for every paste: a refusal names units of
// the paste, a reading gives two uppercase digits a byte, the map covers
// the same digits and leads from a byte to an item that made it and back, the
// recognised shape reads, and the hint's preview is whole. The input's bytes
// are also written out in four shapes and must read back as themselves.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "codec/hex_codec.h"
#include "codec/kernels.h"
#include "fuzz_check.h"

namespace tavrolin::fuzzing {
namespace {

constexpr Shape kShapes[] = {
    Shape::plain,       Shape::bytes_0x, Shape::units_0x,
    Shape::x_escapes,   Shape::percent,  Shape::u_escapes,
    Shape::code_points, Shape::hex_dump, Shape::at_reply};

bool is_upper_digit(char16_t unit) {
  return (unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'F');
}

std::optional<ShapedHex> check_reading(std::u16string_view paste, Shape shape) {
  std::optional<ShapedHex> shaped;
  try {
    shaped = read_shape(paste, shape);
  } catch (const NotInShape& error) {
    if (error.shape() != shape) fail("refusal names another shape", paste);
    if (error.begin() > error.end() || error.end() > paste.size())
      fail("refusal span outside the paste", paste);
    if (std::strncmp(error.what(), "Not ", 4) != 0)
      fail("refusal is not worded as the others", paste);
  } catch (const OddHexDigitCount&) {
    if (shape != Shape::plain) fail("odd digits from a shape", paste);
  }
  bool mapped = true;
  std::optional<ShapeMap> map;
  try {
    map = ShapeMap::build(paste, shape);
  } catch (const CodecError&) {
    mapped = false;
  }
  if (mapped != shaped.has_value()) fail("map and reading disagree", paste);
  if (!shaped) return shaped;
  const std::u16string& digits = shaped->digits;
  if (digits.size() % 2 != 0) fail("odd canonical digits", paste);
  for (const char16_t unit : digits)
    if (!is_upper_digit(unit)) fail("canonical digit not uppercase", paste);
  if (shaped->utf16be !=
      (shape == Shape::units_0x || shape == Shape::u_escapes ||
       shape == Shape::code_points))
    fail("wrong reading for the shape", paste);
  if (shape == Shape::u_escapes || shape == Shape::code_points) {
    try {
      (void)decode_hex_as(digits, Encoding::utf16be);
    } catch (const CodecError&) {
      fail("code points that are not well-formed UTF-16", paste);
    }
  }
  if (map->digit_count() != digits.size())
    fail("map covers other digits", paste);
  // A few bytes, each led to its item and back.
  const std::size_t bytes = digits.size() / 2;
  for (const std::size_t byte : {std::size_t{0}, bytes / 2, bytes - 1}) {
    if (bytes == 0) break;
    const DigitLink::Span span = map->paste_of({2 * byte, 2 * byte + 2}, paste);
    if (span.begin >= span.end || span.end > paste.size())
      fail("a byte maps outside the paste", paste);
    const auto back = map->digits_of(span.begin, paste);
    if (!back || back->begin > 2 * byte || back->end < 2 * byte + 2)
      fail("an item does not lead back to its byte", paste);
    const std::vector<bool> counting = map->counting_units(span, paste);
    if (counting.size() != span.end - span.begin ||
        std::find(counting.begin(), counting.end(), true) == counting.end())
      fail("no unit of an item counts", paste);
  }
  return shaped;
}

void check_paste(std::u16string_view paste) {
  for (const Shape shape : kShapes) (void)check_reading(paste, shape);
  const Shape recognised = recognise_shape(paste);
  if (recognised != Shape::plain) {
    try {
      (void)read_shape(paste, recognised);
    } catch (const CodecError&) {
      fail("the recognised shape does not read", paste);
    }
  }
  std::optional<DecodedText> automatic;
  try {
    automatic = decode_hex(paste);
  } catch (const CodecError&) {
  }
  const std::optional<DecodedText> before = automatic;
  const auto hint = shape_hint(paste, automatic ? &*automatic : nullptr, 5);
  if (before && automatic->text != before->text)
    fail("the hint changed the automatic reading", paste);
  if (hint) {
    if (hint->shape != recognised) fail("hint of another shape", paste);
    if (hint->preview.size() > 5) fail("preview too long", paste);
    if (!hint->preview.empty() && is_high_surrogate(hint->preview.back()))
      fail("preview ends inside a pair", paste);
  }
}

// The bytes written out in a shape, and the digits they must read as.
void check_written(const std::uint8_t* data, std::size_t size) {
  std::u16string expected;
  std::u16string array = u"const uint8_t b[] = {";
  std::u16string escapes = u"b'";
  std::u16string percent;
  std::u16string dump;
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  for (std::size_t i = 0; i < size; ++i) {
    const char16_t high = kDigits[data[i] >> 4];
    const char16_t low = kDigits[data[i] & 0xF];
    expected += {high, low};
    array += {u'0', u'x', high, low, u',', u' '};
    escapes += {u'\\', u'x', high, low};
    percent += {u'%', high, low};
    if (i % 16 == 0) {
      char offset[32];
      std::snprintf(offset, sizeof offset, "%s%08zx:", i == 0 ? "" : "\n", i);
      for (const char* c = offset; *c != '\0'; ++c) dump += char16_t(*c);
    }
    dump += {u' ', high, low};
  }
  array += u"};";
  escapes += u"'";
  if (size == 0) return;
  const std::pair<Shape, const std::u16string*> written[] = {
      {Shape::bytes_0x, &array},
      {Shape::x_escapes, &escapes},
      {Shape::percent, &percent},
      {Shape::hex_dump, &dump}};
  for (const auto& [shape, paste] : written) {
    if (recognise_shape(*paste) != shape)
      fail("written shape not recognised", *paste);
    if (read_shape(*paste, shape).digits != expected)
      fail("written shape reads other bytes", *paste);
  }
}

// The runs of items in each fixed form as every kernel set reads them, from
// each unit that starts one, against the scalar loop. Input and room are
// exactly as long as a set may use, so the sanitizers see any access past
// them.
void check_item_runs(const std::u16string& paste) {
  using namespace tavrolin::detail;
  for (const ItemForm& form : {kBytes0x, kUnits0x, kByteEscapes, kPercentBytes,
                               kUnitEscapes, kCodePoints}) {
    for (std::size_t from = 0; from < paste.size(); ++from) {
      if ((form.fold_prefix ? paste[from] | 0x20 : paste[from]) != form.prefix)
        continue;
      const std::vector<char16_t> in(
          paste.begin() + static_cast<std::ptrdiff_t>(from), paste.end());
      std::vector<char16_t> want(2 * in.size() / 3 + 64);
      const ItemRun want_run =
          scalar_read_item_run(in.data(), in.size(), form, want.data());
      for (const KernelSet& set : runnable_kernel_sets()) {
        std::vector<char16_t> got(2 * in.size() / 3 + 64);
        const ItemRun got_run =
            set.kernels->read_item_run(in.data(), in.size(), form, got.data());
        if (got_run.end != want_run.end || got_run.items != want_run.items)
          fail("a run of items ends elsewhere", paste);
        const auto kept =
            static_cast<std::ptrdiff_t>(form.digits * want_run.items);
        if (!std::equal(want.begin(), want.begin() + kept, got.begin()))
          fail("a run of items hands out other digits", paste);
      }
      // Later starts inside this run read the same; go on after it.
      if (want_run.end > 1) from += want_run.end - 1;
    }
  }
}

}  // namespace
}  // namespace tavrolin::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace tavrolin::fuzzing;
  // Shapes are read whole, several times over: keep each run short.
  if (size > 4096) return 0;
  // Each byte as one unit: the wrappers are ASCII, so most inputs reach
  // deep into the readers.
  check_paste(std::u16string(data, data + size));
  check_item_runs(std::u16string(data, data + size));
  // The input as UTF-16 units, as a pasted text reaches the reader.
  std::u16string units(size / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
  check_paste(units);
  check_written(data, size > 300 ? 300 : size);
  return 0;
}
