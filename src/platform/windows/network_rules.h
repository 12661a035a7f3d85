// The Windows forms of the adapter facts that tests check directly.
#pragma once

#include "platform/network.h"

namespace tovrik::launcher::windows {

// The kind of an adapter from the interface type Windows reports (IF_TYPE_*): 6 ethernet,
// 71 wireless, 24 software loopback, 131 tunnel, 53 proprietary virtual, anything else other.
AdapterKind adapterKindFromInterfaceType(unsigned long interfaceType);

}  // namespace tovrik::launcher::windows
