/*
 * Converts device records between their fixed UTF-16 fields and wide strings, decodes the
 * capability byte and reads and writes the scanner-list file. LoadScannerList reads no more than
 * the header plus 1,024 records. It copies each record out of the bytes, drops any that IsSound
 * rejects, ends both texts inside their fields and clamps NameLength to 0..255. It then adds the
 * record through AppendIfNew, so when two records share an address the first one wins.
 * SaveScannerList writes the header and then the records byte for byte.
 */
#include "ScannerList.h"

#include "FileAccess.h"

#include <platform/ext.h>
#include <win/base.h>

#include <algorithm>
#include <cstring>

namespace {

// A list of more scanners than any network offers is read no further.
constexpr size_t kMaxListedScanners = 1024;
// The header's count byte is never read back; the number of records comes from the file's length.
constexpr size_t kListHeaderSize = 4;

bool IsFlag(int32_t value) { return value == 0 || value == 1; }

// A record the page itself could have written: a known kind and flags.
bool IsSound(const tagDeviceInfo& device) {
  return device.Kind >= kDeviceSearched && device.Kind <= kDeviceChecked && IsFlag(device.CapsValid) &&
         IsFlag(device.HasAdf) && IsFlag(device.HasDuplex);
}

template <size_t N>
std::wstring FieldText(const char16_t (&field)[N]) {
  return platform::ext::fromUtf16Field(field);
}

}  // namespace

std::wstring DeviceAddress(const tagDeviceInfo& device) { return FieldText(device.Address); }
std::wstring DeviceName(const tagDeviceInfo& device) { return FieldText(device.Name); }

void SetDeviceAddress(tagDeviceInfo& device, std::wstring_view address) {
  platform::ext::toUtf16Field(device.Address, address);
}

void SetCapabilities(tagDeviceInfo& device, uint8_t caps) {
  device.CapsValid = (caps & 0x80) ? 1 : 0;
  // && binds tighter than ?:, so each flag needs the one before it. For example, 0x86 gives 1, 1,
  // 1, while 0x06 gives 0, 0, 0 because bit 7 is clear.
  device.HasAdf = device.CapsValid && (caps & 0x02) ? 1 : 0;
  device.HasDuplex = device.HasAdf && (caps & 0x04) ? 1 : 0;
}

bool AppendIfNew(std::vector<tagDeviceInfo>& devices, const tagDeviceInfo& device) {
  const std::wstring address = DeviceAddress(device);
  // A linear search over every listed address, which adds up to quadratic work over a full list of
  // 1,024 records.
  for (const tagDeviceInfo& known : devices)
    if (DeviceAddress(known) == address) return false;
  devices.push_back(device);
  return true;
}

ScannerListFile LoadScannerList(const std::wstring& path, std::vector<tagDeviceInfo>& devices) {
  if (path.empty()) return ScannerListFile::kNone;
  // This caps the read at 4 + 1,024 × 2,324 = 2,379,780 bytes.
  const auto bytes = quorra::ReadFileBytes(path, kListHeaderSize + kMaxListedScanners * sizeof(tagDeviceInfo));
  if (!bytes) return platform::ext::isReadFailure(GetLastError()) ? ScannerListFile::kUnread : ScannerListFile::kNone;
  if (bytes->size() < kListHeaderSize || (*bytes)[0] != 'D' || (*bytes)[1] != 'L') return ScannerListFile::kNone;
  // The caller's list is cleared only after the header passes, so a foreign file leaves that list
  // untouched.
  devices.clear();
  // A file of 4 + 2 × 2,324 + 100 bytes yields two records, and the last 100 bytes are ignored.
  for (size_t at = kListHeaderSize; at + sizeof(tagDeviceInfo) <= bytes->size(); at += sizeof(tagDeviceInfo)) {
    tagDeviceInfo device;
    std::memcpy(&device, bytes->data() + at, sizeof device);
    if (!IsSound(device)) continue;  // so it is not written back either
    device.Address[kDeviceAddressLength - 1] = u'\0';
    device.Name[kDeviceNameLength - 1] = u'\0';
    device.NameLength = std::clamp(device.NameLength, 0, 255);
    AppendIfNew(devices, device);
  }
  return ScannerListFile::kRead;
}

bool SaveScannerList(const std::wstring& path, const std::vector<tagDeviceInfo>& devices) {
  // Only the low 8 bits of the count fit, so 300 devices are written as 44.
  std::vector<uint8_t> bytes = {'D', 'L', static_cast<uint8_t>(devices.size() & 0xFF), 0};
  for (const tagDeviceInfo& device : devices) {
    const auto* record = reinterpret_cast<const uint8_t*>(&device);
    bytes.insert(bytes.end(), record, record + sizeof device);
  }
  return quorra::WriteFileBytes(path, bytes);
}
