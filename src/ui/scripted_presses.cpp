/*
 * Parses the press script into a list, then derives the frame schedule from that list alone.
 * inputsAt and endFrame each walk the presses from frame 10, adding 6 frames for a key, pad or
 * close item and 20 for a wait, so both agree on where each item starts. Refused items take no
 * frames.
 */
#include "ui/scripted_presses.h"

#include <algorithm>
#include <array>

#include "common/text.h"

namespace tovrik::launcher {
namespace {

constexpr int kFirstFrame = 10;
constexpr int kHeldFrames = 2;
constexpr int kPressFrames = 6;  // held, then free until the next press
constexpr int kWaitFrames = 20;

constexpr std::array<std::string_view, 11> kKeys = {"enter", "escape", "space", "tab",      "shift+tab", "up",
                                                    "down",  "left",   "right", "ctrl+tab", "ctrl+shift+tab"};
constexpr std::array<std::string_view, 12> kPadButtons = {"a", "b", "x", "y", "back", "start",
                                                          "lb", "rb", "dpup", "dpdown", "dpleft", "dpright"};

// A close takes a full press slot, although only its down is ever fed.
int framesOf(const ScriptedPress& press) { return press.kind == ScriptedPress::Kind::Wait ? kWaitFrames : kPressFrames; }

}  // namespace

bool isScriptKey(std::string_view name) { return std::find(kKeys.begin(), kKeys.end(), name) != kKeys.end(); }

bool isScriptPadButton(std::string_view name) {
  return std::find(kPadButtons.begin(), kPadButtons.end(), name) != kPadButtons.end();
}

ScriptedPresses ScriptedPresses::read(std::string_view text) {
  ScriptedPresses script;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string item = trimmed(text.substr(0, comma));
    // Without a comma the item is the rest of the text and the loop ends; empty items, as in
    // "a,,b", are skipped without being refused.
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    if (item.empty()) continue;
    ScriptedPress press;
    // Names must match exactly, so "key:Enter" is refused.
    if (item.starts_with("key:") && isScriptKey(std::string_view(item).substr(4))) {
      press = {ScriptedPress::Kind::Key, item.substr(4)};
    } else if (item.starts_with("pad:") && isScriptPadButton(std::string_view(item).substr(4))) {
      press = {ScriptedPress::Kind::Pad, item.substr(4)};
    } else if (item == "close") {
      press = {ScriptedPress::Kind::Close, ""};
    } else if (item == "wait") {
      press = {ScriptedPress::Kind::Wait, ""};
    } else {
      script.refused.push_back(item);
      continue;
    }
    script.presses.push_back(press);
  }
  return script;
}

std::vector<ScriptedInput> ScriptedPresses::inputsAt(int frame) const {
  std::vector<ScriptedInput> inputs;
  // For "pad:a,wait,key:enter", a goes down on 10 and up on 12, the wait fills 16 to 35, enter
  // goes down on 36 and up on 38, and endFrame is 42.
  int start = kFirstFrame;
  for (const ScriptedPress& press : presses) {
    if (press.kind == ScriptedPress::Kind::Close) {
      if (frame == start) inputs.push_back({press, true});
    } else if (press.kind != ScriptedPress::Kind::Wait) {
      if (frame == start) inputs.push_back({press, true});
      if (frame == start + kHeldFrames) inputs.push_back({press, false});
    }
    start += framesOf(press);
  }
  return inputs;
}

int ScriptedPresses::endFrame() const {
  int end = kFirstFrame;
  for (const ScriptedPress& press : presses) end += framesOf(press);
  return end;
}

}  // namespace tovrik::launcher
