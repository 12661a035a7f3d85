// The Linux desktop's conventions behind the shell services, as pure functions so that tests can
// check them with made-up input: the XDG user-dirs file and the dialog programs' command lines.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik::launcher::posix {

// The value of KEY (for example "XDG_DESKTOP_DIR") in the text of a user-dirs.dirs file: the
// double-quoted value, with a leading "$HOME" replaced by the home folder. Empty when absent.
std::filesystem::path userDirFromConfig(std::string_view configText, std::string_view key,
                                        const std::filesystem::path& home);

enum class DialogProgram { Zenity, Kdialog };

struct FileFilter {
  std::string name;
  std::vector<std::string> patterns;
};

// The patterns of a filter given as one text: blanks and semicolons separate them.
std::vector<std::string> splitPatterns(std::string_view patterns);

// Arguments (without the program) of an open-file dialog with these filters, in order.
std::vector<std::string> fileDialogArguments(DialogProgram program, const std::string& title,
                                             const std::vector<FileFilter>& filters);

// Arguments (without the program) of a folder dialog.
std::vector<std::string> folderDialogArguments(DialogProgram program, const std::string& title);

}  // namespace tovrik::launcher::posix
