// Addresses, ports and the --online grammar: an address read in normal form reads back as itself,
// and an accepted --online value or join box text becomes one of the game's target forms.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "online/addresses.h"
#include "online/online_code.h"
#include "online/online_config.h"

using namespace tovrik::launcher;
using tovrik::fuzz::require;

namespace {

bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = tovrik::fuzz::textOf(data, size);
  std::string normal, again, error;
  if (readAddress(text, normal, error)) {
    require(readAddress(normal, again, error) && again == normal, "an address's normal form does not read as itself");
  }
  int port = 0;
  if (readAddressAndPort(text, kUsualPort, normal, port, error)) {
    require(port == kUsualPort || (port >= kLowestPort && port <= kHighestPort), "a port outside the range");
    require(readAddressAndPort(normal + ":" + std::to_string(port), 1, again, port, error) && again == normal,
            "an address and port do not read back");
  }
  std::string target;
  if (parseOnlineOption(text, "0.0.0.0", target, error)) {
    require(startsWith(target, "host:") || startsWith(target, "host-code:") || startsWith(target, "join:") ||
                startsWith(target, "join-code:"),
            "an --online value became no target: " + target);
  } else {
    require(!error.empty(), "a refused --online value came without a reason");
  }
  JoinTarget join;
  if (readJoinTarget(text, kUsualPort, join, error)) {
    require(startsWith(join.value, join.isCode ? "join-code:" : "join:"), "a join box text became no join target");
  }
  return 0;
}
