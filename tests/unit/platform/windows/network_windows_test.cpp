// The Windows form of the adapter facts. The rules that pick an adapter are tested on made-up
// lists elsewhere; here only the kinds and that the system's answers are sane.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/network.h"
#include "platform/windows/network_rules.h"

namespace tovrik::launcher {
namespace {

// Types missing from the table (here 1, 144 and 243) must fall back to Other rather than to a near
// kind.
TEST(WindowsNetwork, InterfaceTypesGiveTheAdapterKind) {
  const std::pair<unsigned long, AdapterKind> cases[] = {
      {6, AdapterKind::Ethernet},    {71, AdapterKind::Wireless},           {24, AdapterKind::SoftwareLoopback},
      {131, AdapterKind::Tunnel},    {53, AdapterKind::ProprietaryVirtual}, {1, AdapterKind::Other},
      {144, AdapterKind::Other},     {243, AdapterKind::Other},
  };
  for (const auto& [type, kind] : cases) EXPECT_EQ(windows::adapterKindFromInterfaceType(type), kind) << type;
}

// This runs against the live system, so it checks only what holds on any machine: at least one
// adapter, and a loopback adapter.
TEST(WindowsNetwork, TheSystemsAdaptersAndRouteAreSane) {
  const std::vector<NetworkAdapter> adapters = listNetworkAdapters();
  ASSERT_FALSE(adapters.empty());
  bool loopback = false;
  for (const NetworkAdapter& adapter : adapters) {
    EXPECT_NE(adapter.index, 0u) << adapter.friendlyName;
    EXPECT_FALSE(adapter.friendlyName.empty());
    for (const AdapterAddress& address : adapter.ipv4) {
      // An IPv4 prefix counts the network bits, so it must lie between 0 and 32.
      EXPECT_GE(address.prefixLength, 0) << adapter.friendlyName;
      EXPECT_LE(address.prefixLength, 32) << adapter.friendlyName;
      if (address.address == 0x7F000001 && adapter.kind == AdapterKind::SoftwareLoopback) loopback = true;
    }
  }
  EXPECT_TRUE(loopback) << "no software loopback adapter with 127.0.0.1";

  const RouteChoice route = bestRouteTo(0x01010101);
  // An interface index of 0 means no route was found, so a machine without a network still passes,
  // as long as it reports no gateway either.
  if (route.interfaceIndex != 0) {
    EXPECT_TRUE(std::any_of(adapters.begin(), adapters.end(),
                            [&](const NetworkAdapter& adapter) { return adapter.index == route.interfaceIndex; }))
        << route.interfaceIndex;
  } else {
    EXPECT_EQ(route.gateway, 0u);
  }
}

}  // namespace
}  // namespace tovrik::launcher
