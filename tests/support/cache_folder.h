// The launcher's cache folder moved below a test's own folder.
#pragma once

#include <filesystem>

#include "common/text.h"
#include "platform/shell.h"
#include "support/environment_guard.h"

namespace tovrik::testing {

// Points the variables the cache folder follows (XDG_CACHE_HOME on Linux, LOCALAPPDATA on
// Windows) below `base`, for as long as `env` lives, and returns the cache folder that gives.
inline std::filesystem::path useCacheBelow(EnvironmentGuard& env, const std::filesystem::path& base) {
  env.set("XDG_CACHE_HOME", launcher::pathText(base));
  env.set("LOCALAPPDATA", launcher::pathText(base));
  return launcher::cacheFolder();
}

}  // namespace tovrik::testing
