// The scripted presses of window tests (CORVEL_LAUNCHER_TEST_PRESSES): key and game-controller
// presses fed to the window one after another, as a player without a mouse would press them.
//
//   CORVEL_LAUNCHER_TEST_PRESSES="pad:dpdown,pad:a,key:enter"
//
// Items, separated by commas (blanks around them ignored):
//   key:NAME    enter, escape, space, tab, shift+tab, up, down, left, right, ctrl+tab, ctrl+shift+tab
//   pad:NAME    a, b, x, y, back, start, lb, rb, dpup, dpdown, dpleft, dpright
//   close       the window's close button
//   wait        20 frames with no press
// The first press goes down on frame 10; each is held for 2 frames and followed by 4 free ones.
// SDL-free, so that the schedule can be tested on its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovrik::launcher {

struct ScriptedPress {
  enum class Kind { Key, Pad, Close, Wait };
  Kind kind = Kind::Wait;
  std::string name;  // as written after "key:" or "pad:"
};

// One thing to feed on a frame: a key or button going down or up, or the close request.
struct ScriptedInput {
  ScriptedPress press;
  bool down = true;  // false: the release
};

struct ScriptedPresses {
  std::vector<ScriptedPress> presses;
  std::vector<std::string> refused;  // items that name no known press; they are left out

  // Reads the variable's text.
  static ScriptedPresses read(std::string_view text);

  bool empty() const { return presses.empty(); }
  // What to feed on `frame` (frames counted from 1), in order.
  std::vector<ScriptedInput> inputsAt(int frame) const;
  // The frame after the last release (or wait): the script is over from there on.
  int endFrame() const;
};

// The key names and pad button names the script knows.
bool isScriptKey(std::string_view name);
bool isScriptPadButton(std::string_view name);

}  // namespace tovrik::launcher
