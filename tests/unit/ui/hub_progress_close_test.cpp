// The hub's progress screen turns the window's close into a request that the work stop.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "platform/interrupt.h"
#include "support/environment_guard.h"
#include "support/system.h"
#include "support/temp_folder.h"
#include "ui/hub.h"

namespace tovrik::launcher {
namespace {

using testing::EnvironmentGuard;
using testing::TempFolder;

TEST(HubProgressScreen, ClosingTheWindowAsksTheWorkToStop) {
  // A missing display fails the test rather than skipping it.
  if (const std::string why = testing::missingWindowDisplay(); !why.empty()) FAIL() << "the hub window: " << why;
  TempFolder home;
  // Home and the XDG folders point into the temporary folder so the hub's config, data and cache
  // stay there; the other variables are set or cleared so that nothing else in the environment
  // changes how the window behaves.
  EnvironmentGuard env{{"HOME", home.path().string()},
                       {"XDG_CONFIG_HOME", (home / ".config").string()},
                       {"XDG_DATA_HOME", (home / ".local" / "share").string()},
                       {"XDG_CACHE_HOME", (home / ".cache").string()},
                       {"CORVEL_OFFLINE", "1"},
                       {"TOVRIK_TEST_HIDDEN", "1"},
                       {"LIBGL_ALWAYS_SOFTWARE", "1"},
                       {"CORVEL_LAUNCHER_TEST_DISPLAY", std::nullopt},
                       {"CORVEL_LAUNCHER_SNAPSHOT", std::nullopt},
                       {"CORVEL_LAUNCHER_TEST_PRESS", std::nullopt}};
  HubConfig config;
  config.needsInstall = true;
  std::string error;
  std::unique_ptr<Hub> hub = openHubWindow(config, error);
  ASSERT_NE(hub, nullptr) << error;

  hub->progress(10, "dataDir/a.bin", "Extracting");
  // No close has been sent yet, so the first progress call must leave the interrupt flag clear.
  EXPECT_FALSE(interruptRequested());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1) << SDL_GetError();
  hub->progress(11, "dataDir/a.bin", "Extracting");
  // The flag is read first and cleared before the expectation, so a failure here does not leave it
  // set for later tests.
  const bool requested = interruptRequested();
  clearInterrupt();
  EXPECT_TRUE(requested);
  hub.reset();
}

}  // namespace
}  // namespace tovrik::launcher
