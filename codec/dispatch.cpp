#include "kernels.h"

namespace tavrolin::detail {

const Kernels& active_kernels() { return scalar_kernels; }

}  // namespace tavrolin::detail
