// Feeds arbitrary bytes to the UTF-8 decoder of every kernel set this
// processor runs and checks each against the scalar decoder: the same
// verdict and, on success, the same units. Input and output are exactly as
// long as the decoder may use, so the sanitizers see any access past them.
#include <cstdint>
#include <string>
#include <vector>

#include "codec/kernels.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace tavrolin::detail;
  const std::vector<unsigned char> in(data, data + size);
  std::vector<char16_t> want(size);
  const std::size_t want_units = scalar_utf8_to_utf16(in.data(), size,
                                                      want.data());
  for (const KernelSet& set : runnable_kernel_sets()) {
    std::vector<char16_t> got(size);
    const std::size_t got_units =
        set.kernels->utf8_to_utf16(in.data(), size, got.data());
    const std::u16string shown(in.begin(), in.end());
    if (got_units != want_units)
      tavrolin::fuzzing::fail("UTF-8 verdict or length differs", shown);
    if (want_units != static_cast<std::size_t>(-1) &&
        !std::equal(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(
                                                     want_units),
                    got.begin()))
      tavrolin::fuzzing::fail("UTF-8 units differ", shown);
  }
  return 0;
}
