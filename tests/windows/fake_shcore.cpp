// Stands in for shcore.dll so the tests can see exactly how the DPI step
// calls SetProcessDpiAwareness, which the real library does not reveal.
#include <windows.h>

namespace {
LONG calls = 0;
LONG last_value = -1;
}  // namespace

extern "C" {

HRESULT WINAPI SetProcessDpiAwareness(int value) {
  InterlockedIncrement(&calls);
  InterlockedExchange(&last_value, value);
  // What Windows answers when the awareness is already set: the step must
  // not care.
  return E_ACCESSDENIED;
}

LONG WINAPI FakeShcoreCalls() { return calls; }

LONG WINAPI FakeShcoreLastValue() { return last_value; }

}  // extern "C"
