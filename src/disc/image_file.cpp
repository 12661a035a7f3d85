/*
 * Opens the chosen disc image, following a link to it, and turns a failure's reason into the
 * single sentence the user sees.
 */
#include "disc/image_file.h"

#include "common/status.h"
#include "common/text.h"

namespace tovrik::launcher {

bool openImageFile(const std::filesystem::path& path, InputFile& file, std::string& error) {
  std::error_code reason;
  if (file.open(path, LinkRule::Follow, reason)) return true;
  return fail(error, imageOpenFailure(reason));
}

std::string imageOpenFailure(const std::error_code& reason) {
  return "Could not open the disc image: " + withoutFullStop(fileProblemText(reason)) + ".";
}

}  // namespace tovrik::launcher
