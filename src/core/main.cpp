// corvel-launcher.exe: the process entry. The platform layer hands over the arguments as UTF-8.
#include <iostream>
#include <string>

#include "core/launcher_main.h"
#include "platform/console.h"
#include "platform/program_arguments.h"

int main(int argc, char** argv) {
  tovrik::launcher::useStartingConsole();
  std::string unreadable;
  if (!tovrik::launcher::useUtf8Arguments(argc, argv, unreadable)) {
    // A command-line error, as an unknown option is.
    std::cerr << unreadable << "\n";
    std::cerr.flush();
    return 2;
  }
  return tovrik::launcher::runWithLastResort([&] { return tovrik::launcher::launcherMain(argc, argv); }, std::cerr);
}
