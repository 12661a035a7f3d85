// A hub that a test scripts: the actions its runs return, the answers of its questions and of the
// install form; it records every call so the test can check what the flows showed.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ui/hub.h"
#include "update/release_check.h"

namespace tovrik::testing {

using launcher::ChoiceItem;
using launcher::HubAction;
using launcher::HubResult;

class ScriptedHub : public launcher::Hub {
 public:
  struct InstallChoice {
    bool install = true;  // false: chooseInstall returns false
    std::string discImage;
    std::string installFolder;
    bool play = false;    // with install false: the user chose Play
    bool update = false;  // with install false: the user chose Update
  };

  std::deque<HubResult> results;          // what runUntilAction returns, in order (Quit when empty)
  std::deque<int> answers;                // what ask returns, in order (1 when empty)
  std::deque<InstallChoice> installChoices;
  std::vector<std::string> log;           // one line per call, e.g. "ask: title | text -> 0"
  std::vector<int> percents;              // every progress percent
  std::vector<std::string> stages;        // every progress stage
  std::optional<launcher::ReleaseInfo> release;  // what waitForRelease answers; none: no answer

  HubResult runUntilAction() override {
    log.push_back("run");
    if (results.empty()) return HubResult{};
    HubResult next = results.front();
    results.pop_front();
    return next;
  }

  using launcher::HubInterface::ask;
  int ask(const std::string& title, const std::string& text, const std::string& first, const std::string& second,
          bool errorStyle, std::vector<ChoiceItem>* choices) override {
    int answer = 1;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    std::string boxes;
    if (choices) {
      for (const ChoiceItem& item : *choices) boxes += (item.checked ? " [x] " : " [ ] ") + item.label;
    }
    log.push_back("ask: " + title + " | " + text + boxes + (errorStyle ? " (error)" : "") + " -> " +
                  (answer == 0 ? first : second));
    return answer;
  }

  bool chooseInstall(const PathPicker&, const PathPicker&, std::string& discImage,
                     std::string& installFolder) override {
    log.push_back("chooseInstall");
    if (installChoices.empty()) return false;
    const InstallChoice choice = installChoices.front();
    installChoices.pop_front();
    play_ = choice.play;
    update_ = choice.update;
    if (!choice.install) return false;
    discImage = choice.discImage;
    installFolder = choice.installFolder;
    return true;
  }

  void progress(int percent, const std::string& detail, const std::string& stage) override {
    percents.push_back(percent);
    stages.push_back(stage);
    (void)detail;
  }

  void showError(const std::string& message) override { log.push_back("showError: " + message); }

  bool askBackToSetup(const std::string& message) override {
    return ask("Installation did not finish", message, "Back to setup", "Close", true) >= 0;
  }

  // With tick boxes offered, the next scripted answer decides whether they were accepted.
  void showComplete(const std::string& installFolder, bool launcherOpensNext) override {
    log.push_back("showComplete: " + installFolder + (launcherOpensNext ? " (opens next)" : "") + " | " + note);
    if (!offeredShortcuts.empty()) {
      int answer = 1;
      if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
      }
      shortcutsAccepted = answer == 0;
    }
  }

  // File and folder questions answer from `chosenPaths`, in order (empty, as cancelled, when none).
  std::deque<std::string> chosenPaths;
  std::string chooseFilePath(const std::string& title, const std::string&, const std::string& patterns,
                             const std::string&) override {
    log.push_back("chooseFile: " + title + " | " + patterns);
    return nextChosenPath();
  }
  std::string chooseFolderPath(const std::string& title) override {
    log.push_back("chooseFolder: " + title);
    return nextChosenPath();
  }

  bool playRequested() const override { return play_; }
  bool updateRequested() const override { return update_; }

  bool waitForRelease(int seconds, launcher::ReleaseInfo& info) override {
    log.push_back("waitForRelease: " + std::to_string(seconds));
    if (!release) return false;
    info = *release;
    return true;
  }

 private:
  std::string nextChosenPath() {
    if (chosenPaths.empty()) return "";
    std::string next = chosenPaths.front();
    chosenPaths.pop_front();
    return next;
  }

  bool play_ = false;
  bool update_ = false;
};

}  // namespace tovrik::testing
