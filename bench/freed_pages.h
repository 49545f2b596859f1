// How the benchmarks treat memory a call frees. Shared by the benchmarks.
#pragma once

#include <cstdio>
#include <cstring>
#include <limits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tavrolin::bench {

// Without --fresh_pages, freed blocks stay with the allocator, so a call's
// result lands in pages an earlier call touched, as a memcpy's target does.
// Otherwise every large block is mapped anew and its first touch is timed
// too: on virtual machines with costly page faults that hides the codec.
inline void keep_freed_pages(int& argc, char** argv) {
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

}  // namespace tavrolin::bench
