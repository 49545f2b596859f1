#include "app/dpi_awareness.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tavrolin {

void enable_system_dpi_awareness() noexcept {
#ifdef _WIN32
  // Loaded by name: shcore.dll first shipped with Windows 8.1.
  HMODULE shcore = LoadLibraryW(L"shcore.dll");
  if (shcore == nullptr) return;
  using SetAwareness = HRESULT(WINAPI*)(int);
  auto set_awareness = reinterpret_cast<SetAwareness>(
      reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")));
  if (set_awareness != nullptr) {
    constexpr int system_dpi_aware = 1;
    (void)set_awareness(system_dpi_aware);
  }
  // The library stays loaded: the awareness belongs to the process.
#endif
}

}  // namespace tavrolin
