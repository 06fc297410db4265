// The ARP table in the machine-state folder.
#include <win/ipnet.h>

#include "../files/store_text.h"

#include <platform/files.h>
#include <platform/machine.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace platform::ipnet {
namespace {

// File format (files/store_text.h), one entry a line, in the order the entries
// were made:
//   ORVAN-ARP 1
//   <interface index> <address a.b.c.d> <physical address in hex> <type>
constexpr platform::detail::StoreFormat kFormat{"ORVAN-ARP", 1};

// unknownFields keeps its leading whitespace, because getline reads everything after the type.
// This is why serialize appends it with no separator.
struct Entry {
  MIB_IPNETROW row{};
  std::string unknownFields;  // what a newer store holds after the type, as stored
};

struct Table {
  std::vector<Entry> entries;
  // serialize writes these records after all the entries, so records mixed among entries in the
  // file are regrouped at the end.
  std::vector<std::string> unknownRecords;  // lines this version does not read, as stored, in order
};

std::optional<std::filesystem::path> tableFile() { return machineFile("ipnet", "arp"); }

// The bytes are read in memory order. dwAddr holds network order, so the first byte is the first
// octet.
std::string addressText(DWORD address) {
  const auto* bytes = reinterpret_cast<const BYTE*>(&address);
  return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
         std::to_string(bytes[3]);
}

bool parseAddress(const std::string& text, DWORD& address) {
  unsigned parts[4];
  char end = 0;
  if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3], &end) != 4) return false;
  auto* bytes = reinterpret_cast<BYTE*>(&address);
  for (int i = 0; i < 4; ++i) {
    if (parts[i] > 255) return false;
    bytes[i] = static_cast<BYTE>(parts[i]);
  }
  return true;
}

std::string hexText(const BYTE* bytes, DWORD length) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (DWORD i = 0; i < length; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 0xF];
  }
  return out;
}

bool parseHex(const std::string& text, MIB_IPNETROW& row) {
  // Odd lengths and more than MAXLEN_PHYSADDR bytes are rejected. For example, "00a1" gives
  // dwPhysAddrLen 2.
  if (text.size() % 2 || text.size() / 2 > MAXLEN_PHYSADDR) return false;
  row.dwPhysAddrLen = static_cast<DWORD>(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    unsigned byte = 0;
    if (std::sscanf(text.substr(i, 2).c_str(), "%2x", &byte) != 1) return false;
    row.bPhysAddr[i / 2] = static_cast<BYTE>(byte);
  }
  return true;
}

std::optional<Entry> readEntry(std::string_view line) {
  std::istringstream fields{std::string(line)};
  Entry entry;
  std::string address, hex;
  // Any missing or malformed field rejects the whole line, which parse then keeps as an unknown
  // record.
  if (!(fields >> entry.row.dwIndex >> address >> hex >> entry.row.dwType) ||
      !parseAddress(address, entry.row.dwAddr) || !parseHex(hex, entry.row))
    return std::nullopt;
  std::getline(fields, entry.unknownFields);
  return entry;
}

Table parse(const platform::detail::StoreText& text) {
  Table table;
  for (const auto line : text.records) {
    if (auto entry = readEntry(line))
      table.entries.push_back(std::move(*entry));
    else
      table.unknownRecords.emplace_back(line);
  }
  return table;
}

std::string serialize(const Table& table) {
  std::string out;
  for (const auto& [row, unknownFields] : table.entries)
    out += std::to_string(row.dwIndex) + " " + addressText(row.dwAddr) + " " +
           hexText(row.bPhysAddr, row.dwPhysAddrLen) + " " + std::to_string(row.dwType) + unknownFields + "\n";
  for (const auto& record : table.unknownRecords) (out += record) += '\n';
  return out;
}

std::vector<MIB_IPNETROW> currentRows() {
  std::string bytes;
  platform::detail::StoreText text;
  platform::detail::readStore(tableFile(), kFormat, bytes, text);
  std::vector<MIB_IPNETROW> rows;
  // Only parsed entries reach callers. Unknown records are dropped here but are kept by update.
  for (const auto& entry : parse(text).entries) rows.push_back(entry.row);
  return rows;
}

// Runs `change` on the table's entries under its lock; the table is written
// back when it answers NO_ERROR.
template <class Change>
DWORD update(Change change) {
  // result is set inside the editStore callback. When the callback returns false, the store is not
  // written, so a refused change leaves the file as it was. A store error takes precedence and is
  // converted from errno.
  DWORD result = NO_ERROR;
  const int error = platform::detail::editStore(tableFile(), kFormat,
                                                [&](const platform::detail::StoreText& text, std::string& records) {
                                                  auto table = parse(text);
                                                  result = change(table.entries);
                                                  if (result != NO_ERROR) return false;
                                                  records = serialize(table);
                                                  return true;
                                                });
  return error ? platform::errorFromErrno(error) : result;
}

DWORD hostOrder(DWORD networkOrder) {
  const auto* b = reinterpret_cast<const BYTE*>(&networkOrder);
  // Puts the first octet in the highest byte, so comparisons and the 127 check work whatever the
  // machine's byte order.
  return DWORD{b[0]} << 24 | DWORD{b[1]} << 16 | DWORD{b[2]} << 8 | b[3];
}

bool validRow(const MIB_IPNETROW* row) {
  if (!row || row->dwIndex == 0 || row->dwPhysAddrLen == 0 || row->dwPhysAddrLen > MAXLEN_PHYSADDR) return false;
  const DWORD address = hostOrder(row->dwAddr);
  if (address == 0 || address == 0xFFFFFFFF || address >> 24 == 127) return false;
  return row->dwType == MIB_IPNET_TYPE_OTHER || row->dwType == MIB_IPNET_TYPE_DYNAMIC ||
         row->dwType == MIB_IPNET_TYPE_STATIC;
}

auto sameEntry(const MIB_IPNETROW& row) {
  // Entries are keyed by interface index and address; the physical address and type are not
  // compared.
  return [&](const Entry& other) { return other.row.dwIndex == row.dwIndex && other.row.dwAddr == row.dwAddr; };
}

}  // namespace
}  // namespace platform::ipnet

using namespace platform::ipnet;

DWORD GetIpNetTable(PMIB_IPNETTABLE table, ULONG* size, BOOL order) {
  if (!size) return ERROR_INVALID_PARAMETER;
  auto rows = currentRows();
  // An empty table returns ERROR_NO_DATA before the buffer is checked, so *size is left unchanged.
  if (rows.empty()) return ERROR_NO_DATA;
  // The header up to the array, plus one row per entry.
  const std::size_t needed = offsetof(MIB_IPNETTABLE, table) + rows.size() * sizeof(MIB_IPNETROW);
  if (!table || *size < needed) {
    *size = static_cast<ULONG>(needed);
    return ERROR_INSUFFICIENT_BUFFER;
  }
  // A stable sort by address, then by interface index. Without order, rows come back in file
  // order.
  if (order)
    std::ranges::stable_sort(rows, [](const MIB_IPNETROW& a, const MIB_IPNETROW& b) {
      return std::pair(hostOrder(a.dwAddr), a.dwIndex) < std::pair(hostOrder(b.dwAddr), b.dwIndex);
    });
  table->dwNumEntries = static_cast<DWORD>(rows.size());
  std::ranges::copy(rows, table->table);
  return NO_ERROR;
}

DWORD CreateIpNetEntry(PMIB_IPNETROW row) {
  if (!validRow(row)) return ERROR_INVALID_PARAMETER;
  return update([&](std::vector<Entry>& entries) {
    // A duplicate key returns ERROR_OBJECT_ALREADY_EXISTS. A new entry is appended with no unknown
    // fields.
    if (std::ranges::any_of(entries, sameEntry(*row))) return ERROR_OBJECT_ALREADY_EXISTS;
    entries.push_back({*row, {}});
    return NO_ERROR;
  });
}

DWORD SetIpNetEntry(PMIB_IPNETROW row) {
  if (!validRow(row)) return ERROR_INVALID_PARAMETER;
  return update([&](std::vector<Entry>& entries) {
    const auto found = std::ranges::find_if(entries, sameEntry(*row));
    if (found == entries.end()) return ERROR_NOT_FOUND;
    // The whole row is replaced, but the stored entry's unknownFields are kept.
    found->row = *row;
    return NO_ERROR;
  });
}

DWORD DeleteIpNetEntry(PMIB_IPNETROW row) {
  // No validRow check is made here. Every entry matching the index and address is removed.
  if (!row) return ERROR_INVALID_PARAMETER;
  return update([&](std::vector<Entry>& entries) {
    return std::erase_if(entries, sameEntry(*row)) ? NO_ERROR : ERROR_NOT_FOUND;
  });
}
