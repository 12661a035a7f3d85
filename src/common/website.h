// The project's web site, a setting of the build (VANTREL_WEBSITE), in the forms the launcher
// quotes it: the release check, its download-page rule and launcher.conf's comment.
#pragma once

#include <string>

namespace tovrik::launcher {

// The site's host name (and path, when the build names one), without scheme or trailing '/':
// "project-vantrel.example".
std::string websiteHost();

// The site's address over https with a closing '/': "https://project-vantrel.example/".
std::string websiteRoot();

}  // namespace tovrik::launcher
