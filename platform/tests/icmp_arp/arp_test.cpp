/*
 * Tests the ARP table calls GetIpNetTable, CreateIpNetEntry, SetIpNetEntry and DeleteIpNetEntry
 * against the Windows result codes, using the ScopedMachine fixture. The helper row builds a valid
 * row whose MAC differs only in its last byte, so tests can tell rows apart by bPhysAddr[5].
 * readTable does the two-call size-then-fill read, and entries reduces rows to (interface index,
 * dotted address) pairs for comparison. The tests cover the empty table, size reporting, sorted
 * order, create/set/delete keyed on interface and address, refusal of malformed rows, and one
 * table shared by all processes through inChild and inTwoProcesses.
 */
#include "../files/scoped_machine.h"

#include <platform/adapters.h>
#include <win/iphlpapi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using ArpTable = ScopedMachine;

// Sets dwPhysAddrLen to 6 and the type to dynamic unless another is given; inet_addr stores the
// address in network byte order.
MIB_IPNETROW row(DWORD index, const char* address, BYTE last, DWORD type = MIB_IPNET_TYPE_DYNAMIC) {
  MIB_IPNETROW result{};
  result.dwIndex = index;
  result.dwPhysAddrLen = 6;
  const BYTE mac[6] = {0x00, 0x80, 0x77, 0x10, 0x20, last};
  std::memcpy(result.bPhysAddr, mac, 6);
  result.dwAddr = inet_addr(address);
  result.dwType = type;
  return result;
}

// GetIpNetTable as the programs call it: the size first, then the table.
std::vector<MIB_IPNETROW> readTable(BOOL sorted) {
  ULONG size = 0;
  const DWORD first = GetIpNetTable(nullptr, &size, sorted);
  // An empty table answers ERROR_NO_DATA instead of a size, so there is nothing to allocate.
  if (first == ERROR_NO_DATA) return {};
  EXPECT_EQ(first, ERROR_INSUFFICIENT_BUFFER);
  // Rounds the byte count up to whole DWORDs, plus one spare DWORD, so the buffer holds at least
  // size bytes and is DWORD-aligned.
  std::vector<DWORD> buffer(size / sizeof(DWORD) + 1);
  auto* table = reinterpret_cast<PMIB_IPNETTABLE>(buffer.data());
  EXPECT_EQ(GetIpNetTable(table, &size, sorted), NO_ERROR);
  // Copies the dwNumEntries rows out before the buffer is freed.
  return {table->table, table->table + table->dwNumEntries};
}

std::vector<std::pair<DWORD, std::string>> entries(const std::vector<MIB_IPNETROW>& rows) {
  std::vector<std::pair<DWORD, std::string>> result;
  for (const auto& r : rows) {
    in_addr address{};
    address.s_addr = r.dwAddr;
    // inet_ntoa returns a shared static buffer, so the text is copied into the std::string at
    // once.
    result.emplace_back(r.dwIndex, inet_ntoa(address));
  }
  return result;
}

TEST_F(ArpTable, StartsEmptyAndTellsTheSizeItNeeds) {
  ULONG size = 0;
  // On an empty table the size stays 0, and a null size pointer is refused outright.
  EXPECT_EQ(GetIpNetTable(nullptr, &size, TRUE), ERROR_NO_DATA);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(GetIpNetTable(nullptr, nullptr, TRUE), ERROR_INVALID_PARAMETER);

  auto first = row(2, "192.168.1.9", 1);
  auto second = row(3, "10.0.0.7", 2);
  ASSERT_EQ(CreateIpNetEntry(&first), NO_ERROR);
  ASSERT_EQ(CreateIpNetEntry(&second), NO_ERROR);
  EXPECT_EQ(GetIpNetTable(nullptr, &size, FALSE), ERROR_INSUFFICIENT_BUFFER);
  // The needed size is the table header up to the first row plus one MIB_IPNETROW per entry.
  EXPECT_EQ(size, offsetof(MIB_IPNETTABLE, table) + 2 * sizeof(MIB_IPNETROW));
  std::vector<DWORD> buffer(size / sizeof(DWORD));
  ULONG shortSize = size - 1;
  // One byte short still fails, reports the full size back in shortSize, and leaves the buffer
  // untouched, so its first DWORD (the entry count) stays 0.
  EXPECT_EQ(GetIpNetTable(reinterpret_cast<PMIB_IPNETTABLE>(buffer.data()), &shortSize, FALSE),
            ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(shortSize, size);
  EXPECT_EQ(buffer[0], 0u);

  // Unsorted, rows come back in creation order, so the first row is the one with MAC ending in 1.
  const auto rows = readTable(FALSE);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].dwPhysAddrLen, 6u);
  EXPECT_EQ(rows[0].bPhysAddr[5], 1);
  EXPECT_EQ(rows[0].dwType, DWORD{MIB_IPNET_TYPE_DYNAMIC});
}

TEST_F(ArpTable, ASortedTableIsInAddressOrder) {
  // Includes the same address on two interfaces and an address whose first octet, 9, sorts below
  // 10 numerically but not as text.
  for (auto r : {row(2, "192.168.1.9", 1), row(3, "10.0.0.7", 2), row(2, "10.0.0.7", 3), row(2, "9.255.0.1", 4)})
    ASSERT_EQ(CreateIpNetEntry(&r), NO_ERROR);
  using Entries = std::vector<std::pair<DWORD, std::string>>;
  EXPECT_EQ(entries(readTable(FALSE)),
            (Entries{{2, "192.168.1.9"}, {3, "10.0.0.7"}, {2, "10.0.0.7"}, {2, "9.255.0.1"}}));
  // Sorted order is by numeric address, with ties broken by interface index (2 before 3), while
  // the unsorted read keeps creation order.
  EXPECT_EQ(entries(readTable(TRUE)),
            (Entries{{2, "9.255.0.1"}, {2, "10.0.0.7"}, {3, "10.0.0.7"}, {2, "192.168.1.9"}}));
}

TEST_F(ArpTable, EntriesAreCreatedChangedAndDeletedWithWindowsResults) {
  auto entry = row(2, "192.168.1.20", 1, MIB_IPNET_TYPE_STATIC);
  // SetIpNetEntry only changes an existing entry and never creates one.
  EXPECT_EQ(SetIpNetEntry(&entry), ERROR_NOT_FOUND);
  EXPECT_EQ(CreateIpNetEntry(&entry), NO_ERROR);
  EXPECT_EQ(CreateIpNetEntry(&entry), ERROR_OBJECT_ALREADY_EXISTS);
  auto sameAddressElsewhere = row(3, "192.168.1.20", 1, MIB_IPNET_TYPE_STATIC);
  // Entries are keyed by interface and address together, so the same address on interface 3 is a
  // new entry and not a duplicate.
  EXPECT_EQ(CreateIpNetEntry(&sameAddressElsewhere), NO_ERROR);

  auto changed = row(2, "192.168.1.20", 9, MIB_IPNET_TYPE_STATIC);
  // Replaces the MAC only of the entry on interface 2, so the interface 3 row keeps its last byte
  // 1.
  EXPECT_EQ(SetIpNetEntry(&changed), NO_ERROR);
  auto rows = readTable(FALSE);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].bPhysAddr[5], 9);
  EXPECT_EQ(rows[1].bPhysAddr[5], 1);

  // Deletion needs only the interface and address, and the MAC and type are left zero.
  MIB_IPNETROW byAddress{};
  byAddress.dwIndex = 2;
  byAddress.dwAddr = inet_addr("192.168.1.20");
  EXPECT_EQ(DeleteIpNetEntry(&byAddress), NO_ERROR);
  EXPECT_EQ(DeleteIpNetEntry(&byAddress), ERROR_NOT_FOUND);
  EXPECT_EQ(DeleteIpNetEntry(nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(entries(readTable(FALSE)), (std::vector<std::pair<DWORD, std::string>>{{3, "192.168.1.20"}}));
}

TEST_F(ArpTable, MalformedRowsAreRefused) {
  struct Case {
    const char* what;
    MIB_IPNETROW row;
  };
  auto noMac = row(2, "192.168.1.20", 1);
  noMac.dwPhysAddrLen = 0;
  auto longMac = row(2, "192.168.1.20", 1);
  longMac.dwPhysAddrLen = MAXLEN_PHYSADDR + 1;
  // Each case differs from a valid row in one field only.
  const Case cases[] = {
      {"no interface", row(0, "192.168.1.20", 1)},
      {"no physical address", noMac},
      {"too long a physical address", longMac},
      {"address 0", row(2, "0.0.0.0", 1)},
      {"broadcast", row(2, "255.255.255.255", 1)},
      {"loopback", row(2, "127.0.0.1", 1)},
      {"invalid type", row(2, "192.168.1.20", 1, MIB_IPNET_TYPE_INVALID)},
      {"unknown type", row(2, "192.168.1.20", 1, 9)},
  };
  for (auto c : cases) {
    EXPECT_EQ(CreateIpNetEntry(&c.row), ERROR_INVALID_PARAMETER) << c.what;
    // Set validates the row before looking it up, so it returns ERROR_INVALID_PARAMETER rather
    // than ERROR_NOT_FOUND.
    EXPECT_EQ(SetIpNetEntry(&c.row), ERROR_INVALID_PARAMETER) << c.what;
  }
  EXPECT_EQ(CreateIpNetEntry(nullptr), ERROR_INVALID_PARAMETER);
  ULONG size = 0;
  // None of the refused calls left an entry behind.
  EXPECT_EQ(GetIpNetTable(nullptr, &size, TRUE), ERROR_NO_DATA);
}

TEST_F(ArpTable, IsOneTableForEveryProcessOfTheMachine) {
  // The entry is made in another process and must then be visible here.
  ASSERT_TRUE(inChild([] {
    auto entry = row(2, "192.168.1.20", 1, MIB_IPNET_TYPE_STATIC);
    return CreateIpNetEntry(&entry) == NO_ERROR;
  }));
  EXPECT_EQ(entries(readTable(TRUE)), (std::vector<std::pair<DWORD, std::string>>{{2, "192.168.1.20"}}));

  // Entries made from two processes at once all stay.
  ASSERT_TRUE(inTwoProcesses([](bool inChild) {
    bool made = true;
    // Each process makes 20 entries on its own subnet, so with the one from the child the sorted
    // table holds 20 + 20 + 1 = 41.
    for (BYTE i = 1; i <= 20; ++i) {
      const std::string address = (inChild ? "10.0.1." : "10.0.2.") + std::to_string(i);
      auto entry = row(2, address.c_str(), i);
      made &= CreateIpNetEntry(&entry) == NO_ERROR;
    }
    return made;
  }));
  EXPECT_EQ(readTable(TRUE).size(), 41u);
}

}  // namespace
