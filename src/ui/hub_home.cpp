// Index: tab row · home card · release notice · support link · install location · toast ·
// "What's new" box · notes renderer

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <mutex>
#include <string>

#include "common/build_settings.h"
#include "imgui.h"
#include "platform/shell.h"
#include "ui/artwork.h"
#include "ui/focus_ring.h"
#include "ui/hub_impl.h"
#include "ui/hub_widgets.h"
#include "ui/pill_look.h"
#include "ui/release_notes.h"
#include "ui/style.h"

namespace tovrik::launcher {
namespace {

// Shown as a toast when the card is pressed while the launcher is not running from an install.
constexpr const char* kInstallFirst = "Install Tovrik first: use the Install button below its card.";
constexpr const char* kAddToSteamTip =
    "Adds Project Vantrel to your Steam library as a non-Steam game, so you can "
    "start it from Steam, and from SteamVR's library in the headset.\n"
    "On Windows, Steam has to be closed while it is added.";
constexpr const char* kUpdateHowTo =
    "To update: download it from the site, then press Update in this launcher and choose the file you downloaded "
    "(no need to extract it). Your saves, settings and packs stay as they are.";

// Component-wise sum, used to offset the card's drop shadow.
ImVec2 plus(ImVec2 a, ImVec2 b) { return ImVec2(a.x + b.x, a.y + b.y); }

// The version of a newer release the check found, or empty.
std::string newerVersion(const HubState& hub) {
  // The done flag is read before the lock, so a check still running costs no wait on its mutex.
  // Empty means no answer or nothing newer, which also keeps the Update label plain.
  if (!hub.releaseCheck || !hub.releaseCheck->done.load()) return {};
  std::lock_guard lock(hub.releaseCheck->mutex);
  return hub.releaseCheck->answered && hub.releaseCheck->newer ? hub.releaseCheck->info.version : std::string();
}

void handCursorWhenHovered() {
  if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
}

// A rounded label box centred on a point: padding 0.9 x size across and 0.35 x size up and down.
void pillLabel(ImDrawList* list, ImFont* font, float size, ImVec2 centre, const std::string& text, ImU32 box,
               ImU32 border, ImU32 colour) {
  const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, text.c_str());
  // Example: text 100 by 20 at size 20 gives half (50 + 18, 10 + 7) = (68, 17), a 136 by 34 box
  // whose corner radius of 17 makes both ends fully round.
  const ImVec2 half(extent.x / 2 + 0.9f * size, extent.y / 2 + 0.35f * size);
  const ImVec2 min(centre.x - half.x, centre.y - half.y), max(centre.x + half.x, centre.y + half.y);
  list->AddRectFilled(min, max, box, half.y);
  list->AddRect(min, max, border, half.y, 0, 2);
  centredText(list, font, size, centre, colour, text);
}

}  // namespace

void HubWindow::Impl::drawTabRow(float width, float top, int tabStep) {
  HubState& hub = *hubState;
  // Four 150-wide pills, 164 apart, span 3 × 164 + 150 = 642 units, so (width - 642) / 2 centres
  // the row.
  static const char* const kTabs[] = {"Games", "Online", "Settings", "Move Install"};
  constexpr int kTabCount = 4;
  if (tabStep != 0) {
    // The shoulder buttons and Ctrl+Tab go round the tabs; the new tab's pill takes the focus.
    hub.tab = (hub.tab + tabStep + kTabCount) % kTabCount;
    hub.tabFocusPending = true;
  }
  for (int i = 0; i < kTabCount; ++i) {
    ImGui::SetCursorScreenPos(ImVec2((width - 642) / 2 + 164.0f * i, top));
    const bool pressed = pillButton(hub, kTabs[i], ImVec2(150, 42), hub.tab == i);
    // Only the chosen tab offers itself as the fallback. The pending focus is handled right after
    // its pill is drawn, because focusLastItem acts on the item drawn last.
    if (hub.tab == i) {
      offerFocusFallback();
      if (hub.tabFocusPending) {
        focusLastItem(true);
        hub.tabFocusPending = false;
      }
    }
    // A click takes effect for the pills after it in this loop; pills already drawn show the old
    // choice until the next frame.
    if (pressed) hub.tab = i;
  }
}

void HubWindow::Impl::drawHomeCard(const FrameInfo& frame, float top) {
  HubState& hub = *hubState;
  ImDrawList* list = ImGui::GetWindowDrawList();
  const bool installed = config.runningFromInstall;
  // Card width is 0.19 of the window's width held between 190 and 280: at 1280 wide, 243.2. Height
  // is 1.4 times that.
  const float w = std::min(std::max(0.19f * frame.width, 190.0f), 280.0f);
  const float h = 1.4f * w;
  const ImVec2 cardMin((frame.width - w) / 2, top + 24);
  const ImVec2 cardMax(cardMin.x + w, cardMin.y + h);

  ImGui::SetCursorScreenPos(cardMin);
  ImGui::PushID(0);
  const bool pressed = ImGui::InvisibleButton("cover", ImVec2(w, h));
  // The card has the focus when the hub opens, so that a controller's A plays at once.
  if (!hub.cardFocusGiven) {
    focusLastItem(true);
    hub.cardFocusGiven = true;
  }
  // Makes the card the item ImGui's own navigation picks first in this window.
  ImGui::SetItemDefaultFocus();
  offerFocusFallback();
  const bool focused = lastItemShowsFocus();
  const bool hovered = ImGui::IsItemHovered();
  ImGui::PopID();
  handCursorWhenHovered();

  // Focused, the card looks as it does under the mouse: raised, glowing, its Play label shown.
  const bool raised = hovered || focused;
  const float target = raised ? 1.0f : 0.0f;
  // Each frame closes the fraction 1 - e^(-12·dt) of the gap to the target, so the speed does not
  // depend on the frame rate: at 60 frames a second (dt about 0.0167) that is about 18% per frame.
  hub.cardHover += (target - hub.cardHover) * (1.0f - std::exp(-12.0f * frame.dt));
  const float hover = hub.cardHover;
  const float s = 1.0f + 0.08f * hover;
  const float r = 18 * s;
  const float cx = (cardMin.x + cardMax.x) / 2, cy = (cardMin.y + cardMax.y) / 2;
  // At rest (s = 1) the half sizes give w by 1.4w, the card's own rectangle; hovered, it grows by
  // up to 8% about its centre.
  const float hw = 0.5f * w * s, hh = 0.7f * w * s;
  const ImVec2 min(cx - hw, cy - hh), max(cx + hw, cy + hh);

  list->AddRectFilled(plus(min, ImVec2(6, 10)), plus(max, ImVec2(6, 10)), rgba(0, 0, 0, 90), r);
  // Four outlines 4 units apart, each fainter outward: at full hover alphas 0.16, 0.08, about
  // 0.053 and 0.04.
  for (int i = 1; i <= 4; ++i) {
    const float grow = 4.0f * i;
    list->AddRect(ImVec2(min.x - grow, min.y - grow), ImVec2(max.x + grow, max.y + grow),
                  palette::withAlpha(palette::orange, 0.16f * hover / i), r + grow, 0, 4);
  }
  // The vertex count taken just before the face is filled lets shadeVertical recolour only the
  // face's vertices into a green-to-dark-green gradient; anything added in between would be shaded
  // too.
  const int faceStart = list->VtxBuffer.Size;
  list->AddRectFilled(min, max, palette::withAlpha(palette::green, 1), r);
  shadeVertical(list, faceStart, min.y, max.y, palette::withAlpha(palette::green, 1),
                palette::withAlpha(palette::darkGreen, 1));
  drawCardFlower(list, ImVec2(cx, cy - 0.25f * hh), s, w, frame.elapsed);
  centredText(list, hub.fonts.heading, 30 * s, ImVec2(cx, cy + 0.2f * hh), palette::withAlpha(palette::cream, 1),
              "Tovrik");
  if (!installed) {
    // Not installed: the lower half fades from clear at the centre to dark at the bottom, under
    // the Not installed label.
    const int shadeStart = list->VtxBuffer.Size;
    list->AddRectFilled(ImVec2(min.x, cy), max, rgba(0, 0, 0, 170), r, ImDrawFlags_RoundCornersBottom);
    shadeVertical(list, shadeStart, cy, max.y, rgba(0, 0, 0, 0), rgba(0, 0, 0, 170));
  }
  // The border thickens from 3 to 4 as hover rises.
  list->AddRect(min, max, palette::withAlpha(raised ? palette::orange : palette::borderOrange, 1), r, 0, 3 + hover);
  // The sprite is skipped when hover is near zero or its texture did not load (id 0).
  if (hover > 0.02f && hub.artwork.cardSprite.id != 0) {
    drawCardSprite(list, hub.artwork.cardSprite, min, max, hover, frame.elapsed);
  }

  const ImVec2 labelCentre(cx, max.y - 34 * s);
  if (installed) {
    // PLAY appears only past a small hover and fades in with it, box, border and text alike.
    if (hover > 0.02f) {
      // The orange label on the deep green of an idle pill, readable like the pills' labels.
      pillLabel(list, hub.fonts.heading, hub.fonts.size(26), labelCentre, "PLAY",
                palette::withAlpha(pillLook(PillState::Normal).fill, hover), palette::withAlpha(palette::orange, hover),
                palette::withAlpha(palette::orange, hover));
    }
  } else {
    pillLabel(list, hub.fonts.body, hub.fonts.size(20), labelCentre, "Not installed", rgba(20, 50, 24, 235),
              palette::withAlpha(palette::orange, 1), palette::withAlpha(palette::orange, 1));
  }

  // The ring sits 4 units outside the scaled card, plus the ring's own gap.
  if (focused) drawFocusRing(list, ImVec2(min.x - 4, min.y - 4), ImVec2(max.x + 4, max.y + 4), r + 4);

  if (pressed) {
    // Not installed, a press explains itself with a toast instead of starting anything.
    if (installed) requestAction(HubAction::Play);
    else hub.showToast(kInstallFirst);
  }

  centredText(list, hub.fonts.heading, hub.fonts.size(28), ImVec2(cx, cardMax.y + 36), palette::withAlpha(palette::orange, 1),
              "Tovrik");

  // The buttons under the card.
  const float y = cardMax.y + 60;
  const std::string version = newerVersion(hub);
  const std::string updateLabel = version.empty() ? "Update" : "Update to " + version;
  const bool updatePrimary = !version.empty();
  if (!installed) {
    // Two pills and a 12-unit gap fill exactly the card's width.
    const float half = (w - 12) / 2;
    ImGui::SetCursorScreenPos(ImVec2(cardMin.x, y));
    // The pressInstall flag counts as a press of the pill and is cleared so it acts only once.
    if (pillButton(hub, "Install", ImVec2(half, 44), false) || hub.pressInstall) {
      hub.pressInstall = false;
      requestAction(HubAction::Install);
    }
    ImGui::SetCursorScreenPos(ImVec2(cardMin.x + half + 12, y));
    // The ## suffix keeps the item's ID fixed while the visible label switches to Update to and a
    // version, so focus and press state survive the change.
    if (pillButton(hub, (updateLabel + "##update").c_str(), ImVec2(half, 44), updatePrimary)) {
      requestAction(HubAction::Update);
    }
  } else {
    ImGui::SetCursorScreenPos(ImVec2(cardMin.x, y));
    if (pillButton(hub, (updateLabel + "##update").c_str(), ImVec2(w, 44), updatePrimary)) {
      requestAction(HubAction::Update);
    }
  }
  // Add to Steam is offered only when running from an install that needs no install step.
  if (installed && !config.needsInstall) {
    ImGui::SetCursorScreenPos(ImVec2(cardMin.x, y + 54));
    const bool added = pillButton(hub, "Add to Steam", ImVec2(w, 38), false);
    itemTooltip(kAddToSteamTip, TipSide::Right);
    if (added || hub.pressAddSteam) {
      hub.pressAddSteam = false;
      requestAction(HubAction::AddToSteam);
    }
  }
}

void HubWindow::Impl::drawReleaseNotice(const FrameInfo& frame) {
  HubState& hub = *hubState;
  const std::string version = newerVersion(hub);
  if (version.empty()) return;
  ImDrawList* list = ImGui::GetWindowDrawList();
  const std::string text = "Project Vantrel " + version + " is out";
  const float tw = textWidth(hub.fonts.body, hub.fonts.size(19), text);
  // The box ends 18 units from the right and top, is 40 units tall, and 20 units of padding sit on
  // each side of the text.
  const ImVec2 min(frame.width - 18 - tw - 40, 18), max(frame.width - 18, 58);
  ImGui::SetCursorScreenPos(min);
  const bool pressed = ImGui::InvisibleButton("##release", ImVec2(max.x - min.x, max.y - min.y));
  const bool focused = lastItemShowsFocus();
  const bool hovered = ImGui::IsItemHovered();
  handCursorWhenHovered();
  // The glow pulses between 0.1 and 0.22 alpha, once about every 2.1 seconds (2π / 3).
  const float glow = (0.5f * std::sin(3 * frame.elapsed) + 0.5f) * 0.12f + 0.1f;
  list->AddRectFilled(ImVec2(min.x - 4, min.y - 4), ImVec2(max.x + 4, max.y + 4), palette::withAlpha(palette::orange, glow),
                      24);
  list->AddRectFilled(min, max, palette::withAlpha(hovered ? palette::lightGreen : palette::green, 1), 20);
  list->AddRect(min, max, palette::withAlpha(palette::orange, 1), 20, 0, 2.5f);
  const float th = hub.fonts.body->CalcTextSizeA(hub.fonts.size(19), FLT_MAX, 0, text.c_str()).y;
  // Vertically centred by the text's measured height rather than the font size.
  list->AddText(hub.fonts.body, hub.fonts.size(19), ImVec2(min.x + 20, (min.y + max.y - th) / 2), palette::withAlpha(palette::cream, 1),
                text.c_str());
  if (focused) drawFocusRing(list, min, max, 20);
  if (pressed) openWhatsNew();
}

void HubWindow::Impl::openWhatsNew() {
  HubState& hub = *hubState;
  // Without a release check there is nothing to show and the panel stays shut.
  if (!hub.releaseCheck) return;
  std::lock_guard lock(hub.releaseCheck->mutex);
  const ReleaseInfo& info = hub.releaseCheck->info;
  // The release info is copied under the lock, so the panel draws from the hub's own copies each
  // frame without taking the mutex.
  hub.whatsNewVersion = info.version;
  hub.whatsNewNotes = info.notes;
  hub.whatsNewDate = info.date;
  hub.whatsNewDownloadPage = info.downloadPage;
  hub.whatsNewOpen = true;
}

void HubWindow::Impl::drawSupportLink(const FrameInfo& frame) {
  HubState& hub = *hubState;
  ImDrawList* list = ImGui::GetWindowDrawList();
  const std::string text = "Support on Ko-fi";
  const ImVec2 extent = hub.fonts.small->CalcTextSizeA(hub.fonts.size(16), FLT_MAX, 0, text.c_str());
  const ImVec2 min(frame.width - 24 - extent.x, frame.height - 33);
  const ImVec2 max(min.x + extent.x, min.y + extent.y);
  // The hit area extends 8 units beyond the text on every side, and the plate 10 across and 5 up
  // and down.
  ImGui::SetCursorScreenPos(ImVec2(min.x - 8, min.y - 8));
  const bool pressed = ImGui::InvisibleButton("##supportlink", ImVec2(extent.x + 16, extent.y + 16));
  const bool focused = lastItemShowsFocus();
  const bool hovered = ImGui::IsItemHovered();
  list->AddRectFilled(ImVec2(min.x - 10, min.y - 5), ImVec2(max.x + 10, max.y + 5), rgba(6, 26, 10, 200), 14);
  if (focused) drawFocusRing(list, ImVec2(min.x - 10, min.y - 5), ImVec2(max.x + 10, max.y + 5), 14);
  if (hovered) {
    const ImU32 orange = palette::withAlpha(palette::orange, 1);
    list->AddText(hub.fonts.small, hub.fonts.size(16), min, orange, text.c_str());
    list->AddLine(ImVec2(min.x, max.y), max, orange, 1);
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    const std::string tip =
        std::string("Project Vantrel is free. Donations are optional and unlock nothing.\n") + build::donationPage;
    itemTooltip(tip.c_str(), TipSide::PointerOnly);
  } else {
    list->AddText(hub.fonts.small, hub.fonts.size(16), min, palette::withAlpha(palette::quiet, 1), text.c_str());
  }
  if (pressed || hub.pressKofi) {
    openUrl(build::donationPage);
    // When the press came through the pressKofi flag, opening the page also ends the hub with
    // Quit; a click or navigation press only opens the page.
    if (hub.pressKofi) {
      hub.pressKofi = false;
      result.action = HubAction::Quit;
      hub.resultReady = true;
    }
  }
}

void HubWindow::Impl::drawInstallLocation(const FrameInfo& frame) {
  HubState& hub = *hubState;
  ImDrawList* list = ImGui::GetWindowDrawList();
  // Not interactive: the location is drawn but takes no focus or press.
  const std::string text =
      config.runningFromInstall ? "Installed in: " + config.launcherFolder : std::string("Not installed yet");
  const float tw = textWidth(hub.fonts.small, hub.fonts.size(16), text);
  // The plate's width follows the text: text starts at 22, 10 units inside the plate's left edge
  // at 12, with the same margin on the right (tw + 32).
  list->AddRectFilled(ImVec2(12, frame.height - 38), ImVec2(tw + 32, frame.height - 10), rgba(6, 26, 10, 200), 14);
  list->AddText(hub.fonts.small, hub.fonts.size(16), ImVec2(22, frame.height - 33), palette::withAlpha(palette::orange, 1),
                text.c_str());
}

void HubWindow::Impl::drawToast(const FrameInfo& frame) {
  HubState& hub = *hubState;
  // The remaining time counts down by the frame's dt and stops at 0.
  hub.toastTime = std::max(hub.toastTime - frame.dt, 0.0f);
  if (hub.toastTime <= 0) return;
  // Alpha is the remaining time capped at 1, so the last second fades out linearly: a toast of 2.5
  // seconds shows fully for 1.5, then fades.
  const float a = std::min(hub.toastTime, 1.0f);
  ImDrawList* list = ImGui::GetWindowDrawList();
  const float tw = textWidth(hub.fonts.body, hub.fonts.size(19), hub.toastText);
  const ImVec2 min(frame.width / 2 - tw / 2 - 20, frame.height - 96);
  const ImVec2 max(frame.width / 2 + tw / 2 + 20, frame.height - 56);
  list->AddRectFilled(min, max, ImGui::ColorConvertFloat4ToU32(ImVec4(0.04f, 0.16f, 0.06f, 0.95f * a)), 20);
  list->AddRect(min, max, palette::withAlpha(palette::orange, a), 20, 0, 2);
  list->AddText(hub.fonts.body, hub.fonts.size(19), ImVec2(min.x + 20, min.y + 9), palette::withAlpha(palette::orange, a),
                hub.toastText.c_str());
}

void HubWindow::Impl::drawWhatsNew(const FrameInfo& frame) {
  HubState& hub = *hubState;
  const ImVec2 display(frame.width, frame.height);
  ImDrawList* list = beginDimmedOverlay("##whatsnew", display);
  // At most 860 wide with at least 40 units on each side, and 55 units above and below.
  const float bw = std::min(display.x - 80, 860.0f), bh = display.y - 110;
  const ImVec2 min((display.x - bw) / 2, (display.y - bh) / 2), max(min.x + bw, min.y + bh);
  list->AddRectFilled(ImVec2(min.x + 8, min.y + 12), ImVec2(max.x + 8, max.y + 12), rgba(0, 0, 0, 110), 22);
  list->AddRectFilled(min, max, rgba(10, 40, 15, 250), 22);
  list->AddRect(min, max, palette::withAlpha(palette::orange, 1), 22, 0, 3);
  list->AddRectFilled(ImVec2(min.x + 24, min.y + 8), ImVec2(max.x - 24, min.y + 22), rgba(255, 255, 255, 22), 8);

  const std::string title = "What's new in " + hub.whatsNewVersion;
  list->AddText(hub.fonts.heading, hub.fonts.size(32), ImVec2(min.x + 34, min.y + 28), palette::withAlpha(palette::orange, 1),
                title.c_str());
  if (!hub.whatsNewDate.empty()) {
    // The date goes 16 units right of the measured title.
    list->AddText(hub.fonts.small, hub.fonts.size(16), ImVec2(min.x + 50 + textWidth(hub.fonts.heading, hub.fonts.size(32), title), min.y + 42),
                  palette::withAlpha(palette::quiet, 1), hub.whatsNewDate.c_str());
  }

  ImGui::SetCursorScreenPos(ImVec2(min.x + 34, min.y + 80));
  // The notes region starts 80 below the top and ends at max.y - 94, leaving 18 units above the
  // buttons at max.y - 76.
  ImGui::BeginChild("##notes", ImVec2(bw - 68, bh - 174));
  // Without notes a pointer to the download page is shown instead.
  drawNotes(hub, hub.whatsNewNotes.empty() ? "The site's download page has this version's notes." : hub.whatsNewNotes);
  ImGui::Dummy(ImVec2(0, 10));
  ImGui::PushStyleColor(ImGuiCol_Text, palette::withAlpha(palette::quiet, 1));
  textWrappedAtBlanks(kUpdateHowTo);
  ImGui::PopStyleColor();
  ImGui::EndChild();

  const char* openLabel = "Open the download page";
  const float openWidth = textWidth(hub.fonts.body, hub.fonts.size(21), openLabel) + 50;
  const float buttonTop = max.y - 76;
  ImGui::SetCursorScreenPos(ImVec2(max.x - 34 - openWidth, buttonTop));
  if (pillButton(hub, openLabel, ImVec2(openWidth, 50), true)) {
    hub.whatsNewOpen = false;
    openUrl(hub.whatsNewDownloadPage);
  }
  // Offering the download pill as the fallback keeps the focus inside the panel while it is open,
  // and it takes the focus, ring shown, on the frame the panel appears.
  offerFocusFallback();
  if (ImGui::IsWindowAppearing()) focusLastItem(true);
  ImGui::SetItemDefaultFocus();
  // Close sits 14 units left of the download pill; both are right-aligned to the panel's inner
  // edge.
  ImGui::SetCursorScreenPos(ImVec2(max.x - 34 - openWidth - 14 - 130, buttonTop));
  if (pillButton(hub, "Close", ImVec2(130, 50), false)) hub.whatsNewOpen = false;
  // Escape or a controller's B closes the panel.
  if (frame.back) hub.whatsNewOpen = false;
  ImGui::End();
}

void drawNotes(const HubState& hub, const std::string& text) {
  const ImU32 cream = palette::withAlpha(palette::cream, 1);
  const ImU32 orange = palette::withAlpha(palette::orange, 1);
  // Blocks with empty text draw nothing, not even their spacing.
  for (const NoteBlock& block : parseNotes(text)) {
    if (block.text.empty()) continue;
    switch (block.kind) {
      case NoteBlock::Kind::Paragraph:
        ImGui::Dummy(ImVec2(0, 4));
        ImGui::PushStyleColor(ImGuiCol_Text, cream);
        textWrappedAtBlanks(block.text);
        ImGui::PopStyleColor();
        break;
      case NoteBlock::Kind::Heading:
        // Level-1 headings use the heading font with 4 units above; other levels keep the current
        // font with 10 units above.
        ImGui::Dummy(ImVec2(0, block.level == 1 ? 4.0f : 10.0f));
        if (block.level == 1) ImGui::PushFont(hub.fonts.heading);
        ImGui::PushStyleColor(ImGuiCol_Text, orange);
        textWrappedAtBlanks(block.text);
        ImGui::PopStyleColor();
        if (block.level == 1) ImGui::PopFont();
        break;
      case NoteBlock::Kind::Bullet: {
        // Indent grows 22 units per level plus 8: level 1 is 30, level 2 is 52.
        const float indent = 22.0f * block.level + 8;
        ImGui::Indent(indent);
        ImGui::PushStyleColor(ImGuiCol_Text, cream);
        ImGui::Bullet();
        textWrappedAtBlanks(block.text);
        ImGui::PopStyleColor();
        // Unindenting by the same amount returns later blocks to the region's margin.
        ImGui::Unindent(indent);
        break;
      }
    }
  }
}

}  // namespace tovrik::launcher
