// Inner loops of the codec, one set per instruction-set level. Internal.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace tavrolin::detail {

struct Kernels {
  // Writes four uppercase hex digits per unit of in[0, n) to out[0, 4n).
  void (*encode_units)(const char16_t* in, std::size_t n, char16_t* out);
  // Position of the first unpaired surrogate in in[0, n), or n if none.
  std::size_t (*find_unpaired_surrogate)(const char16_t* in, std::size_t n);
  // Number of ASCII hex digits in in[0, n).
  std::size_t (*count_hex_digits)(const char16_t* in, std::size_t n);
  // Pairs the ASCII hex digits of in[0, n) into bytes, high nibble first,
  // writes them to out and returns the number of digits. An odd last digit
  // is left out. out must hold n / 2 bytes, or digits / 2 when known.
  std::size_t (*hex_digits_to_bytes)(const char16_t* in, std::size_t n,
                                     unsigned char* out);
  // Reads in[0, 2 * units) as UTF-16 in the given byte order into out and
  // returns whether the result is well-formed (every surrogate paired). Every
  // unit is written either way. `in` may be the storage of `out` itself, so
  // a string can be turned around in place.
  bool (*utf16_from_bytes)(const unsigned char* in, std::size_t units,
                           bool big_endian, char16_t* out);
};

// Portable implementations; every other set must give identical results.
extern const Kernels scalar_kernels;

struct KernelSet {
  std::string_view name;
  const Kernels* kernels;
};

// Every set this processor can run: scalar first, the fastest last.
[[nodiscard]] std::span<const KernelSet> runnable_kernel_sets();

// The fastest set this processor runs.
[[nodiscard]] const Kernels& active_kernels();

// Strict UTF-8 to UTF-16. out must hold n units. Returns the number of units
// written, or static_cast<std::size_t>(-1) if in[0, n) is not well-formed.
[[nodiscard]] std::size_t utf8_to_utf16(const unsigned char* in, std::size_t n,
                                        char16_t* out);

}  // namespace tavrolin::detail
