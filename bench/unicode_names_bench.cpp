// unicode_name per call, against the baseline of writing the caret line's
// "U+00FC" label for the same code points. listed/ draws from the code
// points whose names the table lists, by_rule/ from the ideographs and
// Hangul syllables, unnamed/ from those below U+110000 that have no name.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "codec/hex_codec.h"

namespace {

enum class Kind { listed, by_rule, unnamed };

// `code_point` in at least four hex digits after `lead`: "U+00FC".
std::string hex(const char* lead, char32_t code_point) {
  char text[16];
  std::snprintf(text, sizeof text, "%s%04X", lead,
                static_cast<unsigned>(code_point));
  return text;
}

Kind kind_of(char32_t code_point) {
  const std::string name = tavrolin::unicode_name(code_point);
  if (name.empty()) return Kind::unnamed;
  const bool by_rule = name.starts_with("HANGUL SYLLABLE ") ||
                       name.ends_with(hex("-", code_point));
  return by_rule ? Kind::by_rule : Kind::listed;
}

// 4096 code points of one kind in random order.
std::vector<char32_t> sample(Kind kind) {
  std::vector<char32_t> all;
  for (char32_t c = 0; c <= 0x10FFFF; ++c)
    if (kind_of(c) == kind) all.push_back(c);
  std::mt19937 random(2024);
  std::uniform_int_distribution<std::size_t> pick(0, all.size() - 1);
  std::vector<char32_t> picked(4096);
  for (auto& c : picked) c = all[pick(random)];
  return picked;
}

void BM_label(benchmark::State& state, const std::vector<char32_t>& picked) {
  std::size_t i = 0;
  for (auto _ : state) {
    std::string text = hex("U+", picked[i++ % picked.size()]);
    benchmark::DoNotOptimize(text);
  }
}

void BM_name(benchmark::State& state, const std::vector<char32_t>& picked) {
  std::size_t i = 0;
  for (auto _ : state) {
    std::string name = tavrolin::unicode_name(picked[i++ % picked.size()]);
    benchmark::DoNotOptimize(name);
  }
}

const std::vector<char32_t> listed = sample(Kind::listed);
BENCHMARK_CAPTURE(BM_label, listed, listed)->Name("baseline/label");
BENCHMARK_CAPTURE(BM_name, listed, listed)->Name("unicode_name/listed");
BENCHMARK_CAPTURE(BM_name, by_rule, sample(Kind::by_rule))
    ->Name("unicode_name/by_rule");
BENCHMARK_CAPTURE(BM_name, unnamed, sample(Kind::unnamed))
    ->Name("unicode_name/unnamed");

}  // namespace

BENCHMARK_MAIN();
