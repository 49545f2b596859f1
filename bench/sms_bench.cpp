// Throughput of the SMS core against baselines from the same run.
//   listing/read_sms       a 1 MiB +CMGL listing (UTF-16 bytes of the
//                          paste) read whole: fields, texts, joining
//   listing/decode_hex     the codec's cascade over the same paste, and
//   listing/memcpy         a copy of it: what reading the hex alone costs
//   gsm7/packed_decode     1 MiB of packed septets of plain text decoded
//   gsm7/packed_escapes    the same with a euro sign every 100 characters
//   gsm7/memcpy            a copy of the UTF-16 text that comes out
//   cost/sms_cost          what a 1 MiB text costs to send
// Rates count input bytes, so each case and its baseline compare directly.
// Freed memory stays with the allocator unless --fresh_pages is given, as
// in codec_bench.
//   sms_bench [--fresh_pages] [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "codec/hex_codec.h"
#include "freed_pages.h"
#include "sms/sms.h"

namespace {

using namespace tavrolin;

constexpr std::size_t kMiB = 1 << 20;

std::u16string widen(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

std::string hex(std::string_view bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// A listing as a modem prints it: concatenated GSM 7-bit parts and UCS-2
// messages, each behind its +CMGL: header, until 1 MiB of UTF-16.
const std::u16string& listing() {
  static const std::u16string paste = [] {
    const std::string text =
        "Your parcel 4711 arrives today between 10:00 and 12:00. Reply STOP "
        "to end these messages; see the terms at the web site for more.";
    std::string out = "AT+CMGL=4\r\n";
    for (unsigned i = 0; out.size() < kMiB / 2 - 400; ++i) {
      std::string pdu;
      if (i % 3 == 2) {
        pdu =
            "07911326040000F0040B911346610089F60008204011329070000A004800650"
            "06C006C006F";
      } else {
        // Two parts of one message, a 16-bit reference each pair.
        const unsigned reference = (i / 3) & 0xFFFF;
        const std::string septets = sms::encode_gsm7(widen(text));
        const std::string header{'\x06',
                                 '\x08',
                                 '\x04',
                                 static_cast<char>(reference >> 8),
                                 static_cast<char>(reference & 0xFF),
                                 '\x02',
                                 static_cast<char>(1 + i % 3)};
        const std::string ud = header + sms::pack_septets(septets, 0);
        pdu = "07911326040000F0440B911346610089F6000020401132907000" +
              hex(std::string(1, static_cast<char>(8 + septets.size()))) +
              hex(ud);
      }
      out += "+CMGL: " + std::to_string(i) + ",1,," +
             std::to_string(pdu.size() / 2 - 8) + "\r\n" + pdu + "\r\n";
    }
    out += "\r\nOK\r\n";
    return widen(out);
  }();
  return paste;
}

std::string packed_text(bool escapes) {
  std::u16string text;
  const std::u16string words = u"the quick brown fox jumps over the lazy dog ";
  while (text.size() < kMiB * 8 / 7) {
    text += words;
    if (escapes && text.size() % 100 < words.size()) text += u'\u20AC';
  }
  return sms::pack_septets(sms::encode_gsm7(text));
}

void listing_read_sms(benchmark::State& state) {
  const std::u16string& paste = listing();
  std::size_t messages = 0;
  for (auto _ : state) {
    const sms::SmsReading reading = sms::read_sms(paste);
    messages = reading.messages.size();
    benchmark::DoNotOptimize(reading.text.data());
  }
  state.counters["messages"] = static_cast<double>(messages);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(paste.size() * 2));
}
BENCHMARK(listing_read_sms)
    ->Name("listing/read_sms")
    ->Unit(benchmark::kMillisecond);

void listing_decode_hex(benchmark::State& state) {
  const std::u16string& paste = listing();
  for (auto _ : state) {
    const DecodedText decoded = decode_hex_as(paste, Encoding::latin1);
    benchmark::DoNotOptimize(decoded.text.data());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(paste.size() * 2));
}
BENCHMARK(listing_decode_hex)
    ->Name("listing/decode_hex_as_latin1")
    ->Unit(benchmark::kMillisecond);

void listing_memcpy(benchmark::State& state) {
  const std::u16string& paste = listing();
  std::u16string copy(paste.size(), u'\0');
  for (auto _ : state) {
    std::memcpy(copy.data(), paste.data(), paste.size() * 2);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(paste.size() * 2));
}
BENCHMARK(listing_memcpy)
    ->Name("listing/memcpy")
    ->Unit(benchmark::kMillisecond);

void gsm7_decode(benchmark::State& state, bool escapes) {
  const std::string octets = packed_text(escapes);
  const std::size_t count = sms::septets_without_length(octets);
  for (auto _ : state) {
    const sms::Gsm7Text text = sms::decode_gsm7_packed(octets, count);
    benchmark::DoNotOptimize(text.text.data());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(octets.size()));
}
BENCHMARK_CAPTURE(gsm7_decode, plain, false)
    ->Name("gsm7/packed_decode")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(gsm7_decode, escapes, true)
    ->Name("gsm7/packed_escapes")
    ->Unit(benchmark::kMicrosecond);

void gsm7_memcpy(benchmark::State& state) {
  // The output of the decode: one UTF-16 unit a septet.
  const std::string octets = packed_text(false);
  const std::u16string out(octets.size() * 8 / 7, u'x');
  std::u16string copy(out.size(), u'\0');
  for (auto _ : state) {
    std::memcpy(copy.data(), out.data(), out.size() * 2);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(octets.size()));
}
BENCHMARK(gsm7_memcpy)->Name("gsm7/memcpy")->Unit(benchmark::kMicrosecond);

void cost(benchmark::State& state) {
  std::u16string text;
  while (text.size() < kMiB / 2) text += u"Caf\u00E9 at 5? It\u2019s {fine} ";
  for (auto _ : state) {
    const sms::SmsCost c = sms::sms_cost(text);
    benchmark::DoNotOptimize(c.parts);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(text.size() * 2));
}
BENCHMARK(cost)->Name("cost/sms_cost")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  tavrolin::bench::keep_freed_pages(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
