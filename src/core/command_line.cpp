/*
 * Builds the usage text and walks the arguments left to right into StartOptions, where each flag
 * sets one field and a value option consumes the next argument. Parsing stops early, with finished
 * set and an exit code, on --version, --help, an unknown argument or an --online value the reader
 * rejects. Otherwise every argument is consumed and finished stays false.
 */
#include "core/command_line.h"

#include <string_view>

#include "common/text.h"

namespace tovrik::launcher {

// The system is picked at compile time; the two-argument form lets a caller ask for the other
// system's wording.
std::string usageText(const std::string& programName) {
#ifdef _WIN32
  return usageText(programName, UsageSystem::Windows);
#else
  return usageText(programName, UsageSystem::Linux);
#endif
}

std::string usageText(const std::string& programName, UsageSystem system) {
  std::string text;
  text += kVersionLine;
  text += "\n";
  text += "Usage: ";
  text += programName;
  text += " [--rom FILE.iso] [--install-dir DIR] [--extract-only]\n";
  if (system == UsageSystem::Windows) {
    // Windows always has its own file dialogs; zenity and kdialog are Linux programs.
    text += "With no arguments it opens the launcher's window, which finds the disc image and the\n";
    text += "install folder with the system's file dialogs.\n";
  } else {
    text += "With no arguments it opens the graphical installer (needs zenity or kdialog);\n";
    text += "from a terminal without those it falls back to the text installer.\n";
  }
  text += "The disc image must come from your own copy of Tovrik USA Rev 1: ISO, GCM, or a\n";
  text += "CISO/NKit image (read directly; those cannot match the reference dump's hash, so\n";
  text += "their structure is checked instead).\n";
  text += "--skip-verify skips the image integrity check.\n";
  text += "--dolphin-tool PATH enables RVZ/WIA/GCZ conversion (also found beside the launcher or on PATH).\n";
  text += "--version prints the version.\n";
  text += "--online host-code[:PORT] | join-code:CODE | host[:PORT] | join:ADDRESS[:PORT] starts the\n";
  text += "installed game online, as the Online tab does: host-code makes a join code (STUN, a router\n";
  text += "port), host only listens on every network; the default port is ";
  text += std::to_string(47800);
  text += ". Whose save it plays is the Online tab's choice (online.conf).\n";
  text += "--coop-save FOLDER starts the installed game on a co-op save (save\\coop\\<date>): alone, or\n";
  text += "with --online as your own save.\n";
  text += "--play starts the installed game at once, without the launcher's window (for example as\n";
  text += "the launch option of the Steam entry that Add to Steam makes).\n";
  text += "VR needs SteamVR and a headset; without them the game plays on the monitor.\n";
  text += "In game, F1 opens the settings; the VR tab is the last one.\n";
  return text;
}

ParsedCommandLine parseCommandLine(int argc, char** argv, const OnlineOptionReader& readOnline, std::ostream& out,
                                   std::ostream& err) {
  ParsedCommandLine parsed;
  StartOptions& options = parsed.options;
  // Falls back to a fixed name when argv is empty or its first entry is null, so the usage line
  // always has one.
  const std::string programName = argc > 0 && argv[0] ? argv[0] : "corvel-launcher.exe";
  // Each early exit marks the result finished with its code and flushes both streams before
  // handing the result back.
  auto finish = [&](int code) {
    parsed.finished = true;
    parsed.exitCode = code;
    out.flush();
    err.flush();
    return parsed;
  };
  auto usageAndFinish = [&](int code) {
    out << usageText(programName);
    return finish(code);
  };

  for (int i = 1; i < argc; ++i) {
    // A null entry reads as empty, which matches no option and so ends in usage with code 2.
    const std::string_view argument = argv[i] ? argv[i] : "";
    // Value options take the next argument whatever it looks like; standing last, they have none
    // and count as an unknown argument.
    const bool hasValue = i + 1 < argc && argv[i + 1] != nullptr;
    // takeValue moves i onto the value, so the loop's ++i then goes to the argument after it; it
    // runs only after hasValue held.
    auto takeValue = [&]() { return std::string(argv[++i]); };
    auto isValueOption = [&](std::string_view name) { return argument == name && hasValue; };

    if (isValueOption("--rom")) {
      options.discImage = pathFromText(takeValue());
    } else if (isValueOption("--install-dir") || isValueOption("--data-dir")) {
      options.installFolder = pathFromText(takeValue());
      options.installFolderGiven = true;
    } else if (argument == "--skip-verify") {
      options.skipVerify = true;
    } else if (argument == "--extract-only") {
      options.extractOnly = true;
    } else if (isValueOption("--dolphin-tool")) {
      options.converterProgram = pathFromText(takeValue());
    } else if (isValueOption("--moved-from")) {
      options.movedFrom = pathFromText(takeValue());
    } else if (isValueOption("--online")) {
      const std::string value = takeValue();
      // Without a reader the raw value is kept unchecked: "join:host:47800" is stored as written.
      if (!readOnline) {
        options.onlineValue = value;
        continue;
      }
      std::string netValue;
      std::string error;
      // A rejected value stops parsing with code 2 and the reader's own message on err.
      if (!readOnline(value, netValue, error)) {
        err << error << "\n";
        return finish(2);
      }
      options.onlineValue = netValue;
    } else if (isValueOption("--coop-save")) {
      options.coopSaveFolder = pathFromText(takeValue());
    } else if (argument == "--play") {
      options.play = true;
    } else if (argument == "--version") {
      out << kVersionLine << "\n";
      return finish(0);
    } else if (argument == "--help" || argument == "-h") {
      return usageAndFinish(0);
    } else {
      return usageAndFinish(2);
    }
  }
  // Reached only when every argument was understood.
  return parsed;
}

}  // namespace tovrik::launcher
