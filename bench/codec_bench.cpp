// Throughput of both conversions against a memcpy of the same hex size, and
// the peak memory one call allocates. All rates count hex bytes (UTF-16), so
// each case and its memcpy line compare directly; a summary at the end gives
// the ratio of their times. Sizes name the text in UTF-16 bytes: the hex of
// "1MiB" is 4 MiB, its grouped form ("0048 0069 ...", 16 groups a line) 5 MiB.
// "peak/out" is the most memory one call held at once, over its result.
// decode_as/<encoding>/<size> reads the hex of text in that encoding as that
// encoding alone; its baseline is decode_auto, the cascade on the same hex,
// whose label says where the cascade landed. likelier/<encoding>/<size> is
// likelier_reading on the cascade's result, against the same baseline.
// There the size counts the bytes the hex stands for; utf8_odd is one byte
// short of it, which keeps the cascade off UTF-16.
// format_as/<style>/<kind>/1MiB writes the text in one "Copy Hex As" style,
// against encode of the same text; its rate counts what it wrote.
// link/... builds the DigitLink after the decode of the same hex, against
// that decode; "B/kdigit" is what the link keeps per thousand digits.
// link_query/... asks for one character from the text and one digit from
// the grouped hex, at random places, through readers that copy.
// shape_recognise/plain/<size> is recognise_shape on plain hex digits of
// that size, against shape_decode/plain/<size>, decode_hex on the same paste
// (goal: 0.1x or less). shape_read/<shape>/<size> reads the same bytes
// written in that shape and decodes the canonical digits, against
// shape_decode/plain on the plain digits of the same bytes; for bytes_0x
// also against shape_decode/bytes_0x, decode_hex on the 0x paste itself,
// which reads as many characters. There the size counts the bytes: the
// plain paste of 16MiB is 64 MiB of UTF-16, its 0x paste 192 MiB.
// utf8_step/<mix>/<size> is the UTF-8 to UTF-16 step alone, into room made
// beforehand, on texts of one kind (ascii, latin: prose with accents, cjk,
// emoji, mixed); the size counts UTF-8 bytes and so do the rates. Its
// baselines in the same run are the scalar step, memcpy of the bytes, and,
// where the build found them, Qt's QStringDecoder and ICU's u_strFromUTF8.
// encode_inner and decode_as_inner are the kernels a public call runs, on
// room made beforehand: the baselines of encode and decode_as.
// The kernel set is the fastest the processor runs, or the one that
// TAVROLIN_KERNELS names; the first lines of the output say which.
//   codec_bench [--fresh_pages] [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "codec/hex_codec.h"
#include "codec/kernels.h"
#include "freed_pages.h"

#if defined(TAVROLIN_BENCH_QT)
#include <QByteArrayView>
#include <QStringDecoder>
#endif
#if defined(TAVROLIN_BENCH_ICU)
#include <unicode/ustring.h>
#endif

namespace {

// Every operator new below counts its block, so the high-water mark of one
// call is known. The size sits in a header in front of the block.
constexpr std::size_t header_size = alignof(std::max_align_t);
std::size_t live_bytes = 0;
std::size_t peak_bytes = 0;

void* counted_alloc(std::size_t n) {
  auto* block = static_cast<unsigned char*>(std::malloc(n + header_size));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &n, sizeof n);
  live_bytes += n;
  if (live_bytes > peak_bytes) peak_bytes = live_bytes;
  return block + header_size;
}

void counted_free(void* p) {
  if (p == nullptr) return;
  auto* block = static_cast<unsigned char*>(p) - header_size;
  std::size_t n;
  std::memcpy(&n, block, sizeof n);
  live_bytes -= n;
  std::free(block);
}

void* counted_alloc_or_throw(std::size_t n) {
  void* p = counted_alloc(n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t n) { return counted_alloc_or_throw(n); }
void* operator new[](std::size_t n) { return counted_alloc_or_throw(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return counted_alloc(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return counted_alloc(n);
}
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept {
  counted_free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  counted_free(p);
}

namespace {

enum class Kind { ascii, cjk, emoji };

const char* name_of(Kind kind) {
  switch (kind) {
    case Kind::ascii:
      return "ascii";
    case Kind::cjk:
      return "cjk";
    case Kind::emoji:
      return "emoji";
  }
  return "?";
}

// `units` UTF-16 units of the given kind of text, with a line break now and
// then. Emoji text is mostly surrogate pairs with a few blanks.
std::u16string make_text(Kind kind, std::size_t units) {
  std::mt19937 random(20240607);
  std::uniform_int_distribution<int> pick(0, 1 << 20);
  std::u16string text;
  text.reserve(units);
  while (text.size() < units) {
    const int r = pick(random);
    if (r % 61 == 0) {
      text += u'\n';
      continue;
    }
    switch (kind) {
      case Kind::ascii:
        text += static_cast<char16_t>(r % 8 == 0 ? ' ' : 'a' + r % 26);
        break;
      case Kind::cjk:
        text += static_cast<char16_t>(0x4E00 + r % 0x5200);
        break;
      case Kind::emoji:
        if (r % 7 == 0 || text.size() + 2 > units) {
          text += u' ';
        } else {
          const auto cp = static_cast<char32_t>(0x1F300 + r % 0x700);
          text += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
          text += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        }
        break;
    }
  }
  return text;
}

// The hex in groups of four digits, blank-separated, 16 groups a line.
std::u16string group_hex(const std::u16string& hex) {
  std::u16string grouped;
  grouped.reserve(hex.size() / 4 * 5);
  for (std::size_t i = 0; i < hex.size(); i += 4) {
    if (i != 0) grouped += (i / 4) % 16 == 0 ? u'\n' : u' ';
    grouped.append(hex, i, 4);
  }
  return grouped;
}

struct Inputs {
  Kind kind;
  std::size_t text_bytes = 0;
  std::u16string text;
  std::u16string hex;
  std::u16string grouped;
};

// One set of inputs at a time: the cases are registered in runs that share
// it, and the 64 MiB set takes most of a gigabyte.
const Inputs& inputs_for(Kind kind, std::size_t text_bytes) {
  static Inputs cached;
  if (cached.kind != kind || cached.text_bytes != text_bytes) {
    cached = Inputs{kind, text_bytes, {}, {}, {}};
    cached.text = make_text(kind, text_bytes / 2);
    cached.hex = tavrolin::text_to_utf16be_hex(cached.text);
    cached.grouped = group_hex(cached.hex);
  }
  return cached;
}

// Bytes allocated at the peak of one call of `convert`, beyond what was
// live before it, over the bytes of its result.
template <class Convert>
double peak_over_output(Convert convert) {
  const std::size_t before = live_bytes;
  peak_bytes = live_bytes;
  const std::u16string result = convert();
  const std::size_t extra = peak_bytes - before;
  return static_cast<double>(extra) /
         static_cast<double>(result.size() * sizeof(char16_t));
}

void set_rate(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes));
}

void encode_case(benchmark::State& state, Kind kind, std::size_t text_bytes) {
  const Inputs& in = inputs_for(kind, text_bytes);
  state.counters["peak/out"] =
      peak_over_output([&] { return tavrolin::text_to_utf16be_hex(in.text); });
  for (auto _ : state) {
    std::u16string hex = tavrolin::text_to_utf16be_hex(in.text);
    benchmark::DoNotOptimize(hex.data());
    benchmark::ClobberMemory();
  }
  set_rate(state, in.hex.size() * sizeof(char16_t));
}

// One text written in one HexStyle; the rate counts what it wrote.
void format_case(benchmark::State& state, Kind kind, std::size_t text_bytes,
                 tavrolin::HexStyle style) {
  const Inputs& in = inputs_for(kind, text_bytes);
  const std::size_t written = tavrolin::format_hex_as(in.text, style).size();
  for (auto _ : state) {
    std::string hex = tavrolin::format_hex_as(in.text, style);
    benchmark::DoNotOptimize(hex.data());
    benchmark::ClobberMemory();
  }
  set_rate(state, written);
}

void decode_case(benchmark::State& state, Kind kind, std::size_t text_bytes,
                 bool grouped) {
  const Inputs& in = inputs_for(kind, text_bytes);
  const std::u16string& hex = grouped ? in.grouped : in.hex;
  state.counters["peak/out"] =
      peak_over_output([&] { return tavrolin::decode_hex_auto(hex); });
  for (auto _ : state) {
    std::u16string text = tavrolin::decode_hex_auto(hex);
    benchmark::DoNotOptimize(text.data());
    benchmark::ClobberMemory();
  }
  set_rate(state, hex.size() * sizeof(char16_t));
}

// Text for the decode_as cases: prose with accented letters, a word of
// Chinese now and then, and line breaks; for ISO-8859-1 the accents only.
std::u16string reading_text(std::size_t units, bool latin1_only) {
  static constexpr std::u16string_view words[] = {
      u"The",        u"quick",        u"brown",
      u"fox",        u"jumps",        u"over",
      u"lazy",       u"dogs",         u"caf\u00E9",
      u"na\u00EFve", u"Stra\u00DFe",  u"\u00DCber",
      u"\u00C5sa",   u"\u4E2D\u6587", u"\u65E5\u672C\u8A9E",
      u"\u00D8re"};
  std::mt19937 random(20240611);
  std::u16string text;
  text.reserve(units + 16);
  while (text.size() < units) {
    std::u16string_view word = words[random() % std::size(words)];
    if (latin1_only && word[0] > 0xFF) word = words[random() % 8];
    text += word;
    text += random() % 12 == 0 ? u'\n' : u' ';
  }
  text.resize(units);
  return text;
}

// The bytes of `text` in `encoding`, written as hex: two uppercase digits a
// byte, nothing in between.
std::u16string hex_in(const std::u16string& text, tavrolin::Encoding encoding,
                      std::size_t bytes) {
  std::vector<unsigned char> out;
  out.reserve(bytes + 4);
  for (std::size_t i = 0; i < text.size() && out.size() < bytes; ++i) {
    const char16_t unit = text[i];
    switch (encoding) {
      case tavrolin::Encoding::utf16be:
        out.push_back(static_cast<unsigned char>(unit >> 8));
        out.push_back(static_cast<unsigned char>(unit & 0xFF));
        break;
      case tavrolin::Encoding::utf16le:
        out.push_back(static_cast<unsigned char>(unit & 0xFF));
        out.push_back(static_cast<unsigned char>(unit >> 8));
        break;
      case tavrolin::Encoding::latin1:
        out.push_back(static_cast<unsigned char>(unit));
        break;
      default:  // UTF-8; the text holds no surrogate
        if (unit < 0x80) {
          out.push_back(static_cast<unsigned char>(unit));
        } else if (unit < 0x800) {
          out.push_back(static_cast<unsigned char>(0xC0 | unit >> 6));
          out.push_back(static_cast<unsigned char>(0x80 | (unit & 0x3F)));
        } else {
          out.push_back(static_cast<unsigned char>(0xE0 | unit >> 12));
          out.push_back(static_cast<unsigned char>(0x80 | (unit >> 6 & 0x3F)));
          out.push_back(static_cast<unsigned char>(0x80 | (unit & 0x3F)));
        }
        break;
    }
  }
  // Whole characters only, then blanks up to the size.
  const bool utf16 = encoding == tavrolin::Encoding::utf16be ||
                     encoding == tavrolin::Encoding::utf16le;
  out.resize(std::min(out.size(), bytes));
  if (encoding == tavrolin::Encoding::utf8) {
    while (!out.empty() && out.back() >= 0x80) out.pop_back();
  }
  while (out.size() < bytes) {
    out.push_back(encoding == tavrolin::Encoding::utf16be ? 0 : 0x20);
    if (utf16)
      out.push_back(encoding == tavrolin::Encoding::utf16be ? 0x20 : 0);
  }
  static constexpr char16_t digits[] = u"0123456789ABCDEF";
  std::u16string hex;
  hex.reserve(2 * bytes);
  for (const unsigned char byte : out) {
    hex += digits[byte >> 4];
    hex += digits[byte & 0xF];
  }
  return hex;
}

const char* name_of(tavrolin::Encoding encoding) {
  switch (encoding) {
    case tavrolin::Encoding::utf16be:
      return "utf16be";
    case tavrolin::Encoding::utf16le:
      return "utf16le";
    case tavrolin::Encoding::utf8:
      return "utf8";
    case tavrolin::Encoding::latin1:
      return "latin1";
    case tavrolin::Encoding::none:
      break;
  }
  return "none";
}

// One input at a time, as inputs_for keeps them.
const std::u16string& reading_hex(tavrolin::Encoding encoding,
                                  std::size_t bytes) {
  static tavrolin::Encoding cached_encoding = tavrolin::Encoding::none;
  static std::size_t cached_bytes = 0;
  static std::u16string cached;
  if (cached_encoding != encoding || cached_bytes != bytes) {
    cached.clear();
    cached.shrink_to_fit();
    cached = hex_in(reading_text(bytes, encoding == tavrolin::Encoding::latin1),
                    encoding, bytes);
    cached_encoding = encoding;
    cached_bytes = bytes;
  }
  return cached;
}

void decode_auto_case(benchmark::State& state, tavrolin::Encoding encoding,
                      std::size_t bytes) {
  const std::u16string& hex = reading_hex(encoding, bytes);
  state.SetLabel(std::string("cascade: ") +
                 name_of(tavrolin::decode_hex(hex).encoding));
  for (auto _ : state) {
    std::u16string text = tavrolin::decode_hex_auto(hex);
    benchmark::DoNotOptimize(text.data());
    benchmark::ClobberMemory();
  }
  set_rate(state, hex.size() * sizeof(char16_t));
}

void decode_as_case(benchmark::State& state, tavrolin::Encoding encoding,
                    std::size_t bytes) {
  const std::u16string& hex = reading_hex(encoding, bytes);
  for (auto _ : state) {
    tavrolin::DecodedText decoded = tavrolin::decode_hex_as(hex, encoding);
    benchmark::DoNotOptimize(decoded.text.data());
    benchmark::ClobberMemory();
  }
  set_rate(state, hex.size() * sizeof(char16_t));
}

void likelier_case(benchmark::State& state, tavrolin::Encoding encoding,
                   std::size_t bytes) {
  const std::u16string& hex = reading_hex(encoding, bytes);
  const tavrolin::DecodedText automatic = tavrolin::decode_hex(hex);
  const auto first = tavrolin::likelier_reading(automatic);
  state.SetLabel(std::string("hint: ") +
                 name_of(first ? first->encoding : tavrolin::Encoding::none));
  for (auto _ : state) {
    auto other = tavrolin::likelier_reading(automatic);
    benchmark::DoNotOptimize(other);
    benchmark::ClobberMemory();
  }
  set_rate(state, hex.size() * sizeof(char16_t));
}

// The kernels a public call runs, on room made beforehand: what the call
// costs beyond them is its own.
void encode_inner_case(benchmark::State& state, Kind kind,
                       std::size_t text_bytes) {
  const Inputs& in = inputs_for(kind, text_bytes);
  const auto& kernels = tavrolin::detail::active_kernels();
  std::vector<char16_t> hex(in.text.size() * 4);
  for (auto _ : state) {
    const std::size_t bad =
        kernels.find_unpaired_surrogate(in.text.data(), in.text.size());
    benchmark::DoNotOptimize(bad);
    kernels.encode_units(in.text.data(), in.text.size(), hex.data());
    benchmark::DoNotOptimize(hex.data());
    benchmark::ClobberMemory();
  }
  set_rate(state, in.hex.size() * sizeof(char16_t));
}

void decode_as_inner_case(benchmark::State& state, tavrolin::Encoding encoding,
                          std::size_t bytes) {
  const std::u16string& hex = reading_hex(encoding, bytes);
  const auto& kernels = tavrolin::detail::active_kernels();
  std::vector<char16_t> room(hex.size() / 4 + 1);
  std::vector<char16_t> text(hex.size() / 2 + 1);
  auto* const raw = reinterpret_cast<unsigned char*>(room.data());
  for (auto _ : state) {
    const auto scan = kernels.hex_digits_to_bytes(hex.data(), hex.size(), raw);
    const std::size_t n = scan.digits / 2;
    if (encoding == tavrolin::Encoding::utf8) {
      benchmark::DoNotOptimize(kernels.utf8_to_utf16(raw, n, text.data()));
    } else {
      benchmark::DoNotOptimize(
          kernels.utf16_from_bytes(raw, n / 2, true, room.data()));
    }
    benchmark::ClobberMemory();
  }
  set_rate(state, hex.size() * sizeof(char16_t));
}

// Kinds of text the UTF-8 step meets, by the lengths of their sequences.
enum class Mix { ascii, latin, cjk, emoji, mixed };

const char* name_of(Mix mix) {
  switch (mix) {
    case Mix::ascii:
      return "ascii";
    case Mix::latin:
      return "latin";
    case Mix::cjk:
      return "cjk";
    case Mix::emoji:
      return "emoji";
    case Mix::mixed:
      return "mixed";
  }
  return "?";
}

void put_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// `bytes` bytes of UTF-8 text of one kind, whole characters, blanks at the
// end. Latin is words with an accented letter about every sixth letter,
// CJK has a line break now and then, emoji a blank every few, and mixed
// takes each character from any of the others.
std::string utf8_text(Mix mix, std::size_t bytes) {
  std::mt19937 random(20241216);
  std::string text;
  text.reserve(bytes + 4);
  static constexpr char32_t accents[] = {0xE9, 0xE8, 0xEA, 0xE0,  0xE7,  0xF6,
                                         0xFC, 0xDF, 0xF1, 0x151, 0x17E, 0x142};
  const auto one = [&](Mix kind) -> char32_t {
    const auto r = static_cast<unsigned>(random());
    switch (kind) {
      case Mix::ascii:
        return r % 7 == 0 ? U' ' : r % 61 == 0 ? U'\n' : U'a' + r % 26;
      case Mix::latin:
        return r % 6 == 0   ? accents[r / 6 % std::size(accents)]
               : r % 7 == 0 ? U' '
                            : U'a' + r % 26;
      case Mix::cjk:
        return r % 61 == 0 ? U'\n' : 0x4E00 + r % 0x5200;
      case Mix::emoji:
        return r % 7 == 0 ? U' ' : 0x1F300 + r % 0x700;
      case Mix::mixed:
        break;
    }
    return 0;
  };
  while (text.size() < bytes) {
    const Mix kind = mix == Mix::mixed ? static_cast<Mix>(random() % 4) : mix;
    put_utf8(text, one(kind));
  }
  while (!text.empty() && static_cast<unsigned char>(text.back()) >= 0x80)
    text.pop_back();
  text.resize(bytes, ' ');
  return text;
}

const std::string& utf8_input(Mix mix, std::size_t bytes) {
  static Mix cached_mix = Mix::ascii;
  static std::size_t cached_bytes = 0;
  static std::string cached;
  if (cached_mix != mix || cached_bytes != bytes) {
    cached.clear();
    cached.shrink_to_fit();
    cached = utf8_text(mix, bytes);
    cached_mix = mix;
    cached_bytes = bytes;
  }
  return cached;
}

enum class Utf8Decoder { kernel, scalar, qt, icu };

void utf8_step_case(benchmark::State& state, Mix mix, std::size_t bytes,
                    Utf8Decoder decoder) {
  const std::string& text = utf8_input(mix, bytes);
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  std::vector<char16_t> out(bytes + 1);
  const auto& kernels = tavrolin::detail::active_kernels();
  std::size_t units = 0;
  for (auto _ : state) {
    switch (decoder) {
      case Utf8Decoder::kernel:
        units = kernels.utf8_to_utf16(in, bytes, out.data());
        break;
      case Utf8Decoder::scalar:
        units = tavrolin::detail::scalar_utf8_to_utf16(in, bytes, out.data());
        break;
      case Utf8Decoder::qt: {
#if defined(TAVROLIN_BENCH_QT)
        QStringDecoder utf8(QStringDecoder::Utf8);
        auto* const first = reinterpret_cast<QChar*>(out.data());
        units = static_cast<std::size_t>(
            utf8.appendToBuffer(
                first,
                QByteArrayView(text.data(), static_cast<qsizetype>(bytes))) -
            first);
#endif
        break;
      }
      case Utf8Decoder::icu: {
#if defined(TAVROLIN_BENCH_ICU)
        UErrorCode error = U_ZERO_ERROR;
        int32_t length = 0;
        u_strFromUTF8(reinterpret_cast<UChar*>(out.data()),
                      static_cast<int32_t>(out.size()), &length, text.data(),
                      static_cast<int32_t>(bytes), &error);
        units = U_SUCCESS(error) ? static_cast<std::size_t>(length) : 0;
#endif
        break;
      }
    }
    benchmark::DoNotOptimize(units);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  if (units == static_cast<std::size_t>(-1) || units == 0)
    state.SkipWithError("the decoder refused the text");
  set_rate(state, bytes);
}

// Building the link after `decoded` came from `hex`; "B/kdigit" is what the
// link keeps, in bytes per thousand digits.
void link_build(benchmark::State& state, const std::u16string& hex,
                const tavrolin::DecodedText& decoded) {
  const std::size_t before = live_bytes;
  {
    const auto link = tavrolin::DigitLink::decoded(hex, decoded);
    state.counters["B/kdigit"] = 1000.0 *
                                 static_cast<double>(live_bytes - before) /
                                 static_cast<double>(decoded.hex_digits);
  }
  for (auto _ : state) {
    auto link = tavrolin::DigitLink::decoded(hex, decoded);
    benchmark::DoNotOptimize(link);
    benchmark::ClobberMemory();
  }
  set_rate(state, hex.size() * sizeof(char16_t));
}

void link_case(benchmark::State& state, Kind kind, std::size_t text_bytes,
               bool grouped) {
  const Inputs& in = inputs_for(kind, text_bytes);
  const std::u16string& hex = grouped ? in.grouped : in.hex;
  link_build(state, hex, tavrolin::decode_hex(hex));
}

void link_reading_case(benchmark::State& state, tavrolin::Encoding encoding,
                       std::size_t bytes) {
  const std::u16string& hex = reading_hex(encoding, bytes);
  link_build(state, hex, tavrolin::decode_hex_as(hex, encoding));
}

// One character's digits from the text, and one digit's characters from the
// hex, anywhere in the grouped hex; the readers copy what they are asked.
void link_query_case(benchmark::State& state, Kind kind,
                     std::size_t text_bytes) {
  const Inputs& in = inputs_for(kind, text_bytes);
  const std::u16string& hex = in.grouped;
  const tavrolin::DecodedText decoded = tavrolin::decode_hex(hex);
  const auto link = tavrolin::DigitLink::decoded(hex, decoded);
  const auto reader = [](const std::u16string& source) {
    return [&source](std::size_t begin, std::size_t end) {
      begin = std::min(begin, source.size());
      return source.substr(begin, std::min(end, source.size()) - begin);
    };
  };
  const tavrolin::DigitLink::Reader text = reader(decoded.text);
  const tavrolin::DigitLink::Reader digits = reader(hex);
  std::mt19937_64 random(7);
  for (auto _ : state) {
    const std::size_t unit = random() % decoded.text.size();
    const std::size_t at = random() % hex.size();
    auto a = link.from_text({unit, unit + 1}, text, digits);
    auto b = link.from_hex({at, at + 1}, text, digits);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
  }
}

// `bytes` bytes, the UTF-16BE of prose, as plain hex digits or written in a
// shape: "0x48, " items 16 a line, "0x0048, " units 8 a line, "\x48" and
// "%48" escapes, "\u0048" escapes, "U+0048 " code points, xxd's lines of 16
// bytes in 2-byte groups, or an AT listing of 140-byte payloads.
const std::u16string& shape_paste(tavrolin::Shape shape, std::size_t bytes) {
  using tavrolin::Shape;
  static std::map<std::pair<Shape, std::size_t>, std::u16string> pastes;
  std::u16string& paste = pastes[{shape, bytes}];
  if (!paste.empty()) return paste;
  const std::u16string hex =
      tavrolin::text_to_utf16be_hex(reading_text(bytes / 2, false));
  if (shape == Shape::plain) {
    paste = hex;
    return paste;
  }
  const auto ascii = [](const std::string& s) {
    return std::u16string(s.begin(), s.end());
  };
  paste.reserve(hex.size() * 3);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const std::u16string byte = hex.substr(i, 2);
    switch (shape) {
      case Shape::bytes_0x:
        paste += u"0x" + byte + (i % 32 == 30 ? u",\n" : u", ");
        break;
      case Shape::units_0x:
        if (i % 4 == 0)
          paste += u"0x" + hex.substr(i, 4) + (i % 32 == 28 ? u",\n" : u", ");
        break;
      case Shape::x_escapes:
        paste += u"\\x" + byte;
        break;
      case Shape::percent:
        paste += u"%" + byte;
        break;
      case Shape::u_escapes:
        if (i % 4 == 0) paste += u"\\u" + hex.substr(i, 4);
        break;
      case Shape::code_points:
        if (i % 4 == 0) paste += u"U+" + hex.substr(i, 4) + u" ";
        break;
      case Shape::hex_dump: {
        if (i % 32 == 0) {
          char offset[32];
          std::snprintf(offset, sizeof offset, "%08zx: ", i / 2);
          paste += ascii(offset);
        }
        paste += byte;
        if (i % 4 == 2 && i % 32 != 30) paste += u' ';
        if (i % 32 == 30) paste += u"  ................\n";
        break;
      }
      case Shape::at_reply:
        if (i % 280 == 0)
          paste += ascii("+CMGL: " + std::to_string(i / 280) + ",1,,140\r\n");
        paste += byte;
        if (i % 280 == 278) paste += u"\r\n";
        break;
      case Shape::plain:
        break;
    }
  }
  if (shape == Shape::at_reply) paste += u"\r\nOK\r\n";
  return paste;
}

void shape_decode_case(benchmark::State& state, tavrolin::Shape shape,
                       std::size_t bytes) {
  const std::u16string& paste = shape_paste(shape, bytes);
  for (auto _ : state) {
    tavrolin::DecodedText decoded = tavrolin::decode_hex(paste);
    benchmark::DoNotOptimize(decoded.text.data());
    benchmark::ClobberMemory();
  }
  set_rate(state, paste.size() * sizeof(char16_t));
}

void shape_recognise_case(benchmark::State& state, std::size_t bytes) {
  const std::u16string& paste = shape_paste(tavrolin::Shape::plain, bytes);
  for (auto _ : state) {
    tavrolin::Shape shape = tavrolin::recognise_shape(paste);
    benchmark::DoNotOptimize(shape);
  }
  set_rate(state, paste.size() * sizeof(char16_t));
}

void shape_read_case(benchmark::State& state, tavrolin::Shape shape,
                     std::size_t bytes) {
  const std::u16string& paste = shape_paste(shape, bytes);
  const auto read = [&] {
    const tavrolin::ShapedHex shaped = tavrolin::read_shape(paste, shape);
    return shaped.utf16be ? tavrolin::decode_hex_as(shaped.digits,
                                                    tavrolin::Encoding::utf16be)
                          : tavrolin::decode_hex(shaped.digits);
  };
  // Once before timing: the canonical digits of 16MiB need 64 MB the
  // allocator gets from the system the first time, at a cost of its own
  // (about 200 ms in a virtual machine) that the few timed runs would average
  // in.
  benchmark::DoNotOptimize(read().text.data());
  for (auto _ : state) {
    tavrolin::DecodedText decoded = read();
    benchmark::DoNotOptimize(decoded.text.data());
    benchmark::ClobberMemory();
  }
  set_rate(state, paste.size() * sizeof(char16_t));
}

void memcpy_case(benchmark::State& state, std::size_t bytes) {
  std::vector<unsigned char> from(bytes, 0x5A);
  std::vector<unsigned char> to(bytes, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  set_rate(state, bytes);
}

std::string size_name(std::size_t bytes) {
  if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + "MiB";
  return std::to_string(bytes >> 10) + "KiB";
}

// Each case and the memcpy it is measured against.
std::vector<std::pair<std::string, std::string>> baseline_of;

// The console table as usual, then each case's time over its memcpy's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      times_[run.run_name.function_name] = {run.GetAdjustedRealTime(),
                                            run.GetAdjustedCPUTime()};
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-28s %10s %10s %7s %10s %10s %7s\n", "case", "real us",
                "baseline", "ratio", "cpu us", "baseline", "ratio");
    for (const auto& [name, baseline] : baseline_of) {
      const auto ours = times_.find(name);
      const auto theirs = times_.find(baseline);
      if (ours == times_.end() || theirs == times_.end()) continue;
      const Times& a = ours->second;
      const Times& b = theirs->second;
      std::printf("%-28s %10.1f %10.1f %6.2fx %10.1f %10.1f %6.2fx\n",
                  name.c_str(), a.real, b.real, a.real / b.real, a.cpu, b.cpu,
                  a.cpu / b.cpu);
    }
  }

 private:
  struct Times {
    double real;
    double cpu;
  };
  std::map<std::string, Times> times_;
};

// The UTF-8 step on each kind of text, against the scalar step, memcpy of
// the bytes and whichever of Qt and ICU the build has.
void register_utf8_steps() {
  struct Decoder {
    Utf8Decoder decoder;
    const char* name;
  };
  std::vector<Decoder> decoders = {{Utf8Decoder::kernel, "utf8_step"},
                                   {Utf8Decoder::scalar, "utf8_scalar"}};
#if defined(TAVROLIN_BENCH_QT)
  decoders.push_back({Utf8Decoder::qt, "utf8_qt"});
#endif
#if defined(TAVROLIN_BENCH_ICU)
  decoders.push_back({Utf8Decoder::icu, "utf8_icu"});
#endif
  constexpr Mix mixes[] = {Mix::ascii, Mix::latin, Mix::cjk, Mix::emoji,
                           Mix::mixed};
  for (const std::size_t bytes :
       {std::size_t{1} << 20, std::size_t{64} << 20}) {
    const bool huge = bytes >= (64u << 20);
    const std::string copy = "memcpy/utf8/" + size_name(bytes);
    auto* c = benchmark::RegisterBenchmark(copy.c_str(), memcpy_case, bytes);
    c->Unit(benchmark::kMicrosecond);
    if (huge) c->Iterations(5);
    for (const Mix mix : mixes) {
      const std::string tail =
          std::string("/") + name_of(mix) + "/" + size_name(bytes);
      for (const Decoder& d : decoders) {
        const std::string name = d.name + tail;
        auto* b = benchmark::RegisterBenchmark(name.c_str(), utf8_step_case,
                                               mix, bytes, d.decoder);
        b->Unit(benchmark::kMicrosecond);
        if (huge) b->Iterations(5);
        if (d.decoder != Utf8Decoder::kernel)
          baseline_of.emplace_back("utf8_step" + tail, name);
      }
      baseline_of.emplace_back("utf8_step" + tail, copy);
    }
  }
}

void register_all() {
  constexpr std::size_t sizes[] = {1u << 10, 1u << 20, 64u << 20};
  constexpr Kind kinds[] = {Kind::ascii, Kind::cjk, Kind::emoji};
  for (const std::size_t text_bytes : sizes) {
    // Few rounds for the largest texts keep a full run short.
    const bool huge = text_bytes >= (64u << 20);
    const std::size_t hex_bytes = text_bytes * 4;
    const std::size_t grouped_bytes = hex_bytes / 4 * 5 - 2;
    const std::string size = size_name(text_bytes);
    const std::string plain_copy = "memcpy/hex/" + size;
    const std::string grouped_copy = "memcpy/grouped/" + size;
    for (const auto& [name, bytes] : {std::pair{plain_copy, hex_bytes},
                                      std::pair{grouped_copy, grouped_bytes}}) {
      auto* b = benchmark::RegisterBenchmark(name.c_str(), memcpy_case, bytes);
      b->Unit(benchmark::kMicrosecond);
      if (huge) b->Iterations(5);
    }
    for (const Kind kind : kinds) {
      const std::string tail = std::string("/") + name_of(kind) + "/" + size;
      const std::string encode = "encode" + tail;
      const std::string decode = "decode" + tail;
      const std::string grouped = "decode_grouped" + tail;
      benchmark::internal::Benchmark* cases[] = {
          benchmark::RegisterBenchmark(encode.c_str(), encode_case, kind,
                                       text_bytes),
          benchmark::RegisterBenchmark(decode.c_str(), decode_case, kind,
                                       text_bytes, false),
          benchmark::RegisterBenchmark(grouped.c_str(), decode_case, kind,
                                       text_bytes, true)};
      for (auto* b : cases) {
        b->Unit(benchmark::kMicrosecond);
        if (huge) b->Iterations(3);
      }
      baseline_of.emplace_back(encode, plain_copy);
      if (text_bytes >= (1u << 20)) {
        const std::string inner = "encode_inner" + tail;
        auto* b = benchmark::RegisterBenchmark(inner.c_str(), encode_inner_case,
                                               kind, text_bytes);
        b->Unit(benchmark::kMicrosecond);
        if (huge) b->Iterations(3);
        baseline_of.emplace_back(encode, inner);
      }
      baseline_of.emplace_back(decode, plain_copy);
      baseline_of.emplace_back(grouped, grouped_copy);
      // Every style the text can be copied in, against its own hex.
      if (text_bytes == (1u << 20)) {
        for (const tavrolin::HexStyle style : tavrolin::kHexStyles) {
          std::string name = "format_as/";
          for (const char c : tavrolin::hex_style_name(style))
            if (c != ' ' && c != '\\') name += c;
          name += tail;
          benchmark::RegisterBenchmark(name.c_str(), format_case, kind,
                                       text_bytes, style)
              ->Unit(benchmark::kMicrosecond);
          baseline_of.emplace_back(name, encode);
        }
      }
      // The link after a decode, against that decode.
      if (kind != Kind::cjk || text_bytes < (1u << 20)) continue;
      const std::string link = "link" + tail;
      const std::string link_grouped = "link_grouped" + tail;
      const std::string query = "link_query" + tail;
      benchmark::internal::Benchmark* links[] = {
          benchmark::RegisterBenchmark(link.c_str(), link_case, kind,
                                       text_bytes, false),
          benchmark::RegisterBenchmark(link_grouped.c_str(), link_case, kind,
                                       text_bytes, true)};
      for (auto* b : links) {
        b->Unit(benchmark::kMicrosecond);
        if (huge) b->Iterations(3);
      }
      benchmark::RegisterBenchmark(query.c_str(), link_query_case, kind,
                                   text_bytes)
          ->Unit(benchmark::kMicrosecond);
      baseline_of.emplace_back(link, decode);
      baseline_of.emplace_back(link_grouped, grouped);
    }
  }
  // Shapes: recognising plain hex, reading each shape.
  for (const std::size_t size : {std::size_t{1} << 20, std::size_t{16} << 20}) {
    const bool huge = size >= (16u << 20);
    std::string tail = "/";
    tail += size_name(size);
    const std::string plain = "shape_decode/plain" + tail;
    const std::string recognise = "shape_recognise/plain" + tail;
    const std::string array = "shape_decode/bytes_0x" + tail;
    std::vector<benchmark::internal::Benchmark*> cases = {
        benchmark::RegisterBenchmark(plain.c_str(), shape_decode_case,
                                     tavrolin::Shape::plain, size),
        benchmark::RegisterBenchmark(recognise.c_str(), shape_recognise_case,
                                     size),
        benchmark::RegisterBenchmark(array.c_str(), shape_decode_case,
                                     tavrolin::Shape::bytes_0x, size)};
    baseline_of.emplace_back(recognise, plain);
    const std::pair<tavrolin::Shape, const char*> shapes[] = {
        {tavrolin::Shape::bytes_0x, "bytes_0x"},
        {tavrolin::Shape::units_0x, "units_0x"},
        {tavrolin::Shape::x_escapes, "x_escapes"},
        {tavrolin::Shape::percent, "percent"},
        {tavrolin::Shape::u_escapes, "u_escapes"},
        {tavrolin::Shape::code_points, "code_points"},
        {tavrolin::Shape::hex_dump, "hex_dump"},
        {tavrolin::Shape::at_reply, "at_reply"}};
    for (const auto& [shape, label] : shapes) {
      // At 16MiB the 0x bytes alone, the slowest to read of the vector runs.
      if (huge && shape != tavrolin::Shape::bytes_0x) continue;
      const std::string read = std::string("shape_read/") + label + tail;
      cases.push_back(benchmark::RegisterBenchmark(
          read.c_str(), shape_read_case, shape, size));
      baseline_of.emplace_back(read, plain);
      if (shape == tavrolin::Shape::bytes_0x)
        baseline_of.emplace_back(read, array);
    }
    for (auto* b : cases) {
      b->Unit(benchmark::kMicrosecond);
      if (huge) b->Iterations(3);
    }
  }
  // UTF-8 twice: the cascade reads the even-sized text as UTF-16BE, so
  // there it never decodes UTF-8; one byte fewer it must, as decode_as does.
  struct Reading {
    tavrolin::Encoding encoding;
    bool odd;
  };
  constexpr Reading readings[] = {{tavrolin::Encoding::utf16be, false},
                                  {tavrolin::Encoding::utf16le, false},
                                  {tavrolin::Encoding::utf8, false},
                                  {tavrolin::Encoding::utf8, true},
                                  {tavrolin::Encoding::latin1, false}};
  for (const std::size_t size : {std::size_t{1} << 20, std::size_t{64} << 20}) {
    const bool huge = size >= (64u << 20);
    for (const auto& [encoding, odd] : readings) {
      const std::size_t bytes = odd ? size - 1 : size;
      const std::string tail = std::string("/") + name_of(encoding) +
                               (odd ? "_odd/" : "/") + size_name(size);
      const std::string automatic = "decode_auto" + tail;
      const std::string as = "decode_as" + tail;
      const std::string likelier = "likelier" + tail;
      benchmark::internal::Benchmark* cases[] = {
          benchmark::RegisterBenchmark(automatic.c_str(), decode_auto_case,
                                       encoding, bytes),
          benchmark::RegisterBenchmark(as.c_str(), decode_as_case, encoding,
                                       bytes),
          benchmark::RegisterBenchmark(likelier.c_str(), likelier_case,
                                       encoding, bytes)};
      for (auto* b : cases) {
        b->Unit(benchmark::kMicrosecond);
        if (huge) b->Iterations(5);
      }
      baseline_of.emplace_back(as, automatic);
      baseline_of.emplace_back(likelier, automatic);
      if (encoding == tavrolin::Encoding::utf16be ||
          encoding == tavrolin::Encoding::utf8) {
        const std::string inner = "decode_as_inner" + tail;
        auto* b = benchmark::RegisterBenchmark(
            inner.c_str(), decode_as_inner_case, encoding, bytes);
        b->Unit(benchmark::kMicrosecond);
        if (huge) b->Iterations(5);
        baseline_of.emplace_back(as, inner);
      }
      if (encoding != tavrolin::Encoding::utf8) continue;
      // The link after reading as UTF-8, against the cascade on the same hex.
      const std::string link = "link" + tail;
      auto* b = benchmark::RegisterBenchmark(link.c_str(), link_reading_case,
                                             encoding, bytes);
      b->Unit(benchmark::kMicrosecond);
      if (huge) b->Iterations(5);
      baseline_of.emplace_back(link, automatic);
    }
  }
  register_utf8_steps();
}

}  // namespace

int main(int argc, char** argv) {
  tavrolin::bench::keep_freed_pages(argc, argv);
  const std::string_view kernels = tavrolin::detail::active_kernel_set().name;
  std::printf("kernels: %.*s\n", static_cast<int>(kernels.size()),
              kernels.data());
  if (!tavrolin::kernel_set_refusal().empty())
    std::fprintf(stderr, "%s\n", tavrolin::kernel_set_refusal().c_str());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  register_all();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
