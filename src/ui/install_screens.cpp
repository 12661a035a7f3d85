// Index: the install flow's operations · the question box · the install form · the progress
// screen · the question screen

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "common/text.h"
#include "disc/disc_search.h"
#include "imgui.h"
#include "manage/folder_rules.h"
#include "online/online_config.h"
#include "platform/interrupt.h"
#include "platform/self.h"
#include "platform/shell.h"
#include "ui/file_chooser.h"
#include "ui/focus_ring.h"
#include "ui/hub_impl.h"
#include "ui/hub_widgets.h"
#include "ui/style.h"

namespace tovrik::launcher {
namespace {

// The disc images the install reads, as the system's dialog lists them.
constexpr const char* kDiscImagePatterns = "*.iso *.gcm *.ciso *.rvz *.wia *.gcz";

constexpr const char* kNotFinished = "Installation did not finish";

// Sets each name and value of the list in the process environment, in list order; chooseInstall
// does this just before it returns with playRequested set.
void setEnvironmentList(const EnvironmentList& variables) {
  for (const auto& [name, value] : variables) setEnvironment(name, value);
}

// Checks a chosen install folder with the install folder rule: true with the folder to use.
bool checkInstallFolder(const std::string& chosen, std::string& folder, std::string& error) {
  std::filesystem::path resolved;
  // Both steps must succeed: the rule must accept the folder and the result must have exact text;
  // on either failure `error` holds the reason and `folder` is not to be used.
  return resolveInstallFolder(pathFromText(chosen), resolved, error) && exactPathText(resolved, folder, error);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The install flow's operations

bool HubWindow::chooseInstall(const PathPicker& pickDiscImage, const PathPicker& pickFolder, std::string& discImage,
                              std::string& installFolder) {
  // Without an open window nothing can be shown, so no install is chosen.
  if (!impl_) return false;
  Impl& impl = *impl_;
  // Cleared on every call so a Play or Update from an earlier hub run is not reported again.
  impl.playRequested = false;
  impl.updateRequested = false;
  while (true) {
    // Set in this file by the form's Cancel and by the Close answer of askBackToSetup: the hub
    // then runs before the form shows again.
    if (impl.returnToHub) {
      impl.returnToHub = false;
      const HubResult chosen = runUntilAction();
      // Quit, Play, PlayOnline and Update end the call with false; any other action leaves the
      // switch and opens the install form.
      switch (chosen.action) {
        case HubAction::Quit:
          return false;
        case HubAction::Play:
        case HubAction::PlayOnline: {
          const bool online = chosen.action == HubAction::PlayOnline;
          // For PlayOnline, the chosen target and the launcher folder give the online variables.
          if (online) setEnvironmentList(onlineEnvironment(chosen.target, pathFromText(impl.config.launcherFolder)));
          // A co-op save folder adds its variables for Play and PlayOnline alike.
          if (!chosen.coopSaveFolder.empty()) {
            setEnvironmentList(coopSaveEnvironment(pathFromText(chosen.coopSaveFolder), online));
          }
          impl.playRequested = true;
          return false;
        }
        case HubAction::Update:
          impl.updateRequested = true;
          return false;
        default:
          break;
      }
    }

    // Each opening of the form clears an old error and asks for the first focus again.
    impl.screen = Screen::InstallForm;
    impl.boxFocusPending = true;
    impl.formError.clear();
    // A folder kept from an earlier form is not replaced by the default.
    if (impl.installFolder.empty()) {
      // Left empty (the player chooses one) where the folder has no exact text.
      std::string ignored;
      exactPathText(programsInstallFolder(), impl.installFolder, ignored);
    }
    // A new search starts each time the form opens; startDiscSearch stops any earlier one first.
    impl.startDiscSearch();

    while (true) {
      // Reset before each frame: the form sets 1 for the disc's Browse, 2 for the folder's Browse,
      // 3 for Install and 4 for Cancel; 0 means nothing was pressed.
      impl.formAction = 0;
      impl.shell.runFrame();
      // Closing the window ends the flow with no install.
      if (impl.shell.quitRequested()) return false;
      if (impl.formAction == 1) {
        // Stopping also marks the search applied, so a find arriving later cannot replace the
        // player's pick, and the "No disc image found" text gives way.
        impl.stopDiscSearch();
        const std::string picked =
            windowChooserWanted(impl.hubState->controllerInUse)
                ? runChooser(chooserQuestion(ChooserQuestion::Kind::File, "Choose your disc image", kDiscImagePatterns,
                                             "a disc image (ISO, GCM, CISO, RVZ, WIA or GCZ)"))
                : (pickDiscImage ? pickDiscImage() : std::string());
        discardDialogClicks();
        // An empty path, as from a cancelled chooser, keeps the current image.
        if (!picked.empty()) {
          impl.discImage = picked;
          // The "Found in" line belongs to a searched image, so it goes with it.
          impl.foundIn.clear();
        }
      } else if (impl.formAction == 2) {
        const std::string picked =
            windowChooserWanted(impl.hubState->controllerInUse)
                ? runChooser(chooserQuestion(ChooserQuestion::Kind::Folder, "Choose the install folder", "", "a folder"))
                : (pickFolder ? pickFolder() : std::string());
        discardDialogClicks();
        if (!picked.empty()) {
          impl.formError.clear();
          std::string folder, error;
          // A rejected folder keeps the previous one and shows the reason under the form.
          if (checkInstallFolder(picked, folder, error)) impl.installFolder = folder;
          else impl.formError = error;
        }
      } else if (impl.formAction == 3) {
        // Checked again here because the default from programsInstallFolder, or a folder kept from
        // earlier, has not passed the rule yet; an empty folder skips the check.
        if (!impl.installFolder.empty()) {
          std::string folder, error;
          if (!checkInstallFolder(impl.installFolder, folder, error)) {
            impl.formError = error;
            // Back to drawing the form, now with the error shown.
            continue;
          }
          impl.installFolder = folder;
        }
        discImage = impl.discImage;
        installFolder = impl.installFolder;
        impl.screen = Screen::Progress;
        // Any value above 100 makes drawProgress show the swinging bar without a percentage until
        // the first progress call.
        impl.progressPercent = 101;
        impl.progressStage = "Preparing";
        impl.progressDetail.clear();
        return true;
      } else if (impl.formAction == 4) {
        // Leaving the inner loop lets the outer one run the hub again.
        impl.returnToHub = true;
        break;
      }
    }
  }
}

// Each call only stores the state; whichever frame is drawn next shows the latest stage, even when
// this call draws none.
void HubWindow::progress(int percent, const std::string& detail, const std::string& stage) {
  if (!impl_) return;
  Impl& impl = *impl_;
  impl.screen = Screen::Progress;
  impl.progressPercent = percent;
  impl.progressStage = stage;
  impl.progressDetail = detail;
  // The work goes on between these calls: a frame is drawn when one is due, never waited for.
  impl.shell.runFrameIfDue();
  // Closing the window during long work asks that work to stop; the flow then reports the
  // cancelled install in this window, so the window itself stays.
  if (impl.shell.quitRequested()) requestInterrupt();
  // Cleared on every call, so one close becomes one interrupt and does not end the later question
  // box or form loops.
  impl.shell.setQuitRequested(false);
}

// One button only; the answer, including -1 for a closed window, is dropped.
void HubWindow::showError(const std::string& message) { ask(kNotFinished, message, "OK", "", true); }

bool HubWindow::askBackToSetup(const std::string& message) {
  const int answer = ask(kNotFinished, message, "Back to setup", "Close", true);
  // The window was closed while the box was up.
  if (answer < 0) return false;
  // Answer 1 is Close or Escape: the next chooseInstall call runs the hub first; answer 0, Back to
  // setup, lets that call open the form at once.
  if (answer == 1 && impl_) impl_->returnToHub = true;
  return true;
}

void HubWindow::showComplete(const std::string& folder, bool launcherOpensNext) {
  if (!impl_) return;
  // From here the hub's config points at the new install folder.
  impl_->config.runningFromInstall = true;
  impl_->config.launcherFolder = folder;
  std::string message = "Project Vantrel is installed in:\n" + folder;
  if (!note.empty()) message += "\n\n" + note;
  if (launcherOpensNext) message += "\n\nThe launcher of that folder opens next: press Play there when you're ready.";
  message +=
      "\n\nTo play in VR, connect the headset and start SteamVR before you press Play. Without SteamVR the game plays "
      "on your monitor.\nIn game, F1 opens the settings; the VR tab is the last one. README-VR.md in that folder "
      "explains the controls.\nFrom now on, open corvel-launcher from that folder to play";
  // The last sentence mentions shortcuts only when there are some to tick.
  message += offeredShortcuts.empty() ? "." : ", or a shortcut you tick below.";
  // Tick boxes are passed only when shortcuts are offered; with one button, Escape gives 1 and a
  // closed window -1.
  const int answer = ask("Installation complete", message, launcherOpensNext ? "Open the launcher" : "OK", "", false,
                         offeredShortcuts.empty() ? nullptr : &offeredShortcuts);
  // Only the first button, with shortcuts offered, accepts them; Escape, a closed window or no
  // shortcuts leave this false.
  shortcutsAccepted = !offeredShortcuts.empty() && answer == 0;
  // A window close that ended the box is dropped, so the hub's next loop still runs.
  impl_->shell.setQuitRequested(false);
}

void HubWindow::setNote(const std::string& text) {
  // Both copies are kept: showComplete reads the base's, drawProgress the window's.
  InstallerUi::setNote(text);
  if (impl_) impl_->note = text;
}

// ---------------------------------------------------------------------------------------------
// The question box

int HubWindow::ask(const std::string& title, const std::string& text, const std::string& firstButton,
                   const std::string& secondButton, bool errorStyle, std::vector<ChoiceItem>* choices) {
  if (!impl_) return -1;
  Impl& impl = *impl_;
  // Preset tick states from the scripted answers are applied before either path, so drawn boxes
  // also start with them.
  if (choices != nullptr && !choices->empty()) impl.scriptedAnswers.tickBoxes(*choices);
  // Scripted answers skip drawing: a line naming the question and the chosen button goes to
  // standard output, flushed at once, and the answer is returned as it is.
  if (impl.scriptedAnswers.answering()) {
    const int answer = impl.scriptedAnswers.nextAnswer();
    // Any answer other than 0 is printed with the second button's label.
    const std::string line = scriptedAskLine(title, text, choices, answer == 0 ? firstButton : secondButton);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    return answer;
  }
  impl.screen = Screen::Question;
  impl.questionTitle = title;
  impl.questionText = text;
  impl.questionFirst = firstButton;
  impl.questionSecond = secondButton;
  impl.questionError = errorStyle;
  // The box edits the caller's list in place: each checkbox writes straight into its item's
  // checked field.
  impl.questionChoices = choices;
  impl.questionAnswer = -1;
  impl.boxFocusPending = true;
  while (!impl.shell.quitRequested() && impl.questionAnswer < 0) impl.shell.runFrame();
  // The screen returns to Hub whatever it was before; progress and the form set their own screen
  // again when they run.
  impl.screen = Screen::Hub;
  // Dropped so no later frame draws the caller's list after the call has returned.
  impl.questionChoices = nullptr;
  return impl.questionAnswer;
}

// ---------------------------------------------------------------------------------------------
// The disc search

void HubWindow::Impl::startDiscSearch() {
  // One search at a time: the old thread is told to stop, not waited for.
  stopDiscSearch();
  // Roots follow the running program's own folder, not config.launcherFolder.
  const std::filesystem::path launcherFolder = runningExecutablePath().parent_path();
  discSearch = startDiscSearchThread(discSearchRoots(launcherFolder));
  // Lets drawInstallForm apply this search's result once, when it finishes.
  searchApplied = false;
}

void HubWindow::Impl::stopDiscSearch() {
  // Only a signal: the search object is kept, so its finished and found flags stay readable.
  if (discSearch) discSearch->stop.store(true);
  // Marks the result as handled, so a find after the stop is never copied into the form.
  searchApplied = true;
}

// ---------------------------------------------------------------------------------------------
// The install form

namespace {

// A label, its path field and its Browse button; true when Browse was pressed.
bool pathRow(const HubState& hub, ImVec2 origin, float cw, const char* label, const std::string& path,
             const char* emptyText, const char* scope) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddText(hub.fonts.body, hub.fonts.size(21), origin, palette::withAlpha(palette::orange, 1), label);
  // The field spans cw - 132, leaving a 12 px gap and the 120 px Browse button: with cw 632 the
  // field is 500 wide and the button runs from 512 to 632.
  const ImVec2 min(origin.x, origin.y + 30), max(origin.x + cw - 132, origin.y + 74);
  list->AddRectFilled(min, max, rgba(4, 22, 8, 235), 14);
  list->AddRect(min, max, palette::withAlpha(palette::borderOrange, 0.8f), 14, 0, 2);
  const ImVec2 textAt(min.x + 14, min.y + 11);
  if (path.empty()) {
    list->AddText(hub.fonts.body, hub.fonts.size(19), textAt, palette::withAlpha(palette::quiet, 1), emptyText);
  } else {
    // Shortened to the field's width less 14 px of padding on each side.
    const std::string shown = fitText(hub.fonts.body, hub.fonts.size(19), path, (max.x - min.x) - 28);
    list->AddText(hub.fonts.body, hub.fonts.size(19), textAt, palette::withAlpha(palette::cream, 1), shown.c_str());
  }
  // The scope keeps the two Browse buttons apart, since both share a label.
  ImGui::PushID(scope);
  ImGui::SetCursorScreenPos(ImVec2(max.x + 12, min.y));
  const bool pressed = pillButton(hub, "Browse", ImVec2(120, 44), false);
  ImGui::PopID();
  return pressed;
}

}  // namespace

void HubWindow::Impl::drawInstallForm(const FrameInfo& frame) {
  const HubState& hub = *hubState;
  // Capped at 700 with 40 px margins: a 1280-wide window gives bw 700 and cw 632; a 600-wide one
  // gives bw 520 and cw 452.
  const float bw = std::min(frame.width - 80, 700.0f);
  const float cw = bw - 68;
  // Larger texts wrap the line under the title: everything under it moves down by what it grew.
  const std::string intro = wrapText(hub.fonts.small, hub.fonts.size(16),
                                     "Use your own disc: Tovrik USA (Rev 1). ISO, GCM, CISO or NKit; RVZ, WIA and GCZ "
                                     "need Dolphin.",
                                     cw);
  const float introHeight = hub.fonts.small->CalcTextSizeA(hub.fonts.size(16), FLT_MAX, 0, intro.c_str()).y;
  // A one-line intro measures 16 and adds nothing; two lines measure 32, so the box and every row
  // below move down 16.
  const float grown = std::max(introHeight - 16, 0.0f);
  const ImVec2 origin = modalBox(ImVec2(frame.width, frame.height), ImVec2(bw, 430 + grown));
  const float x = origin.x, y = origin.y + grown, top = origin.y;
  ImDrawList* list = ImGui::GetWindowDrawList();

  list->AddText(hub.fonts.heading, hub.fonts.size(32), origin, palette::withAlpha(palette::orange, 1), "Install Project Vantrel");
  list->AddText(hub.fonts.small, hub.fonts.size(16), ImVec2(x, top + 42), palette::withAlpha(palette::quiet, 1),
                intro.c_str());

  // Applied once per search, on the first frame after it finishes.
  if (discSearch && !searchApplied && discSearch->finished.load()) {
    searchApplied = true;
    std::string ignored;
    // The search offers only images whose paths have exact text.
    if (discSearch->found && discImage.empty() && exactPathText(discSearch->image, discImage, ignored)) {
      foundIn = discSearch->foundIn;
    }
  }

  // A search that ended by itself without a find says so, where an empty field would look as if
  // nothing had been tried.
  const bool searchFoundNothing =
      discSearch && discSearch->finished.load() && !discSearch->found && !discSearch->stop.load();
  const char* const noDisc = searchFoundNothing ? "No disc image found. Choose it with Browse." : "No disc image chosen";
  // The press is only recorded; chooseInstall acts on it after the frame.
  if (pathRow(hub, ImVec2(x, y + 80), cw, "Disc image", discImage, noDisc, "rom")) formAction = 1;
  const bool canInstall = !discImage.empty() && !installFolder.empty();
  // Without a disc image the first thing to do is Browse for one; with both paths, Install.
  if (!canInstall) takeBoxFocus();

  // Presses Install by itself, once, when the search has been applied or stopped and both paths
  // are filled, printing the pair first.
  if (autoInstall && searchApplied && !discImage.empty() && !installFolder.empty()) {
    autoInstall = false;
    std::printf("install card: %s -> %s\n", discImage.c_str(), installFolder.c_str());
    std::fflush(stdout);
    formAction = 3;
  }

  std::string searchLine;
  ImU32 searchColour = palette::withAlpha(palette::lightGreen, 1);
  // A found image names its place; otherwise a running search with an empty field says it is
  // looking; once an image is picked, nothing shows.
  if (!foundIn.empty()) {
    searchLine = "Found in " + foundIn;
  } else if (discSearch && !discSearch->finished.load() && discImage.empty()) {
    searchLine = "Looking for your disc image...";
    searchColour = palette::withAlpha(palette::quiet, 1);
  }
  if (!searchLine.empty()) {
    const float width = textWidth(hub.fonts.small, hub.fonts.size(16), searchLine);
    // Right-aligned to the field's end at x + cw - 132, on the label's line.
    list->AddText(hub.fonts.small, hub.fonts.size(16), ImVec2(x + cw - 132 - width, y + 84), searchColour, searchLine.c_str());
  }

  if (pathRow(hub, ImVec2(x, y + 170), cw, "Install to", installFolder, "No folder chosen", "dir")) formAction = 2;

  if (!formError.empty()) {
    drawWrappedText(list, hub.fonts.small, hub.fonts.size(16), ImVec2(x, y + 262),
                    ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 0.45f, 0.3f, 1.0f)), formError, cw);
  }

  // Cancel spans x + cw - 330 to x + cw - 180, Install x + cw - 168 to x + cw: 12 px apart, both
  // right-aligned.
  ImGui::SetCursorScreenPos(ImVec2(x + cw - 330, y + 320));
  if (pillButton(hub, "Cancel", ImVec2(150, 50), false)) formAction = 4;
  ImGui::SetCursorScreenPos(ImVec2(x + cw - 168, y + 320));
  // Its press, like Cancel's, is handled by chooseInstall after the frame.
  if (pillButton(hub, "Install", ImVec2(168, 50), true, !canInstall)) formAction = 3;
  // With both paths filled, the first focus goes to Install; otherwise the disc's Browse took it
  // above.
  if (canInstall) takeBoxFocus();
  // Escape or a controller's B is Cancel.
  if (frame.back) formAction = 4;
  ImGui::End();
}

void HubWindow::Impl::takeBoxFocus() {
  // Each call marks the last drawn item as the default, but the focus moves only once per opening,
  // while boxFocusPending is set by chooseInstall or ask.
  ImGui::SetItemDefaultFocus();
  offerFocusFallback();
  if (!boxFocusPending) return;
  boxFocusPending = false;
  // Shown at once: A or Enter answers with the default button without a move first.
  focusLastItem(true);
}

// ---------------------------------------------------------------------------------------------
// The progress screen

void HubWindow::Impl::drawProgress(const FrameInfo& frame) {
  const HubState& hub = *hubState;
  const float bw = std::min(frame.width - 80, 700.0f);
  const float cw = bw - 68;
  // Base height; a note adds its wrapped height plus 20.
  float bh = 260;
  const std::string wrappedNote = wrapText(hub.fonts.small, hub.fonts.size(16), note, cw);
  if (!note.empty()) bh += 20 + hub.fonts.small->CalcTextSizeA(hub.fonts.size(16), FLT_MAX, 0, wrappedNote.c_str()).y;
  const ImVec2 origin = modalBox(ImVec2(frame.width, frame.height), ImVec2(bw, bh));
  const float x = origin.x, y = origin.y;
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImU32 orange = palette::withAlpha(palette::orange, 1);

  list->AddText(hub.fonts.heading, hub.fonts.size(32), origin, orange, "Installing Project Vantrel");
  std::string stageLine = progressStage;
  // From 0 to 100 the figure is shown; 101, as set by chooseInstall, hides it.
  if (progressPercent <= 100) stageLine += "  " + std::to_string(progressPercent) + "%";
  list->AddText(hub.fonts.body, hub.fonts.size(21), ImVec2(x, y + 54), orange, stageLine.c_str());

  const ImVec2 barMin(x, y + 92), barMax(x + cw, y + 126);
  list->AddRectFilled(barMin, barMax, rgba(4, 22, 8, 235), 17);
  if (progressPercent <= 100) {
    // The fill is the percentage of cw, never under 34: 50% of 632 gives 316, and 0% or a negative
    // value gives 34.
    const float fw = std::max(static_cast<float>(std::max(progressPercent, 0)) * cw / 100.0f, 34.0f);
    const ImVec2 fillMin(x + 3, y + 95), fillMax(x + fw - 3, y + 123);
    const ImU32 dark = palette::withAlpha(palette::darkGreen, 1);
    list->AddRectFilledMultiColor(fillMin, fillMax, palette::withAlpha(palette::lightGreen, 1),
                                  palette::withAlpha(palette::green, 1), dark, dark);
    list->PushClipRect(fillMin, fillMax, true);
    // A 30 px strip moves 180 px a second from x - 30 to x + fw + 30, then starts over, clipped to
    // the fill.
    const float stripLeft = x + std::fmod(frame.elapsed * 180.0f, 60.0f + fw) - 30.0f;
    list->AddRectFilled(ImVec2(stripLeft, fillMin.y), ImVec2(stripLeft + 30, fillMax.y), rgba(255, 255, 255, 50));
    list->PopClipRect();
  } else {
    // Without a percentage a block 0.28 cw wide swings between x and x + 0.72 cw, so it never
    // leaves the bar.
    const float left = x + (0.5f * std::sin(2.2f * frame.elapsed) + 0.5f) * 0.72f * cw;
    list->AddRectFilled(ImVec2(left, y + 95), ImVec2(left + 0.28f * cw, y + 123),
                        palette::withAlpha(palette::lightGreen, 1), 14);
  }
  list->AddRect(barMin, barMax, orange, 17, 0, 2.5f);
  list->AddRectFilled(ImVec2(x + 17, y + 97), ImVec2(x + cw - 17, y + 103), rgba(255, 255, 255, 30), 3);

  if (!progressDetail.empty()) {
    // A long detail is shortened to one line of width cw.
    const std::string shown = fitText(hub.fonts.small, hub.fonts.size(16), progressDetail, cw);
    list->AddText(hub.fonts.small, hub.fonts.size(16), ImVec2(x, y + 142), palette::withAlpha(palette::quiet, 1), shown.c_str());
  }
  list->AddText(hub.fonts.small, hub.fonts.size(16), ImVec2(x, y + 182), palette::withAlpha(palette::quiet, 1),
                "This takes a few minutes. Keep the window open.");
  if (!note.empty()) {
    // Drawn at 210, inside the 20 plus note height that the box gained.
    list->AddText(hub.fonts.small, hub.fonts.size(16), ImVec2(x, y + 210), palette::withAlpha(palette::quiet, 1),
                  wrappedNote.c_str());
  }
  ImGui::End();
}

// ---------------------------------------------------------------------------------------------
// The question screen

void HubWindow::Impl::drawQuestion(const FrameInfo& frame) {
  const HubState& hub = *hubState;
  const float bw = std::min(frame.width - 80, 640.0f);
  const float tw = bw - 68;
  const float textSize = hub.fonts.size(20);
  // n counts the tick boxes; each takes 40 px, plus 16 once.
  const int n = questionChoices != nullptr ? static_cast<int>(questionChoices->size()) : 0;
  // With 2 boxes the chrome is 170 + 96 = 266.
  const float chrome = 170 + (n > 0 ? 40.0f * n + 16 : 0.0f);
  // A text taller than the window leaves room for the rest scrolls in a region of its own.
  const float room = std::max(frame.height - 40 - chrome, 60.0f);
  std::string text = wrapText(hub.fonts.body, textSize, questionText, tw);
  float th = hub.fonts.body->CalcTextSizeA(textSize, FLT_MAX, 0, text.c_str()).y;
  const bool scrolls = th > room;
  // A scrolling text is wrapped again, narrower by the scrollbar and 8 px, and its shown height is
  // capped at room.
  if (scrolls) {
    text = wrapText(hub.fonts.body, textSize, questionText, tw - ImGui::GetStyle().ScrollbarSize - 8);
    th = room;
  }
  const float bh = chrome + th;
  const ImVec2 origin = modalBox(ImVec2(frame.width, frame.height), ImVec2(bw, bh));
  const float x = origin.x, y = origin.y;
  ImDrawList* list = ImGui::GetWindowDrawList();

  list->AddText(hub.fonts.heading, hub.fonts.size(32), origin, palette::withAlpha(palette::orange, 1), questionTitle.c_str());
  const ImU32 textColour = questionError ? ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 0.78f, 0.62f, 1.0f))
                                         : palette::withAlpha(palette::cream, 1);
  if (scrolls) {
    ImGui::SetCursorScreenPos(ImVec2(x, y + 52));
    ImGui::BeginChild("##questiontext", ImVec2(tw, th), false);
    // Taken inside the child, so the scroll helper gets the text's region, not the box.
    ImGuiWindow* const region = currentRegion();
    const float fullHeight = hub.fonts.body->CalcTextSizeA(textSize, FLT_MAX, 0, text.c_str()).y;
    ImGui::GetWindowDrawList()->AddText(hub.fonts.body, textSize, ImGui::GetCursorScreenPos(), textColour, text.c_str());
    // The dummy gives the child its full content height, which is what lets it scroll.
    ImGui::Dummy(ImVec2(tw - ImGui::GetStyle().ScrollbarSize - 8, fullHeight));
    ImGui::EndChild();
    // With the focus on it, Up and Down read through it before moving on.
    scrollFocusedRegion(region, 3 * textSize);
  } else {
    list->AddText(hub.fonts.body, textSize, ImVec2(x, y + 52), textColour, text.c_str());
  }

  for (int i = 0; i < n; ++i) {
    ChoiceItem& choice = (*questionChoices)[static_cast<size_t>(i)];
    ImGui::PushID(i);
    // Boxes start 16 px below the text, 40 px apart.
    ImGui::SetCursorScreenPos(ImVec2(x, y + th + 52 + 16 + 40.0f * i));
    ImGui::Checkbox(choice.label.c_str(), &choice.checked);
    ImGui::PopID();
  }

  // Buttons sit 96 px above the box's bottom.
  const float buttonTop = y + bh - 96;
  // The first button's width is its label's width plus 50, never under 150.
  const float firstWidth = std::max(textWidth(hub.fonts.body, hub.fonts.size(21), questionFirst) + 50, 150.0f);
  ImGui::SetCursorScreenPos(ImVec2(x + tw - firstWidth, buttonTop));
  if (pillButton(hub, (questionFirst + "##first").c_str(), ImVec2(firstWidth, 50), true)) questionAnswer = 0;
  // The first button is the default and takes the first focus.
  takeBoxFocus();
  if (!questionSecond.empty()) {
    const float secondWidth = std::max(textWidth(hub.fonts.body, hub.fonts.size(21), questionSecond) + 50, 130.0f);
    // The second button sits 14 px left of the first, never under 130 wide.
    ImGui::SetCursorScreenPos(ImVec2(x + tw - firstWidth - 14 - secondWidth, buttonTop));
    if (pillButton(hub, (questionSecond + "##second").c_str(), ImVec2(secondWidth, 50), false)) questionAnswer = 1;
  }
  // Escape or a controller's B closes the box: the second button's answer, or with one button
  // the box is dismissed (1, as a box closed without its first button).
  if (frame.back && questionAnswer < 0) questionAnswer = 1;
  ImGui::End();
}

}  // namespace tovrik::launcher
