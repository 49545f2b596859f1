#include <array>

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

struct SetList {
  std::array<KernelSet, 4> sets;
  std::size_t count = 0;
};

SetList detect() {
  SetList list;
  list.sets[list.count++] = {"scalar", &scalar_kernels};
#if defined(TAVROLIN_X86_KERNELS)
  list.sets[list.count++] = {"sse2", &sse2_kernels};
  if (cpu_runs_ssse3()) list.sets[list.count++] = {"ssse3", &ssse3_kernels};
#endif
#if defined(TAVROLIN_AVX2_KERNELS)
  if (cpu_runs_avx2()) list.sets[list.count++] = {"avx2", &avx2_kernels};
#endif
  return list;
}

}  // namespace

std::span<const KernelSet> runnable_kernel_sets() {
  static const SetList list = detect();
  return {list.sets.data(), list.count};
}

const Kernels& active_kernels() {
  static const Kernels& fastest = *runnable_kernel_sets().back().kernels;
  return fastest;
}

}  // namespace tavrolin::detail
