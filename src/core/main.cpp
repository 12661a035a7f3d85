// corvel-launcher.exe: the process entry. Arguments arrive as UTF-8 on Linux already.
#include <iostream>

#include "core/launcher_main.h"

int main(int argc, char** argv) {
  return tovrik::launcher::runWithLastResort([&] { return tovrik::launcher::launcherMain(argc, argv); }, std::cerr);
}
