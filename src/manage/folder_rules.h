// Which folders hold an installation, which folder an install or a move really uses, and which
// entries of an install folder belong to the installation. The launcher moves and deletes whole
// install folders, so it must never adopt a folder that holds the user's other files.
//
// An installation's own entries (names compared after lower-casing ASCII letters):
//   folders  vr, lib, net, save, load, assets, photos, licenses, shader_cache, vr_captures*
//   files    corvel, corvel.real, corvel-launcher, corvel-launcher.real, thumbs.db, and any name
//            whose extension is .exe .dll .md .txt .dmp .old .log .csv .png .ppm .conf .part
//            or .unseen
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace tovrik::launcher {

// The subfolder an install uses inside a folder that holds other things.
inline constexpr const char* kProductFolderName = "Project Vantrel";
// The subfolder name of an older layout, still recognised when it holds an installation.
inline constexpr const char* kOldProductFolderName = "Tovrik VR";

// True when assets/.tovrik-assets, corvel.exe or corvel is a regular file in the folder.
bool looksLikeInstall(const std::filesystem::path& folder);

// The folder an install into `chosen` uses: `chosen` itself when it is new, empty or an
// installation; else its "Tovrik VR" subfolder when that is an installation; else its
// "Project Vantrel" subfolder when that is new, empty or an installation.
bool resolveInstallFolder(const std::filesystem::path& chosen, std::filesystem::path& folder, std::string& error);

// The folder a move of the installation in `current` to `chosen` uses: `chosen`, or its
// "Project Vantrel" subfolder when `chosen` holds something. Never the current folder or a folder
// inside it (an empty `chosen` is refused as the current folder).
bool resolveMoveTarget(const std::filesystem::path& current, const std::filesystem::path& chosen,
                       std::filesystem::path& target, std::string& error);

// The sorted names (UTF-8, folders with a backslash after them) of the folder's direct entries
// that are not the installation's own; at most limit + 1 of them.
std::vector<std::string> listForeignEntries(const std::filesystem::path& folder, std::size_t limit);

// Up to three names in double quotes for a message: "a" and "b"; "a", "b" and "c"; or
// "a", "b", "c" and more.
std::string joinQuotedNames(const std::vector<std::string>& names);

}  // namespace tovrik::launcher
