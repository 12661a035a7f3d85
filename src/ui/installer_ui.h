// How the flows (install, update, Add to Steam, shortcuts) talk to whichever window they have:
// the installer's operations, the question box, and the hub's requests. No SDL or ImGui here, so
// the flows are tested with scripted implementations.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/question_box.h"

namespace tovrik::launcher {

struct ReleaseInfo;  // update/release_check.h

// The install flow's conversation with the user.
class InstallerUi {
 public:
  using PathPicker = std::function<std::string()>;

  virtual ~InstallerUi() = default;

  // Asks for a disc image and an install folder. True: install with these; false: stop (the
  // window was closed or another action chosen).
  virtual bool chooseInstall(const PathPicker& pickDiscImage, const PathPicker& pickFolder, std::string& discImage,
                             std::string& installFolder) = 0;

  // percent 0..100; 101 or more means no percentage is known.
  virtual void progress(int percent, const std::string& detail, const std::string& stage) = 0;

  // Returns after the user has seen the message.
  virtual void showError(const std::string& message) = 0;

  // True: show the setup again.
  virtual bool askBackToSetup(const std::string& message) = 0;

  virtual void showComplete(const std::string& installFolder, bool launcherOpensNext) = 0;

  virtual void setNote(const std::string& text) { note = text; }

  std::string note;                          // extra text of the completion message
  std::vector<ChoiceItem> offeredShortcuts;  // tick boxes offered with the completion message
  bool shortcutsAccepted = false;            // set by showComplete
};

// The hub window as the flows see it: the installer's screens, the question box, and what the
// user asked for when chooseInstall returned false.
class HubInterface : public InstallerUi, public QuestionBox {
 public:
  using QuestionBox::ask;
  virtual bool playRequested() const = 0;
  virtual bool updateRequested() const = 0;

  // Asks for a file of the dialog patterns' kinds ("*.zip corvel-launcher.exe"), named
  // `filterName` in the system's dialog and `patternsText` in messages ("a .zip file"). The chosen
  // path (UTF-8), or the empty text when the player cancelled.
  virtual std::string chooseFilePath(const std::string& title, const std::string& filterName,
                                     const std::string& patterns, const std::string& patternsText) = 0;
  // Asks for a folder, as chooseFilePath does.
  virtual std::string chooseFolderPath(const std::string& title) = 0;

  // Waits at most `seconds` for the hub's release check while the window's events keep flowing.
  // True with the release file's information in `release` when the check answered; false at
  // once when the hub runs no check.
  virtual bool waitForRelease(int seconds, ReleaseInfo& release) = 0;
};

}  // namespace tovrik::launcher
