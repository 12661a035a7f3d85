/*
 * Checks how typed text becomes an IPv4 address and port for joining a friend, and how this
 * machine's main connection and local addresses are picked from a list of network adapters.
 * readAddress normalises one address, checkPort holds the port range, and readAddressAndPort
 * combines both and also refuses addresses nobody can be joined at; each leaves its outputs
 * untouched when it refuses. The adapter tests build NetworkAdapter lists by hand, so
 * mainConnectionOf, isVirtualAdapter, vpnNameToWarnAbout and localAddressesOf run without the real
 * network; only the last test reads this machine's adapters. Every refusal is matched against its
 * exact user-facing message.
 */
#include <gtest/gtest.h>

#include "online/addresses.h"

namespace tovrik::launcher {
namespace {

const std::string kEmpty = "Type your friend's address: four numbers with dots, like 192.168.1.20.";
const std::string kName =
    "Use the IP address (four numbers with dots, like 192.168.1.20 or 100.101.102.103), not a name.";
const std::string kFourNumbers = "An address has four numbers with dots between them, like 192.168.1.20.";
const std::string kRange = "An address has four numbers from 0 to 255 with dots between them, like 192.168.1.20.";
const std::string kPortRule = "The port is a number from 1024 to 65535 (the usual one is 47800); both players must use the same.";
const std::string kPortAfterColon = "After the address and \":\" comes the port, a number like 47800.";
const std::string kNobody = "Nobody can be joined at that address. Use the address your friend copied in their launcher.";

TEST(ReadAddress, NormalFormAndEveryMessage) {
  struct Case {
    const char* text;
    const char* normal;  // nullptr: refused with `message`
    const std::string* message;
  } cases[] = {
      {"192.168.1.20", "192.168.1.20", nullptr},
      {" \t192.168.001.020 \r\n", "192.168.1.20", nullptr},
      {"000.0.00.255", "0.0.0.255", nullptr},
      {"", nullptr, &kEmpty},
      {" \t\n", nullptr, &kEmpty},
      {"my-pc", nullptr, &kName},
      {"my.pc", nullptr, &kName},
      {"192.168.1.2e", nullptr, &kName},
      {"192.168.1", nullptr, &kFourNumbers},
      {"192.168.1.20.5", nullptr, &kFourNumbers},
      {"192 168 1 20", nullptr, &kFourNumbers},
      {"192.168.1.256", nullptr, &kRange},
      {"192.168.1.1234", nullptr, &kRange},
      {"192..1.20", nullptr, &kRange},
      {"192.168.1.", nullptr, &kRange},
      {"192.168.1.-1", nullptr, &kRange},
      {"192.168.1.+1", nullptr, &kRange},
      {"192.168. 1.20", nullptr, &kRange},
      {"1\xC3\xA9.2.3.4", nullptr, &kRange},
  };
  for (const Case& c : cases) {
    std::string normal = "unchanged";
    std::string error;
    const bool read = readAddress(c.text, normal, error);
    if (c.normal) {
      EXPECT_TRUE(read) << c.text << ": " << error;
      EXPECT_EQ(normal, c.normal) << c.text;
    } else {
      EXPECT_FALSE(read) << c.text;
      EXPECT_EQ(error, *c.message) << c.text;
      // A refused text leaves the output string as it was.
      EXPECT_EQ(normal, "unchanged") << c.text;
    }
  }
}

TEST(CheckPort, AcceptsOnly1024To65535) {
  std::string error;
  // Both ends of the range are accepted.
  for (long long port : {1024LL, 47800LL, 65535LL}) EXPECT_TRUE(checkPort(port, error)) << port;
  // The last value is 2^32 + 47800; cut to 32 bits it would read as the accepted 47800, so
  // refusing it shows the whole long long is checked.
  for (long long port : {-1LL, 0LL, 80LL, 1023LL, 65536LL, 123456LL, 4294967296LL + 47800LL}) {
    error.clear();
    EXPECT_FALSE(checkPort(port, error)) << port;
    EXPECT_EQ(error, kPortRule) << port;
  }
}

TEST(ReadAddressAndPort, PortsDefaultsAndJoinableAddresses) {
  struct Case {
    const char* text;
    int defaultPort;
    const char* address;  // nullptr: refused with `message`
    int port;
    const std::string* message;
  } cases[] = {
      {"192.168.1.20", 47800, "192.168.1.20", 47800, nullptr},
      {"192.168.1.20:50000", 47800, "192.168.1.20", 50000, nullptr},
      {" 192.168.001.020 : 01024 ", 47800, "192.168.1.20", 1024, nullptr},
      // The default port is taken as it is; the join box checks it afterwards.
      {"10.0.0.1", 80, "10.0.0.1", 80, nullptr},
      {"127.0.0.1", 47800, "127.0.0.1", 47800, nullptr},
      {"223.255.255.255", 47800, "223.255.255.255", 47800, nullptr},
      {"1.0.0.0", 47800, "1.0.0.0", 47800, nullptr},
      {"192.168.1.20:", 47800, nullptr, 0, &kPortAfterColon},
      {"192.168.1.20:123456", 47800, nullptr, 0, &kPortAfterColon},
      {"192.168.1.20:50000:1", 47800, nullptr, 0, &kPortAfterColon},
      {"192.168.1.20:-5000", 47800, nullptr, 0, &kPortAfterColon},
      {"192.168.1.20:80", 47800, nullptr, 0, &kPortRule},
      {"192.168.1.20:99999", 47800, nullptr, 0, &kPortRule},
      // The port is read before the address.
      {"my-pc:80", 47800, nullptr, 0, &kPortRule},
      {"my-pc:5000", 47800, nullptr, 0, &kName},
      {":47800", 47800, nullptr, 0, &kEmpty},
      {"0.1.2.3", 47800, nullptr, 0, &kNobody},
      {"224.0.0.1", 47800, nullptr, 0, &kNobody},
      {"255.255.255.255:5000", 47800, nullptr, 0, &kNobody},
      {"192.168.1", 47800, nullptr, 0, &kFourNumbers},
  };
  for (const Case& c : cases) {
    std::string address = "unchanged";
    int port = -1;
    std::string error;
    const bool read = readAddressAndPort(c.text, c.defaultPort, address, port, error);
    if (c.address) {
      EXPECT_TRUE(read) << c.text << ": " << error;
      EXPECT_EQ(address, c.address) << c.text;
      EXPECT_EQ(port, c.port) << c.text;
    } else {
      EXPECT_FALSE(read) << c.text;
      EXPECT_EQ(error, *c.message) << c.text;
      EXPECT_EQ(address, "unchanged") << c.text;
      // On refusal neither the address nor the port is written.
      EXPECT_EQ(port, -1) << c.text;
    }
  }
}

// Packs four octets into one 32-bit value with the first octet highest, so ip(192, 168, 1, 1) is
// 0xC0A80101.
constexpr std::uint32_t ip(unsigned a, unsigned b, unsigned c, unsigned d) { return (a << 24) | (b << 16) | (c << 8) | d; }

// Builds a test adapter; up defaults to true, so only the down cases need to say so.
NetworkAdapter adapter(unsigned index, const char* name, const char* description, AdapterKind kind,
                       std::vector<AdapterAddress> addresses, bool up = true) {
  NetworkAdapter made;
  made.index = index;
  made.friendlyName = name;
  made.description = description;
  made.kind = kind;
  made.up = up;
  made.ipv4 = std::move(addresses);
  return made;
}

TEST(IsVirtualAdapter, ByKindOrByAKeywordInEitherName) {
  struct Case {
    NetworkAdapter adapter;
    bool isVirtual;
  } cases[] = {
      {adapter(1, "Ethernet", "Intel(R) Ethernet Connection I219-V", AdapterKind::Ethernet, {}), false},
      {adapter(1, "Ethernet 2", "TAP-Windows Adapter V9", AdapterKind::Ethernet, {}), true},
      {adapter(1, "Local", "tap adapter", AdapterKind::Ethernet, {}), true},
      {adapter(1, "Desktop link", "Tapir tapping", AdapterKind::Ethernet, {}), false},  // "tap" alone is no keyword
      {adapter(1, "Wi-Fi", "Realtek Wireless LAN", AdapterKind::Wireless, {}), false},
      {adapter(1, "NordLynx", "", AdapterKind::Other, {}), true},
      {adapter(1, "vEthernet (Default Switch)", "Hyper-V Virtual Ethernet Adapter", AdapterKind::Ethernet, {}), true},
      {adapter(1, "Ethernet 3", "Cisco AnyConnect Secure Mobility Client", AdapterKind::Ethernet, {}), true},
      {adapter(1, "Ethernet 4", "Cisco Systems adapter", AdapterKind::Ethernet, {}), false},
      {adapter(1, "eth0", "e1000e", AdapterKind::Ethernet, {}), false},
      {adapter(1, "tailscale0", "", AdapterKind::Tunnel, {}), true},
      {adapter(1, "wg0", "", AdapterKind::Tunnel, {}), true},
      {adapter(1, "lo", "", AdapterKind::SoftwareLoopback, {}), true},
      {adapter(1, "Vendor link", "", AdapterKind::ProprietaryVirtual, {}), true},
      {adapter(1, "PROTONVPN", "", AdapterKind::Ethernet, {}), true},
  };
  // Tunnel, software loopback and proprietary virtual kinds are virtual whatever their names. For
  // other kinds a keyword in the friendly name or in the description decides, in any letter case
  // ("tap adapter", "PROTONVPN"), while a vendor name alone ("Cisco Systems adapter") is not
  // enough.
  for (const Case& c : cases) {
    EXPECT_EQ(isVirtualAdapter(c.adapter), c.isVirtual) << c.adapter.friendlyName << " / " << c.adapter.description;
  }
}

TEST(MainConnection, TheRoutesAdapterWithTheAddressInTheGatewaysSubnet) {
  const std::vector<NetworkAdapter> adapters = {
      adapter(1, "lo", "", AdapterKind::SoftwareLoopback, {{ip(127, 0, 0, 1), 8}}),
      adapter(7, "Wi-Fi", "Intel Wireless", AdapterKind::Wireless,
              {{ip(169, 254, 3, 3), 16}, {ip(10, 0, 0, 5), 8}, {ip(192, 168, 1, 20), 24}, {ip(10, 0, 0, 6), 8}}),
  };
  const MainConnection main = mainConnectionOf(adapters, {7, ip(192, 168, 1, 1)});
  EXPECT_TRUE(main.found);
  EXPECT_EQ(main.address, "192.168.1.20");
  EXPECT_EQ(main.gateway, "192.168.1.1");
  EXPECT_EQ(main.interfaceIndex, 7u);
  EXPECT_EQ(main.friendlyName, "Wi-Fi");
  EXPECT_EQ(main.description, "Intel Wireless");
  EXPECT_FALSE(main.isVirtual);
  EXPECT_EQ(vpnNameToWarnAbout(main), "");

  // Without a gateway, or with none in any subnet, the first usable address is chosen.
  EXPECT_EQ(mainConnectionOf(adapters, {7, 0}).address, "10.0.0.5");
  EXPECT_EQ(mainConnectionOf(adapters, {7, ip(172, 16, 0, 1)}).address, "10.0.0.5");
  // The last address in the gateway's subnet wins.
  EXPECT_EQ(mainConnectionOf(adapters, {7, ip(10, 9, 9, 9)}).address, "10.0.0.6");
}

TEST(MainConnection, PrefixLengthsOutsideOneTo32NeverMatchTheGateway) {
  const std::vector<NetworkAdapter> adapters = {
      adapter(3, "eth0", "", AdapterKind::Ethernet,
              {{ip(10, 1, 1, 1), 0}, {ip(192, 168, 1, 20), 33}, {ip(192, 168, 1, 1), 32}, {ip(172, 16, 1, 2), 24}}),
  };
  // /0 would cover everything and /33 is nonsense: only the /32 host route counts.
  EXPECT_EQ(mainConnectionOf(adapters, {3, ip(192, 168, 1, 1)}).address, "192.168.1.1");
  EXPECT_EQ(mainConnectionOf(adapters, {3, ip(192, 168, 1, 2)}).address, "10.1.1.1");
}

TEST(MainConnection, AVpnCarryingTheRouteIsReportedAsVirtual) {
  const std::vector<NetworkAdapter> adapters = {
      adapter(2, "Ethernet", "Realtek PCIe GbE", AdapterKind::Ethernet, {{ip(192, 168, 1, 20), 24}}),
      adapter(9, "Ethernet 2", "TAP-Windows Adapter V9", AdapterKind::Ethernet, {{ip(10, 8, 0, 2), 24}}),
      adapter(11, "", "", AdapterKind::Tunnel, {{ip(100, 64, 0, 7), 32}}),
      adapter(12, "wg0", "", AdapterKind::Tunnel, {{ip(10, 66, 0, 2), 32}}),
  };
  // The route runs over the TAP adapter, and that adapter stays the main connection even though a
  // plain Ethernet adapter is up.
  MainConnection main = mainConnectionOf(adapters, {9, ip(10, 8, 0, 1)});
  EXPECT_TRUE(main.found);
  EXPECT_TRUE(main.isVirtual);
  EXPECT_EQ(main.address, "10.8.0.2");
  EXPECT_EQ(vpnNameToWarnAbout(main), "TAP-Windows Adapter V9");
  // The warning name is the description when there is one, else the friendly name (wg0), else "a
  // VPN" when both are empty.
  EXPECT_EQ(vpnNameToWarnAbout(mainConnectionOf(adapters, {12, 0})), "wg0");
  EXPECT_EQ(vpnNameToWarnAbout(mainConnectionOf(adapters, {11, 0})), "a VPN");
}

TEST(MainConnection, FallsBackToTheFirstRealAdapterThatIsUp) {
  const std::vector<NetworkAdapter> adapters = {
      adapter(1, "lo", "", AdapterKind::SoftwareLoopback, {{ip(127, 0, 0, 1), 8}}),
      adapter(2, "Ethernet", "Realtek", AdapterKind::Ethernet, {{ip(192, 168, 1, 30), 24}}, false),
      adapter(3, "OpenVPN Connect", "", AdapterKind::Ethernet, {{ip(10, 8, 0, 2), 24}}),
      adapter(4, "Bare", "", AdapterKind::Ethernet, {{ip(169, 254, 1, 1), 16}, {0, 0}}),
      adapter(5, "Wi-Fi", "Intel", AdapterKind::Wireless, {{ip(192, 168, 1, 20), 24}}),
      adapter(6, "Ethernet 2", "Intel", AdapterKind::Ethernet, {{ip(192, 168, 2, 20), 24}}),
  };
  // Each route fails in its own way: it has no index, names a down adapter, names an adapter with
  // only a link-local and a zero address, or names an index no adapter has. All of them fall back
  // to the list scan, which passes over loopback, the down Ethernet, the OpenVPN adapter and Bare,
  // and stops at Wi-Fi before Ethernet 2.
  for (const RouteChoice& route : {RouteChoice{0, 0}, RouteChoice{2, ip(192, 168, 1, 1)}, RouteChoice{4, 0},
                                   RouteChoice{99, ip(192, 168, 1, 1)}}) {
    const MainConnection main = mainConnectionOf(adapters, route);
    EXPECT_TRUE(main.found) << route.interfaceIndex;
    EXPECT_EQ(main.friendlyName, "Wi-Fi") << route.interfaceIndex;
    EXPECT_EQ(main.address, "192.168.1.20") << route.interfaceIndex;
    // A fallback choice has no gateway, so the zero address is reported.
    EXPECT_EQ(main.gateway, "0.0.0.0") << route.interfaceIndex;
    EXPECT_FALSE(main.isVirtual) << route.interfaceIndex;
  }
  EXPECT_FALSE(mainConnectionOf({}, {0, 0}).found);
  // With only loopback, the VPN and the adapter without a usable address left, nothing is found.
  EXPECT_FALSE(mainConnectionOf({adapters[0], adapters[2], adapters[3]}, {0, 0}).found);
  EXPECT_EQ(vpnNameToWarnAbout(MainConnection()), "");
}

TEST(MainConnection, LooksAtTheFirst64AdaptersOnly) {
  std::vector<NetworkAdapter> adapters;
  for (unsigned i = 1; i <= 64; ++i) adapters.push_back(adapter(i, "down", "", AdapterKind::Ethernet, {{ip(10, 0, 0, i), 8}}, false));
  adapters.push_back(adapter(65, "late", "", AdapterKind::Ethernet, {{ip(192, 168, 1, 20), 24}}));
  // Adapter 65 is routed and up, but as the 65th entry in the list it is not looked at.
  EXPECT_FALSE(mainConnectionOf(adapters, {65, ip(192, 168, 1, 1)}).found);
  adapters.erase(adapters.begin());
  // Dropping one adapter makes it the 64th, and it is found.
  EXPECT_EQ(mainConnectionOf(adapters, {65, ip(192, 168, 1, 1)}).friendlyName, "late");
}

TEST(LocalAddresses, UpAdaptersWithoutLoopbackAndLinkLocal) {
  const std::vector<NetworkAdapter> adapters = {
      adapter(1, "lo", "", AdapterKind::SoftwareLoopback, {{ip(127, 0, 0, 1), 8}, {ip(10, 1, 1, 1), 8}}),
      adapter(2, "Wi-Fi", "", AdapterKind::Wireless, {{ip(192, 168, 1, 20), 24}, {ip(169, 254, 9, 9), 16}}),
      adapter(3, "Ethernet", "", AdapterKind::Ethernet, {{ip(192, 168, 5, 5), 24}}, false),
      adapter(4, "Tailscale", "", AdapterKind::Tunnel, {{ip(100, 101, 102, 103), 32}, {ip(127, 0, 0, 2), 8}}),
  };
  // Down adapters are left out whole, and so is the loopback adapter, even its 10.1.1.1. In the
  // other adapters, 127.x and 169.254.x addresses are dropped one by one, and the rest keep
  // adapter and address order.
  const std::vector<LocalAddress> addresses = localAddressesOf(adapters);
  ASSERT_EQ(addresses.size(), 2u);
  EXPECT_EQ(addresses[0].address, "192.168.1.20");
  EXPECT_EQ(addresses[0].adapterName, "Wi-Fi");
  EXPECT_EQ(addresses[1].address, "100.101.102.103");
  EXPECT_EQ(addresses[1].adapterName, "Tailscale");
}

TEST(LocalAddresses, ThisMachinesListAndMainConnectionAreSane) {
  std::string error;
  // Reads this machine's real adapters, so only properties are checked: every listed address is
  // already in readAddress's normal form and none is loopback or link-local. An empty list and no
  // main connection are both allowed.
  for (const LocalAddress& local : listLocalAddresses()) {
    std::string normal;
    EXPECT_TRUE(readAddress(local.address, normal, error)) << local.address;
    EXPECT_EQ(normal, local.address);
    EXPECT_NE(local.address.rfind("127.", 0), 0u) << local.address;
    EXPECT_NE(local.address.rfind("169.254.", 0), 0u) << local.address;
  }
  const MainConnection main = findMainConnection();
  if (main.found) {
    std::string normal;
    EXPECT_TRUE(readAddress(main.address, normal, error)) << main.address;
    EXPECT_TRUE(readAddress(main.gateway, normal, error)) << main.gateway;
    EXPECT_NE(main.address.rfind("127.", 0), 0u) << main.address;
  }
}

}  // namespace
}  // namespace tovrik::launcher
