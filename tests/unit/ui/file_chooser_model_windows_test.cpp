// The in-window chooser over names Windows keeps with a lone surrogate: listed and shown with
// U+FFFD in its place, a folder opened by its path, but never a choice, since the choice goes on
// as text that must name the file again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/text.h"
#include "support/made_up_folders.h"
#include "ui/file_chooser_model.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;
using Kind = ChooserQuestion::Kind;

#define REPLACEMENT "\xEF\xBF\xBD"

const std::wstring kLone(1, static_cast<wchar_t>(0xD800));
const std::string kRefused = "holds a character that is not valid Unicode";

std::vector<std::string> names(const ChooserModel& model) {
  std::vector<std::string> shown;
  for (const ChooserEntry& entry : model.entries()) shown.push_back(entry.name);
  return shown;
}

std::size_t indexOf(const ChooserModel& model, const std::string& name) {
  const std::vector<std::string> shown = names(model);
  const auto found = std::find(shown.begin(), shown.end(), name);
  EXPECT_NE(found, shown.end()) << "no entry " << name;
  return static_cast<std::size_t>(found - shown.begin());
}

// Over a made-up listing, since Wine cannot store such names.
struct WindowsChooserLoneSurrogate : ::testing::Test {
  fs::path root = L"C:\\Users\\Player\\Packs";
  fs::path folder = root / (L"packs" + kLone);
  tovrik::testing::MadeUpFolders folders;

  void SetUp() override {
    folders.addFile(folder / L"inside.zip");
    folders.addFile(root / (L"pack" + kLone + L".zip"));
    folders.addFile(root / L"plain.zip");
  }

  ChooserModel at(Kind kind, const fs::path& start) const {
    if (kind == Kind::Folder) return ChooserModel({kind, "Choose a folder", {}, "a folder", start}, {}, folders.view());
    return ChooserModel({kind, "Choose a pack", {".zip"}, "a .zip file", start}, {}, folders.view());
  }
};

TEST_F(WindowsChooserLoneSurrogate, TheNamesAreShownWithAReplacement) {
  ChooserModel model = at(Kind::File, root);
  EXPECT_EQ(names(model), (std::vector<std::string>{"packs" REPLACEMENT, "pack" REPLACEMENT ".zip", "plain.zip"}));

  // The folder opens by its own path, and the line above the listing shows where the chooser is.
  model.pick(indexOf(model, "packs" REPLACEMENT));
  EXPECT_EQ(model.folder(), folder);
  EXPECT_EQ(names(model), std::vector<std::string>{"inside.zip"});
  const TextWidth bytes = [](const std::string& text) { return static_cast<float>(text.size()); };
  EXPECT_EQ(chooserPathLine(model, 1000, bytes), "C:\\Users\\Player\\Packs\\packs" REPLACEMENT);
  EXPECT_EQ(chooserPathLine(model, 12, bytes), "...\\packs" REPLACEMENT);
}

TEST_F(WindowsChooserLoneSurrogate, SuchANameIsNeverTheChoiceAndTheMessageSaysWhy) {
  ChooserModel files = at(Kind::File, root);
  files.pick(indexOf(files, "pack" REPLACEMENT ".zip"));
  EXPECT_FALSE(files.done());
  EXPECT_NE(files.message().find(kRefused), std::string::npos) << files.message();
  EXPECT_EQ(files.folder(), root);
  // Inside such a folder, a file with a plain name has the folder's name in its path.
  files.pick(indexOf(files, "packs" REPLACEMENT));
  files.pick(indexOf(files, "inside.zip"));
  EXPECT_FALSE(files.done());
  EXPECT_NE(files.message().find(kRefused), std::string::npos) << files.message();
  // What has exact text is still chosen.
  files.up();
  files.pick(indexOf(files, "plain.zip"));
  ASSERT_TRUE(files.done()) << files.message();
  EXPECT_EQ(*files.choice(), root / L"plain.zip");

  ChooserModel folderQuestion = at(Kind::Folder, folder);
  EXPECT_EQ(folderQuestion.folder(), folder);
  folderQuestion.chooseCurrent();
  EXPECT_FALSE(folderQuestion.done());
  EXPECT_NE(folderQuestion.message().find(kRefused), std::string::npos) << folderQuestion.message();
}

#undef REPLACEMENT

}  // namespace
}  // namespace tovrik::launcher
