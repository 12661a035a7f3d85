/*
 * Checks the conversion helpers with shell scripts run as the converter: needsConversion choosing
 * by the last extension, findConverter looking beside the launcher and then in PATH,
 * convertToTemporaryIso keeping its ISO in a private folder under TMPDIR, and runConverter with a
 * plain tick callback. TMPDIR points at a TempFolder, so each test can see which folders were made
 * and which were removed.
 */
#include <gtest/gtest.h>

#include "disc/conversion.h"
#include "support/environment_guard.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using testing::EnvironmentGuard;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;
namespace fs = std::filesystem;

// Prefixes a shell line and makes the file executable by its owner.
void writeScript(const fs::path& path, const std::string& body) {
  writeFile(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all);
}

TEST(NeedsConversion, LooksAtTheLastExtensionInAnyCase) {
  const std::pair<const char*, bool> cases[] = {
      {"game.RVZ", true}, {"a/b.wia", true}, {"c.Gcz", true},      {"game.nkit.iso", false},
      {"x.iso", false},   {"rvz", false},    {"x.rvz.iso", false}, {"dir.rvz/x.ciso", false}};
  // Case is ignored and only the part after the last dot of the file name counts.
  for (const auto& [name, expected] : cases) EXPECT_EQ(needsConversion(name), expected) << name;
}

TEST(FindConverter, BesideTheLauncherWinsThenQuotedPathEntries) {
  TempFolder root;
  writeScript(root / "path one/dolphin-tool", "exit 0\n");
  // The first entry does not exist and the second is quoted and holds a space; the search passes
  // over one and unquotes the other.
  EnvironmentGuard env{{"PATH", "/nonexistent:\"" + (root / "path one").string() + "\":/usr/bin"}};
  EXPECT_EQ(findConverter(root / "launcher"), root / "path one/dolphin-tool");

  writeScript(root / "launcher/DolphinTool.exe", "exit 0\n");
  EXPECT_EQ(findConverter(root / "launcher"), root / "launcher/DolphinTool.exe");

  env.set("PATH", (root / "empty").string());
  EXPECT_EQ(findConverter(root / "elsewhere"), fs::path());
}

TEST(ConvertToTemporaryIso, KeepsTheIsoInAPrivateFolderUntilCleared) {
  TempFolder root;
  EnvironmentGuard env{{"TMPDIR", root.path().string()}};
  TemporaryConversion conversion;
  std::string error;

  // No conversion needed: nothing is made.
  const Converter mustNotRun = [](const fs::path&, const fs::path&, std::string&) -> bool {
    ADD_FAILURE() << "converter ran for a plain image";
    return false;
  };
  // A plain .iso is passed over without running the converter.
  EXPECT_TRUE(convertToTemporaryIso(conversion, root / "game.iso", mustNotRun, error));
  EXPECT_TRUE(conversion.isoPath.empty());

  const Converter writesIso = [](const fs::path& image, const fs::path& iso, std::string&) {
    writeFile(iso, "converted " + image.filename().string());
    return true;
  };
  ASSERT_TRUE(convertToTemporaryIso(conversion, root / "game.RVZ", writesIso, error)) << error;
  EXPECT_EQ(conversion.isoPath, conversion.folder / "disc.iso");
  EXPECT_EQ(conversion.folder.parent_path(), root.path());
  // Conversion folders start with corvel-disc- and sit directly under TMPDIR.
  EXPECT_EQ(conversion.folder.filename().string().rfind("corvel-disc-", 0), 0u);
  EXPECT_EQ(readFile(conversion.isoPath), "converted game.RVZ");

  // A new conversion with the same record removes the previous folder first.
  const fs::path first = conversion.folder;
  ASSERT_TRUE(convertToTemporaryIso(conversion, root / "again.wia", writesIso, error));
  EXPECT_FALSE(fs::exists(first));
  const fs::path second = conversion.folder;
  // clear() deletes the folder and empties the record.
  conversion.clear();
  EXPECT_FALSE(fs::exists(second));
  EXPECT_TRUE(conversion.folder.empty());
}

TEST(ConvertToTemporaryIso, FailuresLeaveNoFolderBehind) {
  TempFolder root;
  EnvironmentGuard env{{"TMPDIR", root.path().string()}};
  TemporaryConversion conversion;
  std::string error;

  const Converter writesNothing = [](const fs::path&, const fs::path& iso, std::string&) {
    writeFile(iso, "");
    return true;
  };
  // An empty output counts as failure even when the converter reports success.
  EXPECT_FALSE(convertToTemporaryIso(conversion, root / "game.gcz", writesNothing, error));
  EXPECT_EQ(error, "The converter did not produce an ISO. Check free space and your disc image.");

  const Converter fails = [](const fs::path&, const fs::path&, std::string& e) {
    e = "converter said no";
    return false;
  };
  EXPECT_FALSE(convertToTemporaryIso(conversion, root / "game.rvz", fails, error));
  EXPECT_EQ(error, "converter said no");
  EXPECT_TRUE(conversion.folder.empty());
  // Nothing is left under the root after either failure.
  EXPECT_TRUE(fs::is_empty(root.path()));
}

TEST(RunConverter, PassesTheArgumentsAndReportsItsEnd) {
  TempFolder root;
  writeScript(root / "ok-tool", "printf '%s|' \"$@\" > \"$(dirname \"$0\")/args\"\nsleep 0.3\nexit 0\n");
  writeScript(root / "bad-tool", "exit 3\n");
  std::string error;
  int ticks = 0;
  const fs::path image = root / "my disc $HOME.rvz";
  // The tool sleeps 0.3 seconds so the callback runs at least twice; the space and $HOME in the
  // name show the path reaches the tool without shell expansion.
  ASSERT_TRUE(runConverter(root / "ok-tool", image, root / "out.iso", [&] { ++ticks; }, error)) << error;
  // The tool gets exactly convert, -i, the image, -o, the ISO path and -f iso, with nothing after
  // them.
  EXPECT_EQ(readFile(root / "args"), "convert|-i|" + image.string() + "|-o|" + (root / "out.iso").string() + "|-f|iso|");
  EXPECT_GE(ticks, 2);

  EXPECT_FALSE(runConverter(root / "bad-tool", image, root / "out.iso", {}, error));
  EXPECT_EQ(error,
            "Disc conversion failed (dolphin-tool exit 3). Check free space in the temporary folder and try your "
            "disc image in Dolphin.");

  // A missing tool fails to start and is reported with error 2 instead of an exit code.
  EXPECT_FALSE(runConverter(root / "missing-tool", image, root / "out.iso", {}, error));
  EXPECT_EQ(error, "Could not start dolphin-tool (Linux error 2). Select DolphinTool.exe from a complete Dolphin "
                   "installation.");
}

}  // namespace
}  // namespace tovrik::launcher
