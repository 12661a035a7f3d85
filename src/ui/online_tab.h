// The Online tab's state and the rules it follows that need no window: what is written to
// online.conf when play starts, and the sample data of its snapshot screens. Private to src/ui;
// nothing here includes SDL or ImGui.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "online/coop_saves.h"
#include "online/online_config.h"
#include "ui/hub_types.h"

namespace tovrik::launcher {

inline constexpr std::size_t kOnlineBoxBytes = 192;

struct OnlineTabState {
  bool onlineLoaded = false;
  bool sampleMode = false;  // snapshot sample data: no adapter scan, no file written, no reply sent
  std::string joinBox;
  std::string replyBox;
  int hostPort = kUsualPort;
  int joinPort = kUsualPort;
  bool useJoinCode = true;
  bool routerPort = false;
  int whoseSave = 0;  // 0 the host's, 1 mine, 2 my friend's
  OnlineSettings savedSettings;
  std::vector<std::pair<std::string, std::string>> addresses;  // (address, adapter name)
  bool addressShown = false;
  std::string vpnName;
  std::vector<CoopSave> coopSaves;
  std::string onlineStatus;
  std::string replyStatus;
  bool replySent = false;
  std::string coopStatus;
  // The status texts last brought into the tab's view: a new or changed one is scrolled to.
  std::string onlineStatusSeen;
  std::string replyStatusSeen;
  std::string coopStatusSeen;

  // Each box's editing step: 0 shown masked; 1 to 3 asking for the keyboard after a click on the
  // masked box; 4 being edited with hidden characters.
  int joinEditing = 0;
  int replyEditing = 0;

  // What the tab asks of the hub at the end of its frame.
  std::optional<HubAction> pendingAction;
};

// Holds a "whose save" choice to 0..2.
int heldWhoseSave(int whoseSave);

// The settings written when play starts: the saved ones with the tab's fields, and the join
// address replaced only when `joinAddress` is not empty (a join by code keeps the stored one).
OnlineSettings settingsForPlay(const OnlineTabState& tab, const std::string& joinAddress);

// Fills the fields from online.conf's settings (the first entry to the tab).
void loadOnlineFields(OnlineTabState& tab, const OnlineSettings& settings);

// Whether a box holds only spaces, tabs and line feeds.
bool isBlankBox(std::string_view text);

// The scroll offset that shows the span from `itemTop` to `itemBottom` (content positions) in a
// view of `viewHeight` scrolled to `scroll`: unchanged when it is in view already, else the least
// move that shows it (its top first when it is taller than the view).
float scrollToShow(float scroll, float viewHeight, float itemTop, float itemBottom);

// The snapshot screens' join code: tag 0x5A17C0DE, 203.0.113.7 and 192.168.1.20 on port 47800.
std::string sampleJoinCode();

// The code with its fourth character changed ('K' becomes 'M', any other becomes 'K').
std::string damagedCode(std::string code);

// Prepares the sample data of an "online..." snapshot screen; false for an unknown screen name.
bool prepareOnlineSample(OnlineTabState& tab, const std::string& screen);

}  // namespace tovrik::launcher
