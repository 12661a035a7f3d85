// Files the build turns into read-only data of the executable (see embed_files.cmake): nothing is
// read from beside the launcher at run time.
#pragma once

#include <span>

namespace tovrik::launcher::embedded {

// The banner: a 1800 x 400 RGBA PNG (our own artwork, resources/banner.png).
std::span<const unsigned char> bannerPng();

// The window icon: a 64 x 64 RGBA PNG (our own artwork, resources/window_icon.png).
std::span<const unsigned char> windowIconPng();

// The interface font: a TrueType file under the SIL Open Font License.
std::span<const unsigned char> interfaceFont();

}  // namespace tovrik::launcher::embedded
