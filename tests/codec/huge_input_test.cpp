// Peak memory of the codec on inputs of hundreds of MiB. One case per process
// (the case name is the argument), because a process's peak never goes down:
// in one process a large early case would hide a later one's peak.
//
// Passes when the peak resident size stays within twice the input plus the
// output (for sparse hex: the input plus twice the output), over what the
// process held before building the input. A quadratic
// step would not end within the test's time limit.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "codec/hex_codec.h"

#if defined(__SANITIZE_ADDRESS__)
#define TAVROLIN_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVROLIN_UNDER_ASAN 1
#endif
#endif

namespace tavrolin {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr int kSkipped = 77;

std::size_t peak_rss_bytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::size_t>(usage.ru_maxrss) * 1024;  // KiB on Linux
}

// `block` repeated `count` times, allocated once at its final size so that no
// regrowth inflates the peak.
std::u16string repeat(std::u16string_view block, std::size_t count) {
  std::u16string result;
  result.reserve(block.size() * count);
  for (std::size_t i = 0; i < count; ++i) result += block;
  return result;
}

// Whether `text` is `block` repeated `count` times, then `tail`.
bool is_repeat(std::u16string_view text, std::u16string_view block,
               std::size_t count, std::u16string_view tail = {}) {
  if (text.size() != block.size() * count + tail.size()) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (text.substr(i * block.size(), block.size()) != block) return false;
  }
  return text.substr(block.size() * count) == tail;
}

// One unit of each kind the encoder treats alike or not: ASCII, Latin-1, CJK,
// a surrogate pair, a BOM and U+0000.
constexpr std::u16string_view kTextBlock{u"Az\u00E9\u4E2D\U0001F600\uFEFF\0",
                                         8};
constexpr std::u16string_view kHexBlock = u"0041007A00E94E2DD83DDE00FEFF0000";
constexpr std::u16string_view kLooseHexBlock =
    u"0041 007A 00E9 4E2D D83D DE00 FEFF 0000\n";

struct Outcome {
  bool correct;
  std::size_t input_bytes;
  std::size_t output_bytes;
  // Set where the case bounds the codec's own memory more tightly: the most
  // the process may grow by beyond the input.
  std::size_t growth_beyond_input = 0;
};

// 64 Mi units of text to hex.
Outcome encode_case() {
  const std::size_t blocks = 64 * kMiB / kTextBlock.size();
  const std::u16string text = repeat(kTextBlock, blocks);
  const std::u16string hex = text_to_utf16be_hex(text);
  return {is_repeat(hex, kHexBlock, blocks), text.size() * 2, hex.size() * 2};
}

// 256 MiB of grouped hex that is well-formed UTF-16BE.
Outcome decode_utf16_case() {
  const std::size_t blocks = 256 * kMiB / 2 / kLooseHexBlock.size();
  const std::u16string hex = repeat(kLooseHexBlock, blocks);
  const DecodedText decoded = decode_hex(hex);
  return {decoded.encoding == Encoding::utf16be &&
              is_repeat(decoded.text, kTextBlock, blocks),
          hex.size() * 2, decoded.text.size() * 2};
}

// 256 MiB of grouped hex that only ISO-8859-1 takes, because the very last
// bytes break both UTF-16 orders and UTF-8: every step runs to the end and
// the largest output buffer is needed.
Outcome decode_latin1_case() {
  constexpr std::u16string_view block = u"54 61 76 72 ";
  constexpr std::u16string_view tail = u"D8D8D8D8";
  const std::size_t blocks = 256 * kMiB / 2 / block.size();
  std::u16string hex;
  hex.reserve(block.size() * blocks + tail.size());
  for (std::size_t i = 0; i < blocks; ++i) hex += block;
  hex += tail;
  const DecodedText decoded = decode_hex(hex);
  return {
      decoded.encoding == Encoding::latin1 &&
          is_repeat(decoded.text, u"Tavr", blocks, u"\u00D8\u00D8\u00D8\u00D8"),
      hex.size() * 2, decoded.text.size() * 2};
}

// 256 MiB of an annotated dump where under a third of the units are digits:
// the result is a small part of the input, and the room the decoder takes
// for it must stay near the result's size, not the input's.
Outcome decode_sparse_case() {
  constexpr std::u16string_view block = u"0041 # glyph\n";
  const std::size_t blocks = 256 * kMiB / 2 / block.size();
  const std::u16string hex = repeat(block, blocks);
  const DecodedText decoded = decode_hex(hex);
  const std::size_t output_bytes = decoded.text.size() * 2;
  return {decoded.encoding == Encoding::utf16be &&
              is_repeat(decoded.text, u"A", blocks),
          hex.size() * 2, output_bytes, 2 * output_bytes + 8 * kMiB};
}

int run(std::string_view name) {
  Outcome (*run_case)() = nullptr;
  if (name == "encode") run_case = encode_case;
  if (name == "decode_utf16") run_case = decode_utf16_case;
  if (name == "decode_latin1") run_case = decode_latin1_case;
  if (name == "decode_sparse") run_case = decode_sparse_case;
  if (run_case == nullptr) {
    std::fprintf(stderr, "unknown case %.*s\n", static_cast<int>(name.size()),
                 name.data());
    return 2;
  }
#ifdef TAVROLIN_UNDER_ASAN
  // ASan's shadow memory and freed-memory quarantine grow the resident size
  // by amounts unrelated to the codec.
  std::printf("skipped: peak memory means nothing under AddressSanitizer\n");
  return kSkipped;
#endif
  const std::size_t before = peak_rss_bytes();
  const auto start = std::chrono::steady_clock::now();
  const Outcome outcome = run_case();
  const std::chrono::duration<double> elapsed =
      std::chrono::steady_clock::now() - start;
  const std::size_t peak = peak_rss_bytes();

  const std::size_t data = outcome.input_bytes + outcome.output_bytes;
  const std::size_t limit =
      outcome.growth_beyond_input != 0
          ? before + outcome.input_bytes + outcome.growth_beyond_input
          : before + 2 * data;
  const auto mib = [](std::size_t bytes) {
    return static_cast<double>(bytes) / static_cast<double>(kMiB);
  };
  std::printf(
      "%s: input %.1f MiB, output %.1f MiB, peak RSS %.1f MiB (%.1f MiB "
      "before), %.2f x (input + output), limit %.1f MiB, %.2f s\n",
      std::string(name).c_str(), mib(outcome.input_bytes),
      mib(outcome.output_bytes), mib(peak), mib(before),
      static_cast<double>(peak - before) / static_cast<double>(data),
      mib(limit), elapsed.count());
  if (!outcome.correct) {
    std::printf("FAIL: wrong result\n");
    return 1;
  }
  if (peak > limit) {
    std::printf("FAIL: peak memory above the limit\n");
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace tavrolin

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr,
                 "usage: %s encode|decode_utf16|decode_latin1|decode_sparse\n",
                 argv[0]);
    return 2;
  }
  return tavrolin::run(argv[1]);
}
