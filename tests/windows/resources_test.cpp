// The program's Windows resources, linked into this test: version
// information, icon and manifest, read back the way Windows reads them.
#include <gtest/gtest.h>
#include <windows.h>

#include <cwctype>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The version resource of this executable, as Explorer reads it.
std::vector<unsigned char> own_version_info() {
  // GetModuleFileNameW returns MAX_PATH when it truncates the path. Both that and 0 give an empty
  // vector, which the tests report as "no version resource".
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length == MAX_PATH) return {};
  DWORD ignored = 0;
  // A size of 0 means the file has no version resource or the query failed.
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  if (size == 0) return {};
  std::vector<unsigned char> info(size);
  if (!GetFileVersionInfoW(path, 0, size, info.data())) return {};
  return info;
}

struct VersionStringCase {
  const wchar_t* name;
  std::wstring expected;
};

class VersionString : public testing::TestWithParam<VersionStringCase> {};

TEST_P(VersionString, IsSet) {
  std::vector<unsigned char> info = own_version_info();
  ASSERT_FALSE(info.empty()) << "no version resource";
  // The key names one exact string table. A value stored under any other table makes
  // VerQueryValueW fail here.
  const std::wstring key =
      std::wstring(L"\\StringFileInfo\\040904B0\\") + GetParam().name;
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), key.c_str(), &value, &length));
  // A length of at least 1 is needed before the length - 1 below can drop the terminator.
  ASSERT_GT(length, 0u);
  // length counts the terminating zero.
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(value), length - 1),
            GetParam().expected);
}

// Two levels make the argument macro expand before L is pasted on. A single level would paste L
// onto the macro's name instead of its string.
#define TAVROLIN_WIDE2(text) L##text
#define TAVROLIN_WIDE(text) TAVROLIN_WIDE2(text)

INSTANTIATE_TEST_SUITE_P(
    Table, VersionString,
    testing::Values(VersionStringCase{L"ProductName", L"Tavrolin"},
                    VersionStringCase{L"ProductVersion",
                                      TAVROLIN_WIDE(TAVROLIN_EXPECTED_VERSION)},
                    VersionStringCase{L"FileVersion",
                                      TAVROLIN_WIDE(TAVROLIN_EXPECTED_VERSION)},
                    VersionStringCase{L"OriginalFilename", L"tavrolin.exe"},
                    VersionStringCase{
                        L"FileDescription",
                        TAVROLIN_WIDE(TAVROLIN_EXPECTED_DESCRIPTION)}),
    [](const testing::TestParamInfo<VersionStringCase>& param_info) {
      // The value names are plain ASCII.
      std::string label;
      // Each wchar_t is narrowed to a char to build a gtest name, which is only sound because the
      // names are ASCII.
      for (const wchar_t* c = param_info.param.name; *c != L'\0'; ++c) {
        label += static_cast<char>(*c);
      }
      return label;
    });

// Only three parts are checked: major in the high word of the MS half, minor in its low word, and
// patch in the high word of the LS half. The product version must equal the file version in full.
TEST(VersionNumbers, MatchTheProjectVersion) {
  std::vector<unsigned char> info = own_version_info();
  ASSERT_FALSE(info.empty()) << "no version resource";
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  // This is the signature VS_FIXEDFILEINFO carries, and it confirms the block was read as that
  // structure.
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), TAVROLIN_EXPECTED_VERSION_MAJOR);
  EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), TAVROLIN_EXPECTED_VERSION_MINOR);
  EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), TAVROLIN_EXPECTED_VERSION_PATCH);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

class IconSize : public testing::TestWithParam<int> {};

// Small sizes for title bars and lists, 256 for large Explorer views; each
// must come from the icon itself, not be scaled from another size.
TEST_P(IconSize, IsInTheApplicationIcon) {
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC group = FindResourceW(self, MAKEINTRESOURCEW(1), RT_GROUP_ICON);
  ASSERT_NE(group, nullptr) << "no icon group 1";
  auto* directory = static_cast<BYTE*>(LockResource(LoadResource(self, group)));
  ASSERT_NE(directory, nullptr);
  const int size = GetParam();
  // This picks the closest image in the group. The width and height checks below then reject a
  // closest match of another size.
  const int id =
      LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
  ASSERT_NE(id, 0);
  HRSRC image = FindResourceW(self, MAKEINTRESOURCEW(id), RT_ICON);
  ASSERT_NE(image, nullptr);
  // Zero sizes without LR_DEFAULTSIZE keep the image's own dimensions, so the bitmap shows what is
  // stored.
  HICON icon = CreateIconFromResourceEx(
      static_cast<BYTE*>(LockResource(LoadResource(self, image))),
      SizeofResource(self, image), TRUE, 0x00030000, 0, 0, LR_DEFAULTCOLOR);
  ASSERT_NE(icon, nullptr);
  ICONINFO parts{};
  // GetIconInfo creates two bitmaps that the caller must delete. The DeleteObject calls below
  // release them.
  ASSERT_TRUE(GetIconInfo(icon, &parts));
  BITMAP bitmap{};
  ASSERT_NE(GetObjectW(parts.hbmColor, sizeof bitmap, &bitmap), 0);
  EXPECT_EQ(bitmap.bmWidth, size);
  EXPECT_EQ(bitmap.bmHeight, size);
  DeleteObject(parts.hbmColor);
  DeleteObject(parts.hbmMask);
  DestroyIcon(icon);
}

INSTANTIATE_TEST_SUITE_P(Table, IconSize,
                         testing::Values(16, 24, 32, 48, 64, 128, 256));

struct ManifestSettingCase {
  std::string label;  // names the case in test output
  const wchar_t* name_space;
  const wchar_t* name;
  // When the setting is absent, reaching a found value fails the case.
  const wchar_t* expected;  // nullptr: the setting must be absent
  const char* reason;
};

class ManifestSetting : public testing::TestWithParam<ManifestSettingCase> {};

// Reads the settings of the process's own manifest, as the loader sees them.
TEST_P(ManifestSetting, HasTheExpectedValue) {
  const ManifestSettingCase& c = GetParam();
  wchar_t value[64] = {};
  SIZE_T written = 0;
  // Passing a null context reads the process's default activation context, which comes from its
  // manifest. A setting is matched by namespace and name together.
  const BOOL found = QueryActCtxSettingsW(0, nullptr, c.name_space, c.name,
                                          value, std::size(value), &written);
  if (c.expected == nullptr) {
    // The value is printed so that a setting which should be absent shows what it held.
    EXPECT_FALSE(found) << c.reason << "; found: "
                        << testing::PrintToString(std::wstring(value));
  } else {
    ASSERT_TRUE(found) << c.reason;
    EXPECT_EQ(std::wstring(value), c.expected) << c.reason;
  }
}

constexpr const wchar_t* kSettings2005 =
    L"http://schemas.microsoft.com/SMI/2005/WindowsSettings";
constexpr const wchar_t* kSettings2016 =
    L"http://schemas.microsoft.com/SMI/2016/WindowsSettings";
constexpr const wchar_t* kSettings2019 =
    L"http://schemas.microsoft.com/SMI/2019/WindowsSettings";

INSTANTIATE_TEST_SUITE_P(
    Table, ManifestSetting,
    testing::Values(
        ManifestSettingCase{"ActiveCodePage", kSettings2019, L"activeCodePage",
                            L"UTF-8", "narrow Windows calls speak UTF-8"},
        ManifestSettingCase{"NoDpiAware", kSettings2005, L"dpiAware", nullptr,
                            "a declared awareness would make the start-up "
                            "call a refused no-op"},
        ManifestSettingCase{"NoDpiAwareness", kSettings2016, L"dpiAwareness",
                            nullptr,
                            "a declared awareness would make the start-up "
                            "call a refused no-op"}),
    [](const testing::TestParamInfo<ManifestSettingCase>& param_info) {
      return param_info.param.label;
    });

// CP_UTF8 comes back only if the manifest's activeCodePage took effect.
TEST(Manifest, SelectsUtf8AsTheActiveCodePage) {
  EXPECT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
}

TEST(Manifest, SelectsCommonControlsVersion6) {
  HMODULE comctl = LoadLibraryW(L"comctl32.dll");
  ASSERT_NE(comctl, nullptr);
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(comctl, path, MAX_PATH);
  ASSERT_GT(length, 0u);
  std::wstring lower(path, length);
  // The path is lowercased so that the substring checks below ignore case.
  for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
  // Version 6 lives only in the side-by-side store; without the manifest's
  // dependency the loader takes version 5 from the system directory.
  EXPECT_NE(lower.find(L"\\winsxs\\"), std::wstring::npos) << lower;
  // The assembly directory name, up to its "6." version prefix, identifies version 6.
  EXPECT_NE(
      lower.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6."),
      std::wstring::npos)
      << lower;
}

}  // namespace
