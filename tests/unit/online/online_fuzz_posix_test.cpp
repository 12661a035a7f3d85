// Random and damaged input for the Linux readers of the routing table and the kernel's device
// facts: they may refuse it, but never crash or report a route without an interface.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "platform/posix/network_rules.h"

namespace tovrik::launcher {
namespace {

class RandomText {
 public:
  explicit RandomText(unsigned seed) : random_(seed) {}
  std::size_t below(std::size_t limit) { return std::uniform_int_distribution<std::size_t>(0, limit - 1)(random_); }
  std::string bytes(std::size_t most) {
    std::string text(below(most + 1), '\0');
    for (char& c : text) c = static_cast<char>(below(256));
    return text;
  }
  std::string from(std::string_view characters, std::size_t most) {
    std::string text(below(most + 1), '\0');
    for (char& c : text) c = characters[below(characters.size())];
    return text;
  }

 private:
  std::mt19937 random_;
};

TEST(OnlineFuzz, RouteTablesAndDeviceFacts) {
  RandomText hostile(1805);
  for (int round = 0; round < 20000; ++round) {
    const std::string table = hostile.below(2) ? hostile.bytes(300) : hostile.from("0123456789ABCDEF \t\neth", 400);
    const posix::RouteTableChoice route = posix::bestRouteFromTable(table, 0x01010101);
    if (route.found) {
      EXPECT_FALSE(route.interfaceName.empty()) << table;
    }
    posix::adapterKindFromSysfs(static_cast<int>(hostile.below(70000)) - 1, hostile.bytes(100));
    posix::ueventValue(hostile.bytes(100), "DEVTYPE");
  }
}

}  // namespace
}  // namespace tovrik::launcher
