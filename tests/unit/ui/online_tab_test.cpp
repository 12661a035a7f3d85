/*
 * Tests the plain rules behind the Online tab. They cover loading stored OnlineSettings into the
 * tab's edit fields and building the settings for play, the scroll arithmetic that brings a status
 * line into view, and the blank-box check. They also cover the sample join code with its damaged
 * copy, and the sample screens that preset the tab. No test draws anything: each calls a free
 * function on an OnlineTabState or on plain values and checks the result.
 */
#include <gtest/gtest.h>

#include "online/online_code.h"
#include "ui/online_tab.h"

namespace tovrik::launcher {
namespace {

TEST(OnlineTabRules, PlaySettingsKeepTheStoredAddressUnlessAJoinByAddressGivesOne) {
  OnlineTabState tab;
  OnlineSettings stored;
  stored.joinAddress = "10.0.0.9";
  stored.stun = "stun.example:3478";
  stored.whoseSave = WhoseSave::Friend;
  loadOnlineFields(tab, stored);
  EXPECT_EQ(tab.joinBox, "10.0.0.9");
  // The tab holds whoseSave as an int, and WhoseSave::Friend loads as 2.
  EXPECT_EQ(tab.whoseSave, 2);
  EXPECT_TRUE(tab.onlineLoaded);

  tab.hostPort = 50001;
  tab.joinPort = 50002;
  tab.useJoinCode = false;
  tab.routerPort = true;
  tab.whoseSave = 7;  // held to 0..2

  // An empty address keeps the stored joinAddress and stun. Ports, the join-code choice and the
  // router choice come from the tab, and 7 is held to 2, which is Friend.
  const OnlineSettings byCode = settingsForPlay(tab, "");
  EXPECT_EQ(byCode.joinAddress, "10.0.0.9");
  EXPECT_EQ(byCode.stun, "stun.example:3478");
  EXPECT_EQ(byCode.hostPort, 50001);
  EXPECT_EQ(byCode.joinPort, 50002);
  EXPECT_FALSE(byCode.joinCodes);
  EXPECT_TRUE(byCode.routerPort);
  EXPECT_EQ(byCode.whoseSave, WhoseSave::Friend);

  EXPECT_EQ(settingsForPlay(tab, "192.168.1.5").joinAddress, "192.168.1.5");
  tab.whoseSave = -3;
  // -3 is held to 0, which is Host.
  EXPECT_EQ(settingsForPlay(tab, "").whoseSave, WhoseSave::Host);
}

TEST(OnlineTabRules, AStatusOutOfViewIsScrolledToByTheLeastMove) {
  struct Case {
    const char* what;
    float scroll, view, top, bottom, expected;
  };
  // scrollToShow returns the new scroll offset. Below: scroll 0, view 400 and an item at 600..640
  // give 640-400=240. Above: scroll 300 and an item at 100..140 give its top, 100. An item taller
  // than 400 shows its top, 600. A top of -10 is held to 0.
  const Case cases[] = {
      {"in view: no move", 0, 400, 100, 140, 0},
      {"touching the bottom edge: no move", 0, 400, 360, 400, 0},
      {"below: its bottom at the view's bottom", 0, 400, 600, 640, 240},
      {"partly below", 100, 400, 480, 520, 120},
      {"above: its top at the view's top", 300, 400, 100, 140, 100},
      {"partly above", 300, 400, 280, 320, 280},
      {"taller than the view: its top first", 0, 400, 600, 1100, 600},
      {"above the content's start: never below 0", 50, 400, -10, 20, 0},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(scrollToShow(c.scroll, c.view, c.top, c.bottom), c.expected) << c.what;
}

TEST(OnlineTabRules, BlankBoxesAreSpacesTabsAndLineFeedsOnly) {
  for (const char* blank : {"", " ", "\t\n  "}) EXPECT_TRUE(isBlankBox(blank)) << blank;
  for (const char* filled : {"a", "  1.2.3.4 ", "\tKX7"}) EXPECT_FALSE(isBlankBox(filled)) << filled;
}

TEST(OnlineTabRules, SampleCodeDecodesAndItsDamagedFormIsRefused) {
  const std::string code = sampleJoinCode();
  OnlineCode decoded;
  std::string error;
  ASSERT_TRUE(decodeOnlineCode(code, decoded, error)) << error;
  EXPECT_EQ(decoded.tag, 0x5A17C0DEu);
  ASSERT_EQ(decoded.entries.size(), 2u);
  EXPECT_EQ(decoded.entries[0].port, 47800);

  // damagedCode keeps the length and changes only the fourth character: in these cases D becomes K
  // and K becomes M. A string shorter than four comes back unchanged. The altered code must then
  // fail readJoinTarget.
  const std::string damaged = damagedCode(code);
  ASSERT_EQ(damaged.size(), code.size());
  EXPECT_NE(damaged[3], code[3]);
  EXPECT_EQ(damagedCode("ABK"), "ABK");
  EXPECT_EQ(damagedCode("ABCK")[3], 'M');
  EXPECT_EQ(damagedCode("ABCD")[3], 'K');
  JoinTarget target;
  EXPECT_FALSE(readJoinTarget(damaged, 47800, target, error));
}

TEST(OnlineTabRules, SampleScreensPrepareTheirData) {
  struct Case {
    const char* screen;
    int whoseSave;
    bool useJoinCode;
    bool addressShown;
    bool vpn;
    bool statuses;
  };
  // Each named screen sets the sample and loaded flags plus the listed choices. statuses means
  // both the online and reply status texts are filled.
  for (const Case& c : {Case{"online", 0, true, false, false, false}, Case{"online-mine", 1, true, false, false, false},
                        Case{"online-vpn", 0, true, false, true, false}, Case{"online-error", 0, true, false, false, true},
                        Case{"online-room", 0, true, false, false, false},
                        Case{"online-address", 0, false, false, false, false},
                        Case{"online-address-shown", 0, false, true, false, false}}) {
    OnlineTabState tab;
    ASSERT_TRUE(prepareOnlineSample(tab, c.screen)) << c.screen;
    EXPECT_TRUE(tab.sampleMode && tab.onlineLoaded) << c.screen;
    EXPECT_EQ(tab.whoseSave, c.whoseSave) << c.screen;
    EXPECT_EQ(tab.useJoinCode, c.useJoinCode) << c.screen;
    EXPECT_EQ(tab.addressShown, c.addressShown) << c.screen;
    EXPECT_EQ(tab.vpnName.empty(), !c.vpn) << c.screen;
    EXPECT_EQ(!tab.onlineStatus.empty() && !tab.replyStatus.empty(), c.statuses) << c.screen;
  }
  // Two screens also fill the join box, one with a code and one with an address. An unknown screen
  // name makes prepareOnlineSample return false.
  OnlineTabState room;
  prepareOnlineSample(room, "online-room");
  EXPECT_EQ(room.joinBox, "KX7-Q2M");
  OnlineTabState address;
  prepareOnlineSample(address, "online-address");
  EXPECT_EQ(address.joinBox, "100.101.102.103");
  OnlineTabState unknown;
  EXPECT_FALSE(prepareOnlineSample(unknown, "online-elsewhere"));
}

}  // namespace
}  // namespace tovrik::launcher
