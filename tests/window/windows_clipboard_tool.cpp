// Another Windows program at the clipboard, for the Windows clipboard tests.
//   windows_clipboard_tool read    prints CF_UNICODETEXT as a Windows program
//                                  reads it (up to its first NUL), four hex
//                                  digits per UTF-16 unit
//   windows_clipboard_tool retake  reads CF_UNICODETEXT the same way and puts
//                                  it back as this program's own, so the
//                                  window no longer owns what it pastes
// Exit status 0 on success, 1 if there is no text, 2 on a clipboard failure.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// The clipboard is briefly held by whoever last opened it; retry a while.
bool open_clipboard() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (OpenClipboard(nullptr)) return true;
    Sleep(20);
  }
  return false;
}

int read_text(std::wstring& text) {
  HANDLE handle = GetClipboardData(CF_UNICODETEXT);
  if (handle == nullptr) return 1;
  const auto* units = static_cast<const wchar_t*>(GlobalLock(handle));
  if (units == nullptr) return 2;
  // Bounded by the block's size, in case the text lacks its terminating NUL.
  const std::size_t room = GlobalSize(handle) / sizeof(wchar_t);
  text.assign(units, wcsnlen(units, room));
  GlobalUnlock(handle);
  return 0;
}

int put_text(const std::wstring& text) {
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (block == nullptr) return 2;
  void* target = GlobalLock(block);
  std::memcpy(target, text.c_str(), bytes);
  GlobalUnlock(block);
  if (!EmptyClipboard() || SetClipboardData(CF_UNICODETEXT, block) == nullptr) {
    GlobalFree(block);
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 2 ? argv[1] : "";
  if (mode != "read" && mode != "retake") {
    std::fputs("usage: windows_clipboard_tool read|retake\n", stderr);
    return 2;
  }
  if (!open_clipboard()) return 2;
  std::wstring text;
  int status = read_text(text);
  if (status == 0 && mode == "retake") status = put_text(text);
  CloseClipboard();
  if (status != 0) return status;
  for (const wchar_t unit : text) {
    std::printf("%04X", static_cast<unsigned>(unit));
  }
  std::fflush(stdout);
  return 0;
}
