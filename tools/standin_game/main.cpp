// A stand-in for the game executable corvel.exe. The real game is a separate program that is not
// part of this project; this one speaks only the launcher's side of the protocol so that the
// launcher, its tests and the demo have something to start:
//
// - Started with no arguments (a play start) it prints what it received, one line each:
//     stand-in game: cwd=<working folder>
//     stand-in game: TOVRIK_NET=<value>       or   stand-in game: TOVRIK_NET unset
//     (the same for TOVRIK_NET_STUN, TOVRIK_NET_UPNP, TOVRIK_NET_NATPMP, TOVRIK_NET_SAVE,
//      TOVRIK_COOP_SAVE, in that order)
//     stand-in game: exit code <N>
//   and ends with exit code N.
// - Started with one of the seven commands (--settings-dump, --settings-set GROUP ROW INDEX,
//   --settings-reset, --texpack-activate NAME, --texpack-install ZIP, --hdmodel-enable ROW 1|0,
//   --hdmodel-install ROW ZIP) it does what the command asks on a small fixed set of settings,
//   packs and models, and prints its whole settings description as one JSON line. A command that
//   cannot be carried out still answers, with "message" saying why and "messageError" true. An
//   unknown command or a wrong number of arguments prints a line on standard error and ends with 2.
//
// Its state lives in standin-game-settings.txt in its working folder (written whole through a
// .part file), so changes last from one run to the next. A zip is never opened: installing a pack
// or a model only needs the file to exist, and the pack's name is the zip's name without ".zip".
//
// Environment knobs for tests:
//   CORVEL_STANDIN_EXIT_CODE=N   end every run with exit code N (default 0); a command still
//                                prints its answer first.
//   CORVEL_STANDIN_CRASH=1       print a log line and half an answer, then crash (abort).
//   CORVEL_STANDIN_LOG=N         print N log lines ("stand-in game: log line K of N") before the
//                                answer.
//   CORVEL_STANDIN_ANSWER=TEXT   print TEXT as the answer instead of the JSON line (state changes
//                                still happen).
//   CORVEL_STANDIN_DELAY_MS=N    wait N milliseconds before answering or ending (a slow game).
//   CORVEL_STANDIN_HANG=1        never answer and never end (a game that hangs).
//   CORVEL_STANDIN_PID_FILE=PATH write the process id (and a line end) to PATH first thing, so a
//                                test can find the running game.
//   CORVEL_STANDIN_FLOOD_MB=N    print N MiB of log lines before the answer (a game that floods
//                                its output).
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/program_arguments.h"

namespace {

namespace fs = std::filesystem;

const char* const kStateFile = "standin-game-settings.txt";

std::string utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

fs::path pathOf(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

// One row of the fixed settings description. Rows with options are plain lists unless disabled;
// action and picker rows show a value that only the game changes.
struct RowSpec {
  int group;
  int row;
  const char* section;
  const char* label;
  const char* help;
  std::vector<const char*> options;
  int defaultIndex;
  bool enabled = true;
  bool action = false;
  int picker = 0;
  const char* fixedValue = "";
};

struct GroupSpec {
  int id;
  const char* name;
};

const std::vector<GroupSpec> kGroups = {{1, "Graphics"}, {2, "VR"}, {3, "Controls"}};

const std::vector<RowSpec> kRows = {
    {1, 1, "Display", "Resolution scale", "How sharp the picture is; higher costs more.",
     {"50%", "75%", "100%", "125%", "150%"}, 2},
    {1, 2, "", "Frame rate limit", "Match your headset's refresh rate.", {"60", "72", "90", "120"}, 2},
    {1, 3, "", "Shadows", "Shadow detail.", {"Off", "Low", "High"}, 2},
    {1, 4, "Effects", "Bloom", "Not available with the current renderer.", {"Off", "On"}, 1, false},
    {2, 1, "Comfort", "Turning", "How the right stick turns you.", {"Smooth", "Snap 30\u00b0", "Snap 45\u00b0"}, 1},
    {2, 2, "", "Vignette", "Darkens the edges while you move.", {"Off", "Low", "Medium", "High"}, 2},
    {2, 3, "Play space", "Recenter view", "Hold both grips in the game to recenter.", {}, -1, true, true, 0,
     "Hold both grips"},
    {2, 4, "", "Seated height", "Set in the game while seated.", {}, -1, true, false, 1, "1.20 m"},
    {3, 1, "", "Button layout", "Changed in the game's controller screen.", {}, -1, true, false, 2, "Default"},
    {3, 2, "", "Invert camera", "Inverts the vertical camera axis.", {"Off", "On"}, 0},
    {3, 3, "", "Vibration", "Controller rumble.", {"Off", "On"}, 1},
};

struct Model {
  int row;
  std::string name;
  bool installed;
  bool enabled;
};

struct State {
  std::map<std::pair<int, int>, int> chosen;  // (group, row) -> option index, when not the default
  std::vector<std::string> packs;
  std::string activePack;
  std::vector<Model> models;
};

State defaultState() {
  State state;
  state.packs = {"Sharper Fields"};
  state.models = {{1, "Hero", true, true}, {2, "Companion", true, false}, {3, "Rival", false, false}};
  return state;
}

std::optional<int> readInt(const std::string& text) {
  int value = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (status != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

const RowSpec* findRow(int group, int row) {
  for (const RowSpec& spec : kRows) {
    if (spec.group == group && spec.row == row) return &spec;
  }
  return nullptr;
}

Model* findModel(State& state, int row) {
  for (Model& model : state.models) {
    if (model.row == row) return &model;
  }
  return nullptr;
}

// State file lines: "set GROUP ROW INDEX", "pack NAME", "active NAME", "model ROW 0|1 0|1 NAME"
// (installed, enabled). Lines it does not understand are ignored.
State loadState() {
  std::ifstream in(kStateFile, std::ios::binary);
  if (!in) return defaultState();
  State state;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("set ", 0) == 0) {
      int group = 0, row = 0, index = 0;
      if (std::sscanf(line.c_str(), "set %d %d %d", &group, &row, &index) == 3) state.chosen[{group, row}] = index;
    } else if (line.rfind("pack ", 0) == 0) {
      state.packs.push_back(line.substr(5));
    } else if (line.rfind("active ", 0) == 0) {
      state.activePack = line.substr(7);
    } else if (line.rfind("model ", 0) == 0) {
      int row = 0, installed = 0, enabled = 0, consumed = 0;
      if (std::sscanf(line.c_str(), "model %d %d %d %n", &row, &installed, &enabled, &consumed) == 3 && consumed > 0)
        state.models.push_back({row, line.substr(static_cast<size_t>(consumed)), installed != 0, enabled != 0});
    }
  }
  return state;
}

bool saveState(const State& state) {
  const std::string part = std::string(kStateFile) + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << "# The stand-in game's settings (it rewrites this file on every change).\n";
    for (const auto& [key, index] : state.chosen) out << "set " << key.first << ' ' << key.second << ' ' << index << '\n';
    for (const std::string& pack : state.packs) out << "pack " << pack << '\n';
    out << "active " << state.activePack << '\n';
    for (const Model& model : state.models)
      out << "model " << model.row << ' ' << model.installed << ' ' << model.enabled << ' ' << model.name << '\n';
    out.close();
    if (!out) return false;
  }
  std::error_code error;
  fs::rename(part, kStateFile, error);
  return !error;
}

std::string jsonText(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

const char* jsonBool(bool value) { return value ? "true" : "false"; }

std::string answer(const State& state, const std::string& message, bool messageError) {
  std::string json = "{\"groups\":[";
  for (size_t g = 0; g < kGroups.size(); ++g) {
    if (g) json += ',';
    json += "{\"id\":" + std::to_string(kGroups[g].id) + ",\"name\":" + jsonText(kGroups[g].name) + ",\"rows\":[";
    bool firstRow = true;
    for (const RowSpec& spec : kRows) {
      if (spec.group != kGroups[g].id) continue;
      if (!firstRow) json += ',';
      firstRow = false;
      int current = spec.defaultIndex;
      const auto chosen = state.chosen.find({spec.group, spec.row});
      // An index the file holds for a list that is shorter now falls back to the default.
      if (chosen != state.chosen.end() && chosen->second >= 0 &&
          static_cast<size_t>(chosen->second) < spec.options.size())
        current = chosen->second;
      const std::string value =
          spec.options.empty() ? spec.fixedValue : spec.options[static_cast<size_t>(current)];
      json += "{\"row\":" + std::to_string(spec.row) + ",\"label\":" + jsonText(spec.label) +
              ",\"help\":" + jsonText(spec.help) + ",\"value\":" + jsonText(value);
      if (*spec.section) json += ",\"section\":" + jsonText(spec.section);
      if (!spec.enabled) json += ",\"enabled\":false";
      if (spec.action) json += ",\"action\":true";
      if (spec.picker) json += ",\"picker\":" + std::to_string(spec.picker);
      if (!spec.options.empty()) {
        json += ",\"current\":" + std::to_string(current) + ",\"options\":[";
        for (size_t o = 0; o < spec.options.size(); ++o) json += (o ? "," : "") + jsonText(spec.options[o]);
        json += "]";
      }
      json += "}";
    }
    json += "]}";
  }
  json += "],\"texturePacks\":{\"active\":" + jsonText(state.activePack) + ",\"installed\":[";
  for (size_t p = 0; p < state.packs.size(); ++p) json += (p ? "," : "") + jsonText(state.packs[p]);
  json += "]},\"hdModels\":[";
  for (size_t m = 0; m < state.models.size(); ++m) {
    const Model& model = state.models[m];
    json += std::string(m ? "," : "") + "{\"row\":" + std::to_string(model.row) + ",\"name\":" + jsonText(model.name) +
            ",\"installed\":" + jsonBool(model.installed) + ",\"enabled\":" + jsonBool(model.enabled) + "}";
  }
  json += "],\"message\":" + jsonText(message) + ",\"messageError\":" + jsonBool(messageError) + "}";
  return json;
}

// A name the state file can hold on one line.
bool usableName(const std::string& name) {
  if (name.empty()) return false;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

struct Outcome {
  std::string message;
  bool error = false;
};

Outcome refuse(std::string message) { return {std::move(message), true}; }

Outcome settingsSet(State& state, const std::string& groupText, const std::string& rowText,
                    const std::string& indexText) {
  const auto group = readInt(groupText), row = readInt(rowText), index = readInt(indexText);
  if (!group || !row || !index) return refuse("The setting's numbers are not numbers.");
  const RowSpec* spec = findRow(*group, *row);
  if (!spec) return refuse("There is no setting " + rowText + " in group " + groupText + ".");
  if (!spec->enabled || spec->action || spec->picker != 0 || spec->options.empty())
    return refuse(std::string(spec->label) + " can only be changed in the game.");
  if (*index < 0 || static_cast<size_t>(*index) >= spec->options.size())
    return refuse(std::string(spec->label) + " has no option " + indexText + ".");
  state.chosen[{*group, *row}] = *index;
  return {std::string(spec->label) + " is now " + spec->options[static_cast<size_t>(*index)] + ".", false};
}

Outcome texpackActivate(State& state, const std::string& name) {
  if (name.empty()) {
    state.activePack.clear();
    return {"Using the original textures.", false};
  }
  for (const std::string& pack : state.packs) {
    if (pack == name) {
      state.activePack = name;
      return {"Using " + name + ".", false};
    }
  }
  return refuse("There is no pack called " + name + ".");
}

bool isFile(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(pathOf(path), error);
}

Outcome texpackInstall(State& state, const std::string& zip) {
  if (!isFile(zip)) return refuse("Cannot open " + zip + ".");
  const std::string name = utf8(pathOf(zip).stem());
  if (!usableName(name)) return refuse("That pack's name cannot be used.");
  for (const std::string& pack : state.packs) {
    if (pack == name) return {"Replaced the pack " + name + ".", false};
  }
  state.packs.push_back(name);
  return {"Installed the pack " + name + ".", false};
}

Outcome hdmodelEnable(State& state, const std::string& rowText, const std::string& on) {
  const auto row = readInt(rowText);
  Model* model = row ? findModel(state, *row) : nullptr;
  if (!model) return refuse("There is no model " + rowText + ".");
  if (on != "1" && on != "0") return refuse("Switch a model with 1 or 0.");
  if (!model->installed) return refuse(model->name + " is not installed.");
  model->enabled = on == "1";
  return {model->name + (model->enabled ? " is on." : " is off."), false};
}

Outcome hdmodelInstall(State& state, const std::string& rowText, const std::string& zip) {
  const auto row = readInt(rowText);
  Model* model = row ? findModel(state, *row) : nullptr;
  if (!model) return refuse("There is no model " + rowText + ".");
  if (!isFile(zip)) return refuse("Cannot open " + zip + ".");
  model->installed = true;
  model->enabled = true;
  return {"Converted " + model->name + ".", false};
}

int envNumber(const char* name, int fallback) {
  const char* value = std::getenv(name);
  if (!value) return fallback;
  return readInt(value).value_or(fallback);
}

void printLine(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

bool envFlag(const char* name) {
  const char* value = std::getenv(name);
  return value && *value && std::string(value) != "0";
}

void writePidFile() {
  const char* pidFile = std::getenv("CORVEL_STANDIN_PID_FILE");
  if (!pidFile || !*pidFile) return;
  // Written whole through a .part file, so a reader never sees half a number.
  const fs::path target = pathOf(pidFile);
  fs::path part = target;
  part += ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << getpid() << "\n";
  }
  std::error_code ignored;
  fs::rename(part, target, ignored);
}

[[noreturn]] void hang() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

void flood(int mebibytes) {
  const std::string line = "stand-in game: flood " + std::string(1024 - 22, 'x') + "\n";  // 1024 bytes
  for (int i = 0; i < mebibytes * 1024; ++i) std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

void knobsBeforeAnswer() {
  const int delay = envNumber("CORVEL_STANDIN_DELAY_MS", 0);
  if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  if (envFlag("CORVEL_STANDIN_HANG")) hang();
  const int floodMebibytes = envNumber("CORVEL_STANDIN_FLOOD_MB", 0);
  if (floodMebibytes > 0) flood(floodMebibytes);
  const int logLines = envNumber("CORVEL_STANDIN_LOG", 0);
  for (int i = 1; i <= logLines; ++i)
    printLine("stand-in game: log line " + std::to_string(i) + " of " + std::to_string(logLines));
  const char* crash = std::getenv("CORVEL_STANDIN_CRASH");
  if (crash && *crash && std::string(crash) != "0") {
    printLine("stand-in game: about to crash");
    std::fputs("{\"groups\":[{\"id\":1,", stdout);
    std::fflush(stdout);
    std::abort();
  }
}

int playStart() {
  knobsBeforeAnswer();
  std::error_code error;
  printLine("stand-in game: cwd=" + utf8(fs::current_path(error)));
  for (const char* name : {"TOVRIK_NET", "TOVRIK_NET_STUN", "TOVRIK_NET_UPNP", "TOVRIK_NET_NATPMP", "TOVRIK_NET_SAVE",
                           "TOVRIK_COOP_SAVE"}) {
    const char* value = std::getenv(name);
    printLine(std::string("stand-in game: ") + name + (value ? std::string("=") + value : std::string(" unset")));
  }
  const int code = envNumber("CORVEL_STANDIN_EXIT_CODE", 0);
  printLine("stand-in game: exit code " + std::to_string(code));
  return code;
}

int usageError(const std::string& what) {
  std::fprintf(stderr, "stand-in game: %s\n", what.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string unreadable;
  if (!tovrik::launcher::useUtf8Arguments(argc, argv, unreadable)) return usageError(unreadable);
  writePidFile();
  if (argc < 2) return playStart();
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  const std::map<std::string, size_t> argumentCounts = {
      {"--settings-dump", 0},   {"--settings-set", 3},  {"--settings-reset", 0}, {"--texpack-activate", 1},
      {"--texpack-install", 1}, {"--hdmodel-enable", 2}, {"--hdmodel-install", 2},
  };
  const auto expected = argumentCounts.find(command);
  if (expected == argumentCounts.end()) return usageError("unknown command " + command);
  if (args.size() != expected->second) return usageError(command + " takes " + std::to_string(expected->second) + " arguments");

  State state = loadState();
  Outcome outcome;
  if (command == "--settings-set") {
    outcome = settingsSet(state, args[0], args[1], args[2]);
  } else if (command == "--settings-reset") {
    state.chosen.clear();
    outcome = {"All settings are back to their defaults.", false};
  } else if (command == "--texpack-activate") {
    outcome = texpackActivate(state, args[0]);
  } else if (command == "--texpack-install") {
    outcome = texpackInstall(state, args[0]);
  } else if (command == "--hdmodel-enable") {
    outcome = hdmodelEnable(state, args[0], args[1]);
  } else if (command == "--hdmodel-install") {
    outcome = hdmodelInstall(state, args[0], args[1]);
  }
  if (command != "--settings-dump" && !outcome.error && !saveState(state))
    outcome = refuse("Could not save the settings in its folder.");

  knobsBeforeAnswer();
  const char* replacement = std::getenv("CORVEL_STANDIN_ANSWER");
  printLine(replacement ? std::string(replacement) : answer(state, outcome.message, outcome.error));
  return envNumber("CORVEL_STANDIN_EXIT_CODE", 0);
}
