#include "platform/program_arguments.h"

namespace tovrik::launcher {

void useUtf8Arguments(int&, char**&) {}

}  // namespace tovrik::launcher
