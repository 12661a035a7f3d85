/*
 * Checks how paths are turned into the long form that Windows file calls get, and that the
 * platform layer's file calls work on paths past MAX_PATH. The first test feeds fixed strings to
 * windows::longPathForm, which works on the text alone. The second shows that the fs::path
 * overload of longPathForm first makes a relative path absolute against the current folder. The
 * third runs a chain of real calls inside one temporary folder: it creates, writes, copies,
 * renames, reads, streams, walks and finally removes a tree three names of 100 letters deep.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_facts.h"
#include "platform/files.h"
#include "platform/folder_listing.h"
#include "platform/windows/long_path_rules.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;

// A name of 100 letters: three of them make a path longer than any plain one.
const std::wstring kName(100, L'n');

TEST(WindowsLongPath, TheFormTheSystemsFileCallsAreGiven) {
  const std::wstring deep = kName + L"\\" + kName + L"\\" + kName;  // 302 characters
  // Each case gives `what` to name it when it fails, `path` as the input and `form` as the exact
  // text expected back.
  struct Case {
    const char* what;
    std::wstring path;
    std::wstring form;
  } cases[] = {
      {"a short drive path", L"C:\\Games\\Project Vantrel", L"C:\\Games\\Project Vantrel"},
      {"a long drive path", L"C:\\" + deep, L"\\\\?\\C:\\" + deep},
      {"slashes, doubled separators and a trailing one", L"D:/" + kName + L"//" + kName + L"/" + kName + L"/",
       L"\\\\?\\D:\\" + deep},
      {"dot and dot-dot names", L"C:\\" + kName + L"\\.\\x\\..\\" + kName + L"\\" + kName,
       L"\\\\?\\C:\\" + deep},
      {"dot-dot never climbs above the drive", L"C:\\..\\..\\" + deep, L"\\\\?\\C:\\" + deep},
      {"the last name loses trailing dots and blanks", L"C:\\" + deep + L". .", L"\\\\?\\C:\\" + deep},
      {"a network share", L"\\\\server\\share\\" + deep, L"\\\\?\\UNC\\server\\share\\" + deep},
      {"dot-dot never climbs above the share", L"\\\\server\\share\\..\\" + deep,
       L"\\\\?\\UNC\\server\\share\\" + deep},
      {"already in the long form", L"\\\\?\\C:\\" + deep, L"\\\\?\\C:\\" + deep},
      {"a device path", L"\\\\.\\C:\\" + deep, L"\\\\.\\C:\\" + deep},
      {"an NT path", L"\\??\\C:\\" + deep, L"\\??\\C:\\" + deep},
      {"a relative path", deep, deep},
      {"a path relative to the drive's root", L"\\" + deep, L"\\" + deep},
      {"a path relative to a drive's current folder", L"C:" + deep, L"C:" + deep},
      {"the longest plain path", L"C:\\" + std::wstring(windows::kLongestPlainPath - 3, L'x'),
       L"C:\\" + std::wstring(windows::kLongestPlainPath - 3, L'x')},
      {"one character more", L"C:\\" + std::wstring(windows::kLongestPlainPath - 2, L'x'),
       L"\\\\?\\C:\\" + std::wstring(windows::kLongestPlainPath - 2, L'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(windows::longPathForm(c.path), c.form) << c.what;
  // A folder call's limit: MAX_PATH less 12, the terminator included.
  EXPECT_EQ(windows::kLongestPlainPath, static_cast<std::size_t>(MAX_PATH - 12 - 1));
}

TEST(WindowsLongPath, ARelativePathThatTheCurrentFolderMakesLongGetsTheFullForm) {
  testing::TempFolder root;
  // The current folder is put back before the checks run and before root is removed at the end of
  // the scope, because Windows cannot remove a folder that is a process's current folder.
  const fs::path before = fs::current_path();
  fs::current_path(root.path());
  // This is 302 characters with no drive or root, and relative text alone is left unchanged; only
  // the current folder makes it long.
  const fs::path relative = fs::path(kName) / kName / kName;
  const fs::path form = longPathForm(relative);
  fs::current_path(before);
  // The expected value is the text form of root joined with the relative path, so the overload
  // must have made the path absolute before adding the prefix.
  EXPECT_EQ(form.native(), windows::longPathForm((root.path() / relative).native()));
  EXPECT_EQ(form.native().rfind(L"\\\\?\\", 0), 0u) << form;
  // A short relative path comes back as it was given, not made absolute.
  EXPECT_EQ(longPathForm(fs::path(L"short")), fs::path(L"short"));
}

// Every file call of the platform layer on a folder deeper than MAX_PATH. Wine has no such limit
// (a plain long path works there too), so under Wine this shows that each call takes the long
// form's way, not that Windows would refuse the plain one.
TEST(WindowsLongPath, TheFileCallsWorkPastMaxPath) {
  testing::TempFolder root;
  const fs::path deep = root / kName / kName / kName;
  // Without this the test would prove nothing, since every call could then take the plain path.
  ASSERT_GT(deep.native().size(), static_cast<std::size_t>(MAX_PATH));
  bool made = false;
  std::error_code error;
  ASSERT_TRUE(createFolders(deep, error, &made)) << error.message();
  EXPECT_TRUE(made);
  EXPECT_TRUE(isFolder(deep));
  ASSERT_TRUE(writeWholeFile(deep / "a.bin", "bytes", error)) << error.message();
  EXPECT_TRUE(isRegularFile(deep / "a.bin"));
  ASSERT_TRUE(copyFileContents(deep / "a.bin", deep / "b.bin", error)) << error.message();
  ASSERT_TRUE(renamePath(deep / "b.bin", deep / "c.bin", error)) << error.message();
  std::string bytes;
  EXPECT_EQ(readRegularFile(deep / "c.bin", bytes, error), FileRead::Read) << error.message();
  EXPECT_EQ(bytes, "bytes");
  {
    // std::ofstream does not go through the platform layer, so it is handed the long form
    // directly.
    std::ofstream stream(longPathForm(deep / "d.bin"), std::ios::binary);
    stream << "streamed";
  }
  EXPECT_TRUE(isRegularFile(deep / "d.bin"));
  std::vector<std::wstring> names;
  ASSERT_TRUE(walkTree(root / kName, [&](const ListedEntry& entry) {
    names.push_back(entry.path.filename().native());
    return true;
  }, error)) << error.message();
  // Five names: the second and third folders, plus a.bin, c.bin and d.bin (b.bin became c.bin).
  // The folder the walk starts from is not listed.
  EXPECT_EQ(names.size(), 5u);
  ASSERT_TRUE(removeTree(root / kName, error)) << error.message();
  // After removeTree, nothing may remain at the top of the deep tree.
  EXPECT_FALSE(lookUpEntry(root / kName));
}

}  // namespace
}  // namespace tovrik::launcher
