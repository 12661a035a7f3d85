/*
 * Rules of the Online tab that need no window: holding the save choice in range, scrolling a
 * status line into view, moving fields between the tab and OnlineSettings, and building the sample
 * data of snapshot screens. loadOnlineFields copies stored settings into the tab and keeps them in
 * savedSettings; settingsForPlay starts from that copy, so any setting the tab does not edit
 * passes through to play unchanged.
 */
#include <algorithm>

#include "online/online_code.h"
#include "ui/online_tab.h"

namespace tovrik::launcher {

int heldWhoseSave(int whoseSave) { return std::clamp(whoseSave, 0, 2); }

// Example: scroll 100, view 200, item 250..350: the bottom passes 300, the item is not taller than
// the view and its top is below the scroll, so the result is 350 - 200 = 150, which puts its
// bottom at the view's edge.
float scrollToShow(float scroll, float viewHeight, float itemTop, float itemBottom) {
  if (itemTop >= scroll && itemBottom <= scroll + viewHeight) return scroll;
  // An item above the view, or one too tall to fit, is shown from its top, never scrolling above
  // 0.
  if (itemBottom - itemTop >= viewHeight || itemTop < scroll) return std::max(itemTop, 0.0f);
  return itemBottom - viewHeight;
}

OnlineSettings settingsForPlay(const OnlineTabState& tab, const std::string& joinAddress) {
  // Starting from the saved copy keeps every setting the tab has no field for.
  OnlineSettings settings = tab.savedSettings;
  if (!joinAddress.empty()) settings.joinAddress = joinAddress;
  settings.joinPort = tab.joinPort;
  settings.hostPort = tab.hostPort;
  settings.joinCodes = tab.useJoinCode;
  settings.routerPort = tab.routerPort;
  // Clamping before the cast means an out-of-range tab value never becomes a WhoseSave outside
  // 0..2.
  settings.whoseSave = static_cast<WhoseSave>(heldWhoseSave(tab.whoseSave));
  return settings;
}

void loadOnlineFields(OnlineTabState& tab, const OnlineSettings& settings) {
  tab.savedSettings = settings;
  // Caps the box at kOnlineBoxBytes - 1 bytes (191), one short of the box size.
  tab.joinBox = settings.joinAddress.substr(0, kOnlineBoxBytes - 1);
  tab.joinPort = settings.joinPort;
  tab.hostPort = settings.hostPort;
  tab.useJoinCode = settings.joinCodes;
  tab.routerPort = settings.routerPort;
  tab.whoseSave = heldWhoseSave(static_cast<int>(settings.whoseSave));
  tab.onlineLoaded = true;
}

bool isBlankBox(std::string_view text) {
  // An empty text has no non-blank character either, so it counts as blank.
  return text.find_first_not_of(" \t\n") == std::string_view::npos;
}

std::string sampleJoinCode() {
  OnlineCode code;
  code.kind = kJoinCodeKind;
  code.tag = 0x5A17C0DE;
  CodeAddress publicAddress;
  publicAddress.label = 1;
  publicAddress.address = {203, 0, 113, 7};
  publicAddress.port = kUsualPort;
  CodeAddress homeAddress;
  homeAddress.label = 3;
  homeAddress.address = {192, 168, 1, 20};
  homeAddress.port = kUsualPort;
  code.entries = {publicAddress, homeAddress};
  return encodeOnlineCode(code);
}

std::string damagedCode(std::string code) {
  // Codes shorter than four characters come back unchanged; switching between 'K' and 'M' means
  // the fourth character always differs from what it was.
  if (code.size() >= 4) code[3] = code[3] == 'K' ? 'M' : 'K';
  return code;
}

bool prepareOnlineSample(OnlineTabState& tab, const std::string& screen) {
  // These are set before the screen name is checked, so an unknown name still leaves the tab in
  // sample mode while returning false.
  tab.onlineLoaded = true;
  tab.sampleMode = true;
  tab.joinBox = sampleJoinCode();
  if (screen == "online-mine") {
    tab.whoseSave = 1;
  } else if (screen == "online-vpn") {
    tab.vpnName = "Surfshark WireGuard";
  } else if (screen == "online-error") {
    tab.joinBox = damagedCode(tab.joinBox);
    JoinTarget target;
    std::string error;
    // The damaged join code is parsed as a real join would be, and the error it reports becomes
    // the tab's status text.
    if (!readJoinTarget(tab.joinBox, tab.joinPort, target, error)) tab.onlineStatus = error;
    // A join code placed in the reply box; if checkReplyCode rejects it, its error becomes the
    // reply status.
    tab.replyBox = sampleJoinCode();
    std::string codeText;
    if (!checkReplyCode(tab.replyBox, codeText, error)) tab.replyStatus = error;
    tab.replySent = false;
  } else if (screen == "online-room") {
    tab.joinBox = "KX7-Q2M";
  } else if (screen == "online-address" || screen == "online-address-shown") {
    tab.useJoinCode = false;
    tab.joinBox = "100.101.102.103";
    tab.addressShown = screen == "online-address-shown";
  } else if (screen != "online") {
    return false;
  }
  return true;
}

}  // namespace tovrik::launcher
