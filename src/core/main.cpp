// corvel-launcher.exe: the process entry. The platform layer hands over the arguments as UTF-8.
#include <iostream>

#include "core/launcher_main.h"
#include "platform/console.h"
#include "platform/program_arguments.h"

int main(int argc, char** argv) {
  tovrik::launcher::useStartingConsole();
  tovrik::launcher::useUtf8Arguments(argc, argv);
  return tovrik::launcher::runWithLastResort([&] { return tovrik::launcher::launcherMain(argc, argv); }, std::cerr);
}
