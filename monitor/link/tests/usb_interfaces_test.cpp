/*
 * Checks how USB printer and still-image interfaces published through the LinkTest fixture are
 * listed in a USBDeviceList: a device path and a USBnnn port name for each printer, only an image
 * path for each scanner. A printer is listed only while the Port Number value under its Device
 * Parameters registry key exists.
 */
#include "Src/UsbInterfaces.h"

#include "link_fixture.h"

#include <platform/usb.h>
#include <win/registry.h>

namespace {

using linktest::LinkTest;

class UsbInterfaces : public LinkTest {
 protected:
  // Publishes an interface with hardware id MI_00 for a printer and MI_01 otherwise, a socket file
  // under machine_ and the given port number, and returns its non-empty device path.
  std::wstring Publish(platform::usb::InterfaceClass kind, const wchar_t* device, DWORD port) {
    platform::usb::Interface entry;
    entry.kind = kind;
    entry.hardwareId =
        kind == platform::usb::InterfaceClass::Printer ? L"VID_1C4E&PID_0463&MI_00" : L"VID_1C4E&PID_0463&MI_01";
    entry.device = device;
    entry.socket = machine_ / (std::wstring(device) + L".sock");
    entry.portNumber = port;
    entry.portDescription = L"Orvan printer port";
    std::wstring path = platform::usb::publishInterface(entry);
    EXPECT_FALSE(path.empty());
    return path;
  }
};

TEST_F(UsbInterfaces, NoPrinterGivesAnEmptyList) {
  // The list starts with three elements, so an empty result shows that enumeration replaces the
  // list rather than appending to it.
  USBDeviceList list(3);
  EXPECT_EQ(EnumUsbPrinterInterfaces(list), 0);
  EXPECT_TRUE(list.empty());
}

TEST_F(UsbInterfaces, PrintersAreListedWithTheirPortsInOrder) {
  std::wstring first = Publish(platform::usb::InterfaceClass::Printer, L"DEV1", 1);
  std::wstring second = Publish(platform::usb::InterfaceClass::Printer, L"DEV3", 3);
  USBDeviceList list;
  EXPECT_EQ(EnumUsbPrinterInterfaces(list), 2);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(std::wstring(list[0].strDevicePath), first);
  // Port number 1 gives "USB001" and 3 gives "USB003", as three zero-padded digits.
  EXPECT_EQ(std::wstring(list[0].strPortName), L"USB001");
  EXPECT_EQ(std::wstring(list[0].strPortDescription), L"Orvan printer port");
  EXPECT_EQ(std::wstring(list[1].strPortName), L"USB003");
  EXPECT_TRUE(list[1].strImagePath.IsEmpty());
}

TEST_F(UsbInterfaces, PrinterWithoutPortNumberDoesNotHideTheOthers) {
  std::wstring broken = Publish(platform::usb::InterfaceClass::Printer, L"DEV1", 1);
  Publish(platform::usb::InterfaceClass::Printer, L"DEV2", 2);
  // The registry key name uses the device path with each backslash turned into '#'.
  std::wstring devicePart = broken;
  std::replace(devicePart.begin(), devicePart.end(), L'\\', L'#');
  std::wstring key = L"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{28d78fad-5a12-11d1-ae5b-0000f803a8c2}\\" +
                     devicePart + L"\\#\\Device Parameters";
  HKEY handle = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ALL_ACCESS, &handle), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteValueW(handle, L"Port Number"), ERROR_SUCCESS);
  RegCloseKey(handle);

  USBDeviceList list;
  EXPECT_EQ(EnumUsbPrinterInterfaces(list), 2);  // both looked at
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(std::wstring(list[0].strPortName), L"USB002");
}

TEST_F(UsbInterfaces, StillImageInterfacesListOnlyTheirPaths) {
  Publish(platform::usb::InterfaceClass::Printer, L"DEV1", 1);
  std::wstring scanner = Publish(platform::usb::InterfaceClass::StillImage, L"DEV1", 0);
  USBDeviceList list;
  // Only the still-image interface is counted. Its path goes to strImagePath, and the upper-cased
  // path contains its hardware id.
  EXPECT_EQ(EnumUsbScannerInterfaces(list), 1);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(std::wstring(list[0].strImagePath), scanner);
  EXPECT_TRUE(list[0].strDevicePath.IsEmpty());
  CString image = list[0].strImagePath;
  image.MakeUpper();
  EXPECT_NE(std::wstring(image).find(L"VID_1C4E&PID_0463&MI_01"), std::wstring::npos);
}

TEST(OSVersionCode, LaterSystemsGiveCode8) {
  int code = -1;
  ASSERT_EQ(GetOSVersionCode(&code), 1);
  EXPECT_EQ(code, 8);
}

}  // namespace
