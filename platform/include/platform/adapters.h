// The network adapters behind IP Helper (win/iphlpapi.h): the machine's, or a
// list a test sets so that tests do not depend on the machine's interfaces.
#pragma once

#include <win/iphlpapi.h>

#include <ctime>
#include <string>
#include <vector>

namespace platform {

// One adapter of a list that a test sets in place of the machine's.
struct AdapterAddress {
  std::string address;  // "192.168.1.5", "fe80::1" (the scope is the adapter's index)
  unsigned prefixLength = 0;
};
struct Adapter {
  std::string name;  // "eth0"
  unsigned index = 0;
  ULONG type = IF_TYPE_ETHERNET_CSMACD;
  bool up = true;
  std::vector<BYTE> physicalAddress;
  ULONG mtu = 1500;
  std::vector<AdapterAddress> addresses;
};

// The adapters the two calls report: the test's list when one is set; else,
// when the machine state presents the loopback network as the machine's
// network (the file ipnet/adapters of the machine-state folder: the line
// "ORVAN-ADAPTERS 1", then one "address/prefix length" a line, such as
// "127.0.9.1/24"), the machine's loopback adapter and an Ethernet adapter
// "loopback-lan" holding those addresses; where the machine state has no such
// file, the machine's (a loopback interface has IF_TYPE_SOFTWARE_LOOPBACK, a
// wireless one IF_TYPE_IEEE80211, an Ethernet one IF_TYPE_ETHERNET_CSMACD).
// A file that cannot be read as that setting, or a machine-state folder that
// cannot be used (refused), answers no adapter: never the machine's.
std::vector<Adapter> adapterList();
void setAdapterListForTest(std::vector<Adapter> adapters);
void clearAdapterListForTest();

}  // namespace platform
