// Removing the folder a copied Move left behind. The moved launcher removes it at its first start,
// which may be cut off at any entry (the launcher killed, a power cut), so the removal is written
// down before it begins:
//   .project-vantrel-old-folder  in the installation: the old folder's path (UTF-8) and a line
//                                feed; written before the old folder is marked, removed once the
//                                old folder is gone
//   .project-vantrel-removing    in the old folder: the installation's path and a line feed;
//                                written before its first entry is removed, removed last
// A folder that holds the second is no installation (folder_rules.h). Every start of the
// installation finishes a removal its note tells of, and removes only a folder that is marked
// as being removed for this very installation. The names are folder_rules.h's kOldFolderNote and
// kBeingRemovedMarker.
#pragma once

#include <filesystem>
#include <system_error>

namespace tovrik::launcher {

// Notes the removal in `installation` and marks `oldFolder` as being removed for it. The caller
// has checked that the old folder is the installation's earlier place and holds nothing else.
// False with the system's error when either file could not be written (nothing is marked then).
bool markOldFolderForRemoval(const std::filesystem::path& oldFolder, const std::filesystem::path& installation,
                             std::error_code& error);

// Removes a folder marked for `installation`: its entries one by one (the kill point
// "move:old-entry-removed" follows each), then its marker and the folder itself, then the
// installation's note. A folder that is gone counts as removed, and its note goes. False with the
// system's error when something could not be removed (the note stays, for a later start), or with
// "operation not permitted" when the folder is not marked for this installation.
bool removeMarkedOldFolder(const std::filesystem::path& oldFolder, const std::filesystem::path& installation,
                           std::error_code& error);

// What a start of `installation` does first: the folder its note names, when that folder is marked
// as being removed for it, is removed; a note naming anything else is dropped, and that folder
// left as it is. Returns the folder removed, or an empty path.
std::filesystem::path finishOldFolderRemoval(const std::filesystem::path& installation);

}  // namespace tovrik::launcher
