#include "support/fake_curl.h"

#include "common/text.h"

namespace tovrik::testing {

// The knobs of the curl.exe stand-in (tests/standins) that the test run puts in the system folder.
void useFakeCurl(EnvironmentGuard& env, const std::filesystem::path&, const FakeCurl& fake) {
  const auto pathOrNothing = [](const std::filesystem::path& path) {
    return path.empty() ? std::nullopt : std::optional<std::string>(launcher::pathText(path));
  };
  env.set("VANTREL_CURL_STANDIN_HANG", fake.hang ? std::optional<std::string>("1") : std::nullopt);
  env.set("VANTREL_CURL_STANDIN_ARGUMENTS", pathOrNothing(fake.argumentsFile));
  env.set("VANTREL_CURL_STANDIN_BODY", fake.body);
  env.set("VANTREL_CURL_STANDIN_EXIT", fake.body ? std::nullopt : std::optional<std::string>(std::to_string(fake.exitCode)));
}

}  // namespace tovrik::testing
