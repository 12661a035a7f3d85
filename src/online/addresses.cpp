/*
 * Parses a typed IPv4 address and port into a normal dotted form, lists this PC's usable IPv4
 * addresses, and picks the adapter that carries its internet traffic. The parsers check in a fixed
 * order and return at the first problem, with a message for the user through fail. The ...Of
 * functions work only on the adapter list and route they are given, and the wrappers without that
 * suffix supply the system's lists. Loopback and link-local addresses are filtered by one shared
 * mask test.
 */
#include "online/addresses.h"

#include <algorithm>
#include <array>
#include <optional>

#include "common/status.h"
#include "common/text.h"

namespace tovrik::launcher {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool allDigits(std::string_view text) { return std::all_of(text.begin(), text.end(), isDigit); }

// A number of at most five digits, as checked by the callers; the value cannot overflow.
int smallNumber(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

// The four numbers of an address in normal form (readAddress has accepted it).
std::array<int, 4> octetsOf(std::string_view normalAddress) {
  std::array<int, 4> octets{};
  std::size_t part = 0;
  for (char c : normalAddress) {
    if (c == '.') {
      ++part;
    } else if (part < octets.size()) {
      // The bound keeps the index inside the array even for text with more than three dots.
      octets[part] = octets[part] * 10 + (c - '0');
    }
  }
  return octets;
}

constexpr std::uint32_t kLoopbackNet = 0x7F000000;   // 127.0.0.0/8
constexpr std::uint32_t kLinkLocalNet = 0xA9FE0000;  // 169.254.0.0/16
constexpr std::uint32_t kInternetProbe = 0x01010101; // 1.1.1.1
// mainConnectionOf considers only this many adapters from the front of the list, in both of its
// passes.
constexpr std::size_t kAdaptersLooked = 64;

bool isLoopbackOrLinkLocal(std::uint32_t address) {
  return (address & 0xFF000000u) == kLoopbackNet || (address & 0xFFFF0000u) == kLinkLocalNet;
}

// The address a friend would reach on this adapter: among its usable IPv4 addresses the last one
// in the gateway's subnet, else the first.
std::optional<std::uint32_t> chosenAddress(const NetworkAdapter& adapter, std::uint32_t gateway) {
  std::optional<std::uint32_t> first;
  std::optional<std::uint32_t> inGatewaySubnet;
  for (const AdapterAddress& candidate : adapter.ipv4) {
    if (candidate.address == 0 || isLoopbackOrLinkLocal(candidate.address)) continue;
    if (!first) first = candidate.address;
    if (gateway != 0 && candidate.prefixLength >= 1 && candidate.prefixLength <= 32) {
      const std::uint32_t mask = candidate.prefixLength == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> candidate.prefixLength);
      // Later matches overwrite earlier ones, so the last address in the subnet is kept; with no
      // gateway or no match, the first usable address is returned.
      if ((candidate.address & mask) == (gateway & mask)) inGatewaySubnet = candidate.address;
    }
  }
  return inGatewaySubnet ? inGatewaySubnet : first;
}

bool isVirtualKind(AdapterKind kind) {
  return kind == AdapterKind::ProprietaryVirtual || kind == AdapterKind::Tunnel ||
         kind == AdapterKind::SoftwareLoopback;
}

}  // namespace

bool readAddress(std::string_view text, std::string& normalAddress, std::string& error) {
  const std::string address = trimmed(text);
  if (address.empty()) return fail(error, "Type your friend's address: four numbers with dots, like 192.168.1.20.");
  // Letters are rejected before the dots are counted, so a host name gets the "not a name" message
  // rather than the dot-count one.
  if (std::any_of(address.begin(), address.end(), isLetter)) {
    return fail(error,
                "Use the IP address (four numbers with dots, like 192.168.1.20 or 100.101.102.103), not a name.");
  }
  if (std::count(address.begin(), address.end(), '.') != 3) {
    return fail(error, "An address has four numbers with dots between them, like 192.168.1.20.");
  }
  std::string normal;
  std::size_t start = 0;
  for (int part = 0; part < 4; ++part) {
    const std::size_t dot = address.find('.', start);
    const std::string_view number =
        std::string_view(address).substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    start = dot + 1;
    // At most three digits keep smallNumber below 1000. Both "256" and the empty part in "1..2.3"
    // fail here.
    if (number.empty() || number.size() > 3 || !allDigits(number) || smallNumber(number) > 255) {
      return fail(error, "An address has four numbers from 0 to 255 with dots between them, like 192.168.1.20.");
    }
    if (part > 0) normal += '.';
    normal += std::to_string(smallNumber(number));
  }
  normalAddress = normal;
  return true;
}

bool checkPort(long long port, std::string& error) {
  if (port >= kLowestPort && port <= kHighestPort) return true;
  return fail(error, "The port is a number from 1024 to 65535 (the usual one is " + std::to_string(kUsualPort) +
                         "); both players must use the same.");
}

bool readAddressAndPort(std::string_view text, int defaultPort, std::string& normalAddress, int& port,
                        std::string& error) {
  const std::string whole = trimmed(text);
  std::string_view addressPart = whole;
  int chosenPort = defaultPort;
  const std::size_t colon = whole.find(':');
  if (colon != std::string::npos) {
    const std::string portText = trimmed(std::string_view(whole).substr(colon + 1));
    // Five digits at most keep smallNumber within int before checkPort bounds it. The port is
    // checked before the address, so "1.2.3:80" reports the port.
    if (portText.empty() || portText.size() > 5 || !allDigits(portText)) {
      return fail(error, "After the address and \":\" comes the port, a number like 47800.");
    }
    chosenPort = smallNumber(portText);
    if (!checkPort(chosenPort, error)) return false;
    addressPart = std::string_view(whole).substr(0, colon);
  }
  std::string normal;
  if (!readAddress(addressPart, normal, error)) return false;
  const int firstNumber = octetsOf(normal)[0];
  // Zero and numbers above 223 as the first part are refused here, although readAddress accepts
  // them.
  if (firstNumber < 1 || firstNumber > 223) {
    return fail(error, "Nobody can be joined at that address. Use the address your friend copied in their launcher.");
  }
  normalAddress = normal;
  port = chosenPort;
  return true;
}

std::string addressText(std::uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::vector<LocalAddress> localAddressesOf(const std::vector<NetworkAdapter>& adapters) {
  std::vector<LocalAddress> addresses;
  for (const NetworkAdapter& adapter : adapters) {
    // Only the SoftwareLoopback kind is dropped here, not every adapter isVirtualAdapter would
    // flag, so VPN and tunnel adapters that are up still list their addresses.
    if (!adapter.up || adapter.kind == AdapterKind::SoftwareLoopback) continue;
    for (const AdapterAddress& candidate : adapter.ipv4) {
      if (isLoopbackOrLinkLocal(candidate.address)) continue;
      addresses.push_back({addressText(candidate.address), adapter.friendlyName});
    }
  }
  return addresses;
}

std::vector<LocalAddress> listLocalAddresses() { return localAddressesOf(listNetworkAdapters()); }

bool isVirtualAdapter(const NetworkAdapter& adapter) {
  if (isVirtualKind(adapter.kind)) return true;
  static constexpr std::string_view keywords[] = {
      "virtual",  "vpn",       "tap-",      "tap ",      "wintun",    "wireguard",        "tailscale",
      "zerotier", "hamachi",   "radmin",    "hyper-v",   "vethernet", "vmware",           "virtualbox",
      "bluetooth", "npcap",    "teredo",    "isatap",    "loopback",  "openvpn",          "nordlynx",
      "proton",   "expressvpn", "fortinet", "cisco anyconnect", "globalprotect",
  };
  // Both texts are lowered because every keyword is written in lower case; a keyword found
  // anywhere inside either text counts.
  const std::string description = asciiLower(adapter.description);
  const std::string friendlyName = asciiLower(adapter.friendlyName);
  for (std::string_view keyword : keywords) {
    if (description.find(keyword) != std::string::npos || friendlyName.find(keyword) != std::string::npos) {
      return true;
    }
  }
  return false;
}

MainConnection mainConnectionOf(const std::vector<NetworkAdapter>& adapters, const RouteChoice& route) {
  const std::size_t count = std::min(adapters.size(), kAdaptersLooked);
  // Fills a found connection; the two callers below decide which gateway and virtual flag it
  // reports.
  auto describe = [&](const NetworkAdapter& adapter, std::uint32_t address, std::uint32_t gateway, bool isVirtual) {
    MainConnection connection;
    connection.found = true;
    connection.address = addressText(address);
    connection.gateway = addressText(gateway);
    connection.interfaceIndex = adapter.index;
    connection.friendlyName = adapter.friendlyName;
    connection.description = adapter.description;
    connection.isVirtual = isVirtual;
    return connection;
  };
  // Index 0 is no interface: it only stands for "the system gave no route".
  if (route.interfaceIndex != 0) {
    // First pass: the adapter that is up and has the route's interface index, reported with the
    // route's gateway and whatever isVirtualAdapter says of it.
    for (std::size_t i = 0; i < count; ++i) {
      const NetworkAdapter& adapter = adapters[i];
      if (!adapter.up || adapter.index != route.interfaceIndex) continue;
      if (const auto address = chosenAddress(adapter, route.gateway)) {
        return describe(adapter, *address, route.gateway, isVirtualAdapter(adapter));
      }
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    const NetworkAdapter& adapter = adapters[i];
    if (!adapter.up || isVirtualAdapter(adapter)) continue;
    if (const auto address = chosenAddress(adapter, route.gateway)) return describe(adapter, *address, 0, false);
  }
  // No adapter qualified: found stays false and every text is empty.
  return {};
}

MainConnection findMainConnection() {
  return mainConnectionOf(listNetworkAdapters(), bestRouteTo(kInternetProbe));
}

std::string vpnNameToWarnAbout(const MainConnection& connection) {
  if (!connection.found || !connection.isVirtual) return {};
  if (!connection.description.empty()) return connection.description;
  if (!connection.friendlyName.empty()) return connection.friendlyName;
  return "a VPN";
}

}  // namespace tovrik::launcher
