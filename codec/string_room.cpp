// Built as C++23 where the compiler offers it (codec/CMakeLists.txt): the
// standard library's string can then be sized without a fill, which C++20
// does not allow. The rest of the core stays C++20.
#include <string>

#include "codec/hex_bytes.h"

namespace tavrolin::detail {

std::u16string uninitialized_u16string(std::size_t n) {
  std::u16string s;
#if defined(__cpp_lib_string_resize_and_overwrite)
  // GCC 12 may hand the operation a room larger than n when the string
  // grows past its inline buffer, so the length comes from n itself.
  s.resize_and_overwrite(n, [n](char16_t*, std::size_t) { return n; });
#else
  s.resize(n);
#endif
  return s;
}

void append_uninitialized(std::u16string& s, std::size_t n) {
  const std::size_t size = s.size() + n;
#if defined(__cpp_lib_string_resize_and_overwrite)
  s.resize_and_overwrite(size, [size](char16_t*, std::size_t) { return size; });
#else
  s.resize(size);
#endif
}

}  // namespace tavrolin::detail
