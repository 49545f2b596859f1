// Start-up step that asks Windows for system DPI awareness.
#pragma once

namespace tavrolin {

// Calls SetProcessDpiAwareness(1) from shcore.dll, loaded at run time, and
// ignores its result. A missing library or function is skipped silently;
// on other systems this does nothing.
void enable_system_dpi_awareness() noexcept;

}  // namespace tavrolin
