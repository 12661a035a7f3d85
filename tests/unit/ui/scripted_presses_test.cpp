/*
 * Checks how ScriptedPresses::read turns a comma-separated list of "kind:name" words into presses,
 * and how inputsAt spreads those presses over frames; every word read cannot parse goes into
 * refused. The timing test pins the schedule. The first step starts at frame 10. A press takes six
 * frames: down, up two frames later, then four free frames. A wait takes twenty frames, and
 * endFrame is the frame where the last step ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/scripted_presses.h"

namespace tovrik::launcher {
namespace {

// The script as "kind:name" words, to compare whole scripts at once.
std::vector<std::string> words(const ScriptedPresses& script) {
  std::vector<std::string> out;
  for (const ScriptedPress& press : script.presses) {
    // Close and Wait carry no name, so only their kind is written.
    switch (press.kind) {
      case ScriptedPress::Kind::Key: out.push_back("key:" + press.name); break;
      case ScriptedPress::Kind::Pad: out.push_back("pad:" + press.name); break;
      case ScriptedPress::Kind::Close: out.push_back("close"); break;
      case ScriptedPress::Kind::Wait: out.push_back("wait"); break;
    }
  }
  return out;
}

TEST(ScriptedPresses, ReadsTheKnownPressesAndLeavesOutTheRest) {
  struct Case {
    const char* text;
    std::vector<std::string> presses;
    std::vector<std::string> refused;
  };
  // Blanks around words and empty words between commas are dropped. An unknown kind or name, a
  // bare word or an upper-case name is refused, and the words around it are still read.
  const Case cases[] = {
      {"pad:dpdown,pad:a,key:enter", {"pad:dpdown", "pad:a", "key:enter"}, {}},
      {" key:ctrl+tab , wait,close ,, pad:rb ", {"key:ctrl+tab", "wait", "close", "pad:rb"}, {}},
      {"", {}, {}},
      {"pad:z,key:a,mouse:left,A,pad:A", {}, {"pad:z", "key:a", "mouse:left", "A", "pad:A"}},
      {"key:escape,pad:", {"key:escape"}, {"pad:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ScriptedPresses script = ScriptedPresses::read(c.text);
    EXPECT_EQ(words(script), c.presses);
    EXPECT_EQ(script.refused, c.refused);
  }
}

TEST(ScriptedPresses, EachPressIsHeldTwoFramesAndFollowedByFreeOnes) {
  const ScriptedPresses script = ScriptedPresses::read("pad:a,wait,key:enter,close");
  // (frame, what is fed): "+" down, "-" up.
  struct Expected {
    int frame;
    std::vector<std::string> inputs;
  };
  const Expected expected[] = {
      {9, {}},          {10, {"+a"}}, {11, {}},     {12, {"-a"}}, {15, {}},
      {16, {}},  // the wait: 20 frames from 16
      {36, {"+enter"}}, {38, {"-enter"}}, {42, {"+close"}}, {44, {}},
  };
  for (const Expected& e : expected) {
    std::vector<std::string> fed;
    for (const ScriptedInput& input : script.inputsAt(e.frame)) {
      fed.push_back((input.down ? "+" : "-") + (input.press.kind == ScriptedPress::Kind::Close ? "close" : input.press.name));
    }
    EXPECT_EQ(fed, e.inputs) << "frame " << e.frame;
  }
  // 10 + 6 (pad:a) + 20 (wait) + 6 (enter) + 6 (close) = 48.
  EXPECT_EQ(script.endFrame(), 48);
  EXPECT_EQ(ScriptedPresses::read("").endFrame(), 10);
}

}  // namespace
}  // namespace tovrik::launcher
