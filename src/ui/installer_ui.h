// How the flows (install, update, Add to Steam, shortcuts) talk to whichever window they have:
// the installer's operations, the question box, and the hub's requests. No SDL or ImGui here, so
// the flows are tested with scripted implementations.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tovrik::launcher {

// A tick box of a question box; the caller reads `checked` afterwards.
struct ChoiceItem {
  std::string label;
  bool checked = false;
  int id = 0;
};

// The question box every message and question of the launcher's windows goes through.
class QuestionBox {
 public:
  virtual ~QuestionBox() = default;

  // Shows the box and returns the button pressed: 0 the first, 1 the second, -1 when the window
  // was closed. An empty second label shows one button. `choices` may be null.
  virtual int ask(const std::string& title, const std::string& text, const std::string& firstButton,
                  const std::string& secondButton, bool errorStyle, std::vector<ChoiceItem>* choices) = 0;

  // The form for messages, without tick boxes.
  int ask(const std::string& title, const std::string& text, const std::string& firstButton,
          const std::string& secondButton, bool errorStyle) {
    return ask(title, text, firstButton, secondButton, errorStyle, nullptr);
  }
};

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
};

}  // namespace tovrik::launcher
