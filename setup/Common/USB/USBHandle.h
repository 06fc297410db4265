// The maker's USB printer interfaces: their enumeration with the spooler port
// name of each (USB001...), and one open interface that takes I/O control
// requests.
#pragma once

#include <win/cstring.h>
#include <win/kernel.h>

#include <vector>

struct tagUSBDevice {
  CString strDevicePath;  // what PUSBHandle::Open opens
  CString strPortName;    // "Base Name" and "Port Number" as "%s%.3d"; empty without a registry key
};
using USBDeviceList = std::vector<tagUSBDevice>;

// The maker's hardware ids, as they occur in a device path.
inline constexpr const wchar_t* kMakerHardwareIds[] = {L"VID_1C4E&PID_0462", L"VID_1C4E&PID_0463"};

// The upper-cased path holds one of the maker's ids.
bool MatchesHardwareId(const CString& devicePath);

// Appends every present USB printer interface of the maker; answers the
// number of interfaces looked at.
int EnumUsbPrinterPorts(USBDeviceList& list);

// One open USB printer interface, closed when it goes.
class PUSBHandle {
 public:
  PUSBHandle() = default;
  ~PUSBHandle() { Close(); }
  PUSBHandle(const PUSBHandle&) = delete;
  PUSBHandle& operator=(const PUSBHandle&) = delete;

  // 1 when the interface opened; 0 for an empty path or a failed open.
  int Open(const CString& devicePath);
  void Close();
  HANDLE Handle() const { return m_handle; }
  // One DeviceIoControl request; a request the driver leaves pending counts
  // as failed.
  BOOL Control(DWORD code, const void* input, DWORD inputSize, void* output, DWORD outputSize, DWORD* returned);

 private:
  CString m_path;
  HANDLE m_handle = INVALID_HANDLE_VALUE;
};
