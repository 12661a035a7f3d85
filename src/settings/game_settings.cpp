/*
 * Turns the game's whole output into a GameSettings. answerLine picks the answer line, JsonReader
 * parses it, and the read helpers copy each member. A member that is missing or of the wrong kind
 * takes its default. The result is built in a local model and moved into `settings` only after
 * every check passes.
 */
#include "settings/game_settings.h"

#include <cmath>
#include <limits>

#include "common/status.h"
#include "settings/json.h"

namespace tovrik::launcher {
namespace {

using Kind = JsonValue::Kind;

// Numbers become 32-bit integers by dropping the fraction. The game is outside input, so values
// beyond the range are held at its ends (and not-a-number is 0) instead of overflowing.
int32_t truncatedInt32(double number) {
  // NaN is handled first because every comparison with it is false, so it would reach the cast
  // below.
  if (std::isnan(number)) return 0;
  const double whole = std::trunc(number);
  // Truncation comes before the range checks. For example, 3e9 stays above INT32_MAX and gives
  // INT32_MAX, and -7.9 gives -7.
  if (whole <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (whole >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(whole);
}

// The fallback is also used when the member exists but is not a number; for example, "row":"3"
// yields the fallback.
int32_t numberMember(const JsonValue& object, std::string_view key, int32_t fallback) {
  const JsonValue* member = findMember(object, key, Kind::Number);
  return member ? truncatedInt32(member->number) : fallback;
}

std::string textMember(const JsonValue& object, std::string_view key) {
  const JsonValue* member = findMember(object, key, Kind::String);
  return member ? member->text : std::string();
}

bool boolMember(const JsonValue& object, std::string_view key, bool fallback) {
  const JsonValue* member = findMember(object, key, Kind::Boolean);
  return member ? member->boolean : fallback;
}

// The string items of an array member; other items are skipped.
std::vector<std::string> textItems(const JsonValue& object, std::string_view key) {
  std::vector<std::string> texts;
  // For example, "options":["a",1,"b"] gives {"a","b"}. A missing or non-array member gives an
  // empty list.
  if (const JsonValue* array = findMember(object, key, Kind::Array)) {
    for (const JsonValue& item : array->items) {
      if (item.kind == Kind::String) texts.push_back(item.text);
    }
  }
  return texts;
}

// An item of groups, rows or hdModels that is not an object still makes an entry: findMember on
// it finds nothing, so every field takes its default.
SettingsRow readRow(const JsonValue& item) {
  SettingsRow row;
  row.row = numberMember(item, "row", 0);
  row.label = textMember(item, "label");
  row.help = textMember(item, "help");
  row.section = textMember(item, "section");
  row.value = textMember(item, "value");
  row.enabled = boolMember(item, "enabled", true);
  row.action = boolMember(item, "action", false);
  row.picker = numberMember(item, "picker", 0);
  row.current = numberMember(item, "current", -1);
  row.options = textItems(item, "options");
  return row;
}

SettingsGroup readGroup(const JsonValue& item) {
  SettingsGroup group;
  group.id = numberMember(item, "id", 0);
  group.name = textMember(item, "name");
  // When "rows" is missing or not an array, the group keeps an empty row list.
  if (const JsonValue* rows = findMember(item, "rows", Kind::Array)) {
    for (const JsonValue& row : rows->items) group.rows.push_back(readRow(row));
  }
  return group;
}

HdModel readModel(const JsonValue& item) {
  HdModel model;
  model.row = numberMember(item, "row", 0);
  model.name = textMember(item, "name");
  model.installed = boolMember(item, "installed", false);
  model.enabled = boolMember(item, "enabled", true);
  return model;
}

// The last line of the output whose first byte is '{', without its line feed.
std::string_view answerLine(std::string_view output) {
  std::string_view answer;
  bool found = false;
  size_t start = 0;
  // The loop uses <= so the text after the last line feed is visited too. When the output ends in
  // '\n', start reaches size and the start < size test skips that empty tail. For example,
  // "log\n{a}\n{b}" gives "{b}".
  while (start <= output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    if (start < output.size() && output[start] == '{') {
      answer = output.substr(start, end - start);
      found = true;
    }
    start = end + 1;
  }
  return found ? answer : std::string_view();
}

}  // namespace

bool readGameSettings(std::string_view output, GameSettings& settings, std::string& error) {
  const std::string_view line = answerLine(output);
  if (line.empty()) return fail(error, "the game did not answer with its settings");
  JsonValue answer;
  JsonReader reader(line);
  // Only the first value on the line is read; bytes after it are not checked.
  if (!reader.parseValue(answer, 0) || answer.kind != Kind::Object)
    return fail(error, "could not read the settings sent by the game");
  const JsonValue* groups = findMember(answer, "groups", Kind::Array);
  if (!groups) return fail(error, "the settings sent by the game have no groups");

  GameSettings model;
  for (const JsonValue& group : groups->items) model.groups.push_back(readGroup(group));
  // If "texturePacks" is missing or not an object, activePack stays empty (the game's own
  // textures) and no installed packs are listed.
  if (const JsonValue* packs = findMember(answer, "texturePacks", Kind::Object)) {
    model.activePack = textMember(*packs, "active");
    model.installedPacks = textItems(*packs, "installed");
  }
  if (const JsonValue* models = findMember(answer, "hdModels", Kind::Array)) {
    for (const JsonValue& item : models->items) model.models.push_back(readModel(item));
  }
  model.message = textMember(answer, "message");
  model.messageIsError = boolMember(answer, "messageError", false);
  // This is reached only after every failure return above, so a failed read leaves the caller's
  // settings unchanged.
  settings = std::move(model);
  return true;
}

}  // namespace tovrik::launcher
