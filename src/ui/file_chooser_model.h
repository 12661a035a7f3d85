// The in-window file and folder chooser's logic, for players with a game controller and no
// system dialog: the places to start from, a folder's listing filtered for the question, moving
// between folders, typed paths and the choice. No SDL or ImGui here: file_chooser.h draws it.
//
// ChooserModel is one chooser session. It is either at the places list (no current folder; the
// entries are the places) or in a folder (the entries are its folders, then the files that answer
// the question). Every action that fails leaves the model where it was and sets `message()`;
// `generation()` counts the listings shown, so that the drawing knows when to move the focus.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folder_listing.h"
#include "ui/text_fit.h"

namespace tovrik::launcher {

struct ChooserQuestion {
  enum class Kind { File, Folder };
  Kind kind = Kind::File;
  std::string title;
  // Lower-case name endings (".iso", ".zip") or whole names ("corvel-launcher.exe").
  std::vector<std::string> patterns;
  // The kinds wanted in words, for messages: "a .zip file".
  std::string patternsText;
  // Where the chooser opens; empty, missing or unreadable: its nearest folder that can be listed,
  // else the places list.
  std::filesystem::path startFolder;
};

struct ChooserPlace {
  std::string label;
  std::filesystem::path folder;
};

// The places a chooser offers, in order: the disc search's places, the drives, the home folder,
// Downloads and the Desktop, and where a root without a drive is a whole path (Linux) the file
// system's root. Only folders that exist, each once (the first label wins). When
// CORVEL_LAUNCHER_TEST_DISC_ROOTS is set, its folders are the only places.
std::vector<ChooserPlace> chooserPlaces(const std::filesystem::path& launcherFolder);

// Whether a file name answers the patterns: its lower-cased form ends with a pattern that starts
// with '.', or equals a whole-name pattern.
bool nameMatchesPatterns(std::string_view name, const std::vector<std::string>& patterns);

// A name as one line of screen text: control characters (a line feed in a file name) become '?'.
std::string shownName(std::string_view name);

// A path shortened at its start to fit `maxWidth`: cut after a separator when that fits
// (".../Games/Vantrel"), so that no name is cut in two unless the last one alone is too wide.
std::string fitPathToWidth(const std::string& path, float maxWidth, const TextWidth& width);

// One line of the listing.
struct ChooserEntry {
  std::string name;  // shown: the file name, or the place's label
  std::filesystem::path path;
  bool folder = false;    // listed among the folders (a link that may lead to one included)
  bool link = false;      // followed only when picked, and only to a folder or a matching file
  bool notLocal = false;  // its data is not on this computer (offline, a cloud placeholder)
};

// At most this many entries of a folder are kept; listing stops there.
inline constexpr std::size_t kChooserEntryLimit = 5000;

class ChooserModel {
 public:
  // Opens the question's start folder (see ChooserQuestion::startFolder). The folders are the
  // system's unless a test gives a made-up view of them.
  ChooserModel(ChooserQuestion question, std::vector<ChooserPlace> places, FolderView folders = {});

  const ChooserQuestion& question() const { return question_; }
  const std::vector<ChooserPlace>& places() const { return places_; }
  // Empty at the places list.
  const std::filesystem::path& folder() const { return folder_; }
  bool atPlaces() const { return folder_.empty(); }
  const std::vector<ChooserEntry>& entries() const { return entries_; }
  // What the last action could not do; empty when it succeeded.
  const std::string& message() const { return message_; }
  // Says that the listing was cut at kChooserEntryLimit entries; empty otherwise.
  const std::string& listNote() const { return listNote_; }
  // Grows by one each time another listing (or the places list) is shown.
  unsigned generation() const { return generation_; }

  const std::optional<std::filesystem::path>& choice() const { return choice_; }
  bool done() const { return choice_.has_value(); }
  bool cancelled() const { return cancelled_; }

  // Lists the folder and makes it the current one; false (the model as it was, with the message)
  // when it cannot be listed.
  bool open(const std::filesystem::path& folder);
  // The places list.
  void showPlaces();
  // The parent folder; from a root, the places list. Nothing at the places list.
  void up();
  // The entry at `index`: a folder opens, a matching file is the choice, a link is followed.
  void pick(std::size_t index);
  // A typed path: a folder opens, a matching file is the choice; a missing folder is the choice
  // of a Folder question when its parent exists (install and move folders may be new).
  void goTo(std::string_view typed);
  // The current folder is the choice (Folder questions only, inside a folder).
  void chooseCurrent();
  void cancel() { cancelled_ = true; }

 private:
  // Other: a device, pipe or socket, never a choice.
  enum class Found { Nothing, Folder, File, Other };

  // What is at a path, following a link.
  Found lookAt(const std::filesystem::path& path) const;
  void chooseFile(const std::filesystem::path& path, bool matches);
  // Makes the path the choice, or says why it cannot be one.
  void choose(const std::filesystem::path& path);
  std::string wantedText() const;

  ChooserQuestion question_;
  std::vector<ChooserPlace> places_;
  FolderView folders_;
  std::filesystem::path folder_;
  std::vector<ChooserEntry> entries_;
  std::string message_;
  std::string listNote_;
  unsigned generation_ = 0;
  std::optional<std::filesystem::path> choice_;
  bool cancelled_ = false;
};

// The line above the listing: "Places", or the current folder fitted to `maxWidth`, a name that
// has no exact text shown with U+FFFD.
std::string chooserPathLine(const ChooserModel& model, float maxWidth, const TextWidth& width);

}  // namespace tovrik::launcher
