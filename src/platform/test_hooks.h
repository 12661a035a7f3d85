// Kill points: named places in long operations where a test can have the launcher die at once,
// as a power cut or `kill -9` would, to prove that what it leaves behind is sound.
//
// CORVEL_LAUNCHER_TEST_KILL_AT=NAME ends the process the first time NAME is reached;
// NAME#N ends it the N-th time (counting from 1). The line "kill point: NAME" is printed first so
// that a test can tell the kill happened where it asked. Unset, a kill point costs one look-up.
#pragma once

#include <string_view>

namespace tovrik::launcher {

void killPoint(std::string_view name);

}  // namespace tovrik::launcher
