/*
 * Draws the hub's Online tab, one frame per call of drawOnlineTab: the Host and Join columns, the
 * whose-save choice, the explanations under both columns, the reply code, the co-op saves and a
 * closing paragraph, all in a scrolling child region with a rounded panel behind. drawOnlineTab
 * builds an OnlineTabFrame and calls its draw methods in a fixed order; each draws at the frame's
 * `y` and moves it down, so later sections sit under earlier ones. Presses, from the buttons or
 * from a one-shot test press string, go to hostPlay, joinPlay or sendReply. These either fill
 * hub.result and set tab.pendingAction, or leave a message in a status string, which scrolls
 * itself into view once when it changes. On entering the tab, enterOnlineTab loads the settings
 * once, takes any code the hub holds, and lists the addresses, co-op saves and VPN, or sample data
 * in sample mode.
 */
#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <string>

#include "common/text.h"
#include "online/addresses.h"
#include "online/coop_saves.h"
#include "online/online_code.h"
#include "online/online_config.h"
#include "ui/hub_state.h"
#include "ui/hub_tabs.h"
#include "ui/focus_ring.h"
#include "ui/hub_widgets.h"
#include "ui/online_tab.h"
#include "ui/style.h"

namespace tovrik::launcher {
namespace {

// Tints of the tab's texts: cream for plain text, muted for notes, error for refusals and
// warnings, and green only for a reply code that was sent.
const ImVec4 kCream{1.0f, 0.93f, 0.8f, 1.0f};
const ImVec4 kMuted = palette::quiet;
const ImVec4 kError{1.0f, 0.55f, 0.4f, 1.0f};
const ImVec4 kGreen{0.36f, 0.76f, 0.34f, 1.0f};

const char* const kIntro =
    "Two PCs, one game, on one player's save: its owner plays Vesker, the friend plays Pello. Either PC can host.";
// Read through heldWhoseSave(tab.whoseSave). The entries follow the radio choices' order in
// drawWhoseSave: the host's save, mine, my friend's.
const char* const kWhoseText[3] = {
    "The one who hosts plays Vesker on their own save; the one who joins plays Pello. If your friend picks \"Mine\" "
    "or \"My friend's\", your game goes along with it.",
    "You play Vesker and the day is saved on your card, whether you host or join; your friend plays Pello. If your "
    "friend can't reach you, let them host: you still play your own save.",
    "You play Pello on your friend's save, whether you host or join; your friend plays Vesker.",
};
const char* const kHostWithCode =
    "Press Host: your game makes a join code and copies it to your clipboard (on screen it shows only the first "
    "letters), and, when this PC is online, a short room code (like KX7-Q2M) that works the same way. Send either "
    "one to your friend only (in Discord, for example).";
const char* const kLastParagraph =
    "Both PCs need the same Project Vantrel version, each with its own copy of the game, and the same gameplay "
    "settings. Any headset refresh rate works; matching rates are smoothest. Windows may ask to let the game use the "
    "network: allow it on Private networks (hosting needs it). Once connected, the game has its own voice chat. More "
    "in README-VR.md.";

ImU32 colour(const ImVec4& value) { return ImGui::ColorConvertFloat4ToU32(value); }

// Draws a text at (x, y) wrapped over `width`; returns its height.
float wrapped(ImFont* font, float size, float x, float y, float width, const ImVec4& tint, const std::string& text) {
  return drawWrappedText(ImGui::GetWindowDrawList(), font, size, ImVec2(x, y), colour(tint), text, width);
}

// A text box of hidden characters while edited, shown masked otherwise. True when Enter confirms.
// A click on the masked box hands the keyboard to the editable one over the next frames; when it
// never takes it (or gives it up), the box is shown masked again, with the focus (editing -1:
// the masked box takes it as it is drawn), so that the next press goes on from there.
bool codeBox(const char* id, const char* hint, std::string& text, int& editing, float width, bool& edited) {
  // Reset on every call, so the caller sees only this frame's change to `text`.
  edited = false;
  ImGui::SetNextItemWidth(width);
  // `editing` runs a small cycle. 0 is the masked box; 1 to 3 are frames that ask for keyboard
  // focus on the editable box; 4 is the editable box holding focus; -1 means it just lost focus,
  // and the masked box takes the focus and returns to 0.
  if (editing <= 0) {
    std::string shown = maskCodeForDisplay(text);
    // The masked copy is padded to at least kOnlineBoxBytes and always one byte past its text, so
    // the buffer ImGui reads ends in a NUL. Being read-only, ImGui never writes into it.
    shown.resize(std::max(shown.size() + 1, kOnlineBoxBytes), '\0');
    ImGui::InputTextWithHint((std::string(id) + "shown").c_str(), hint, shown.data(), shown.size(),
                             ImGuiInputTextFlags_ReadOnly);
    // Right after editing ends, the masked box takes the focus as it is drawn, so keyboard or
    // controller navigation goes on from this box.
    if (editing < 0) {
      focusLastItem(true);
      editing = 0;
    }
    // Activating the masked box (a click, or Activate from the keyboard or a pad) switches to the
    // editable box on the next frame.
    if (ImGui::IsItemActivated()) editing = 1;
    return false;
  }
  std::string buffer = text;
  // The edit buffer is fixed at kOnlineBoxBytes, so at most kOnlineBoxBytes - 1 bytes fit with the
  // terminating NUL. A longer `text` is cut to fit.
  buffer.resize(kOnlineBoxBytes, '\0');
  // Focus is asked for on up to three frames (editing 1, 2 and 3), because the request may not
  // take on the first one.
  if (editing < 4) {
    ImGui::SetKeyboardFocusHere();
    ++editing;
  }
  const bool entered = ImGui::InputTextWithHint(id, hint, buffer.data(), buffer.size(),
                                                ImGuiInputTextFlags_Password | ImGuiInputTextFlags_EnterReturnsTrue);
  // c_str stops at the first NUL, which drops the buffer's padding.
  std::string now(buffer.c_str());
  if (now != text) {
    text = now;
    edited = true;
  }
  // Trace a box that never takes focus: the third request raises editing from 3 to 4, the item
  // isn't active, and editing becomes -1 in the same frame, so the masked box comes back. A box
  // that was active and gave up focus takes the same path.
  if (ImGui::IsItemActive()) {
    editing = 4;
  } else if (editing >= 4) {
    editing = -1;
  }
  return entered;
}

// A null clipboard reads as empty text.
std::string clipboardText() {
  const char* text = ImGui::GetClipboardText();
  std::string value = text == nullptr ? std::string() : std::string(text);
  // Cut to kOnlineBoxBytes - 1 bytes, so the pasted text fits codeBox's buffer with its NUL.
  if (value.size() >= kOnlineBoxBytes) value.resize(kOnlineBoxBytes - 1);
  return value;
}

// The settings file and the co-op saves are both looked up under the config's launcherFolder.
std::filesystem::path installFolder(const HubState& hub) { return pathFromText(hub.config->launcherFolder); }

// Runs when the tab is entered (see drawOnlineTab), not on every frame.
void enterOnlineTab(HubState& hub) {
  OnlineTabState& tab = hub.online;
  // The fields are filled from the saved settings only while onlineLoaded is false, so values
  // typed earlier survive leaving and re-entering the tab.
  if (!tab.onlineLoaded) loadOnlineFields(tab, readOnlineSettings(installFolder(hub)));
  // A code handed over by the hub goes into the reply box or the join box according to
  // pressCodeIsReply. It is cut to fit the box and then cleared, so it is used once.
  if (!hub.pressCode.empty()) {
    (hub.pressCodeIsReply ? tab.replyBox : tab.joinBox) = hub.pressCode.substr(0, kOnlineBoxBytes - 1);
    hub.pressCode.clear();
  }
  // Addresses, co-op saves and the VPN warning are read again on every entry. Sample mode shows
  // fixed example addresses and two made-up co-op saves, and reads nothing from the system.
  if (!tab.sampleMode) {
    tab.addresses.clear();
    for (const LocalAddress& address : listLocalAddresses()) tab.addresses.emplace_back(address.address, address.adapterName);
    tab.coopSaves = listCoopSaves(installFolder(hub));
    tab.vpnName = vpnNameToWarnAbout(findMainConnection());
  } else {
    tab.addresses = {{"192.168.1.20", "Wi-Fi"}, {"100.101.102.103", "Tailscale"}};
    tab.coopSaves.clear();
    const std::filesystem::path folder = pathFromText("D:\\Games\\Project Vantrel\\save\\coop");
    for (const char* name : {"2026-10-03 21-40", "2026-10-02 19-05"}) {
      tab.coopSaves.push_back(CoopSave{name, coopSaveLabel(name), folder / name});
    }
  }
}

// The common end of Host, Join and the co-op Host it and Join with it. The settings are written
// first (never in sample mode), then the target and the co-op folder go into hub.result and the
// hub is asked for PlayOnline.
void startOnlinePlay(HubState& hub, const std::string& target, const std::string& joinAddress,
                     const std::filesystem::path& coopFolder) {
  OnlineTabState& tab = hub.online;
  if (!tab.sampleMode) writeOnlineSettings(installFolder(hub), settingsForPlay(tab, joinAddress));
  hub.result->target = target;
  // A co-op save's folder comes here only once its exact text was had (see the co-op saves' list).
  hub.result->coopSaveFolder = coopFolder.empty() ? std::string() : pathText(coopFolder);
  tab.pendingAction = HubAction::PlayOnline;
}

// Host: the port check, then the target. False with the message when the port is refused.
bool hostPlay(HubState& hub, const std::filesystem::path& coopFolder, std::string& status) {
  OnlineTabState& tab = hub.online;
  std::string error;
  // The port is checked before anything is written. A refused port leaves the settings and
  // hub.result untouched.
  if (!checkPort(tab.hostPort, error)) {
    status = error;
    return false;
  }
  const std::string bind = onlineBindAddress();
  // The target is a code target or a plain host target, depending on the "Use a join code" switch.
  // The host passes no join address.
  startOnlinePlay(hub, tab.useJoinCode ? hostCodeTarget(bind, tab.hostPort) : hostTarget(bind, tab.hostPort), "",
                  coopFolder);
  return true;
}

void joinPlay(HubState& hub, const std::filesystem::path& coopFolder, std::string& status) {
  OnlineTabState& tab = hub.online;
  JoinTarget target;
  std::string error;
  // readJoinTarget reads the box and the join port together. On failure only the status changes.
  if (!readJoinTarget(tab.joinBox, tab.joinPort, target, error)) {
    status = error;
    return;
  }
  // For an address (not a code), the box and port field are replaced by what was read, so they
  // show what is used and saved.
  if (!target.isCode) {
    tab.joinPort = target.port;
    tab.joinBox = target.address;
  }
  // The join address is passed only for a plain address. A code carries its own, so an empty one
  // is passed.
  startOnlinePlay(hub, target.value, target.isCode ? std::string() : target.address, coopFolder);
}

void sendReply(HubState& hub) {
  OnlineTabState& tab = hub.online;
  std::string error;
  // In sample mode the reply code is only checked, nothing is sent, and the box is kept.
  if (tab.sampleMode) {
    std::string codeText;
    tab.replySent = checkReplyCode(tab.replyBox, codeText, error);
    tab.replyStatus = tab.replySent ? "Sent to your game (sample)." : error;
    return;
  }
  // replySent also picks the status's tint (green or error) in drawReplyCode. On success the box
  // is cleared.
  tab.replySent = sendReplyCode(installFolder(hub), tab.replyBox, error);
  if (tab.replySent) {
    tab.replyStatus =
        "Sent to your game: it tries your friend's addresses now. The card in the game says when Pello joins.";
    tab.replyBox.clear();
  } else {
    tab.replyStatus = error;
  }
}

void horizontalLine(float x, float y, float width, float alpha, float thickness) {
  ImGui::GetWindowDrawList()->AddLine(ImVec2(x, y), ImVec2(x + width, y),
                                      colour(ImVec4(0.94f, 0.53f, 0.08f, alpha)), thickness);
}

// The small buttons of the tab (Paste, Copy, Show and Hide my address) are pills like the others:
// as wide as their label needs, at least `minimum`.
float smallPillWidth(const HubState& hub, const char* label, float minimum) {
  // Only the label's text before "##" is measured. find gives npos when there is no "##", and min
  // then keeps the whole label. For example, "Paste##join" is measured as "Paste", plus 40 for the
  // pill's padding.
  std::string text = label;
  text.resize(std::min(text.find("##"), text.size()));
  return std::max(textWidth(hub.fonts.body, hub.fonts.size(21), text) + 40, minimum);
}

// Draws a status text wrapped over `width` at `y` (screen position) in the tab's region; when it
// is new or changed since it was last brought into view, the region scrolls to show it (from the
// next frame on), unless a status above it claimed the scroll in this frame. Returns its height.
float statusText(const HubState& hub, float x, float y, float width, const ImVec4& tint, const std::string& text,
                 std::string& seen, bool& scrollClaimed) {
  const float height = wrapped(hub.fonts.small, hub.fonts.size(16), x, y, width, tint, text);
  // `seen` is updated even when another status has claimed the scroll. A status that loses the
  // claim therefore doesn't scroll on a later frame.
  if (text != seen) {
    seen = text;
    if (scrollClaimed) return height;
    scrollClaimed = true;
    // The screen y is turned into a position within the region's content: y minus the window's top
    // plus the current scroll. It is shown with 8 pixels of margin above and below.
    const float contentTop = y - ImGui::GetWindowPos().y + ImGui::GetScrollY();
    const float scroll = ImGui::GetScrollY();
    const float wanted = scrollToShow(scroll, ImGui::GetWindowHeight(), contentTop - 8, contentTop + height + 8);
    if (wanted != scroll) ImGui::SetScrollY(wanted);
  }
  return height;
}

// One frame of the Online tab: the panel's measures, which its sections share. The sections draw
// from the top down, each moving `y` past what it drew.
struct OnlineTabFrame {
  // The layout has two columns, each cw wide, with a 44-pixel gap between them inside a 30-pixel
  // margin on either side. For pw 960: cw = (960 - 104) / 2 = 428, x1 = x0 + 472 and fw = 900.
  OnlineTabFrame(HubState& state, std::string pressed, ImDrawList* drawList, ImVec2 origin, float pw)
      : hub(state),
        tab(state.online),
        press(std::move(pressed)),
        list(drawList),
        left(origin.x + 6),
        x0(left + 30),
        cw((pw - 60 - 44) / 2),
        x1(x0 + cw + 44),
        fw(pw - 60),
        orange(palette::withAlpha(palette::orange, 1)),
        fieldOffset((rowHeight - ImGui::GetFrameHeight()) / 2),
        portFieldX(x0 + textWidth(hub.fonts.body, hub.fonts.size(21), "Port") + 10),
        portFieldWidth(std::max(cw - (portFieldX - x0) - 160 - 16, 60.0f)),
        pasteWidth(smallPillWidth(hub, "Paste", 90)),
        y(origin.y + 20) {}

  HubState& hub;
  OnlineTabState& tab;
  const std::string press;  // a test press, acted on once
  ImDrawList* list;
  const float left, x0, cw, x1, fw;
  const ImU32 orange;
  // The height of every row of fields and pills. fieldOffset centres a frame-high field in it, and
  // portLabelOffset centres the 21-pixel "Port" label.
  static constexpr float rowHeight = 44;
  static constexpr float portLabelOffset = (rowHeight - 21) / 2.0f;
  const float fieldOffset, portFieldX, portFieldWidth, pasteWidth;
  // Set in drawHostAndJoin and read by drawColumnDetails, so it follows the order of the draw
  // calls.
  bool joinIsCode = false;  // what the join box holds after this frame's typing
  // The first status that changes in a frame takes the scroll. The ones below it are only drawn.
  bool scrollClaimed = false;
  float y;

  // The title, the introduction and a VPN's warning.
  void drawIntro() {
    list->AddText(hub.fonts.heading, hub.fonts.size(30), ImVec2(x0, y), orange, "Play online");
    y += 40;
    y += wrapped(hub.fonts.small, hub.fonts.size(16), x0, y, fw, kCream, kIntro) + 14;

    // A VPN keeps friends out whatever is pressed below: the warning comes before the buttons.
    if (!tab.vpnName.empty()) {
      // Shown only when enterOnlineTab found a VPN name to warn about.
      y += wrapped(hub.fonts.small, hub.fonts.size(16), x0, y, fw, kError,
                   "A VPN (" + tab.vpnName +
                       ") carries this PC's internet: a friend can't reach you while it's on. Turn it off while you "
                       "host, or let your friend host and pick \"Mine\" below.") +
           12;
    }
  }

  // The Host and Join columns' fields and buttons, and what pressing them reported.
  void drawHostAndJoin() {
    // The two columns' actions first, so that Host, Join and what they report are in view at the
    // window's usual sizes; their explanations follow under the status.
    const float columnsTop = y;
    list->AddText(hub.fonts.heading, hub.fonts.size(24), ImVec2(x0, y), orange, "Host");
    list->AddText(hub.fonts.heading, hub.fonts.size(24), ImVec2(x1, y), orange, "Join");
    y += 34;

    // First row: the host port and Host; the join box and Paste.
    const float firstRow = y;
    list->AddText(hub.fonts.body, hub.fonts.size(21), ImVec2(x0, firstRow + portLabelOffset), orange, "Port");
    ImGui::SetCursorScreenPos(ImVec2(portFieldX, firstRow + fieldOffset));
    ImGui::SetNextItemWidth(portFieldWidth);
    // Steps of 0 hide InputInt's +/- buttons. Any change to a field or switch clears the old
    // status, because it may no longer apply.
    if (ImGui::InputInt("##hostport", &tab.hostPort, 0, 0)) tab.onlineStatus.clear();
    ImGui::SetCursorScreenPos(ImVec2(x0 + cw - 160, firstRow));
    // The test press "host" acts as the Host button does.
    const bool hostPressed = pillButton(hub, "Host", ImVec2(160, rowHeight), true) || press == "host";

    ImGui::SetCursorScreenPos(ImVec2(x1, firstRow + fieldOffset));
    bool edited = false;
    const bool joinEntered = codeBox("##joininput", "a join code or room code, or your friend's address", tab.joinBox,
                                     tab.joinEditing, cw - pasteWidth - 8, edited);
    if (edited) tab.onlineStatus.clear();
    ImGui::SetCursorScreenPos(ImVec2(x1 + cw - pasteWidth, firstRow));
    if (pillButton(hub, "Paste##join", ImVec2(pasteWidth, rowHeight), false)) {
      tab.joinBox = clipboardText();
      tab.onlineStatus.clear();
    }

    // Second row: the join code switch; the join port (or the code's note) and Join.
    const float secondRow = firstRow + rowHeight + 8;
    ImGui::SetCursorScreenPos(ImVec2(x0, secondRow + fieldOffset));
    if (ImGui::Checkbox("Use a join code", &tab.useJoinCode)) tab.onlineStatus.clear();
    // The switch's help stays in view under it: a tooltip there would cover its neighbours.
    const float switchHelpTop = secondRow + rowHeight + 2;
    const float switchHelpHeight =
        wrapped(hub.fonts.small, hub.fonts.size(16), x0, switchHelpTop, cw, kMuted,
                tab.useJoinCode ? "The code carries your internet address, which a public STUN server tells your game."
                                : "No server asked: your friend types one of your addresses instead.");
    // Computed after this frame's typing and before Paste's change is drawn. It decides whether
    // the join port or the note is shown.
    joinIsCode = looksLikeJoinCode(tab.joinBox);
    const bool joinBlank = isBlankBox(tab.joinBox);
    // Enter in the join box acts as Join only when the box isn't blank. The test press "join" acts
    // whatever the box holds.
    bool joinPressed = press == "join" || (joinEntered && !joinBlank);
    float secondRowBottom = switchHelpTop + switchHelpHeight;
    // A code needs no port. The port field gives way to a note, centred vertically in the row when
    // it fits and hung from the row's top when it is taller.
    if (joinIsCode) {
      const std::string note = "The code has everything your game needs: no port to type.";
      const float noteWidth = cw - 160 - 12;
      const std::string noteLines = wrapText(hub.fonts.small, hub.fonts.size(16), note, noteWidth);
      const float noteHeight = hub.fonts.small->CalcTextSizeA(hub.fonts.size(16), FLT_MAX, 0, noteLines.c_str()).y;
      wrapped(hub.fonts.small, hub.fonts.size(16), x1, secondRow + std::max((rowHeight - noteHeight) / 2, 0.0f),
              noteWidth, kMuted, note);
      // A note taller than the switch's help pushes the columns' bottom down.
      secondRowBottom = std::max(secondRowBottom, secondRow + noteHeight);
    } else {
      list->AddText(hub.fonts.body, hub.fonts.size(21), ImVec2(x1, secondRow + portLabelOffset), orange, "Port");
      ImGui::SetCursorScreenPos(ImVec2(x1 + (portFieldX - x0), secondRow + fieldOffset));
      ImGui::SetNextItemWidth(portFieldWidth);
      if (ImGui::InputInt("##joinport", &tab.joinPort, 0, 0)) tab.onlineStatus.clear();
    }
    ImGui::SetCursorScreenPos(ImVec2(x1 + cw - 160, secondRow));
    if (pillButton(hub, "Join", ImVec2(160, rowHeight), true, joinBlank)) joinPressed = true;
    // The column divider runs through the middle of the 44-pixel gap, from the headings to the
    // lower of the switch's help and the note.
    list->AddLine(ImVec2(x0 + cw + 22, columnsTop), ImVec2(x0 + cw + 22, secondRowBottom),
                  colour(ImVec4(0.94f, 0.53f, 0.08f, 0.35f)), 2);
    y = secondRowBottom + 14;
    // Presses are acted on after both rows are laid out, so a refusal's status is drawn in this
    // same frame.
    if (hostPressed) hostPlay(hub, {}, tab.onlineStatus);
    if (joinPressed) joinPlay(hub, {}, tab.onlineStatus);
    if (!tab.onlineStatus.empty()) {
      y += statusText(hub, x0, y, fw, kError, tab.onlineStatus, tab.onlineStatusSeen, scrollClaimed) + 12;
    } else {
      // Clearing `seen` lets the same message scroll into view again if it comes back later.
      tab.onlineStatusSeen.clear();
    }
  }

  // Whose save an online game plays.
  void drawWhoseSave() {
    // Whose save.
    y += 6;
    horizontalLine(x0, y, fw, 0.25f, 1.5f);
    y += 14;
    const char* const whoseQuestion = "Whose save do you play?";
    list->AddText(hub.fonts.body, hub.fonts.size(20), ImVec2(x0, y + (ImGui::GetFrameHeight() - 20) / 2), orange,
                  whoseQuestion);
    float rx = x0 + textWidth(hub.fonts.body, hub.fonts.size(20), whoseQuestion) + 24;
    const char* const choices[3] = {"The host's (usual)", "Mine: I'm Vesker", "My friend's: I'm Pello"};
    // The three radio buttons flow left to right. One that would pass the right edge starts a new
    // line, 36 lower and indented by 12. Each width is the radio circle (frame height) plus
    // ImGui's inner spacing plus the label.
    for (int i = 0; i < 3; ++i) {
      const float width =
          ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x + ImGui::CalcTextSize(choices[i]).x;
      if (rx + width > x0 + fw) {
        rx = x0 + 12;
        y += 36;
      }
      ImGui::SetCursorScreenPos(ImVec2(rx, y));
      // Changing the choice clears both the online and the co-op status.
      if (ImGui::RadioButton(choices[i], tab.whoseSave == i)) {
        tab.whoseSave = i;
        tab.onlineStatus.clear();
        tab.coopStatus.clear();
      }
      rx += width + 26;
    }
    y += 36;
    y += wrapped(hub.fonts.small, hub.fonts.size(16), x0, y, fw, kMuted, kWhoseText[heldWhoseSave(tab.whoseSave)]) + 16;
  }

  // The explanations and choices under the two columns.
  void drawColumnDetails() {
    // The Host column's explanations and choices.
    const float detailsTop = y;
    // The Host column explains the join code and the router switch when codes are on, and this
    // PC's addresses when they are off.
    if (tab.useJoinCode) {
      y += wrapped(hub.fonts.small, hub.fonts.size(16), x0, y, cw, kCream, kHostWithCode) + 10;
      ImGui::SetCursorScreenPos(ImVec2(x0, y));
      if (ImGui::Checkbox("##routerport", &tab.routerPort)) tab.onlineStatus.clear();
      const float labelX = x0 + ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x;
      const char* const routerLabel = "Let the game open a port on my router (UPnP / NAT-PMP)";
      const float labelHeight = wrapped(hub.fonts.small, hub.fonts.size(16), labelX,
                                        y + (ImGui::GetFrameHeight() - 16) / 2, x0 + cw - labelX, kCream, routerLabel);
      ImGui::SetCursorScreenPos(ImVec2(labelX, y));
      // The wrapped label is covered by an invisible button, so a click on the text toggles the
      // switch as the checkbox does. Its size is kept at least 1, as ImGui refuses a zero-sized
      // invisible button.
      if (ImGui::InvisibleButton("##routerportlabel", ImVec2(std::max(x0 + cw - labelX, 1.0f),
                                                             std::max(labelHeight, ImGui::GetFrameHeight())))) {
        tab.routerPort = !tab.routerPort;
        tab.onlineStatus.clear();
      }
      y += std::max(labelHeight, ImGui::GetFrameHeight()) + 8;
      y += wrapped(hub.fonts.small, hub.fonts.size(16), x0, y, cw, kMuted,
                   "Off is safest. Most friends can join without it; if not, their game shows a reply code for you to "
                   "paste (with a room code it comes through by itself).") +
           10;
    } else {
      y += wrapped(hub.fonts.small, hub.fonts.size(16), x0, y, cw, kCream,
                   "Send your friend one of this PC's addresses and the port.") +
           10;
      // With no address there is nothing to send, and the Show button isn't offered.
      if (tab.addresses.empty()) {
        y += wrapped(hub.fonts.small, hub.fonts.size(16), x0, y, cw, kError,
                     "No network found. Connect to your network or VPN, then open this tab again.") +
             10;
      } else if (!tab.addressShown) {
        ImGui::SetCursorScreenPos(ImVec2(x0, y));
        if (pillButton(hub, "Show my address", ImVec2(smallPillWidth(hub, "Show my address", 0), 40), false)) {
          tab.addressShown = true;
        }
        y += 40 + 10;
      } else {
        y += wrapped(hub.fonts.small, hub.fonts.size(16), x0, y, cw, kError,
                     "Send it only to the friend you play with, not where others can see it.") +
             8;
        const float h = std::max(ImGui::GetFrameHeight(), 20.0f);
        const float buttonWidth = smallPillWidth(hub, "Copy", 80);
        // At most four addresses are listed, each with its own Copy button.
        for (size_t i = 0; i < tab.addresses.size() && i < 4; ++i) {
          const auto& [address, label] = tab.addresses[i];
          const float addressWidth = textWidth(hub.fonts.body, hub.fonts.size(20), address);
          list->AddText(hub.fonts.body, hub.fonts.size(20), ImVec2(x0, y + (h - 20) / 2), colour(kCream),
                        address.c_str());
          // The adapter's label is fitted into the width left between the address and the Copy
          // button, with 48 for the gaps, and never below 0.
          const std::string shownLabel =
              fitText(hub.fonts.small, hub.fonts.size(16), label, std::max(cw - addressWidth - buttonWidth - 48, 0.0f));
          list->AddText(hub.fonts.small, hub.fonts.size(16), ImVec2(x0 + addressWidth + 24, y + (h - 16) / 2),
                        colour(kMuted), shownLabel.c_str());
          ImGui::SetCursorScreenPos(ImVec2(x0 + cw - buttonWidth, y));
          // The index in the id keeps the Copy buttons apart, since they share one label.
          const std::string copyId = "Copy##copyaddress" + std::to_string(i);
          if (pillButton(hub, copyId.c_str(), ImVec2(buttonWidth, h), false)) {
            ImGui::SetClipboardText(address.c_str());
            hub.showToast("Address copied");
          }
          y += h + 6;
        }
        ImGui::SetCursorScreenPos(ImVec2(x0, y));
        if (pillButton(hub, "Hide my address", ImVec2(smallPillWidth(hub, "Hide my address", 0), 40), false)) {
          tab.addressShown = false;
        }
        y += 40 + 10;
      }
      y += wrapped(hub.fonts.small, hub.fonts.size(16), x0, y, cw, kMuted,
                   "No code: nothing is asked of any server or of your router.") +
           10;
    }
    // The bottom of the Host column. The Join column is drawn from detailsTop again, and the lower
    // of the two sets where the next section starts.
    const float hostBottom = y;

    // The Join column's explanations.
    y = detailsTop;
    y += wrapped(hub.fonts.small, hub.fonts.size(16), x1, y, cw, kCream,
                 "Paste the join code or room code your friend sent you into the box above, or type their address "
                 "there.") +
         10;
    // The room-code note appears only when the box isn't a long join code but reads as a room
    // code.
    if (!joinIsCode && readRoomCode(tab.joinBox)) {
      y += wrapped(hub.fonts.small, hub.fonts.size(16), x1, y, cw, kMuted,
                   "A room code (like KX7-Q2M) needs the internet to look up your friend's game; if that fails, paste "
                   "the long join code.") +
           10;
    }
    list->AddLine(ImVec2(x0 + cw + 22, detailsTop), ImVec2(x0 + cw + 22, std::max(hostBottom, y)),
                  colour(ImVec4(0.94f, 0.53f, 0.08f, 0.35f)), 2);
    y = std::max(hostBottom, y) + 6;
  }

  // The reply code a host pastes when a friend's game could not reach it.
  void drawReplyCode() {
    // The reply code.
    if (tab.useJoinCode) {
      y += 6;
      horizontalLine(x0, y, fw, 0.25f, 1.5f);
      y += 14;
      y += wrapped(
               hub.fonts.small, hub.fonts.size(16), x0, y, fw, kCream,
               "Hosting, and your friend's game could not reach you? It shows a reply code: paste it here, with your "
               "game still running, and press Send.") +
           10;
      // The reply box takes what is left of the full width after Paste, the 160-wide Send and the
      // gaps of 12 on either side of Paste.
      const float boxWidth = fw - pasteWidth - 160 - 24;
      ImGui::SetCursorScreenPos(ImVec2(x0, y + fieldOffset));
      bool edited = false;
      const bool replyEntered =
          codeBox("##replycode", "the reply code from your friend", tab.replyBox, tab.replyEditing, boxWidth, edited);
      if (edited) tab.replyStatus.clear();
      ImGui::SetCursorScreenPos(ImVec2(x0 + boxWidth + 12, y));
      if (pillButton(hub, "Paste##reply", ImVec2(pasteWidth, rowHeight), false)) {
        tab.replyBox = clipboardText();
        tab.replyStatus.clear();
      }
      ImGui::SetCursorScreenPos(ImVec2(x0 + fw - 160, y));
      const bool replyBlank = isBlankBox(tab.replyBox);
      bool sendPressed =
          pillButton(hub, "Send", ImVec2(160, rowHeight), false, replyBlank) || (replyEntered && !replyBlank);
      y += rowHeight + 10;
      if (sendPressed) sendReply(hub);
    }
    // The press acts even while the box is hidden, so that a test run always ends.
    if (press == "reply") {
      sendReply(hub);
      std::printf("reply code: %s\n", tab.replyStatus.c_str());
      std::fflush(stdout);
      // After a test reply the result is printed and the hub is asked to quit.
      tab.pendingAction = HubAction::Quit;
    }
    // The reply's status is shown only while join codes are on; otherwise it is forgotten, as
    // `seen` is cleared.
    if (tab.useJoinCode && !tab.replyStatus.empty()) {
      y += statusText(hub, x0, y, fw, tab.replySent ? kGreen : kError, tab.replyStatus, tab.replyStatusSeen,
                      scrollClaimed) +
           12;
    } else {
      tab.replyStatusSeen.clear();
    }
  }

  // The co-op saves and their three ways to play.
  void drawCoopSaves() {
    // Co-op saves.
    if (!tab.coopSaves.empty()) {
      y += 6;
      horizontalLine(x0, y, fw, 0.25f, 1.5f);
      y += 14;
      list->AddText(hub.fonts.heading, hub.fonts.size(24), ImVec2(x0, y), orange, "Co-op saves");
      y += 34;
      y += wrapped(hub.fonts.small, hub.fonts.size(16), x0, y, fw, kCream,
                   "A copy of each co-op file you played as Pello. Your own save is never changed.") +
           10;
      // At most kCoopSavesShown saves are listed. The test presses act only on the first one.
      for (size_t i = 0; i < tab.coopSaves.size() && i < kCoopSavesShown; ++i) {
        const CoopSave& save = tab.coopSaves[i];
        // The ids of the three buttons repeat on every row. PushID by index keeps them apart.
        ImGui::PushID(static_cast<int>(i));
        list->AddText(hub.fonts.body, hub.fonts.size(20), ImVec2(x0 + 12, y + 9), colour(kCream), save.label.c_str());
        const bool first = i == 0;
        ImGui::SetCursorScreenPos(ImVec2(x0 + fw - 470, y));
        const bool playAlone = pillButton(hub, "Play alone", ImVec2(150, 38), false) || (first && press == "coop-play");
        ImGui::SetCursorScreenPos(ImVec2(x0 + fw - 310, y));
        const bool hostIt = pillButton(hub, "Host it", ImVec2(150, 38), false) || (first && press == "coop-host");
        ImGui::SetCursorScreenPos(ImVec2(x0 + fw - 150, y));
        const bool joinWithIt =
            pillButton(hub, "Join with it", ImVec2(150, 38), false) || (first && press == "coop-join");
        ImGui::PopID();
        // The game is told the save's folder by its text, which must name it again exactly.
        std::string folderText;
        // Every action first needs exactPathText to give the folder's text. On failure it has put
        // its reason into coopStatus, and nothing else happens.
        if ((playAlone || hostIt || joinWithIt) && !exactPathText(save.folder, folderText, tab.coopStatus)) {
          // Refused; the status says why.
        } else if (playAlone) {
          // Play alone hands the folder text straight to hub.result and asks for Play. It writes
          // no online settings and sets no target.
          hub.result->coopSaveFolder = folderText;
          tab.pendingAction = HubAction::Play;
        } else if (hostIt) {
          // Host it and Join with it pass the folder path, which startOnlinePlay turns into text
          // after hostPlay's port check or joinPlay's reading of the box.
          hostPlay(hub, save.folder, tab.coopStatus);
        } else if (joinWithIt) {
          // Join with it uses the Join column's box, so a blank one is refused with a hint instead
          // of an error from readJoinTarget.
          if (isBlankBox(tab.joinBox)) {
            tab.coopStatus = "Paste your friend's join code or room code (or type their address) under Join first.";
          } else {
            joinPlay(hub, save.folder, tab.coopStatus);
          }
        }
        y += 46;
      }
      // Saves beyond the listed ones are only counted, in one muted line.
      if (tab.coopSaves.size() > kCoopSavesShown) {
        list->AddText(hub.fonts.small, hub.fonts.size(16), ImVec2(x0 + 12, y), colour(kMuted),
                      olderCoopSavesLine(tab.coopSaves.size()).c_str());
        y += 26;
      }
      y += wrapped(hub.fonts.small, hub.fonts.size(16), x0, y, fw, kMuted,
                   "Host it and Join with it play the copy online with you as Vesker, so the two of you carry on that "
                   "file from your PC.") +
           10;
      if (!tab.coopStatus.empty()) {
        y += statusText(hub, x0, y, fw, kError, tab.coopStatus, tab.coopStatusSeen, scrollClaimed) + 10;
      } else {
        tab.coopStatusSeen.clear();
      }
    }
  }
};

}  // namespace

void drawOnlineTab(HubState& hub, ImVec2 display, float top) {
  // enterOnlineTab runs on every frame where hub.lastTab isn't 1.
  if (hub.lastTab != 1) enterOnlineTab(hub);
  // The test press is copied and cleared, so it acts in this frame only.
  const std::string press = hub.testPress;
  hub.testPress.clear();

  // The panel is the display's width less 80, at most 960, and centred. For a display 1280 wide:
  // pw = 960 and the region starts at x = 160 - 6 = 154, leaving room for the border.
  const float pw = std::min(display.x - 80, 960.0f);
  const ImVec2 regionAt((display.x - pw) / 2 - 6, top + 18);
  ImGui::SetCursorPos(regionAt);
  // The region leaves 50 pixels at the bottom of the display and is never shorter than 200.
  // Whatever doesn't fit scrolls.
  ImGui::BeginChild("##online", ImVec2(pw + 12, std::max(display.y - top - 18 - 50, 200.0f)), false,
                    ImGuiWindowFlags_NoBackground);
  ImDrawList* list = ImGui::GetWindowDrawList();
  // Content is drawn on channel 1 and the panel on channel 0 afterwards. The merge puts the panel
  // behind the content even though its height is known only at the end.
  list->ChannelsSplit(2);
  list->ChannelsSetCurrent(1);

  const ImVec2 origin = ImGui::GetCursorScreenPos();
  OnlineTabFrame frame(hub, press, list, origin, pw);
  frame.drawIntro();
  frame.drawHostAndJoin();
  frame.drawWhoseSave();
  frame.drawColumnDetails();
  frame.drawReplyCode();
  frame.drawCoopSaves();
  float& y = frame.y;
  y += 8;
  y += wrapped(hub.fonts.small, hub.fonts.size(16), frame.x0, y, frame.fw, kMuted, kLastParagraph);

  // The panel behind it all, now that its bottom is known.
  list->ChannelsSetCurrent(0);
  // The panel ends 28 below the last paragraph.
  const ImVec2 panelMax(frame.left + pw, y + 28);
  list->AddRectFilled(ImVec2(frame.left, origin.y), panelMax, rgba(8, 32, 12, 215), 20);
  list->AddRect(ImVec2(frame.left, origin.y), panelMax, palette::withAlpha(palette::borderOrange, 1), 20, 0, 2.5f);
  list->ChannelsMerge();
  // The Dummy at the panel's bottom extends the region's content, so scrolling reaches the panel's
  // lower edge.
  ImGui::SetCursorScreenPos(ImVec2(origin.x, y + 28));
  ImGui::Dummy(ImVec2(1, 2));
  ImGui::EndChild();
}

}  // namespace tovrik::launcher
