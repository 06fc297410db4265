// Quorra's scanner-list file (`LoadScannerList`): whatever it holds, the list
// read keeps only sound records (a known kind, flags of 0 or 1), each address
// once, at most 1,024 of them, each text inside its field; saved and read
// again, it is the same list.
#include "fuzz_support.h"

#include <ScannerList.h>

#include <platform/files.h>

#include <cstring>
#include <set>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring file = platform::windowsPath(fuzz::WriteInput("ScannerList.dat", data, size));
  std::vector<tagDeviceInfo> devices;
  if (LoadScannerList(file, devices) != ScannerListFile::kRead) {
    if (!devices.empty()) __builtin_trap();
    return 0;
  }
  if (devices.size() > 1024) __builtin_trap();
  std::set<std::wstring> addresses;
  for (const tagDeviceInfo& device : devices) {
    if (device.Kind < kDeviceSearched || device.Kind > kDeviceChecked) __builtin_trap();
    for (int32_t flag : {device.CapsValid, device.HasAdf, device.HasDuplex})
      if (flag != 0 && flag != 1) __builtin_trap();
    if (DeviceAddress(device).size() >= kDeviceAddressLength || DeviceName(device).size() >= kDeviceNameLength)
      __builtin_trap();
    if (!addresses.insert(DeviceAddress(device)).second) __builtin_trap();
  }
  const std::wstring saved = platform::windowsPath(fuzz::Workspace() / "saved.dat");
  std::vector<tagDeviceInfo> again;
  if (!SaveScannerList(saved, devices) || LoadScannerList(saved, again) != ScannerListFile::kRead ||
      again.size() != devices.size() ||
      (!devices.empty() && std::memcmp(again.data(), devices.data(), devices.size() * sizeof(tagDeviceInfo)) != 0))
    __builtin_trap();
  return 0;
}
