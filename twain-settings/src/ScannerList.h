// The scanners the pages know: the device record, which is also the record
// of the scanner-list file kept from one opening of the pages to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum DeviceKind : int32_t {
  kDeviceSearched = 0,  // a network scanner that answered a search
  kDeviceUsb = 1,       // a still-image interface
  kDeviceChecked = 2,   // a network scanner that answered a request to its address
};
constexpr int kDeviceAddressLength = 1024;  // UTF-16 units
constexpr int kDeviceNameLength = 128;

// 2,324 bytes, little-endian, as in the scanner-list file.
struct tagDeviceInfo {
  int32_t Kind;
  char16_t Address[kDeviceAddressLength];
  int32_t CapsValid;
  int32_t HasAdf;
  int32_t HasDuplex;
  int32_t NameLength;
  char16_t Name[kDeviceNameLength];
};
static_assert(sizeof(tagDeviceInfo) == 2324);
static_assert(offsetof(tagDeviceInfo, CapsValid) == 2052);
static_assert(offsetof(tagDeviceInfo, Name) == 2068);

std::wstring DeviceAddress(const tagDeviceInfo& device);
std::wstring DeviceName(const tagDeviceInfo& device);
void SetDeviceAddress(tagDeviceInfo& device, std::wstring_view address);
// The capabilities from a status reply's byte 12: valid (bit 7), then ADF
// (bit 1) and, with an ADF, duplex (bit 2).
void SetCapabilities(tagDeviceInfo& device, uint8_t caps);
// Appends the device unless one with its address is listed.
bool AppendIfNew(std::vector<tagDeviceInfo>& devices, const tagDeviceInfo& device);

// The file: 'D', 'L', the record count (low 8 bits), 0, then the records. An
// incomplete last record ends the list, and the list ends after 1,024
// records; a record of an unknown kind or with a flag other than 0 or 1 is
// left out; every text is cut at the end of its field. A missing or foreign
// file is no list (so is an empty path: no file), and one that could not be
// read (the machine folder refused for a moment, an I/O error) is unread,
// with the last error saying why: what it holds must not be saved over.
enum class ScannerListFile { kRead, kNone, kUnread };
ScannerListFile LoadScannerList(const std::wstring& path, std::vector<tagDeviceInfo>& devices);
bool SaveScannerList(const std::wstring& path, const std::vector<tagDeviceInfo>& devices);
