/*
 * Leaves argc, argv and the string untouched and always reports success.
 */
#include "platform/program_arguments.h"

namespace tovrik::launcher {

bool useUtf8Arguments(int&, char**&, std::string&) { return true; }

}  // namespace tovrik::launcher
