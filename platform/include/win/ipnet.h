// IP Helper: the ARP table (IPv4 address to physical address, per interface).
//
// Changing ARP entries needs privileges on Linux, so the table is the
// layer's: it lives in the machine-state folder (platform/machine.h), shared
// by every process of the machine, and starts empty. The calls keep Windows'
// results and error codes; they are returned, not set as the last error.
// Interface indices are taken as given.
//
// win/iphlpapi.h includes this header.
#pragma once

#include <win/base.h>

constexpr DWORD ERROR_OBJECT_ALREADY_EXISTS = 5010;

constexpr DWORD MAXLEN_PHYSADDR = 8;

enum MIB_IPNET_TYPE : DWORD {
  MIB_IPNET_TYPE_OTHER = 1,
  MIB_IPNET_TYPE_INVALID = 2,
  MIB_IPNET_TYPE_DYNAMIC = 3,
  MIB_IPNET_TYPE_STATIC = 4,
};

struct MIB_IPNETROW {
  DWORD dwIndex;  // the interface's index
  DWORD dwPhysAddrLen;
  BYTE bPhysAddr[MAXLEN_PHYSADDR];
  DWORD dwAddr;  // network byte order
  union {
    DWORD dwType;
    MIB_IPNET_TYPE Type;
  };
};
using PMIB_IPNETROW = MIB_IPNETROW*;

struct MIB_IPNETTABLE {
  DWORD dwNumEntries;
  MIB_IPNETROW table[1];  // dwNumEntries rows
};
using PMIB_IPNETTABLE = MIB_IPNETTABLE*;

// The table in the caller's buffer; sorted by address (then interface) when
// `order` is TRUE, else in the order the entries were made. ERROR_NO_DATA
// when the table is empty; ERROR_INSUFFICIENT_BUFFER with the size needed in
// *size when `table` is null or *size too small; ERROR_INVALID_PARAMETER for
// a null size.
DWORD GetIpNetTable(PMIB_IPNETTABLE table, ULONG* size, BOOL order);

// An entry is one address on one interface. ERROR_INVALID_PARAMETER for a
// null row, an interface index 0, a physical address of no or more than
// MAXLEN_PHYSADDR bytes, the address 0, a loopback or broadcast address, or a
// type other than OTHER, DYNAMIC or STATIC.
// CreateIpNetEntry: ERROR_OBJECT_ALREADY_EXISTS when the entry exists.
DWORD CreateIpNetEntry(PMIB_IPNETROW row);
// SetIpNetEntry changes an existing entry: ERROR_NOT_FOUND when there is none.
DWORD SetIpNetEntry(PMIB_IPNETROW row);
// Deletes the entry of dwIndex and dwAddr: ERROR_NOT_FOUND when there is none.
DWORD DeleteIpNetEntry(PMIB_IPNETROW row);
