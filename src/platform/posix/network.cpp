/*
 * Reads Linux's network state: adapters from getifaddrs, their kinds and drivers from
 * /sys/class/net, and the route to an IPv4 destination from /proc/net/route. The text parsing sits
 * in the posix functions, which take plain strings, while the rest of the file reads the system
 * files and calls. listNetworkAdapters collects one InterfaceEntry per listed address, groups the
 * entries by device, then fills a NetworkAdapter from each group and from sysfs. bestRouteTo picks
 * a route from the table text and turns its interface name into an index. Addresses are kept in
 * host order throughout.
 */
#include "platform/network.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <filesystem>
#include <map>
#include <sstream>
#include <vector>

#include "platform/file_io.h"
#include "platform/posix/network_rules.h"

namespace tovrik::launcher {
namespace posix {
namespace {

// /proc/net/route prints each address as the hexadecimal of the 32-bit value as it lies in
// memory, which is network order; turn it into host order.
std::uint32_t fromRouteTableHex(std::uint32_t printed) {
  if constexpr (std::endian::native == std::endian::little) {
    return ((printed & 0xFFu) << 24) | ((printed & 0xFF00u) << 8) | ((printed >> 8) & 0xFF00u) | (printed >> 24);
  } else {
    return printed;
  }
}

bool parseHex(std::string_view text, std::uint32_t& value) {
  // At most 8 hex digits, so the value fits 32 bits; a "0x" prefix is not accepted.
  if (text.empty() || text.size() > 8) return false;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // The whole text must be consumed, so "1G" fails rather than giving 1.
  return problem == std::errc() && end == text.data() + text.size();
}

bool parseDecimal(std::string_view text, long& value) {
  // At most 10 digits, and from_chars rejects anything out of range for long; a leading '-' is
  // accepted.
  if (text.empty() || text.size() > 10) return false;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  return problem == std::errc() && end == text.data() + text.size();
}

// Runs of spaces, tabs and carriage returns separate fields; an empty or blank line gives no
// fields.
std::vector<std::string_view> splitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t\r", at);
    if (start == std::string_view::npos) break;
    std::size_t end = line.find_first_of(" \t\r", start);
    if (end == std::string_view::npos) end = line.size();
    fields.push_back(line.substr(start, end - start));
    at = end;
  }
  return fields;
}

// Bits of the Flags column: the kernel's RTF_UP, RTF_GATEWAY and RTF_REJECT.
constexpr std::uint32_t kRouteUp = 0x0001;
constexpr std::uint32_t kRouteGateway = 0x0002;
constexpr std::uint32_t kRouteReject = 0x0200;

}  // namespace

RouteTableChoice bestRouteFromTable(std::string_view table, std::uint32_t destination) {
  RouteTableChoice best;
  // Starting at -1 lets even a default route (mask 0, prefix 0) be chosen.
  int bestPrefix = -1;
  long bestMetric = 0;
  std::size_t at = 0;
  bool header = true;
  // `<=` reads a last line that has no newline; a trailing newline adds an empty line, which has
  // too few fields and is skipped.
  while (at <= table.size()) {
    std::size_t end = table.find('\n', at);
    if (end == std::string_view::npos) end = table.size();
    const std::string_view line = table.substr(at, end - at);
    at = end + 1;
    if (header) {  // the first line names the columns
      header = false;
      continue;
    }
    // Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT
    const std::vector<std::string_view> fields = splitFields(line);
    // Fields up to Mask (index 7) are needed; shorter lines are skipped.
    if (fields.size() < 8) continue;
    std::uint32_t target = 0, gateway = 0, flags = 0, mask = 0;
    long metric = 0;
    if (!parseHex(fields[1], target) || !parseHex(fields[2], gateway) || !parseHex(fields[3], flags) ||
        !parseDecimal(fields[6], metric) || !parseHex(fields[7], mask)) {
      continue;
    }
    if (!(flags & kRouteUp) || (flags & kRouteReject)) continue;
    target = fromRouteTableHex(target);
    mask = fromRouteTableHex(mask);
    if ((destination & mask) != (target & mask)) continue;
    const int prefix = std::popcount(mask);
    // A longer prefix replaces the best; an equal prefix replaces it only with a strictly lower
    // metric, so ties keep the first listed.
    if (prefix < bestPrefix || (prefix == bestPrefix && metric >= bestMetric)) continue;
    best.found = true;
    best.interfaceName = std::string(fields[0]);
    // Only routes flagged as going through a gateway keep one; directly connected routes get 0.
    best.gateway = (flags & kRouteGateway) ? fromRouteTableHex(gateway) : 0;
    bestPrefix = prefix;
    bestMetric = metric;
  }
  return best;
}

std::string ueventValue(std::string_view uevent, std::string_view key) {
  std::size_t at = 0;
  while (at < uevent.size()) {
    std::size_t end = uevent.find('\n', at);
    if (end == std::string_view::npos) end = uevent.size();
    std::string_view line = uevent.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The key must be followed by '=', so "DEVTYPEX=1" does not match "DEVTYPE"; the first
    // matching line wins, and "DEVTYPE=" gives the empty text.
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=') {
      return std::string(line.substr(key.size() + 1));
    }
  }
  return {};
}

AdapterKind adapterKindFromSysfs(int deviceType, std::string_view uevent) {
  // ARPHRD numbers from the kernel's if_arp.h.
  constexpr int kEther = 1, kTunnel = 768, kTunnel6 = 769, kSit = 776, kIpGre = 778, kLoopback = 772,
                kIp6Gre = 823, kNone = 65534;
  const std::string deviceClass = ueventValue(uevent, "DEVTYPE");
  // Loopback is decided by type before anything else.
  if (deviceType == kLoopback) return AdapterKind::SoftwareLoopback;
  // tun and tap devices both report the class "tun"; WireGuard has its own.
  if (deviceClass == "tun" || deviceClass == "wireguard") return AdapterKind::Tunnel;
  switch (deviceType) {
    case kTunnel:
    case kTunnel6:
    case kSit:
    case kIpGre:
    case kIp6Gre:
    case kNone:
      return AdapterKind::Tunnel;
    default:
      break;
  }
  // Wireless devices also report the Ethernet type, so "wlan" is tested before kEther.
  if (deviceClass == "wlan") return AdapterKind::Wireless;
  if (deviceType == kEther) return AdapterKind::Ethernet;
  return AdapterKind::Other;
}

std::string deviceNameOf(std::string_view listedName) {
  // With no ':' find gives npos and the whole name is returned.
  return std::string(listedName.substr(0, listedName.find(':')));
}

std::vector<InterfaceGroup> groupInterfaceEntries(const std::vector<InterfaceEntry>& entries) {
  std::vector<InterfaceGroup> groups;
  std::map<unsigned, std::size_t> byIndex;
  std::map<std::string, std::size_t> byName;  // devices whose index is unknown
  for (const InterfaceEntry& entry : entries) {
    const std::string device = deviceNameOf(entry.name);
    std::size_t at = groups.size();
    if (entry.index != 0) {
      // try_emplace keeps an existing group's position; for a new key it records groups.size(),
      // which sends this entry to the push_back below.
      at = byIndex.try_emplace(entry.index, groups.size()).first->second;
    } else {
      at = byName.try_emplace(device, groups.size()).first->second;
    }
    // When grouped by index, a label without a device prefix can create the group under its own
    // text; an entry whose name has no ':' then renames the group after itself.
    if (at == groups.size()) {
      groups.push_back({device, entry.index, 0, {}});
    } else if (groups[at].name != entry.name && entry.name == device) {
      groups[at].name = device;  // the device's own entry names it, whatever its labels say
    }
    InterfaceGroup& group = groups[at];
    // Flags are OR-ed over all entries, so one entry reporting IFF_UP marks the whole device.
    group.flags |= entry.flags;
    if (entry.ipv4) group.ipv4.push_back(*entry.ipv4);
  }
  std::stable_sort(groups.begin(), groups.end(), [](const InterfaceGroup& a, const InterfaceGroup& b) {
    // Index 0 maps to the largest unsigned value so devices without an index sort last; the stable
    // sort keeps listing order among equal keys.
    const auto key = [](unsigned index) { return index == 0 ? ~0u : index; };
    return key(a.index) < key(b.index);
  });
  return groups;
}

}  // namespace posix

namespace {

// A file of /sys or /proc read whole up to `cap` (their sizes say nothing), or the empty text.
std::string readSystemFile(const std::filesystem::path& path, std::uintmax_t cap) {
  std::string text;
  std::error_code error;
  // Any read failure gives the empty text, so callers treat unreadable files like empty ones.
  return readWholeFile(path, cap, LinkRule::Refuse, text, error) ? text : std::string();
}

// An adapter's "type" and "uevent": a number, a few lines.
std::string readSmallFile(const std::filesystem::path& path) { return readSystemFile(path, 16384); }

// Route tables of busy machines run to thousands of lines; far more is no route table.
std::string readRouteTable(const std::filesystem::path& path) { return readSystemFile(path, 64u << 20); }

int prefixLengthOf(const sockaddr* netmask) {
  if (netmask == nullptr || netmask->sa_family != AF_INET) return 0;
  const auto* mask = reinterpret_cast<const sockaddr_in*>(netmask);
  return std::popcount(static_cast<std::uint32_t>(ntohl(mask->sin_addr.s_addr)));
}

void describeFromSysfs(const std::string& name, NetworkAdapter& adapter, bool isLoopback) {
  // Interface names never hold '/', but a hostile one must not reach outside /sys/class/net.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
    adapter.kind = isLoopback ? AdapterKind::SoftwareLoopback : AdapterKind::Other;
    return;
  }
  const std::filesystem::path folder = std::filesystem::path("/sys/class/net") / name;
  long deviceType = -1;
  const std::string typeText = readSmallFile(folder / "type");  // a decimal number and a line end
  // from_chars stops at the line end; if nothing parses, deviceType stays -1, which matches no
  // type case.
  std::from_chars(typeText.data(), typeText.data() + typeText.size(), deviceType);
  adapter.kind = posix::adapterKindFromSysfs(static_cast<int>(deviceType), readSmallFile(folder / "uevent"));
  // IFF_LOOPBACK overrides whatever sysfs says.
  if (isLoopback) adapter.kind = AdapterKind::SoftwareLoopback;
  // The driver's name stands in for the description Windows gives; virtual devices have none.
  std::error_code error;
  const std::filesystem::path driver = std::filesystem::read_symlink(folder / "device" / "driver", error);
  // Only devices with a driver link get a description; otherwise it stays empty.
  if (!error) adapter.description = driver.filename().string();
}

}  // namespace

// The interface index of a listed name; a label is looked up by its device's name.
unsigned interfaceIndexOf(const std::string& listedName) {
  // if_nametoindex gives 0 for names it does not know, such as a label like "eth0:1", which then
  // falls back to its device's name; a name without ':' is looked up only once.
  const unsigned index = ::if_nametoindex(listedName.c_str());
  if (index != 0) return index;
  const std::string device = posix::deviceNameOf(listedName);
  return device == listedName ? 0 : ::if_nametoindex(device.c_str());
}

std::vector<NetworkAdapter> listNetworkAdapters() {
  ifaddrs* first = nullptr;
  if (::getifaddrs(&first) != 0) return {};
  std::vector<posix::InterfaceEntry> entries;
  std::map<std::string, unsigned> indexByName;  // one lookup per listed name
  for (const ifaddrs* entry = first; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_name == nullptr) continue;
    posix::InterfaceEntry listed;
    listed.name = entry->ifa_name;
    // Each listed name is looked up once; later entries for the same name, one per address, reuse
    // the index.
    auto [known, added] = indexByName.try_emplace(listed.name, 0);
    if (added) known->second = interfaceIndexOf(listed.name);
    listed.index = known->second;
    listed.flags = entry->ifa_flags;
    // Only IPv4 addresses are kept; entries of other families still add their flags to the device.
    if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET) {
      const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
      listed.ipv4 = AdapterAddress{static_cast<std::uint32_t>(ntohl(address->sin_addr.s_addr)),
                                   prefixLengthOf(entry->ifa_netmask)};
    }
    entries.push_back(std::move(listed));
  }
  ::freeifaddrs(first);

  std::vector<NetworkAdapter> adapters;
  for (posix::InterfaceGroup& group : posix::groupInterfaceEntries(entries)) {
    NetworkAdapter adapter;
    adapter.index = group.index;
    adapter.friendlyName = group.name;
    // Up requires both flags: IFF_UP set on the interface and IFF_RUNNING reported for it.
    adapter.up = (group.flags & IFF_UP) && (group.flags & IFF_RUNNING);
    adapter.ipv4 = std::move(group.ipv4);
    describeFromSysfs(group.name, adapter, (group.flags & IFF_LOOPBACK) != 0);
    adapters.push_back(std::move(adapter));
  }
  return adapters;
}

RouteChoice bestRouteTo(std::uint32_t destination) {
  const posix::RouteTableChoice choice = posix::bestRouteFromTable(readRouteTable("/proc/net/route"), destination);
  // With no covering route, the default RouteChoice is returned.
  if (!choice.found) return {};
  RouteChoice route;
  route.interfaceIndex = ::if_nametoindex(choice.interfaceName.c_str());
  // A name that if_nametoindex cannot resolve also yields the default RouteChoice.
  if (route.interfaceIndex == 0) return {};
  route.gateway = choice.gateway;
  return route;
}

}  // namespace tovrik::launcher
