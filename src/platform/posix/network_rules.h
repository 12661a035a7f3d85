// How Linux describes network adapters and routes, as pure functions over the text of its files
// so that tests can check them with made-up tables: /proc/net/route and /sys/class/net/<if>/.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/network.h"

namespace tovrik::launcher::posix {

struct RouteTableChoice {
  bool found = false;
  std::string interfaceName;
  std::uint32_t gateway = 0;  // host order; 0 for a route without a gateway
};

// The route the kernel would pick for `destination` (host order) from the text of
// /proc/net/route: among the routes that are up, not rejecting and cover the destination, the
// longest mask wins, then the lowest metric, then the first listed. Malformed lines are skipped.
RouteTableChoice bestRouteFromTable(std::string_view table, std::uint32_t destination);

// The value of KEY in the text of a sysfs uevent file ("DEVTYPE=wlan" gives "wlan"), or empty.
std::string ueventValue(std::string_view uevent, std::string_view key);

// The adapter's kind from /sys/class/net/<if>/type (an ARPHRD number, -1 when unreadable) and
// the text of its uevent file. Loopback, tun/tap, WireGuard and IP tunnels are the virtual kinds.
AdapterKind adapterKindFromSysfs(int deviceType, std::string_view uevent);

}  // namespace tovrik::launcher::posix
