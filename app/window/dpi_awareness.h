// Start-up step that asks Windows for system DPI awareness.
#pragma once

namespace tavrolin {

// What one attempt to set the process DPI awareness came to.
enum class DpiStep {
  applied,           // the function was found and called; its result is
                     // not examined (Windows refuses a second setting)
  library_missing,   // the library could not be loaded
  function_missing,  // the library has no such export
  not_windows,       // nothing to do on this system
};

// Loads `library` at run time and calls its export `function`, which must
// have the signature of SetProcessDpiAwareness, with system DPI awareness.
// The library stays loaded. Never fails: a missing piece is reported.
[[nodiscard]] DpiStep set_process_dpi_awareness(const wchar_t* library,
                                                const char* function) noexcept;

// The program's first step: SetProcessDpiAwareness from shcore.dll with
// system DPI awareness, skipped silently where either is missing.
void enable_system_dpi_awareness() noexcept;

}  // namespace tavrolin
