// The start-up DPI step: the real call where Windows offers it, a silent skip
// where the library or the function is missing, nothing at all elsewhere.
#include "app/window/dpi_awareness.h"

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tavrolin {
namespace {

struct StepCase {
  std::string label;  // names the case in test output
  const wchar_t* library;
  const char* function;
  DpiStep expected;
  const char* reason;
};

std::string case_label(const testing::TestParamInfo<StepCase>& info) {
  return info.param.label;
}

#ifdef _WIN32

// Values of PROCESS_DPI_AWARENESS.
constexpr int kUnaware = 0;
constexpr int kSystemAware = 1;

// Loads `function` from `library` as a `Function`, or nullptr.
template <typename Function>
Function load(const wchar_t* library, const char* function) {
  HMODULE module = LoadLibraryW(library);
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(GetProcAddress(module, function)));
}

// The awareness Windows reports for this process, read through
// GetProcessDpiAwareness, loaded at run time like the step itself.
int process_awareness() {
  using GetAwareness = HRESULT(WINAPI*)(HANDLE, int*);
  auto get_awareness =
      load<GetAwareness>(L"shcore.dll", "GetProcessDpiAwareness");
  if (get_awareness == nullptr) {
    ADD_FAILURE() << "shcore.dll or its GetProcessDpiAwareness is missing";
    return -1;
  }
  int awareness = -1;
  if (FAILED(get_awareness(nullptr, &awareness))) {
    ADD_FAILURE() << "GetProcessDpiAwareness failed";
    return -1;
  }
  return awareness;
}

// How often the stand-in library's SetProcessDpiAwareness ran, and with what.
LONG fake_calls() {
  auto calls = load<LONG(WINAPI*)()>(TAVROLIN_FAKE_SHCORE, "FakeShcoreCalls");
  return calls == nullptr ? -1 : calls();
}
LONG fake_last_value() {
  auto last =
      load<LONG(WINAPI*)()>(TAVROLIN_FAKE_SHCORE, "FakeShcoreLastValue");
  return last == nullptr ? -1 : last();
}

TEST(DpiStep, CallsTheFunctionOnceAskingForSystemAwareness) {
  const LONG calls_before = fake_calls();
  ASSERT_GE(calls_before, 0) << "the stand-in library did not load";
  // The stand-in answers E_ACCESSDENIED; the step does not look at it.
  EXPECT_EQ(
      set_process_dpi_awareness(TAVROLIN_FAKE_SHCORE, "SetProcessDpiAwareness"),
      DpiStep::applied);
  EXPECT_EQ(fake_calls(), calls_before + 1);
  EXPECT_EQ(fake_last_value(), kSystemAware);
}

class MissingPiece : public testing::TestWithParam<StepCase> {};

TEST_P(MissingPiece, IsSkippedWithoutTouchingTheProcess) {
  const StepCase& c = GetParam();
  const int awareness_before = process_awareness();
  const LONG fake_calls_before = fake_calls();
  EXPECT_EQ(set_process_dpi_awareness(c.library, c.function), c.expected)
      << c.reason;
  EXPECT_EQ(process_awareness(), awareness_before) << c.reason;
  EXPECT_EQ(fake_calls(), fake_calls_before) << c.reason;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MissingPiece,
    testing::Values(
        StepCase{"NoLibrary", L"tavrolin-no-such-library.dll",
                 "SetProcessDpiAwareness", DpiStep::library_missing,
                 "a system without the library (before Windows 8.1)"},
        StepCase{"NoFunctionInShcore", L"shcore.dll", "TavrolinNoSuchFunction",
                 DpiStep::function_missing,
                 "the library is there but lacks the export"},
        StepCase{"NoFunctionInStandIn", TAVROLIN_FAKE_SHCORE,
                 "TavrolinNoSuchFunction", DpiStep::function_missing,
                 "a present library whose other exports must not be called"},
        StepCase{"WrongLibrary", L"kernel32.dll", "SetProcessDpiAwareness",
                 DpiStep::function_missing,
                 "a library that exists but is the wrong one"}),
    case_label);

// The program's own step, against the real shcore.dll.
TEST(StartUpDpiStep, LeavesTheProcessDpiAware) {
  // This test carries the program's manifest, which declares no awareness,
  // so on Windows the process starts unaware. Wine starts every process
  // per-monitor aware and refuses the change, which the step ignores.
  const int before = process_awareness();

  enable_system_dpi_awareness();

  const int after = process_awareness();
  EXPECT_NE(after, kUnaware);
  if (before == kUnaware) {
    EXPECT_EQ(after, kSystemAware);
  }
  // Found and called again: a refused second setting changes nothing.
  EXPECT_EQ(set_process_dpi_awareness(L"shcore.dll", "SetProcessDpiAwareness"),
            DpiStep::applied);
  EXPECT_EQ(process_awareness(), after);
}

TEST(StartUpDpiStep, AgreesWithTheThreadsDpiContext) {
  using GetContext = void*(WINAPI*)();
  using AwarenessOf = int(WINAPI*)(void*);
  auto get_context =
      load<GetContext>(L"user32.dll", "GetThreadDpiAwarenessContext");
  auto awareness_of =
      load<AwarenessOf>(L"user32.dll", "GetAwarenessFromDpiAwarenessContext");
  if (get_context == nullptr || awareness_of == nullptr) {
    GTEST_SKIP() << "DPI contexts need Windows 10 1607 or later";
  }
  enable_system_dpi_awareness();
  EXPECT_EQ(awareness_of(get_context()), process_awareness());
  EXPECT_NE(awareness_of(get_context()), kUnaware);
}

#else

class OffWindows : public testing::TestWithParam<StepCase> {};

TEST_P(OffWindows, DoesNothing) {
  const StepCase& c = GetParam();
  EXPECT_EQ(set_process_dpi_awareness(c.library, c.function), c.expected)
      << c.reason;
}

INSTANTIATE_TEST_SUITE_P(
    Table, OffWindows,
    testing::Values(StepCase{"RealNames", L"shcore.dll",
                             "SetProcessDpiAwareness", DpiStep::not_windows,
                             "the names the program uses mean nothing here"},
                    StepCase{"MissingLibrary", L"tavrolin-no-such-library.dll",
                             "SetProcessDpiAwareness", DpiStep::not_windows,
                             "a library is not even looked for"}),
    case_label);

#endif

}  // namespace
}  // namespace tavrolin
