/*
 * Picks the set of conversion kernels that the codec's inner loops run on. detect() keeps only the
 * sets this build was compiled with and this processor can run, in kernel_set_names order, and
 * runnable_kernel_sets() runs it once and caches the result. choose_kernel_set() then takes the
 * set an environment variable names, or else the last runnable set as the fastest. It also writes
 * a refusal line when a named set cannot be used. active_kernel_choice() caches that choice, so
 * every later call uses the same kernels.
 */
#include <array>
#include <cstdlib>
#include <string>

#include "kernels_x86.h"

#if defined(TAVROLIN_X86_KERNELS) && !defined(__GNUC__) && !defined(__clang__)
#include <intrin.h>
#endif

namespace tavrolin::detail {
namespace {

#if defined(TAVROLIN_X86_KERNELS)
bool cpu_runs_ssse3() {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3");
#else
  int regs[4];
  __cpuid(regs, 1);
  return (regs[2] & (1 << 9)) != 0;
#endif
}
#endif

#if defined(TAVROLIN_AVX2_KERNELS)
bool cpu_runs_avx2() {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#else
  // The operating system must also save the upper halves of the registers.
  int regs[4];
  // Leaf 7 may only be queried when leaf 0 reports it; XCR0 bits 1 and 2 confirm that the OS saves
  // both the XMM and the YMM state.
  __cpuid(regs, 0);
  if (regs[0] < 7) return false;
  __cpuid(regs, 1);
  const bool popcnt = (regs[2] & (1 << 23)) != 0;
  const bool osxsave = (regs[2] & (1 << 27)) != 0;
  const bool avx = (regs[2] & (1 << 28)) != 0;
  if (!popcnt || !osxsave || !avx || (_xgetbv(0) & 6) != 6) return false;
  __cpuidex(regs, 7, 0);
  return (regs[1] & (1 << 5)) != 0;
#endif
}
#endif

#if defined(TAVROLIN_AVX512_KERNELS)
// AVX-512 Foundation, Byte and Word, and VBMI2 for the compress of 16-bit
// lanes; the operating system must save the mask and upper registers too,
// which the compiler's check includes.
bool cpu_runs_avx512() {
  __builtin_cpu_init();
  // The AVX2 check is required too, so the AVX-512 set is only offered where popcnt and saved YMM
  // state are also present.
  return cpu_runs_avx2() && __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512vbmi2");
}
#endif

// Only the first `count` entries are filled, in kernel_set_names order; the scalar set is always
// present, so count is at least 1.
struct SetList {
  std::array<KernelSet, kernel_set_names.size()> sets;
  std::size_t count = 0;
};

SetList detect() {
  // The kernels of each set kernel_set_names lists, in its order; null for
  // a set this build lacks or this processor cannot run.
  const std::array<const Kernels*, kernel_set_names.size()> kernels = {
    &scalar_kernels,
#if defined(TAVROLIN_X86_KERNELS)
    &sse2_kernels,
    cpu_runs_ssse3() ? &ssse3_kernels : nullptr,
#else
    nullptr,
    nullptr,
#endif
#if defined(TAVROLIN_AVX2_KERNELS)
    cpu_runs_avx2() ? &avx2_kernels : nullptr,
#else
    nullptr,
#endif
#if defined(TAVROLIN_AVX512_KERNELS)
    cpu_runs_avx512() ? &avx512_kernels : nullptr,
#else
    nullptr,
#endif
  };
  SetList list;
  // Compacts the table by skipping null entries, so a missing middle set does not leave a gap in
  // `sets`.
  for (std::size_t i = 0; i < kernels.size(); ++i) {
    if (kernels[i] != nullptr)
      list.sets[list.count++] = {kernel_set_names[i], kernels[i]};
  }
  return list;
}

std::string requested_kernel_set() {
#if defined(_MSC_VER)
  // MSVC deprecates getenv in favour of this.
  char* value = nullptr;
  std::size_t size = 0;
  // An unset variable gives an empty name, which choose_kernel_set treats as no request; the
  // buffer from _dupenv_s is freed once its text is copied.
  if (_dupenv_s(&value, &size, kernel_set_variable) != 0 || value == nullptr)
    return {};
  std::string name(value);
  std::free(value);
  return name;
#else
  const char* value = std::getenv(kernel_set_variable);
  return value == nullptr ? std::string() : std::string(value);
#endif
}

// Joins the names with ", ", e.g. "a, b, c", for the refusal message.
std::string known_names() {
  std::string names;
  for (const std::string_view name : kernel_set_names) {
    if (!names.empty()) names += ", ";
    names += name;
  }
  return names;
}

}  // namespace

std::span<const KernelSet> runnable_kernel_sets() {
  // A function-local static, so detection runs once even with concurrent first calls.
  static const SetList list = detect();
  return {list.sets.data(), list.count};
}

KernelChoice choose_kernel_set(std::span<const KernelSet> runnable,
                               std::string_view requested) {
  // back() is safe because the scalar set keeps the span non-empty.
  const KernelSet fastest = runnable.back();
  if (requested.empty()) return {fastest, {}};
  for (const KernelSet& set : runnable) {
    if (set.name == requested) return {set, {}};
  }
  std::string refusal =
      std::string(kernel_set_variable) + "=" + std::string(requested);
  // Tells a name that exists but cannot run here apart from a name that is not a set at all, and
  // gives each its own message.
  bool known = false;
  for (const std::string_view name : kernel_set_names)
    known |= name == requested;
  refusal += known ? ": this processor or build does not run that set"
                   : ": no such kernel set (" + known_names() + ")";
  refusal += "; using " + std::string(fastest.name) + ".";
  return {fastest, std::move(refusal)};
}

const KernelChoice& active_kernel_choice() {
  // The environment is read only on the first call; later changes to the variable have no effect.
  static const KernelChoice active =
      choose_kernel_set(runnable_kernel_sets(), requested_kernel_set());
  return active;
}

const KernelSet& active_kernel_set() { return active_kernel_choice().set; }

const Kernels& active_kernels() { return *active_kernel_set().kernels; }

std::size_t utf8_to_utf16(const unsigned char* in, std::size_t n,
                          char16_t* out) {
  return active_kernels().utf8_to_utf16(in, n, out);
}

}  // namespace tavrolin::detail

namespace tavrolin {

const std::string& kernel_set_refusal() {
  return detail::active_kernel_choice().refusal;
}

}  // namespace tavrolin
