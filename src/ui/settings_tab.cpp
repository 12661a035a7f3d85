// The Settings tab: the game's own settings as the game describes them, the texture packs and HD
// models the game handles, and the launcher's own page (the update-check switch, the text size).
// Every change to the game's settings is a command the game carries out on the exchange thread;
// this file only draws the model (locked by the hub for the whole drawing) and queues commands.

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>

#include "common/build_settings.h"
#include "common/text.h"
#include "imgui.h"
#include "manage/launcher_conf.h"
#include "platform/shell.h"
#include "ui/file_chooser.h"
#include "ui/focus_ring.h"
#include "ui/hub_state.h"
#include "ui/hub_tabs.h"
#include "ui/hub_widgets.h"
#include "ui/settings_tab.h"
#include "ui/style.h"
#include "ui/text_size.h"

namespace tovrik::launcher {
namespace {

const ImVec4 kHeading = palette::orange;
const ImVec4 kCream{1.0f, 0.93f, 0.8f, 1.0f};
const ImVec4 kError{1.0f, 0.55f, 0.4f, 1.0f};
const ImVec4 kWarmGrey = palette::quiet;
// "Reset all" and its second state, "Sure? Press again".
constexpr float kResetWidth = 200;

// The host name of the project's site, for the Launcher page's sentence.
std::string websiteHost() {
  std::string host = build::website;
  if (const auto scheme = host.find("://"); scheme != std::string::npos) host = host.substr(scheme + 3);
  if (const auto slash = host.find('/'); slash != std::string::npos) host.resize(slash);
  return host;
}

void heading(const HubState& hub, const char* text) {
  ImGui::PushFont(hub.fonts.small);
  ImGui::TextColored(kHeading, "%s", text);
  ImGui::PopFont();
  ImGui::Separator();
}

void wrappedText(const ImVec4& colour, const std::string& text) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  textWrappedAtBlanks(text);
  ImGui::PopStyleColor();
}

// A game page: the group's rows; returns the hovered row's help.
std::string drawGroupPage(HubState& hub, const SettingsGroup& group, bool busy) {
  std::string hoveredHelp;
  // A pick is only recorded here and queued once after the loop, so at most one command leaves a
  // frame, and every row is drawn from the unchanged model.
  std::optional<int> pickedRow;
  int pickedOption = 0;
  const float regionWidth = ImGui::GetContentRegionAvail().x;
  // Value column: 45% of the region, at most 300; a 500-wide region gives 225, an 800-wide one
  // gives 300.
  const float vw = std::min(0.45f * regionWidth, 300.0f);
  for (const SettingsRow& row : group.rows) {
    if (!row.section.empty()) {
      ImGui::Dummy(ImVec2(0, 4));
      heading(hub, row.section.c_str());
    }
    // Row ids keep the "##value" lists of different rows apart.
    ImGui::PushID(row.row);
    const float lineTop = ImGui::GetCursorScreenPos().y;
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(row.enabled ? kCream : kWarmGrey, "%s", row.label.c_str());
    // Starts the value column vw before the content's right edge, so all values line up on the
    // right.
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - vw);
    if (rowOffersList(row)) {
      ImGui::SetNextItemWidth(vw);
      // While a command runs, the list cannot be opened or changed.
      ImGui::BeginDisabled(busy);
      // The arrow's square in the deep greens too, so its orange arrow stays readable.
      ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.07f, 0.25f, 0.10f, 1.0f));
      ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImGui::GetStyleColorVec4(ImGuiCol_FrameBgHovered));
      const bool open = ImGui::BeginCombo("##value", row.value.c_str());
      // Popped before the list opens, so the two colours reach only the closed box.
      ImGui::PopStyleColor(2);
      if (open) {
        for (size_t i = 0; i < row.options.size(); ++i) {
          ImGui::PushID(static_cast<int>(i));
          const bool selected = row.options[i] == row.value;
          // The current value is cream and takes the focus as the list opens, so that Down from
          // "100%" goes to the next value, not back to the first.
          if (selected) ImGui::PushStyleColor(ImGuiCol_Text, palette::cream);
          // Choosing the value already shown queues nothing.
          if (ImGui::Selectable(row.options[i].c_str(), selected) && !selected) {
            pickedRow = row.row;
            pickedOption = static_cast<int>(i);
          }
          if (selected) {
            ImGui::PopStyleColor();
            ImGui::SetItemDefaultFocus();
          }
          ImGui::PopID();
        }
        ImGui::EndCombo();
      }
      // A row chosen with the keyboard or a controller shows its help as a hovered one does.
      if (lastItemShowsFocus()) hoveredHelp = row.help;
      ImGui::EndDisabled();
    } else {
      std::string shown = row.value;
      // Rows without a list show their value as grey text; rowOnlyInGame adds the "(in game: F1)"
      // hint.
      if (rowOnlyInGame(row)) shown += "   (in game: F1)";
      ImGui::TextColored(kWarmGrey, "%s", shown.c_str());
    }
    const float lineBottom = ImGui::GetItemRectMax().y;
    const ImVec2 mouse = ImGui::GetMousePos();
    const ImVec2 windowMin = ImGui::GetWindowPos();
    // The help follows the whole line band across the window's width, so hovering the label or the
    // gap before the value counts too. The flag keeps this working while an item is held active.
    if (ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
        mouse.y >= lineTop && mouse.y < lineBottom && mouse.x >= windowMin.x &&
        mouse.x < windowMin.x + ImGui::GetWindowWidth()) {
      hoveredHelp = row.help;
    }
    ImGui::PopID();
  }
  // The command carries the group's id, the row's own number and the option's index in
  // row.options.
  if (pickedRow) queueSettingsSet(hub.pendingCommand, group.id, *pickedRow, pickedOption);
  return hoveredHelp;
}

void drawPacksPage(HubState& hub, const GameSettings& settings, bool busy) {
  heading(hub, "TEXTURE PACKS");
  wrappedText(palette::quiet,
              "Replacement textures for the whole game. Pick the one to use; it applies the next time the game "
              "starts.");
  ImGui::Dummy(ImVec2(0, 6));
  ImGui::BeginDisabled(busy);
  // An empty activePack marks the original textures; this button queues an empty name, and only
  // when another pack is active.
  if (ImGui::RadioButton("None (original textures)", settings.activePack.empty()) && !settings.activePack.empty()) {
    queuePackActivation(hub.pendingCommand, "");
  }
  for (size_t i = 0; i < settings.installedPacks.size(); ++i) {
    const std::string& name = settings.installedPacks[i];
    ImGui::PushID(static_cast<int>(i));
    const bool active = name == settings.activePack;
    if (ImGui::RadioButton(name.c_str(), active) && !active) queuePackActivation(hub.pendingCommand, name);
    ImGui::PopID();
  }
  ImGui::EndDisabled();
  if (settings.installedPacks.empty()) ImGui::TextColored(kCream, "No packs installed yet.");
  ImGui::Dummy(ImVec2(0, 6));
  if (pillButton(hub, "Install a pack from a .zip", ImVec2(300, 46), false, busy)) {
    browseFor(hub,
              chooserQuestion(ChooserQuestion::Kind::File, "Choose the texture pack zip", "*.zip", "a .zip file"),
              [] {
                return chosenPathText(chooseFile("Choose the texture pack zip", "Texture pack zip", "*.zip *.ZIP"));
              },
              [&hub](const std::string& chosen) {
                // An empty choice queues nothing.
                if (!chosen.empty()) queuePackInstall(hub.pendingCommand, chosen);
              });
  }
}

void drawModelsPage(HubState& hub, const GameSettings& settings, bool busy) {
  heading(hub, "HD MODELS");
  wrappedText(palette::quiet,
              "Higher-detail characters, converted from the model zips. They apply the next time the game starts.");
  const float right = ImGui::GetWindowContentRegionMax().x;
  for (const HdModel& model : settings.models) {
    ImGui::PushID(model.row);
    const float lineY = ImGui::GetCursorPosY();
    // Centres the name in the 40-high row: with 18-high text it starts 11 below the row top.
    ImGui::SetCursorPosY(lineY + (40 - ImGui::GetTextLineHeight()) / 2);
    ImGui::TextColored(kCream, "%s", model.name.c_str());
    // The 120-wide On/Off button and a 12 gap sit left of the 190-wide install button, which ends
    // at the right edge.
    ImGui::SetCursorPos(ImVec2(right - (190 + 120 + 12), lineY));
    if (!model.installed) {
      ImGui::SetCursorPosY(lineY + (40 - ImGui::GetTextLineHeight()) / 2);
      ImGui::TextColored(kWarmGrey, "Not installed");
    } else if (pillButton(hub, model.enabled ? "On" : "Off", ImVec2(120, 40), model.enabled, busy)) {
      queueModelEnable(hub.pendingCommand, model);
    }
    ImGui::SetCursorPos(ImVec2(right - 190, lineY));
    if (pillButton(hub, model.installed ? "Replace..." : "Install...", ImVec2(190, 40), false, busy)) {
      const std::string title = "Choose the zip for " + model.name;
      browseFor(hub, chooserQuestion(ChooserQuestion::Kind::File, title, "*.zip", "a .zip file"),
                [&title] { return chosenPathText(chooseFile(title, "Model zip", "*.zip *.ZIP")); },
                [&hub, row = model.row](const std::string& chosen) {
                  if (!chosen.empty()) queueModelInstall(hub.pendingCommand, row, chosen);
                });
    }
    // The next row starts 48 below this one: the 40-high buttons plus 8 of gap.
    ImGui::SetCursorPos(ImVec2(ImGui::GetCursorPosX(), lineY + 48));
    ImGui::PopID();
  }
}

// Normal, Large or Larger: applied from the next frame on and kept in launcher.conf.
// The Launcher page's note for a choice that launcher.conf could not keep, with the reason as a
// sentence of its own ("No space left on device.").
std::string launcherConfNote(std::string problem) {
  // Only an ASCII lowercase first letter is raised; an empty reason, or one that starts any other
  // way, is kept as it is.
  if (!problem.empty() && problem[0] >= 'a' && problem[0] <= 'z')
    problem[0] = static_cast<char>(problem[0] - 'a' + 'A');
  return "This choice couldn't be saved in the game's folder (launcher.conf). " + withoutFullStop(problem) + ".";
}

void drawTextSizeChoice(HubState& hub) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(kCream, "Text size");
  for (const TextSize size : {TextSize::Normal, TextSize::Large, TextSize::Larger}) {
    ImGui::SameLine(0, 24);
    // Goes on only for a click on a size other than the current one; clicking the chosen size
    // writes nothing.
    if (!ImGui::RadioButton(textSizeLabel(size), hub.textSize == size) || hub.textSize == size) continue;
    // The new size takes effect even when saving fails; only the note tells of the failure.
    hub.textSize = size;
    hub.textSizeChanged = true;
    const std::string& folder = hub.config->launcherFolder;
    // This reason is shown when no folder is known, because writeLauncherConf is not called then.
    std::string problem = "no game folder";
    if (!folder.empty() && writeLauncherConf(pathFromText(folder), kTextSizeKey, textSizeValue(size), &problem)) {
      hub.settings.launcherNote.clear();
    } else {
      hub.settings.launcherNote = launcherConfNote(problem);
    }
  }
}

void drawLauncherPage(HubState& hub) {
  heading(hub, "LAUNCHER");
  ImGui::Dummy(ImVec2(0, 6));
  // Checkbox changes hub.updateCheckEnabled itself, so the switch shows its new state whether or
  // not setUpdateCheck manages to save it.
  if (ImGui::Checkbox("Check for a new version when the launcher opens", &hub.updateCheckEnabled)) {
    std::string problem;
    if (setUpdateCheck(pathFromText(hub.config->launcherFolder), hub.updateCheckEnabled, &problem)) {
      // A success clears a note left by an earlier failure of either choice on this page.
      hub.settings.launcherNote.clear();
    } else {
      hub.settings.launcherNote = launcherConfNote(problem);
    }
  }
  drawTextSizeChoice(hub);
  ImGui::Dummy(ImVec2(0, 6));
  wrappedText(kCream, "The launcher reads one small file from " + websiteHost() +
                          ": the newest version's number and what's new. The request carries no identifier and no "
                          "cookie, and the launcher downloads and installs nothing: a new version shows at the top "
                          "right, with a link to the download page.");
  if (!hub.settings.launcherNote.empty()) wrappedText(kError, hub.settings.launcherNote);
  // The result shows only when the check is switched on and finished; done is read without the
  // lock, and the fields below only while holding it.
  if (hub.updateCheckEnabled && hub.releaseCheck && hub.releaseCheck->done.load()) {
    ReleaseCheck& check = *hub.releaseCheck;
    std::lock_guard lock(check.mutex);
    if (!check.answered) {
      wrappedText(kCream, "This time the site didn't answer.");
    } else if (!check.newer) {
      wrappedText(kCream, "This is the newest version.");
    } else {
      wrappedText(kCream, "Project Vantrel " + check.info.version + " is out.");
    }
  }
}

}  // namespace

// Draws, in this order, the page column, the chosen page's rows and the status bar with Reset all.
// The rows come first because their hovered help fills the status bar.
void drawSettingsTab(HubState& hub, ImVec2 display, float top) {
  SettingsClient& client = *hub.settingsClient;
  SettingsTabState& tab = hub.settings;
  // Read once, so every part of this frame agrees on whether a command is running.
  const bool busy = client.busy.load();
  const float W = display.x;
  const float H = display.y;
  const float c = top;

  // Until the settings are read, only a waiting text or the error shows. Retry appears for an
  // error while nothing runs, and it queues the "--settings-dump" command again.
  if (!client.loaded) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    centredText(list, hub.fonts.body, hub.fonts.size(21), ImVec2(W / 2, c + 80), palette::withAlpha(palette::orange, 1),
                client.error.empty() ? "Reading the game's settings..." : client.error);
    if (!client.error.empty() && !busy) {
      ImGui::SetCursorPos(ImVec2(W / 2 - 70, c + 120));
      if (pillButton(hub, "Retry", ImVec2(140, 44), true)) {
        queueGameCommand(hub.pendingCommand, {"--settings-dump"}, "Saving...");
      }
    }
    return;
  }
  const GameSettings& settings = client.settings;
  const int n = static_cast<int>(settings.groups.size());
  // With no groups, nothing is drawn at all, not even the fixed pages.
  if (n == 0) return;
  settlePage(tab, n);
  tickResetConfirm(tab, ImGui::GetIO().DeltaTime);

  // Page buttons.
  const float x = std::max((W - 1000) / 2, 40.0f);
  // x centres a 1000-wide area and keeps at least 40 from the edge: W = 1280 gives 140, and W =
  // 900 gives 40.
  const float y = c + 24;
  const float bottom = H - 64;
  // The game's groups come first, then three fixed pages: index n is Texture Packs, n + 1 is HD
  // Models and n + 2 is Launcher. The same indices choose the page drawn below.
  const int count = n + 3;
  const float h = pageButtonHeight(bottom - y, count);
  const bool pagesScroll = count * h - 8 > bottom - y;
  ImGui::SetCursorPos(ImVec2(x - 4, y - 4));
  // A scrolling column is 14 wider, which leaves room for the scroll bar beside the 180-wide
  // buttons.
  ImGui::BeginChild("##pages", ImVec2(pagesScroll ? 202 : 188, bottom - y + 8), false, ImGuiWindowFlags_NoBackground);
  for (int i = 0; i < count; ++i) {
    const std::string label = i < n ? settings.groups[static_cast<size_t>(i)].name
                              : i == n ? "Texture Packs"
                              : i == n + 1 ? "HD Models"
                                           : "Launcher";
    ImGui::PushID(i);
    ImGui::SetCursorPos(ImVec2(4, i * h + 4));
    // A press switches the page already for the rest of this frame.
    if (pillButton(hub, label.c_str(), ImVec2(180, h - 8), i == tab.page)) tab.page = i;
    ImGui::PopID();
  }
  ImGui::EndChild();

  // The page's rows.
  const float rowsX = x + 198;
  // The rows end x from the right edge, mirroring the left margin.
  const float width = W - 2 * x - 198;
  // The bar is 58 high at the bottom; the rows box stops 12 above it and is never less than 40
  // high.
  const float barTop = bottom - 58;
  std::string hoveredHelp;
  ImGui::SetCursorPos(ImVec2(rowsX, y));
  ImGui::BeginChild("rows", ImVec2(width, std::max(barTop - 12 - y, 40.0f)), true);
  if (tab.page < n) {
    hoveredHelp = drawGroupPage(hub, settings.groups[static_cast<size_t>(tab.page)], busy);
  } else if (tab.page == n) {
    drawPacksPage(hub, settings, busy);
  } else if (tab.page == n + 1) {
    drawModelsPage(hub, settings, busy);
  } else {
    drawLauncherPage(hub);
  }
  ImGui::EndChild();

  // The status bar.
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 barMin(rowsX, barTop);
  const ImVec2 barMax(rowsX + width, bottom);
  list->AddRectFilled(barMin, barMax, rgba(4, 22, 8, 215), 14);
  list->AddRect(barMin, barMax, ImGui::ColorConvertFloat4ToU32(ImVec4(0.94f, 0.53f, 0.08f, 0.6f)), 14, 0, 1.5f);
  // Only game pages give a hovered help; the other pages leave it empty.
  const StatusLine line = settingsStatusLine(hoveredHelp, busy, client);
  if (!line.text.empty()) {
    // The text wraps before the Reset button: 16 of padding on each side, the button and a 12 gap,
    // but never narrower than 40.
    list->AddText(hub.fonts.body, hub.fonts.size(19), ImVec2(barMin.x + 16, barMin.y + 8),
                  ImGui::ColorConvertFloat4ToU32(line.isError ? kError : kCream), line.text.c_str(), nullptr,
                  std::max(width - 32 - kResetWidth - 12, 40.0f));
  }

  // Reset all.
  ImGui::SetCursorScreenPos(ImVec2(barMax.x - kResetWidth - 7, barMin.y + 7));
  // One id for both labels, so that the focus stays on the button when its label changes.
  if (pillButton(hub, tab.resetConfirm > 0 ? "Sure? Press again###reset" : "Reset all###reset", ImVec2(kResetWidth, 44),
                 false, busy)) {
    pressResetAll(tab, hub.pendingCommand);
  }
  // No tooltip while a command runs.
  if (!busy) itemTooltip("Every game setting back to its default", TipSide::Left);
}

}  // namespace tovrik::launcher
