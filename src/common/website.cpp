#include "common/website.h"

#include <string_view>

#include "common/build_settings.h"

namespace tovrik::launcher {

std::string websiteHost() {
  std::string_view site = build::website;
  for (const std::string_view scheme : {"https://", "http://"}) {
    if (site.starts_with(scheme)) {
      site.remove_prefix(scheme.size());
      break;
    }
  }
  while (site.ends_with('/')) site.remove_suffix(1);
  return std::string(site);
}

std::string websiteRoot() { return "https://" + websiteHost() + "/"; }

}  // namespace tovrik::launcher
