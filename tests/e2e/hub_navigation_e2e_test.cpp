// The hub driven without a mouse, under the test's X display (xvfb-run with Mesa's software
// renderer): key and game-controller presses fed through CORVEL_LAUNCHER_TEST_PRESSES reach the
// card's Play, Install, the tabs and a question box's buttons, and the snapshots show the focus
// ring where the focus is.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/hub_fixture.h"

namespace tovrik::testing {
namespace {

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// The focus ring's cream (255, 237, 204); nothing else the hub draws is this light and warm.
bool isRingCream(int r, int g, int b) { return r > 235 && g > 215 && b > 180; }

int ringPixels(const Picture& picture, const Box& box) {
  return picture.count(box.x0, box.y0, box.x1, box.y1, isRingCream);
}

class NavigationRun : public HubTest {
 protected:
  // window-preview at scale 1 with the presses; `arguments` choose the hub or the question box.
  RunResult preview(const std::vector<std::string>& arguments, const std::string& presses, Environment hooks = {}) {
    hooks["CORVEL_LAUNCHER_UI_SCALE"] = "1";
    hooks["CORVEL_LAUNCHER_TEST_PRESSES"] = presses;
    return launch(toolsFolder() / "window-preview", arguments, hooks);
  }

  // The hub's snapshot after the presses, at a layout size.
  Picture snapshot(const std::vector<std::string>& arguments, const std::string& presses, const std::string& size) {
    return takeSnapshot(toolsFolder() / "window-preview", arguments, "shot-" + std::to_string(++shots_),
                        {{"CORVEL_LAUNCHER_SNAPSHOT_SIZE", size},
                         {"CORVEL_LAUNCHER_UI_SCALE", "1"},
                         {"CORVEL_LAUNCHER_TEST_PRESSES", presses}});
  }

  int shots_ = 0;
};

TEST_F(NavigationRun, KeysAndAControllerAloneReachTheHubsActions) {
  struct Case {
    bool installed;
    const char* presses;
    const char* action;  // the hub's result: 0 Quit (the presses' end), 1 Play, 2 Install, 3 Update
  };
  const Case cases[] = {
      {true, "pad:a", "1"},                     // the card has the focus when the hub opens
      {true, "key:enter", "1"},
      {true, "key:space", "1"},
      {true, "pad:dpdown,pad:a", "3"},          // under the card: Update
      {true, "pad:dpdown,pad:dpup,pad:a", "1"},
      {false, "pad:dpdown,pad:dpleft,pad:a", "2"},  // not installed: Install, left under the card
      {false, "key:down,key:right,key:enter", "3"},
      {true, "pad:b", "0"},                     // nothing to close: B neither plays nor quits
      {true, "pad:rb,pad:a", "0"},              // the Online tab's pill has the focus: no action
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.presses) + (c.installed ? " (installed)" : ""));
    const RunResult run = preview(c.installed ? std::vector<std::string>{"--installed"} : std::vector<std::string>{},
                                  c.presses);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, std::string("window preview: hub action ") + c.action + "\n")) << run.out;
  }
}

TEST_F(NavigationRun, ShoulderButtonsAndCtrlTabGoRoundTheTabs) {
  // The tab pills, 150 x 42 units every 164 from x = 269 at y = 188; the chosen tab's pill takes
  // the focus, so its ring shows left of it (and no other pill has one).
  const auto leftOfPill = [](int tab) {
    const int x = 269 + 164 * tab;
    return Box{x - 6, 200, x - 3, 218};
  };
  struct Case {
    const char* presses;
    int tab;
  };
  const Case cases[] = {
      {"pad:rb", 1},
      {"pad:rb,pad:rb,pad:rb,pad:lb", 2},
      {"pad:lb", 3},  // round from the first to the last
      {"key:ctrl+tab", 1},
      {"key:ctrl+shift+tab", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.presses);
    const Picture picture = snapshot({"--installed"}, c.presses, "1180x780");
    for (int tab = 0; tab < 4; ++tab) {
      if (tab == c.tab) {
        EXPECT_GT(ringPixels(picture, leftOfPill(tab)), 25) << "tab " << tab;
      } else {
        EXPECT_EQ(ringPixels(picture, leftOfPill(tab)), 0) << "tab " << tab;
      }
    }
    // The Games tab's card is gone: its green face no longer fills the middle.
    const int cardGreen = picture.count(560, 300, 620, 340, [](int r, int g, int b) { return g > 120 && g > r + 50 && b < 110; });
    EXPECT_LT(cardGreen, 100);
  }
}

TEST_F(NavigationRun, TheFocusRingFollowsTheFocusAtTheWindowsSizes) {
  struct Case {
    const char* size;
    bool installed;
    const char* presses;
    Box ring;     // where the ring must show
    Box noRing;   // where it must not (the card's left side once the focus left it)
  };
  const Case cases[] = {
      // The card has the focus when the hub opens: the ring beside its raised left edge.
      {"1180x780", true, "", {455, 380, 465, 420}, {0, 0, 1, 1}},
      {"960x720", false, "", {363, 340, 373, 400}, {0, 0, 1, 1}},
      // Down: the ring is round Update (478..702 x 629..673) and no longer beside the card.
      {"1180x780", true, "pad:dpdown", {468, 640, 476, 662}, {455, 380, 465, 420}},
      {"960x720", false, "key:down,key:right", {576, 528, 583, 548}, {363, 340, 373, 400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.size) + " " + c.presses);
    const Picture picture = snapshot(c.installed ? std::vector<std::string>{"--installed"} : std::vector<std::string>{},
                                     c.presses, c.size);
    EXPECT_GT(ringPixels(picture, c.ring), 20);
    EXPECT_EQ(ringPixels(picture, c.noRing), 0);
  }
}

TEST_F(NavigationRun, AQuestionBoxIsAnsweredFromTheController) {
  struct Case {
    const char* presses;
    const char* line;
  };
  const Case cases[] = {
      {"pad:a", "answer 0, ticks [x] [ ]"},  // OK has the focus when the box opens
      {"key:enter", "answer 0, ticks [x] [ ]"},
      {"pad:b", "answer 1, ticks [x] [ ]"},  // B or Escape closes it: the second button's answer
      {"key:escape", "answer 1, ticks [x] [ ]"},
      {"pad:dpleft,pad:a", "answer 1, ticks [x] [ ]"},  // "Not now", left of OK
      // Up to the second tick box, tick it, back down and right to OK.
      {"pad:dpup,pad:a,pad:dpdown,pad:dpright,pad:a", "answer 0, ticks [x] [x]"},
      {"key:up,key:up,key:space,key:down,key:down,key:right,key:enter", "answer 0, ticks [ ] [ ]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.presses);
    const RunResult run = preview({"--question"}, c.presses);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, std::string("window preview: ") + c.line + "\n")) << run.out;
  }
}

TEST_F(NavigationRun, TheQuestionBoxShowsTheRingOnItsDefaultButton) {
  // The box at 960 x 720: OK from (616, 436) to (766, 486); the ring just left of it.
  const Picture opened = snapshot({"--question"}, "", "960x720");
  EXPECT_GT(ringPixels(opened, {607, 450, 613, 472}), 20);
  // Up: the ring leaves OK for the second tick box.
  const Picture moved = snapshot({"--question"}, "pad:dpup", "960x720");
  EXPECT_EQ(ringPixels(moved, {607, 450, 613, 472}), 0);
  EXPECT_GT(ringPixels(moved, {186, 372, 420, 416}), 40);
}

}  // namespace
}  // namespace tovrik::testing
