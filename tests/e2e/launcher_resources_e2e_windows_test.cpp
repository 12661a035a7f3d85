// The Windows program's resources as Explorer, the taskbar, shell links and Steam read them: the
// icon, the version information and the application manifest.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace {

// Reads the launcher's own resources without running it. ResourceFile maps the file as a data
// image, and its bytes method copies one resource out. The icon test reads the icon group's
// directory and then fetches each icon it names. The version test reads the version block through
// the version API instead. The manifest test searches the raw manifest text for fixed pieces.
const std::filesystem::path kLauncher = std::filesystem::path(VANTREL_PACKAGE_DIR) / "corvel-launcher.exe";

// The launcher loaded as data: its resources, never its code. Resource types by number: 3 an
// icon, 14 an icon group, 24 a manifest.
struct ResourceFile {
  // Stays null when the file cannot be loaded. Every test that uses ResourceFile asserts on this
  // before calling bytes.
  HMODULE module = ::LoadLibraryExW(kLauncher.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ~ResourceFile() {
    if (module) ::FreeLibrary(module);
  }
  // FindResourceW takes the name before the type, the reverse of this method's order. Returns an
  // empty string when the resource is missing or cannot be locked. Otherwise it returns a copy
  // that owns its bytes.
  std::string bytes(LPCWSTR type, LPCWSTR name) const {
    const HRSRC found = ::FindResourceW(module, name, type);
    if (!found) return {};
    const HGLOBAL loaded = ::LoadResource(module, found);
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    return data ? std::string(static_cast<const char*>(data), ::SizeofResource(module, found)) : std::string();
  }
};

#pragma pack(push, 2)
// The 2-byte packing makes this struct 14 bytes, which matches an entry of the icon group
// resource. The id names the icon resource that holds that entry's image.
struct GroupIconEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

TEST(LauncherResources, TheFirstIconGroupIsTheBadgeAtEverySizeTheShellAsksFor) {
  const ResourceFile file;
  ASSERT_NE(file.module, nullptr);
  const std::string group = file.bytes(MAKEINTRESOURCEW(14), MAKEINTRESOURCEW(1));
  // The group starts with a 6-byte header: reserved, type, then the entry count at offset 4.
  ASSERT_GE(group.size(), 6u);
  WORD count = 0;
  std::memcpy(&count, group.data() + 4, 2);
  // The size must be exact. For example, 6 entries give 6 + 6 × 14 = 90 bytes.
  ASSERT_EQ(group.size(), 6u + count * sizeof(GroupIconEntry));
  const std::string windowIcon =
      tovrik::testing::readFile(std::filesystem::path(VANTREL_SOURCE_DIR) / "resources" / "window_icon.png");
  std::vector<int> sizes;
  for (WORD i = 0; i < count; ++i) {
    GroupIconEntry entry{};
    std::memcpy(&entry, group.data() + 6 + i * sizeof entry, sizeof entry);
    // A width byte of 0 stands for 256 pixels, since the byte cannot hold 256.
    const int size = entry.width == 0 ? 256 : entry.width;
    sizes.push_back(size);
    const std::string image = file.bytes(MAKEINTRESOURCEW(3), MAKEINTRESOURCEW(entry.id));
    ASSERT_EQ(image.size(), entry.bytes) << size;
    // Each size is stored as a PNG image, so it must start with the 8-byte PNG signature.
    EXPECT_EQ(image.substr(0, 8), "\x89PNG\r\n\x1a\n") << size;
    // The 64-pixel picture is the window's own icon, byte for byte.
    if (size == 64) {
      EXPECT_EQ(image, windowIcon);
    }
  }
  for (const int wanted : {16, 24, 32, 48, 64, 256}) {
    EXPECT_NE(std::find(sizes.begin(), sizes.end(), wanted), sizes.end()) << wanted;
  }
  // What Explorer and shell links take: icon 0 of the file.
  EXPECT_GE(::ExtractIconExW(kLauncher.c_str(), -1, nullptr, nullptr, 0), 1u);
}

// Looks up the string table for language 0409 and code page 04B0. Returns empty when the name is
// absent. The length counts the terminating wide character, so length - 1 drops it.
std::string versionValue(const std::vector<char>& block, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  if (!::VerQueryValueW(block.data(), query.c_str(), &value, &length) || length == 0) return {};
  const std::wstring text(static_cast<const wchar_t*>(value), length - 1);
  return std::string(text.begin(), text.end());  // the values are ASCII
}

TEST(LauncherResources, TheVersionInformationNamesTheProductAndTheBuildsVersion) {
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(kLauncher.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(::GetFileVersionInfoW(kLauncher.c_str(), 0, size, block.data()));
  EXPECT_EQ(versionValue(block, L"ProductName"), "Project Vantrel");
  EXPECT_EQ(versionValue(block, L"FileDescription"), "Project Vantrel launcher");
  EXPECT_EQ(versionValue(block, L"FileVersion"), VANTREL_VERSION);
  EXPECT_EQ(versionValue(block, L"ProductVersion"), VANTREL_VERSION);
  EXPECT_EQ(versionValue(block, L"OriginalFilename"), "corvel-launcher.exe");
  EXPECT_FALSE(versionValue(block, L"LegalCopyright").empty());
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // Builds major.minor.patch from the high and low words of the MS field and the high word of the
  // LS field. The fourth number is ignored, so VANTREL_VERSION must have three parts, such as
  // 1.4.2.
  const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(numbers, VANTREL_VERSION);
}

TEST(LauncherResources, TheManifestAsksForLongPathsPerMonitorDpiAndThemedControls) {
  const ResourceFile file;
  ASSERT_NE(file.module, nullptr);
  const std::string manifest = file.bytes(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1));
  ASSERT_FALSE(manifest.empty());
  for (const char* piece : {
           ">true</longPathAware>",
           ">PerMonitorV2, PerMonitor</dpiAwareness>",  // what the window asks of SDL ("permonitorv2")
           ">true/pm</dpiAware>",
           "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
           "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",  // Windows 10 and 11
           "level=\"asInvoker\"",
       }) {
    // This is a plain substring search, not an XML parse. Any change of spacing, quoting or order
    // inside a piece fails the test.
    EXPECT_NE(manifest.find(piece), std::string::npos) << piece;
  }
}

}  // namespace
