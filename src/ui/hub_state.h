// The hub's view state, shared by the files that draw the hub's parts. Private to src/ui.
#pragma once

#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings_client.h"
#include "ui/artwork.h"
#include "ui/file_chooser.h"
#include "ui/hub_window.h"
#include "ui/move_install_tab.h"
#include "ui/online_tab.h"
#include "ui/settings_tab.h"
#include "ui/text_size.h"
#include "ui/texture.h"
#include "ui/window_shell.h"
#include "update/release_check.h"

namespace tovrik::launcher {

struct HubState {
  HubState() = default;
  ~HubState() { deleteTexture(banner); }  // the artwork deletes its own textures
  HubState(const HubState&) = delete;
  HubState& operator=(const HubState&) = delete;

  // links
  const HubConfig* config = nullptr;
  HubResult* result = nullptr;
  bool resultReady = false;

  // look
  Fonts fonts;
  Texture banner;
  GameArtwork artwork;
  float scale = 1.0f;
  TextSize textSize = TextSize::Normal;  // the Launcher page's choice; the fonts follow it
  bool textSizeChanged = false;          // chosen this frame: the fonts are rebuilt after it

  // home
  int tab = 0;      // 0 Games, 1 Online, 2 Settings, 3 Move Install
  int lastTab = 0;  // the tab of the previous frame
  float cardHover = 0;
  bool cardFocusGiven = false;  // the card took the focus when the hub opened
  bool tabFocusPending = false; // a tab step chose a tab: its pill takes the focus

  // release: the check runs on its own detached thread; the hub reads `done` first, then the
  // texts under the check's mutex.
  std::shared_ptr<ReleaseCheck> releaseCheck;
  bool updateCheckEnabled = true;
  bool whatsNewOpen = false;
  std::string whatsNewVersion;
  std::string whatsNewNotes;
  std::string whatsNewDate;
  std::string whatsNewDownloadPage;

  // settings: the installed game's settings exchange (null when not installed here)
  std::shared_ptr<SettingsClient> settingsClient;
  std::optional<GameCommand> pendingCommand;
  SettingsTabState settings;  // the Settings tab's page, "Reset all" and launcher note

  // online: the Online tab's fields
  OnlineTabState online;

  // move
  MoveTabState move;

  // the in-window file chooser, and where its answer goes
  FileChooser chooser;
  std::function<void(const std::string&)> chooserDone;
  bool controllerInUse = false;  // the player's latest press came from a game controller

  // toast
  std::string toastText;
  float toastTime = 0;

  // test
  std::string testPress;
  bool pressKofi = false;
  bool pressAddSteam = false;
  bool pressInstall = false;
  std::string pressCode;
  bool pressCodeIsReply = false;

  void showToast(const std::string& text) {
    toastText = text;
    toastTime = 3.5f;
  }
};

}  // namespace tovrik::launcher
