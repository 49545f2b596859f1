#include "app/window/dpi_awareness.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tavrolin {

DpiStep set_process_dpi_awareness(const wchar_t* library,
                                  const char* function) noexcept {
#ifdef _WIN32
  // Loaded by name rather than linked: shcore.dll first shipped with
  // Windows 8.1, and the program must still start on older systems.
  HMODULE module = LoadLibraryW(library);
  if (module == nullptr) return DpiStep::library_missing;
  FARPROC address = GetProcAddress(module, function);
  if (address == nullptr) {
    FreeLibrary(module);
    return DpiStep::function_missing;
  }
  // PROCESS_DPI_AWARENESS is an enum passed as an int-sized value.
  using SetAwareness = HRESULT(WINAPI*)(int);
  auto set_awareness =
      reinterpret_cast<SetAwareness>(reinterpret_cast<void*>(address));
  constexpr int process_system_dpi_aware = 1;
  (void)set_awareness(process_system_dpi_aware);
  // The library stays loaded: the awareness belongs to the process.
  return DpiStep::applied;
#else
  (void)library;
  (void)function;
  return DpiStep::not_windows;
#endif
}

void enable_system_dpi_awareness() noexcept {
  (void)set_process_dpi_awareness(L"shcore.dll", "SetProcessDpiAwareness");
}

}  // namespace tavrolin
