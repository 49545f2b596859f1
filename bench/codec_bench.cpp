// Throughput of both conversions against a memcpy of the same hex size, and
// the peak memory one call allocates. All rates count hex bytes (UTF-16), so
// each case and its memcpy line compare directly; a summary at the end gives
// the ratio of their times. Sizes name the text in UTF-16 bytes: the hex of
// "1MiB" is 4 MiB, its grouped form ("0048 0069 ...", 16 groups a line) 5 MiB.
// "peak/out" is the most memory one call held at once, over its result.
// The kernel set is the fastest the processor runs, or the one that
// TAVROLIN_KERNELS names; the first lines of the output say which.
//   codec_bench [--fresh_pages] [Google Benchmark flags]
#include <benchmark/benchmark.h>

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

#if defined(__GLIBC__)
#include <malloc.h>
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
                "memcpy", "ratio", "cpu us", "memcpy", "ratio");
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
      baseline_of.emplace_back(decode, plain_copy);
      baseline_of.emplace_back(grouped, grouped_copy);
    }
  }
}

// Without --fresh_pages, freed blocks stay with the allocator, so a call's
// result lands in pages an earlier call touched, as a memcpy's target does.
// Otherwise every large block is mapped anew and its first touch is timed
// too: on virtual machines with costly page faults that hides the codec.
void keep_freed_pages(int& argc, char** argv) {
  bool fresh = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--fresh_pages") == 0) {
      fresh = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
#if defined(__GLIBC__)
  if (!fresh) {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
  }
#endif
  std::printf("pages: %s\n",
              fresh ? "fresh per call" : "kept by the allocator");
}

}  // namespace

int main(int argc, char** argv) {
  keep_freed_pages(argc, argv);
  const std::string_view kernels = tavrolin::detail::active_kernel_set().name;
  std::printf("kernels: %.*s\n", static_cast<int>(kernels.size()),
              kernels.data());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  register_all();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
