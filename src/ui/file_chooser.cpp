// Index: rows · the chooser panel (title and path, the entries, the places, the path field, the
// message lines, the buttons) · acting on the frame's press

#include "ui/file_chooser.h"

#include <SDL.h>

#include <algorithm>
#include <cfloat>
#include <utility>

#include "common/text.h"
#include "platform/environment.h"
#include "platform/shell.h"
#include "ui/focus_ring.h"
#include "ui/hub_state.h"
#include "ui/hub_widgets.h"
#include "ui/style.h"

namespace tovrik::launcher {
namespace {

// What the player pressed this frame; applied after the panel is drawn, since opening a folder
// replaces the entries being drawn.
struct ChooserAction {
  enum class Kind { None, Up, Pick, Place, Go, ChooseCurrent, Cancel };
  Kind kind = Kind::None;
  std::size_t index = 0;
};

// The messages' colour: a light orange that keeps well over 4.5:1 on the panel's dark greens.
const ImVec4 kMessageColour{1.00f, 0.78f, 0.62f, 1.0f};
// The path field's hint: lighter than ImGui's disabled grey, which would fall below 4.5:1 on the
// field's green.
const ImVec4 kHintColour{0.85f, 0.80f, 0.68f, 1.0f};

ImU32 colour(const ImVec4& value) { return ImGui::ColorConvertFloat4ToU32(value); }

ImFont* fontOr(ImFont* font) { return font != nullptr ? font : ImGui::GetFont(); }

// A font's size in layout units (the fonts are rasterised in pixels and scaled back globally).
float unitsOf(const ImFont* font) { return font->FontSize * ImGui::GetIO().FontGlobalScale; }

int resizeTyped(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    auto* text = static_cast<std::string*>(data->UserData);
    text->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = text->data();
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Rows

// One row of a list, as wide as the region: cream text, a dark green fill while hovered or
// focused, a mark at its right end. True when pressed (A, Enter, a click).
bool listRow(const std::string& text, const std::string& mark) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  const float height = ImGui::GetFrameHeight();
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const bool pressed = ImGui::InvisibleButton("##row", ImVec2(width, height));
  if (!ImGui::IsItemVisible()) return pressed;
  const ImVec2 max(min.x + width, min.y + height);
  const bool focused = lastItemShowsFocus();
  const bool hovered = ImGui::IsItemHovered();
  const float rounding = height / 4;
  if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  if (hovered || focused) list->AddRectFilled(min, max, palette::withAlpha(palette::darkGreen, 1), rounding);

  ImFont* font = ImGui::GetFont();
  const float size = ImGui::GetFontSize();
  const float pad = ImGui::GetStyle().FramePadding.x * 0.75f;
  const ImU32 cream = palette::withAlpha(palette::cream, 1);
  const float textTop = min.y + (height - size) / 2;
  float markWidth = 0;  // the room the mark takes, a gap before it included
  if (!mark.empty()) {
    const float markTextWidth = textWidth(font, size, mark);
    markWidth = markTextWidth + pad;
    list->AddText(font, size, ImVec2(max.x - pad - markTextWidth, textTop), cream, mark.c_str());
  }
  const std::string shown = fitText(font, size, text, std::max(width - 2 * pad - markWidth, 1.0f));
  list->AddText(font, size, ImVec2(min.x + pad, textTop), cream, shown.c_str());
  if (focused) drawFocusRing(list, min, max, rounding);
  return pressed;
}

// The text an entry's row shows, and its mark.
std::pair<std::string, std::string> entryRowText(const ChooserEntry& entry, bool atPlaces) {
  std::string text = entry.name;
  if (entry.folder && !atPlaces) text += "/";
  std::string mark;
  if (entry.link) mark = "(link)";
  else if (entry.notLocal) mark = "(not on this PC)";
  return {text, mark};
}

// ---------------------------------------------------------------------------------------------
// Acting on the frame's press

void apply(FileChooser& chooser, const ChooserAction& action) {
  ChooserModel& model = *chooser.model;
  const unsigned before = model.generation();
  switch (action.kind) {
    case ChooserAction::Kind::None:
      return;
    case ChooserAction::Kind::Up:
      model.up();
      break;
    case ChooserAction::Kind::Pick:
      model.pick(action.index);
      break;
    case ChooserAction::Kind::Place:
      if (action.index < model.places().size()) model.open(model.places()[action.index].folder);
      break;
    case ChooserAction::Kind::Go:
      model.goTo(chooser.typed);
      // What was typed led somewhere: the field is free for the next path.
      if (model.done() || model.generation() != before) chooser.typed.clear();
      break;
    case ChooserAction::Kind::ChooseCurrent:
      model.chooseCurrent();
      break;
    case ChooserAction::Kind::Cancel:
      model.cancel();
      break;
  }
}

}  // namespace

void openFileChooser(FileChooser& chooser, ChooserQuestion question, const std::filesystem::path& launcherFolder) {
  chooser.model.emplace(std::move(question), chooserPlaces(launcherFolder));
  chooser.typed.clear();
  chooser.chosen.clear();
  chooser.shownGeneration = chooser.model->generation();
  chooser.focusPending = true;
}

// ---------------------------------------------------------------------------------------------
// The chooser panel

bool steamGameMode() {
  return environmentValue("SteamDeck") == "1" || environmentValue("SteamGamepadUI") == "1" ||
         environmentValue("SteamTenfoot") == "1" || asciiLower(environmentValue("XDG_CURRENT_DESKTOP")) == "gamescope";
}

bool windowChooserWanted(bool pressFromController) {
  return pressFromController || steamGameMode() || !hasDialogs();
}

ChooserQuestion chooserQuestion(ChooserQuestion::Kind kind, std::string title, std::string_view dialogPatterns,
                                std::string patternsText) {
  ChooserQuestion question;
  question.kind = kind;
  question.title = std::move(title);
  question.patternsText = std::move(patternsText);
  size_t start = 0;
  while (start < dialogPatterns.size()) {
    size_t end = dialogPatterns.find(' ', start);
    if (end == std::string_view::npos) end = dialogPatterns.size();
    std::string pattern = asciiLower(dialogPatterns.substr(start, end - start));
    if (pattern.starts_with("*.")) pattern.erase(0, 1);
    if (!pattern.empty() && pattern != "*" &&
        std::find(question.patterns.begin(), question.patterns.end(), pattern) == question.patterns.end()) {
      question.patterns.push_back(pattern);
    }
    start = end + 1;
  }
  return question;
}

void discardDialogClicks() {
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_MOUSEMOTION, SDL_MOUSEWHEEL);
}

void browseFor(HubState& hub, ChooserQuestion question, const std::function<std::string()>& systemDialog,
               std::function<void(const std::string&)> chosen) {
  if (windowChooserWanted(hub.controllerInUse)) {
    openFileChooser(hub.chooser, std::move(question), pathFromText(hub.config->launcherFolder));
    hub.chooserDone = std::move(chosen);
    return;
  }
  const std::string picked = systemDialog();
  discardDialogClicks();
  chosen(picked);
}

ChooserOutcome drawFileChooser(const HubState& hub, FileChooser& chooser, ImVec2 display, bool back) {
  if (!chooser.model) return ChooserOutcome::Cancelled;
  ChooserModel& model = *chooser.model;
  const ChooserQuestion& question = model.question();
  if (model.generation() != chooser.shownGeneration) {
    chooser.shownGeneration = model.generation();
    chooser.focusPending = true;
  }
  ChooserAction action;

  ImDrawList* list = beginDimmedOverlay("##filechooser", display);
  // The focus moves in a frame after the panel appeared, when ImGui's own choice for a new window
  // has been made and would no longer override it.
  const bool focusNow = chooser.focusPending && !ImGui::IsWindowAppearing();
  bool focusGiven = false;

  const float margin = std::clamp(display.x * 0.03f, 16.0f, 40.0f);
  const ImVec2 boxMin(margin, margin);
  const ImVec2 boxMax(display.x - margin, display.y - margin);
  drawBoxFrame(list, boxMin, boxMax, rgba(14, 52, 20, 250), rgba(8, 32, 12, 250));
  const float left = boxMin.x + 34;
  const float right = boxMax.x - 34;
  const float width = std::max(right - left, 200.0f);

  ImFont* heading = fontOr(hub.fonts.heading);
  ImFont* body = fontOr(hub.fonts.body);
  ImFont* small = fontOr(hub.fonts.small);
  const float headingSize = unitsOf(heading);
  const float bodySize = unitsOf(body);
  const float smallSize = unitsOf(small);
  const ImU32 cream = palette::withAlpha(palette::cream, 1);

  // Title and path
  float y = boxMin.y + 26;
  const std::string title = fitText(heading, headingSize, shownName(question.title), width);
  list->AddText(heading, headingSize, ImVec2(left, y), palette::withAlpha(palette::orange, 1), title.c_str());
  y += headingSize + 8;
  const std::string where = chooserPathLine(
      model, width, [body, bodySize](const std::string& text) { return textWidth(body, bodySize, text); });
  list->AddText(body, bodySize, ImVec2(left, y), cream, where.c_str());
  y += bodySize + 14;

  // The parts below the lists, from the bottom up.
  const float frameHeight = ImGui::GetFrameHeight();
  const float buttonHeight = frameHeight + 10;
  const float gap = 12;
  const float buttonsTop = boxMax.y - 24 - buttonHeight;
  const float notesHeight = 2 * (smallSize + 4);
  const float notesTop = buttonsTop - gap - notesHeight;
  const float fieldTop = notesTop - 8 - buttonHeight;
  const float listHeight = std::max(fieldTop - gap - y, 2 * frameHeight);
  const float placesWidth = std::clamp(width * 0.28f, 180.0f, 330.0f);
  const float entriesLeft = left + placesWidth + gap;
  const float entriesWidth = std::max(right - entriesLeft, 100.0f);

  // The entries: "Up one folder" first inside a folder. Both lists are flattened into the panel
  // for navigation, so that the pad's directions cross from one to the other and to the field.
  const std::vector<ChooserEntry>& entries = model.entries();
  const int upRows = model.atPlaces() ? 0 : 1;
  const int rows = upRows + static_cast<int>(entries.size());
  ImGui::SetCursorScreenPos(ImVec2(entriesLeft, y));
  ImGui::BeginChild("##entries", ImVec2(entriesWidth, listHeight), true, ImGuiWindowFlags_NavFlattened);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 4));
  // A new listing starts at its top; until the region has scrolled there, nothing is drawn (one
  // frame), so that the first row can take the focus where the player sees it.
  bool waitingForTop = false;
  if (focusNow && ImGui::GetScrollY() > 0) {
    ImGui::SetScrollY(0);
    waitingForTop = true;
  }
  if (!waitingForTop) {
    if (rows == 0) {  // only the places list can be empty: a folder has its "Up" row
      ImGui::PushStyleColor(ImGuiCol_Text, palette::cream);
      ImGui::TextWrapped("No places were found. Type a path below.");
      ImGui::PopStyleColor();
    }
    const bool atRoot = !model.atPlaces() && model.folder().parent_path() == model.folder();
    ImGuiListClipper clipper;
    clipper.Begin(rows, frameHeight + ImGui::GetStyle().ItemSpacing.y);
    if (focusNow && rows > 0) clipper.ForceDisplayRangeByIndices(0, 1);
    while (clipper.Step()) {
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        ImGui::PushID(i);
        if (i < upRows) {
          if (listRow(atRoot ? "Up to the places" : "Up one folder", "")) action = {ChooserAction::Kind::Up, 0};
        } else {
          const std::size_t index = static_cast<std::size_t>(i - upRows);
          const auto [text, mark] = entryRowText(entries[index], model.atPlaces());
          if (listRow(text, mark)) action = {ChooserAction::Kind::Pick, index};
        }
        if (i == 0 && focusNow) {
          focusLastItem(true);
          focusGiven = true;
        }
        ImGui::PopID();
      }
    }
    clipper.End();
  }
  ImGui::PopStyleVar();
  ImGui::EndChild();

  // The places
  ImGui::SetCursorScreenPos(ImVec2(left, y));
  ImGui::BeginChild("##places", ImVec2(placesWidth, listHeight), true, ImGuiWindowFlags_NavFlattened);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 4));
  const std::vector<ChooserPlace>& places = model.places();
  for (std::size_t i = 0; i < places.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    if (listRow(shownName(places[i].label), "")) action = {ChooserAction::Kind::Place, i};
    if (i == 0 && focusNow && rows == 0 && !waitingForTop) {
      focusLastItem(true);
      focusGiven = true;
    }
    ImGui::PopID();
  }
  ImGui::PopStyleVar();
  ImGui::EndChild();

  // The path field and Go. The on-screen keyboard opens by itself while the field is edited.
  const float goWidth = std::max(textWidth(body, bodySize, "Go") + 60, 110.0f);
  ImGui::SetCursorScreenPos(ImVec2(left, fieldTop + (buttonHeight - frameHeight) / 2));
  ImGui::SetNextItemWidth(std::max(width - goWidth - gap, 100.0f));
  ImGui::PushStyleColor(ImGuiCol_Text, palette::cream);
  ImGui::PushStyleColor(ImGuiCol_TextDisabled, kHintColour);
  bool go = ImGui::InputTextWithHint("##typed", "Type a path, then Go", chooser.typed.data(), chooser.typed.capacity() + 1,
                                     ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_EnterReturnsTrue,
                                     resizeTyped, &chooser.typed);
  ImGui::PopStyleColor(2);
  ImGui::SetCursorScreenPos(ImVec2(right - goWidth, fieldTop));
  if (pillButton(hub, "Go##typed", ImVec2(goWidth, buttonHeight), false)) go = true;
  if (go) action = {ChooserAction::Kind::Go, 0};

  // The message of the last action, then the note of a cut listing.
  list->PushClipRect(ImVec2(left, notesTop), ImVec2(right, notesTop + notesHeight), true);
  float noteTop = notesTop;
  if (!model.message().empty()) {
    const std::string& message = model.message();
    list->AddText(small, smallSize, ImVec2(left, noteTop), colour(kMessageColour), message.c_str(), nullptr, width);
    noteTop += small->CalcTextSizeA(smallSize, FLT_MAX, width, message.c_str()).y + 4;
  }
  if (!model.listNote().empty()) {
    list->AddText(small, smallSize, ImVec2(left, noteTop), cream, model.listNote().c_str(), nullptr, width);
  }
  list->PopClipRect();

  // The buttons, with the controller's hint at the left.
  const char* const hint = "A: open   B: cancel";
  list->AddText(small, smallSize, ImVec2(left, buttonsTop + (buttonHeight - smallSize) / 2), cream, hint);
  const float cancelWidth = std::max(textWidth(body, bodySize, "Cancel") + 50, 140.0f);
  float buttonLeft = right - cancelWidth;
  ImGui::SetCursorScreenPos(ImVec2(buttonLeft, buttonsTop));
  if (pillButton(hub, "Cancel##chooser", ImVec2(cancelWidth, buttonHeight), false)) action = {ChooserAction::Kind::Cancel, 0};
  offerFocusFallback();
  // With neither entries nor places, Cancel is what there is to press.
  if (focusNow && !focusGiven && !waitingForTop) {
    focusLastItem(true);
    focusGiven = true;
  }
  if (question.kind == ChooserQuestion::Kind::Folder) {
    const char* const chooseLabel = "Choose this folder";
    const float chooseWidth = textWidth(body, bodySize, chooseLabel) + 50;
    buttonLeft -= gap + chooseWidth;
    ImGui::SetCursorScreenPos(ImVec2(buttonLeft, buttonsTop));
    if (pillButton(hub, chooseLabel, ImVec2(chooseWidth, buttonHeight), true, model.atPlaces())) {
      action = {ChooserAction::Kind::ChooseCurrent, 0};
    }
  }
  if (focusGiven) chooser.focusPending = false;
  // Escape or a controller's B closes the chooser without a choice.
  if (back) action = {ChooserAction::Kind::Cancel, 0};
  ImGui::End();

  apply(chooser, action);
  if (model.done()) {
    chooser.chosen = *model.choice();
    chooser.model.reset();
    return ChooserOutcome::Chosen;
  }
  if (model.cancelled()) {
    chooser.model.reset();
    return ChooserOutcome::Cancelled;
  }
  return ChooserOutcome::Open;
}

}  // namespace tovrik::launcher
