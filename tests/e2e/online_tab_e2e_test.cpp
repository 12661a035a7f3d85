// The hub's Online tab end to end, under the test's X display (xvfb-run with Mesa's software
// renderer): the online test presses start the stand-in game with its TOVRIK_NET, hand a reply
// code over or show what is wrong, and snapshots show the tab's sample screens. Every run ends by
// itself: a press that starts nothing is run with a snapshot, which ends the process.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "online/online_code.h"
#include "online/online_config.h"
#include "support/hub_fixture.h"
#include "ui/online_tab.h"

namespace tovrik::testing {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// The error colour (1.0, 0.55, 0.4) at full strength, which no orange on green comes near.
int errorIn(const Picture& picture, int x0, int y0, int x1, int y1) {
  return picture.count(x0, y0, x1, y1,
                       [](int r, int g, int b) { return r > 235 && g > 125 && g < 150 && b > 85 && b < 120; });
}
// The panel's dark green fill.
int panelIn(const Picture& picture, int x0, int y0, int x1, int y1) {
  return picture.count(x0, y0, x1, y1, [](int r, int g, int b) { return r < 30 && g > 20 && g < 50 && b < 30; });
}

// The light green of primary pills (Host, Join) and the orange of pill borders.
bool isPrimaryGreen(int r, int g, int b) { return g > 150 && g > r + 60 && g > b + 60; }
bool isBorderOrange(int r, int g, int b) { return r > 200 && g > 100 && g < 190 && b < 90; }

// Whether a whole primary pill crosses column x between rows `top` and `bottom` (the visible part
// of the tab): a run of its green with an orange border above and below it, all inside.
bool wholePillInView(const Picture& picture, int x, int top, int bottom) {
  const auto green = [&](int y) { return isPrimaryGreen(picture.at(x, y, 0), picture.at(x, y, 1), picture.at(x, y, 2)); };
  const auto border = [&](int y) { return isBorderOrange(picture.at(x, y, 0), picture.at(x, y, 1), picture.at(x, y, 2)); };
  for (int y = top; y < bottom; ++y) {
    if (!border(y)) continue;
    int end = y + 1;
    while (end < bottom && (border(end) || !green(end)) && end < y + 5) ++end;  // past the border's edge
    int run = 0;
    while (end < bottom && (green(end) || run > 0) && !border(end)) ++end, ++run;
    if (run >= 20 && end < bottom && border(end)) return true;
  }
  return false;
}

// The tab's region at a window size in units (scale 1): from below the tab row to 50 units above
// the window's bottom; Host's and Join's middles.
struct OnlineView {
  int width, height;
  int top() const { return (width < 1180 ? 208 : 231) + 18; }
  int bottom() const { return height - 50; }
  int panel() const { return std::min(width - 80, 960); }
  int hostX() const { return (width - panel()) / 2 + 30 + (panel() - 104) / 2 - 80; }
  int joinX() const { return hostX() + (panel() - 104) / 2 + 44; }
  std::string size() const { return std::to_string(width) + "x" + std::to_string(height); }
};
// The default window and the smallest one.
const OnlineView kWindowSizes[] = {{1180, 780}, {960, 720}};

std::string replyCode() {
  launcher::OnlineCode code;
  code.kind = launcher::kReplyCodeKind;
  code.tag = 0x01020304;
  launcher::CodeAddress address;
  address.address = {198, 51, 100, 4};
  address.port = 47800;
  code.entries = {address};
  return launcher::encodeOnlineCode(code);
}

class OnlineTabRun : public HubTest {
 protected:
  // By default a tall window, which shows the whole tab without scrolling.
  Picture snapshot(const fs::path& launcher, const std::string& screen, Environment hooks = {},
                   std::string* out = nullptr, const std::string& size = "1180x1500") {
    hooks["CORVEL_LAUNCHER_SNAPSHOT_SIZE"] = size;
    hooks["CORVEL_LAUNCHER_SNAPSHOT_SCREEN"] = screen;
    hooks["CORVEL_LAUNCHER_UI_SCALE"] = "1";
    return takeSnapshot(launcher, {}, screen + "-" + size, hooks, out);
  }
};

TEST_F(OnlineTabRun, JoinPressesStartTheGameWithTheirTarget) {
  const fs::path launcher = installed();
  const fs::path folder = launcher.parent_path();
  const std::string code = launcher::sampleJoinCode();

  const RunResult byCode = launch(launcher, {}, {{"CORVEL_LAUNCHER_TEST_PRESS", "join:" + code}});
  EXPECT_EQ(byCode.exitCode, 0) << byCode.out << byCode.err;
  EXPECT_TRUE(contains(byCode.out, "stand-in game: TOVRIK_NET=join-code:")) << byCode.out;
  EXPECT_TRUE(contains(byCode.out, "stand-in game: cwd=" + folder.string())) << byCode.out;
  // A join by code leaves the stored address as it was (none).
  EXPECT_EQ(launcher::readOnlineSettings(folder).joinAddress, "");

  const RunResult byAddress = launch(launcher, {}, {{"CORVEL_LAUNCHER_TEST_PRESS", "join:192.168.1.5:50000"}});
  EXPECT_EQ(byAddress.exitCode, 0) << byAddress.out << byAddress.err;
  EXPECT_TRUE(contains(byAddress.out, "stand-in game: TOVRIK_NET=join:192.168.1.5:50000\n")) << byAddress.out;
  const launcher::OnlineSettings stored = launcher::readOnlineSettings(folder);
  EXPECT_EQ(stored.joinAddress, "192.168.1.5");
  EXPECT_EQ(stored.joinPort, 50000);

  // A join press without a code joins what online.conf holds.
  launcher::OnlineSettings written;
  written.joinAddress = "10.9.8.7";
  written.joinPort = 50123;
  written.whoseSave = launcher::WhoseSave::Mine;
  ASSERT_TRUE(launcher::writeOnlineSettings(folder, written));
  const RunResult stored2 = launch(launcher, {}, {{"CORVEL_LAUNCHER_TEST_PRESS", "join:"}});
  EXPECT_EQ(stored2.exitCode, 0) << stored2.out << stored2.err;
  EXPECT_TRUE(contains(stored2.out, "stand-in game: TOVRIK_NET=join:10.9.8.7:50123\n")) << stored2.out;
  EXPECT_TRUE(contains(stored2.out, "stand-in game: TOVRIK_NET_SAVE=mine\n")) << stored2.out;

  // The next code join keeps the stored address in online.conf.
  const RunResult again = launch(launcher, {}, {{"CORVEL_LAUNCHER_TEST_PRESS", "join:" + code}});
  EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
  EXPECT_EQ(launcher::readOnlineSettings(folder).joinAddress, "10.9.8.7");
}

TEST_F(OnlineTabRun, HostAndCoopPressesStartTheGame) {
  const fs::path launcher = installed();
  const fs::path folder = launcher.parent_path();

  const RunResult host = launch(launcher, {}, {{"CORVEL_LAUNCHER_TEST_PRESS", "host"}});
  EXPECT_EQ(host.exitCode, 0) << host.out << host.err;
  EXPECT_TRUE(contains(host.out, "stand-in game: TOVRIK_NET=host-code:")) << host.out;
  EXPECT_TRUE(fs::is_regular_file(folder / launcher::kOnlineConfName));

  // A co-op save joined with the friend's address: the game plays the copy online.
  const fs::path save = folder / "save" / "coop" / "2026-10-03 21-40";
  fs::create_directories(save / "card0");
  const RunResult coop = launch(launcher, {}, {{"CORVEL_LAUNCHER_TEST_PRESS", "coop-join:10.1.2.3"}});
  EXPECT_EQ(coop.exitCode, 0) << coop.out << coop.err;
  EXPECT_TRUE(contains(coop.out, "stand-in game: TOVRIK_NET=join:10.1.2.3:47800\n")) << coop.out;
  EXPECT_TRUE(contains(coop.out, "stand-in game: TOVRIK_NET_SAVE=mine\n")) << coop.out;
}

TEST_F(OnlineTabRun, CoopPressesPlayTheNewestOfSevenSaves) {
  const fs::path launcher = installed();
  const fs::path coop = launcher.parent_path() / "save" / "coop";
  for (int day = 1; day <= 7; ++day) fs::create_directories(coop / ("2026-10-0" + std::to_string(day) + " 12-00") / "card0");
  const std::string newest = (coop / "2026-10-07 12-00").string();

  const RunResult alone = launch(launcher, {}, {{"CORVEL_LAUNCHER_TEST_PRESS", "coop-play"}});
  EXPECT_EQ(alone.exitCode, 0) << alone.out << alone.err;
  EXPECT_TRUE(contains(alone.out, "stand-in game: TOVRIK_COOP_SAVE=" + newest + "\n")) << alone.out;
  EXPECT_TRUE(contains(alone.out, "stand-in game: TOVRIK_NET unset\n")) << alone.out;

  const RunResult host = launch(launcher, {}, {{"CORVEL_LAUNCHER_TEST_PRESS", "coop-host"}});
  EXPECT_EQ(host.exitCode, 0) << host.out << host.err;
  EXPECT_TRUE(contains(host.out, "stand-in game: TOVRIK_COOP_SAVE=" + newest + "\n")) << host.out;
  EXPECT_TRUE(contains(host.out, "stand-in game: TOVRIK_NET=host-code:")) << host.out;

  // Join with it and an empty join box: the message, and nothing starts.
  std::string out;
  const Picture blank = snapshot(launcher, "home", {{"CORVEL_LAUNCHER_TEST_PRESS", "coop-join:"}}, &out);
  EXPECT_FALSE(contains(out, "stand-in game:")) << out;
  EXPECT_GT(errorIn(blank, 100, 900, 1080, 1400), 40);  // under the co-op rows
}

TEST_F(OnlineTabRun, AClickOnHostStartsTheGameAndRemembersTheChoices) {
  const fs::path launcher = installed();
  // A press the tab does not know only opens it; the click then lands on its Host button.
  const RunResult host = launch(launcher, {}, {{"CORVEL_LAUNCHER_UI_SCALE", "1"},
                                               {"CORVEL_LAUNCHER_TEST_PRESS", "open"},
                                               {"CORVEL_LAUNCHER_TEST_CLICK", "487,394"}});
  EXPECT_EQ(host.exitCode, 0) << host.out << host.err;
  EXPECT_TRUE(contains(host.out, "stand-in game: TOVRIK_NET=host-code:")) << host.out;
  const launcher::OnlineSettings stored = launcher::readOnlineSettings(launcher.parent_path());
  EXPECT_TRUE(stored.joinCodes);
  EXPECT_EQ(stored.hostPort, 47800);

  // A click beside it starts nothing (the test click's frame 40 closes the window).
  const RunResult beside = launch(launcher, {}, {{"CORVEL_LAUNCHER_UI_SCALE", "1"},
                                                 {"CORVEL_LAUNCHER_TEST_PRESS", "open"},
                                                 {"CORVEL_LAUNCHER_TEST_CLICK", "590,394"}});
  EXPECT_EQ(beside.exitCode, 0) << beside.err;
  EXPECT_FALSE(contains(beside.out, "stand-in game:")) << beside.out;
}

TEST_F(OnlineTabRun, ReplyPressWritesTheReplyFileOrSaysWhy) {
  const fs::path launcher = installed();
  const fs::path folder = launcher.parent_path();

  const RunResult sent = launch(launcher, {}, {{"CORVEL_LAUNCHER_TEST_PRESS", "reply:" + replyCode()}});
  EXPECT_EQ(sent.exitCode, 0) << sent.out << sent.err;
  EXPECT_TRUE(contains(sent.out, "reply code: Sent to your game: it tries your friend's addresses now.")) << sent.out;
  EXPECT_FALSE(contains(sent.out, "stand-in game:")) << sent.out;
  ASSERT_TRUE(fs::is_regular_file(folder / launcher::kReplyFileName));
  EXPECT_TRUE(contains(readFile(folder / launcher::kReplyFileName), "\n"));
  fs::remove(folder / launcher::kReplyFileName);

  // A join code is not a reply code: the message says so and nothing is written.
  const RunResult refused = launch(launcher, {}, {{"CORVEL_LAUNCHER_TEST_PRESS", "reply:" + launcher::sampleJoinCode()}});
  EXPECT_EQ(refused.exitCode, 0) << refused.out << refused.err;
  EXPECT_TRUE(contains(refused.out, "reply code: ")) << refused.out;
  EXPECT_FALSE(contains(refused.out, "reply code: Sent")) << refused.out;
  EXPECT_FALSE(fs::exists(folder / launcher::kReplyFileName));

  // With join codes off the reply box is hidden, but the press still hands the code over.
  launcher::OnlineSettings noCodes;
  noCodes.joinCodes = false;
  ASSERT_TRUE(launcher::writeOnlineSettings(folder, noCodes));
  const RunResult hidden = launch(launcher, {}, {{"CORVEL_LAUNCHER_TEST_PRESS", "reply:" + replyCode()}});
  EXPECT_EQ(hidden.exitCode, 0) << hidden.out << hidden.err;
  EXPECT_TRUE(contains(hidden.out, "reply code: Sent to your game")) << hidden.out;
  EXPECT_TRUE(fs::is_regular_file(folder / launcher::kReplyFileName));
}

TEST_F(OnlineTabRun, ABadJoinCodeShowsItsMessageAndStartsNothing) {
  const fs::path launcher = installed();
  std::string out;
  const Picture bad = snapshot(launcher, "home",
                               {{"CORVEL_LAUNCHER_TEST_PRESS", "join:" + launcher::damagedCode(launcher::sampleJoinCode())}},
                               &out);
  EXPECT_FALSE(contains(out, "stand-in game:")) << out;
  EXPECT_FALSE(fs::exists(launcher.parent_path() / launcher::kOnlineConfName));
  ASSERT_EQ(bad.width, 1180);
  EXPECT_GT(errorIn(bad, 100, 250, 1080, 1400), 40);  // the status under the columns

  // At the window's real sizes the message is in view after the press, where the player looks.
  for (const OnlineView& view : kWindowSizes) {
    SCOPED_TRACE(view.size());
    const Picture seen =
        snapshot(launcher, "home", {{"CORVEL_LAUNCHER_TEST_PRESS", "join:" + launcher::damagedCode(launcher::sampleJoinCode())}},
                 nullptr, view.size());
    ASSERT_EQ(seen.height, view.height);
    EXPECT_GT(errorIn(seen, 40, view.top(), view.width - 40, view.bottom()), 40);
  }
}

TEST_F(OnlineTabRun, HostAndJoinAreInViewAtTheWindowsSizes) {
  const fs::path launcher = installed();
  for (const OnlineView& view : kWindowSizes) {
    for (const char* screen : {"online", "online-vpn", "online-address", "online-error"}) {
      SCOPED_TRACE(view.size() + " " + screen);
      const Picture picture = snapshot(launcher, screen, {}, nullptr, view.size());
      ASSERT_EQ(picture.height, view.height);
      EXPECT_TRUE(wholePillInView(picture, view.hostX(), view.top(), view.bottom())) << "Host";
      EXPECT_TRUE(wholePillInView(picture, view.joinX(), view.top(), view.bottom())) << "Join";
    }
    // The VPN warning is in view too, above them.
    const Picture vpn = snapshot(launcher, "online-vpn", {}, nullptr, view.size());
    EXPECT_GT(errorIn(vpn, 40, view.top(), view.width - 40, view.bottom()), 40) << view.size();
  }
}

TEST_F(OnlineTabRun, AStatusBelowTheFoldIsScrolledIntoView) {
  const fs::path launcher = installed();
  // Seven co-op saves push their rows far below the default window's fold; Join with it and an
  // empty join box reports under them, and the tab scrolls to the message.
  const fs::path coop = launcher.parent_path() / "save/coop";
  for (int day = 1; day <= 7; ++day) fs::create_directories(coop / ("2026-10-0" + std::to_string(day) + " 12-00") / "card0");
  for (const OnlineView& view : kWindowSizes) {
    SCOPED_TRACE(view.size());
    std::string out;
    const Picture picture = snapshot(launcher, "home", {{"CORVEL_LAUNCHER_TEST_PRESS", "coop-join:"}}, &out, view.size());
    EXPECT_FALSE(contains(out, "stand-in game:")) << out;
    EXPECT_GT(errorIn(picture, 40, view.top(), view.width - 40, view.bottom()), 40);
  }
}

TEST_F(OnlineTabRun, SnapshotsOfTheSampleScreens) {
  const fs::path launcher = installed();
  const Picture online = snapshot(launcher, "online");
  ASSERT_EQ(online.width, 1180);
  ASSERT_EQ(online.height, 1500);
  EXPECT_GT(panelIn(online, 150, 300, 1030, 700), 100000);  // the panel fills the tab
  EXPECT_GT(hubOrangeIn(online, 140, 260, 340, 300), 100);  // "Play online"
  EXPECT_EQ(errorIn(online, 100, 250, 1080, 1400), 0);         // no message, no VPN warning

  const Picture error = snapshot(launcher, "online-error");
  EXPECT_GT(errorIn(error, 100, 250, 1080, 1400), 100);  // the join and reply messages

  const Picture vpn = snapshot(launcher, "online-vpn");
  EXPECT_GT(errorIn(vpn, 100, 250, 590, 1400), 40);  // the VPN warning in the Host column

  const Picture shown = snapshot(launcher, "online-address-shown");
  const Picture hidden = snapshot(launcher, "online-address");
  EXPECT_GT(errorIn(shown, 100, 250, 590, 1400), 40);  // "Send it only to the friend..."
  EXPECT_EQ(errorIn(hidden, 100, 250, 590, 1400), 0);

  for (const char* screen : {"online-mine", "online-room"}) {
    const Picture picture = snapshot(launcher, screen);
    EXPECT_GT(panelIn(picture, 150, 300, 1030, 700), 100000) << screen;
  }
}

}  // namespace
}  // namespace tovrik::testing
