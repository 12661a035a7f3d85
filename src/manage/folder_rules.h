// Which folders hold an installation, which folder an install or a move really uses, and which
// entries of an install folder belong to the installation. The launcher moves and deletes whole
// install folders, so it must never adopt a folder that holds the user's other files.
//
// An installation's own entries (names compared after lower-casing ASCII letters):
//   folders  vr, lib, net, save, load, assets, photos, licenses, shader_cache, vr_captures*
//   files    corvel, corvel.real, corvel-launcher, corvel-launcher.real, thumbs.db, the two files
//            of a removal after a move (below), and any name whose extension is .exe .dll .md
//            .txt .dmp .old .log .csv .png .ppm .conf .part or .unseen
//
// Work the launcher leaves behind only when it is stopped by force (killed, a power cut):
//   assets.partial.<process id>  an install's extraction in progress, beside `assets`
//   .project-vantrel-moving      inside the new folder of a Move Install that copies: the copying
//                                process's id in decimal and a line feed, then "made" and a line
//                                feed when the move created the folder itself; written before the
//                                first entry is copied and removed after the last
// Either is abandoned once its process no longer runs (never while it is this process's), and is
// then removed by the next install or move (a move's folder only when the move made it: a folder
// the player chose empty is emptied and stays). While the marker is there the folder is not an
// installation.
//
// And while the moved launcher removes the folder a copying Move left (old_folder_removal.h):
//   .project-vantrel-removing    inside the old folder: it is being removed, so it is no
//                                installation, and a later start finishes the removal
//   .project-vantrel-old-folder  inside the installation: which old folder that start removes
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <system_error>
#include <string>
#include <vector>

namespace tovrik::launcher {

// The subfolder an install uses inside a folder that holds other things.
inline constexpr const char* kProductFolderName = "Project Vantrel";
// The subfolder name of an older layout, still recognised when it holds an installation.
inline constexpr const char* kOldProductFolderName = "Tovrik VR";

inline constexpr const char* kPartialInstallPrefix = "assets.partial.";
inline constexpr const char* kUnfinishedMoveMarker = ".project-vantrel-moving";
inline constexpr const char* kBeingRemovedMarker = ".project-vantrel-removing";
inline constexpr const char* kOldFolderNote = ".project-vantrel-old-folder";

// True when assets/.tovrik-assets, corvel.exe or corvel is a regular file in the folder, and the
// folder is neither the unfinished copy of a move nor being removed.
bool looksLikeInstall(const std::filesystem::path& folder);

// True when `folder` holds the marker of a folder being removed after a move.
bool isBeingRemoved(const std::filesystem::path& folder);

// True for the name of an install's extraction folder (assets.partial.<id>) whose process no longer
// runs.
bool isAbandonedPartialInstall(const std::string& name);

// Removes the abandoned extraction folders directly inside `folder`; returns the ones removed.
std::vector<std::filesystem::path> removeAbandonedPartialInstalls(const std::filesystem::path& folder);

// True when `folder` holds the unfinished-move marker (a move copies into it, or was stopped).
bool isUnfinishedMove(const std::filesystem::path& folder);

// True when `folder` holds the unfinished-move marker of a process that no longer runs.
bool isAbandonedMove(const std::filesystem::path& folder);

// Removes the abandoned copy of a move in `folder`: what it holds, then its marker, then the folder
// itself when the move made it. False with the system's error when something could not be removed
// (or, with "operation not permitted", when the copy is not abandoned).
bool removeAbandonedMove(const std::filesystem::path& folder, std::error_code& error);

// The game starts with the install folder as its current folder, and Windows starts no program in
// a folder longer than `limit` characters (process.h's longestWorkingFolder; none elsewhere). False
// with a message naming the folder's length and the limit when the folder, made absolute, is
// longer, so that an install or a move is refused before anything is written.
bool checkStartFolder(const std::filesystem::path& folder, std::optional<std::size_t> limit, std::string& error);

// The folder an install into `chosen` uses: `chosen` itself when it is new, empty or an
// installation; else its "Tovrik VR" subfolder when that is an installation; else its
// "Project Vantrel" subfolder when that is new, empty or an installation. Refused when the game
// could not start in it (checkStartFolder).
bool resolveInstallFolder(const std::filesystem::path& chosen, std::filesystem::path& folder, std::string& error);

// The folder a move of the installation in `current` to `chosen` uses: `chosen`, or its
// "Project Vantrel" subfolder when `chosen` holds something. The remains of an abandoned move count
// as nothing (the move replaces them). Never the current folder or a folder inside it (an empty
// `chosen` is refused as the current folder), nor one the game could not start in.
bool resolveMoveTarget(const std::filesystem::path& current, const std::filesystem::path& chosen,
                       std::filesystem::path& target, std::string& error);

// The sorted names (UTF-8, folders with a backslash after them) of the folder's direct entries
// that are not the installation's own; at most limit + 1 of them. Abandoned extraction folders are
// the installation's own; one whose install still runs is not.
std::vector<std::string> listForeignEntries(const std::filesystem::path& folder, std::size_t limit);

// Up to three names in double quotes for a message: "a" and "b"; "a", "b" and "c"; or
// "a", "b", "c" and more.
std::string joinQuotedNames(const std::vector<std::string>& names);

}  // namespace tovrik::launcher
