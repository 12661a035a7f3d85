// Opening the disc image file the player chose. The player may reach it through a link (a disc
// folder of links, a shortcut made by a file manager), so a link is followed; but only a regular
// file is ever opened: a folder, a named pipe or a device put at the image's name is refused at
// once, never read and never waited on.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/file_io.h"

namespace tovrik::launcher {

// Opens the image for reading; false with "Could not open the disc image: " and why.
bool openImageFile(const std::filesystem::path& path, InputFile& file, std::string& error);

// The sentence for an image that could not be opened, with the reason the error gives.
std::string imageOpenFailure(const std::error_code& reason);

}  // namespace tovrik::launcher
