// Network adapters and routes, as the system reports them. Only facts live here; which adapter
// counts as virtual or which address a player should use is decided by src/online/addresses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovrik::launcher {

// What kind of link an adapter is. Windows reports these as interface types (6 ethernet,
// 71 wireless, 24 software loopback, 131 tunnel, 53 proprietary virtual); Linux derives them from
// the device type and the kernel's device class.
enum class AdapterKind { Ethernet, Wireless, SoftwareLoopback, Tunnel, ProprietaryVirtual, Other };

// One unicast IPv4 address of an adapter. The address is held as a number in host order
// (192.168.1.20 is 0xC0A80114); the prefix length is what the system reports (normally 0 to 32).
struct AdapterAddress {
  std::uint32_t address = 0;
  int prefixLength = 0;
};

struct NetworkAdapter {
  unsigned index = 0;        // the system's interface index
  std::string friendlyName;  // the name a user sees (UTF-8)
  std::string description;   // the hardware or driver's description (UTF-8), may be empty
  AdapterKind kind = AdapterKind::Other;
  bool up = false;                     // administratively up and with a working link
  std::vector<AdapterAddress> ipv4;    // in the order the system lists them
};

// The route the system would use for one destination. Both numbers are 0 when there is none; a
// gateway of 0 also means the destination is reached directly on the link.
struct RouteChoice {
  unsigned interfaceIndex = 0;
  std::uint32_t gateway = 0;  // host order
};

// Every adapter of this computer with its IPv4 addresses; an empty list when the system cannot
// list them.
std::vector<NetworkAdapter> listNetworkAdapters();

// The system's best route to an IPv4 destination (host order).
RouteChoice bestRouteTo(std::uint32_t destination);

}  // namespace tovrik::launcher
