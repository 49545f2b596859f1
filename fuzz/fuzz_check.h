// What the fuzz targets share: reporting a broken property as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tavrolin::fuzzing {

// Prints what went wrong with the units it went wrong on and aborts, which
// libFuzzer records as a crash with its input.
[[noreturn]] inline void fail(const char* what, std::u16string_view units) {
  std::fprintf(stderr, "%s\nunits:", what);
  for (const char16_t unit : units) {
    std::fprintf(stderr, " %04X", static_cast<unsigned>(unit));
  }
  std::fprintf(stderr, "\n");
  std::abort();
}

}  // namespace tavrolin::fuzzing
