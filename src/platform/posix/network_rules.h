// How Linux describes network adapters and routes, as pure functions over the text of its files
// so that tests can check them with made-up tables: /proc/net/route and /sys/class/net/<if>/.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// One entry of the system's address list (getifaddrs). An address added with a label is listed
// under the label ("eth0:1") rather than the device's name, but belongs to the same device.
struct InterfaceEntry {
  std::string name;    // the device's name, or a label such as "eth0:1"
  unsigned index = 0;  // the device's interface index; 0 when the system could not tell
  unsigned flags = 0;  // IFF_* flags
  std::optional<AdapterAddress> ipv4;
};

// The entries of one device: its name, index, flags of all its entries and its IPv4 addresses
// in the order they were listed.
struct InterfaceGroup {
  std::string name;
  unsigned index = 0;
  unsigned flags = 0;
  std::vector<AdapterAddress> ipv4;
};

// The device a listed name belongs to: the text before the first ':' ("eth0:1" gives "eth0").
std::string deviceNameOf(std::string_view listedName);

// Groups the entries by device: by interface index when it is known, otherwise by device name.
// Groups come in the order of their index (devices without one last), in listing order otherwise.
std::vector<InterfaceGroup> groupInterfaceEntries(const std::vector<InterfaceEntry>& entries);

}  // namespace tovrik::launcher::posix
