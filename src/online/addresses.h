// Typed IPv4 addresses and ports, this PC's own addresses, and the adapter that carries its
// internet traffic (to warn a host whose traffic goes through a VPN a friend cannot reach).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/network.h"

namespace tovrik::launcher {

inline constexpr int kUsualPort = 47800;
inline constexpr int kLowestPort = 1024;
inline constexpr int kHighestPort = 65535;

// Reads four dotted decimal numbers (blanks around them allowed) into the normal form without
// leading zeros: "192.168.001.020" gives "192.168.1.20".
bool readAddress(std::string_view text, std::string& normalAddress, std::string& error);

// Ports from 1024 to 65535 are accepted.
bool checkPort(long long port, std::string& error);

// Reads "ADDRESS" or "ADDRESS:PORT". Without a port the default is returned as it is, untested;
// the address must be one a game can be joined at (first number 1 to 223).
bool readAddressAndPort(std::string_view text, int defaultPort, std::string& normalAddress, int& port,
                        std::string& error);

// The normal text of an address held in host order.
std::string addressText(std::uint32_t address);

struct LocalAddress {
  std::string address;      // normal form
  std::string adapterName;  // the adapter's friendly name (UTF-8)
};

struct MainConnection {
  bool found = false;
  std::string address;  // the adapter's chosen IPv4 address, normal form
  std::string gateway;  // the route's gateway, normal form ("0.0.0.0" for none)
  unsigned interfaceIndex = 0;
  std::string friendlyName;
  std::string description;
  bool isVirtual = false;
};

// This PC's addresses a friend could join: every IPv4 unicast address of the adapters that are
// up and not loopbacks, except 127.0.0.0/8 and link-local 169.254.0.0/16.
std::vector<LocalAddress> listLocalAddresses();
std::vector<LocalAddress> localAddressesOf(const std::vector<NetworkAdapter>& adapters);

// The adapter the route to the internet (1.1.1.1) goes through, or failing that the first real
// adapter that is up with an address.
MainConnection findMainConnection();
MainConnection mainConnectionOf(const std::vector<NetworkAdapter>& adapters, const RouteChoice& route);

// Whether an adapter is a VPN, tunnel or other virtual adapter: by its kind, or by a keyword in
// its description or friendly name.
bool isVirtualAdapter(const NetworkAdapter& adapter);

// The name the VPN warning gives a main connection that is virtual (its description, else its
// friendly name, else "a VPN"); empty when there is nothing to warn about.
std::string vpnNameToWarnAbout(const MainConnection& connection);

}  // namespace tovrik::launcher
