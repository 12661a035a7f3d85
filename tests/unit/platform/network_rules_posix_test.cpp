#include <gtest/gtest.h>

#include "platform/network.h"
#include "platform/posix/network_rules.h"

namespace tovrik::launcher::posix {
namespace {

constexpr std::uint32_t kProbe = 0x01010101;  // 1.1.1.1

// The header line and two lines as a Linux machine on 192.168.1.0/24 prints them (addresses in
// network order, printed as little-endian numbers).
const char* const kHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT                   \n";

TEST(BestRouteFromTable, PicksTheLongestMatchingRouteThenTheLowestMetric) {
  const std::string table = std::string(kHeader) +
                            "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0    \n"
                            "eth0\t00000000\t0100000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                            "wlan0\t0001A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n"
                            "tun0\t00000001\t00000000\t0001\t0\t0\t50\t000000FF\t0\t0\t0\n";
  // 1.0.0.0/8 through tun0 is more specific than either default route.
  RouteTableChoice choice = bestRouteFromTable(table, kProbe);
  EXPECT_TRUE(choice.found);
  EXPECT_EQ(choice.interfaceName, "tun0");
  EXPECT_EQ(choice.gateway, 0u);

  // Elsewhere the default with the lower metric wins, with its gateway in host order.
  choice = bestRouteFromTable(table, 0x08080808);
  EXPECT_EQ(choice.interfaceName, "eth0");
  EXPECT_EQ(choice.gateway, 0x0A000001u);

  // On the local subnet the link route wins and has no gateway.
  choice = bestRouteFromTable(table, 0xC0A80114);
  EXPECT_EQ(choice.interfaceName, "wlan0");
  EXPECT_EQ(choice.gateway, 0u);
}

TEST(BestRouteFromTable, SkipsDownRejectingAndMalformedRoutes) {
  const std::string table = std::string(kHeader) +
                            "down0\t00000000\t0101A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"       // not up
                            "blackhole\t00000001\t00000000\t0201\t0\t0\t0\t000000FF\t0\t0\t0\n"  // reject
                            "junk\tZZ\t0101A8C0\t0003\t0\t0\t0\t00000000\n"
                            "short\t00000000\n"
                            "\n"
                            "huge\t1000000000\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                            "eth1\t00000000\t0202A8C0\t0003\t0\t0\t5\t00000000\t0\t0\t0";  // no final line end
  const RouteTableChoice choice = bestRouteFromTable(table, kProbe);
  EXPECT_TRUE(choice.found);
  EXPECT_EQ(choice.interfaceName, "eth1");
  EXPECT_EQ(choice.gateway, 0xC0A80202u);

  EXPECT_FALSE(bestRouteFromTable("", kProbe).found);
  EXPECT_FALSE(bestRouteFromTable(kHeader, kProbe).found);
  // Without the header line the first route is taken for it and skipped.
  EXPECT_FALSE(bestRouteFromTable("eth0\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", kProbe).found);
}

TEST(AdapterKindFromSysfs, NamesTheVirtualKinds) {
  struct Case {
    int type;
    const char* uevent;
    AdapterKind expected;
  } cases[] = {
      {1, "INTERFACE=eth0\nIFINDEX=2\n", AdapterKind::Ethernet},
      {1, "DEVTYPE=wlan\nINTERFACE=wlp2s0\nIFINDEX=3\n", AdapterKind::Wireless},
      {772, "INTERFACE=lo\nIFINDEX=1\n", AdapterKind::SoftwareLoopback},
      {65534, "DEVTYPE=tun\nINTERFACE=tun0\n", AdapterKind::Tunnel},
      {1, "DEVTYPE=tun\nINTERFACE=tap0\n", AdapterKind::Tunnel},  // a tap device looks like ethernet
      {65534, "DEVTYPE=wireguard\r\nINTERFACE=wg0\r\n", AdapterKind::Tunnel},
      {776, "INTERFACE=sit0\n", AdapterKind::Tunnel},
      {778, "INTERFACE=gre0\n", AdapterKind::Tunnel},
      {1, "DEVTYPE=bridge\nINTERFACE=docker0\n", AdapterKind::Ethernet},
      {512, "INTERFACE=ppp0\n", AdapterKind::Other},
      {-1, "", AdapterKind::Other},
      {1, "XDEVTYPE=tun\nDEVTYPE\nDEVTYPE=", AdapterKind::Ethernet},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(adapterKindFromSysfs(c.type, c.uevent), c.expected) << c.type << " " << c.uevent;
  }
  EXPECT_EQ(ueventValue("INTERFACE=wg0\nDEVTYPE=wireguard\n", "DEVTYPE"), "wireguard");
  EXPECT_EQ(ueventValue("DEVTYPE=a=b", "DEVTYPE"), "a=b");
  EXPECT_EQ(ueventValue("DEVTYPEX=a\n", "DEVTYPE"), "");
}

TEST(GroupInterfaceEntries, LabelledAddressesBelongToTheirDevice) {
  constexpr unsigned kUp = 0x1, kRunning = 0x40, kLoopback = 0x8;
  const AdapterAddress home{0xC0A80114, 24};      // 192.168.1.20/24
  const AdapterAddress labelled{0x0A000005, 8};   // 10.0.0.5/8
  const AdapterAddress second{0xC0A80215, 24};    // 192.168.2.21/24
  const AdapterAddress wireless{0xC0A80B02, 24};  // 192.168.11.2/24
  // As getifaddrs lists them: the links first (no IPv4), then the addresses, a labelled one
  // under its label; wlan0's labelled address comes before wlan0's own entry.
  const std::vector<InterfaceEntry> entries = {
      {"lo", 1, kUp | kRunning | kLoopback, std::nullopt},
      {"eth0", 2, kUp | kRunning, std::nullopt},
      {"wlan0:hot", 3, kUp, wireless},
      {"lo", 1, kUp | kRunning | kLoopback, AdapterAddress{0x7F000001, 8}},
      {"eth0", 2, kUp | kRunning, home},
      {"eth0:1", 2, kUp | kRunning, labelled},
      {"eth0:backup", 2, kUp | kRunning, second},
      {"wlan0", 3, kRunning, std::nullopt},
      // Without an index the device's name groups them.
      {"ghost:1", 0, kUp, labelled},
      {"ghost", 0, kRunning, home},
  };
  const std::vector<InterfaceGroup> groups = groupInterfaceEntries(entries);
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(groups[0].name, "lo");
  EXPECT_EQ(groups[0].index, 1u);
  EXPECT_EQ(groups[0].flags, kUp | kRunning | kLoopback);
  ASSERT_EQ(groups[0].ipv4.size(), 1u);

  EXPECT_EQ(groups[1].name, "eth0");
  EXPECT_EQ(groups[1].index, 2u);
  ASSERT_EQ(groups[1].ipv4.size(), 3u);
  EXPECT_EQ(groups[1].ipv4[0].address, home.address);
  EXPECT_EQ(groups[1].ipv4[1].address, labelled.address);
  EXPECT_EQ(groups[1].ipv4[1].prefixLength, 8);
  EXPECT_EQ(groups[1].ipv4[2].address, second.address);

  EXPECT_EQ(groups[2].name, "wlan0") << "the device's name, not the label it was first seen under";
  EXPECT_EQ(groups[2].flags, kUp | kRunning);
  ASSERT_EQ(groups[2].ipv4.size(), 1u);
  EXPECT_EQ(groups[2].ipv4[0].address, wireless.address);

  EXPECT_EQ(groups[3].name, "ghost");
  EXPECT_EQ(groups[3].index, 0u);
  EXPECT_EQ(groups[3].ipv4.size(), 2u);

  EXPECT_EQ(deviceNameOf("eth0:1"), "eth0");
  EXPECT_EQ(deviceNameOf("eth0"), "eth0");
  EXPECT_EQ(deviceNameOf(":x"), "");
  EXPECT_TRUE(groupInterfaceEntries({}).empty());
}

TEST(NetworkAdapters, TheSystemListsItsLoopbackAndSaneAddresses) {
  const std::vector<NetworkAdapter> adapters = listNetworkAdapters();
  bool sawLoopback = false;
  for (const NetworkAdapter& adapter : adapters) {
    EXPECT_FALSE(adapter.friendlyName.empty());
    for (const AdapterAddress& address : adapter.ipv4) {
      EXPECT_GE(address.prefixLength, 0);
      EXPECT_LE(address.prefixLength, 32);
      if (address.address == 0x7F000001) {
        sawLoopback = true;
        EXPECT_EQ(adapter.kind, AdapterKind::SoftwareLoopback);
      }
    }
  }
  // Every Linux machine, containers included, has lo with 127.0.0.1.
  EXPECT_TRUE(sawLoopback);
}

}  // namespace
}  // namespace tovrik::launcher::posix
