// A made-up home with its own desktop and menu folders for the tests of shortcuts, on any system.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/environment.h"
#include "platform/shortcut_file.h"
#include "support/environment_guard.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {

// Removes every test hook of the surrounding run, so that a test decides which ones are set.
inline void clearTestHooks(tovrik::testing::EnvironmentGuard& env) {
  for (const auto& [name, value] : environmentVariables()) {
    if (name.rfind("CORVEL_LAUNCHER_", 0) == 0 || name.rfind("TOVRIK_TEST_", 0) == 0) env.set(name, std::nullopt);
  }
}

// The desktop and menu folders are named for tests through CORVEL_LAUNCHER_TEST_SHORTCUTS.
struct ShortcutFixture : ::testing::Test {
  tovrik::testing::TempFolder root;
  tovrik::testing::EnvironmentGuard env;
  std::filesystem::path desktop = root / "Desktop";
  std::filesystem::path menu = root / "menu";
  std::filesystem::path install = root / "Install Here";
  std::filesystem::path launcher = install / "corvel-launcher.exe";

  void SetUp() override {
    clearTestHooks(env);
    env.set("HOME", root.path().string());
    env.set("CORVEL_LAUNCHER_TEST_SHORTCUTS", desktop.string() + "|" + menu.string());
    tovrik::testing::writeFile(launcher, "launcher");
  }
  std::filesystem::path desktopLink() const { return desktop / shortcutFileName(); }
  std::filesystem::path menuLink() const { return menu / shortcutFileName(); }
};

}  // namespace tovrik::launcher
