/*
 * Reports the computer's IPv4 adapters and the route the system would take to an address, using
 * the IP Helper library, which is loaded and released on each call rather than linked. Each public
 * function loads the library, looks its function up by name, and returns an empty result if either
 * step fails. The adapter list comes back as one buffer of linked records; each record is turned
 * into a plain NetworkAdapter while that buffer is still alive, because the records and their
 * names point into it.
 */
#include "platform/network.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>

#include <vector>

#include "platform/windows/network_rules.h"
#include "platform/windows/owned.h"
#include "platform/windows/wide.h"

namespace tovrik::launcher {
namespace windows {
namespace {

void freeLibrary(HMODULE module) { ::FreeLibrary(module); }
using Library = Owned<HMODULE, freeLibrary>;

using GetAdaptersAddressesCall = ULONG(WINAPI*)(ULONG, ULONG, PVOID, PIP_ADAPTER_ADDRESSES, PULONG);
using GetBestRouteCall = DWORD(WINAPI*)(DWORD, DWORD, PMIB_IPFORWARDROW);

// The IP Helper library, loaded from the system folder only, so that no file of that name beside
// the launcher or in the current folder is ever loaded in its place.
Library loadIpHelper() { return Library(::LoadLibraryExW(L"iphlpapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)); }

// Gives a null pointer when the library has no function of that name, which the callers check
// before calling.
template <typename Call>
Call lookUp(const Library& library, const char* name) {
  // A function pointer of the general kind first, so the compiler accepts the cast to the real type.
  return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(::GetProcAddress(library.get(), name)));
}

constexpr ULONG kFirstListBytes = 32768;
constexpr ULONG kLargestListBytes = 4194304;
constexpr int kListAttempts = 3;

// The system's adapter list in a buffer aligned for its records; empty when it cannot be had.
std::vector<ULONGLONG> adapterList(GetAdaptersAddressesCall getAdaptersAddresses) {
  ULONG size = kFirstListBytes;
  for (int attempt = 0; attempt < kListAttempts; ++attempt) {
    // The byte count is rounded up to whole ULONGLONGs: 32768 bytes gives 4096 elements, and 32770
    // would give 4097.
    std::vector<ULONGLONG> buffer((size + sizeof(ULONGLONG) - 1) / sizeof(ULONGLONG));
    const ULONG result = getAdaptersAddresses(
        AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER, nullptr,
        reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    if (result == ERROR_SUCCESS) return buffer;
    // On ERROR_BUFFER_OVERFLOW the call has written the size it needs into `size`, so the next
    // attempt allocates that. A need above 4 MiB, any other error, or three overflows in a row
    // gives an empty list.
    if (result != ERROR_BUFFER_OVERFLOW || size > kLargestListBytes) return {};
  }
  return {};
}

NetworkAdapter adapterFrom(const IP_ADAPTER_ADDRESSES& listed) {
  NetworkAdapter adapter;
  adapter.index = listed.IfIndex;
  if (listed.FriendlyName != nullptr) adapter.friendlyName = narrowReplacing(listed.FriendlyName);
  if (listed.Description != nullptr) adapter.description = narrowReplacing(listed.Description);
  adapter.kind = adapterKindFromInterfaceType(listed.IfType);
  adapter.up = listed.OperStatus == IfOperStatusUp;
  for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = listed.FirstUnicastAddress; unicast != nullptr;
       unicast = unicast->Next) {
    const SOCKADDR* address = unicast->Address.lpSockaddr;
    // Only IPv4 addresses are kept, even though the list was asked for AF_INET alone.
    if (address == nullptr || address->sa_family != AF_INET) continue;
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(address);
    adapter.ipv4.push_back({ntohl(ipv4->sin_addr.s_addr), static_cast<int>(unicast->OnLinkPrefixLength)});
  }
  return adapter;
}

}  // namespace

AdapterKind adapterKindFromInterfaceType(unsigned long interfaceType) {
  switch (interfaceType) {
    case 6:
      return AdapterKind::Ethernet;
    case 71:
      return AdapterKind::Wireless;
    case 24:
      return AdapterKind::SoftwareLoopback;
    case 131:
      return AdapterKind::Tunnel;
    case 53:
      return AdapterKind::ProprietaryVirtual;
    default:
      return AdapterKind::Other;
  }
}

}  // namespace windows

std::vector<NetworkAdapter> listNetworkAdapters() {
  const windows::Library ipHelper = windows::loadIpHelper();
  if (!ipHelper) return {};
  const auto getAdaptersAddresses =
      windows::lookUp<windows::GetAdaptersAddressesCall>(ipHelper, "GetAdaptersAddresses");
  if (getAdaptersAddresses == nullptr) return {};
  const std::vector<ULONGLONG> list = windows::adapterList(getAdaptersAddresses);
  std::vector<NetworkAdapter> adapters;
  // The records' Next pointers lead only through `list`, so the walk must finish while `list`
  // lives.
  if (list.empty()) return adapters;
  for (const auto* listed = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(list.data()); listed != nullptr;
       listed = listed->Next) {
    adapters.push_back(windows::adapterFrom(*listed));
  }
  return adapters;
}

RouteChoice bestRouteTo(std::uint32_t destination) {
  const windows::Library ipHelper = windows::loadIpHelper();
  if (!ipHelper) return {};
  const auto getBestRoute = windows::lookUp<windows::GetBestRouteCall>(ipHelper, "GetBestRoute");
  if (getBestRoute == nullptr) return {};
  MIB_IPFORWARDROW row{};
  // The destination is given in network order, with source 0 so the system picks one. A failure
  // gives a default RouteChoice.
  if (getBestRoute(htonl(destination), 0, &row) != NO_ERROR) return {};
  RouteChoice route;
  route.interfaceIndex = row.dwForwardIfIndex;
  route.gateway = ntohl(row.dwForwardNextHop);
  return route;
}

}  // namespace tovrik::launcher
