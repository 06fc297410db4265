// Publishing interfaces, listing them through SetupDi*, and the printing
// class's registry values.
#include "../files/forked.h"
#include "../files/held_opens.h"
#include "../files/stopped_process.h"
#include "devices_support.h"

#include <platform/registry.h>
#include <win/registry.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <future>

namespace devices_test {
namespace {

using platform::usb::InterfaceClass;

// Every request gets a Stalled reply with an empty payload; the tests here only need the server's
// socket path.
Answer nothing(const wire::Request&) { return stall(); }

class Interfaces : public DevicesTest {};

TEST_F(Interfaces, NoInterfaceGivesAnEmptySet) {
  EXPECT_TRUE(listPaths(GUID_DEVINTERFACE_USBPRINT).empty());
  EXPECT_TRUE(listPaths(GUID_DEVINTERFACE_IMAGE).empty());
}

// The printer and scanner share one device name, and "another device" differs from both.
TEST_F(Interfaces, DevicePathsHaveWindowsFormAndPairByDevice) {
  WireServer server(socketPath("s"), nothing);
  const std::wstring printer = publishPrinter(server, 1, L"V52000012345");
  const std::wstring scanner = publishScanner(server, L"V52000012345");
  const std::wstring other = publishScanner(server, L"another device");
  ASSERT_FALSE(printer.empty());
  EXPECT_TRUE(printer.starts_with(L"\\\\?\\usb#vid_1c4e&pid_0463&mi_00#6&")) << printer;
  EXPECT_TRUE(printer.ends_with(L"&0&0000#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}")) << printer;
  EXPECT_TRUE(scanner.ends_with(L"&0&0001#{6bdd1fc6-810f-11d0-bec7-08002be2092f}")) << scanner;
  // The 12 characters after the hardware id name the physical device.
  ASSERT_GT(printer.size(), 45u);
  EXPECT_EQ(printer.substr(32, 12), scanner.substr(32, 12));
  EXPECT_NE(printer.substr(32, 12), other.substr(32, 12));
  EXPECT_EQ(listPaths(GUID_DEVINTERFACE_USBPRINT), std::vector<std::wstring>{printer});
  // Scanners are listed in publication order.
  EXPECT_EQ(listPaths(GUID_DEVINTERFACE_IMAGE), (std::vector<std::wstring>{scanner, other}));
}

// A machine folder refused for a while (opened to all users) fails the
// listing of a class's interfaces and devices with ERROR_ACCESS_DENIED, never
// as a machine without them. Made private again, the printer is listed.
TEST_F(Interfaces, ListingFailsWhileTheMachineFolderIsRefused) {
  WireServer server(socketPath("s"), nothing);
  const std::wstring printer = publishPrinter(server);
  ASSERT_FALSE(printer.empty());
  // Opening the machine folder to all users is what makes it refused.
  ASSERT_EQ(::chmod(machine().c_str(), 0777), 0);
  // Checked both as an interface listing and as a setup-class device listing.
  for (const DWORD flags : {DWORD{DIGCF_PRESENT | DIGCF_DEVICEINTERFACE}, DWORD{DIGCF_PRESENT}}) {
    // Cleared so the check below sees an error set by this call only.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(SetupDiGetClassDevsW(&GUID_DEVINTERFACE_USBPRINT, nullptr, nullptr, flags), INVALID_HANDLE_VALUE)
        << flags;
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << flags;
  }
  // Mode 0700 makes the folder private again.
  ASSERT_EQ(::chmod(machine().c_str(), 0700), 0);
  EXPECT_EQ(listPaths(GUID_DEVINTERFACE_USBPRINT), std::vector<std::wstring>{printer});
}

TEST_F(Interfaces, RefusesUnusableFieldsAndASecondPublicationOfOnePath) {
  WireServer server(socketPath("s"), nothing);
  using platform::usb::publishInterface;
  // Refused in turn: an empty hardware id, a '#' or a backslash in it, and an empty socket path.
  // '#' and '\' separate the parts of device paths and instance ids.
  EXPECT_TRUE(publishInterface({InterfaceClass::Printer, L"", L"d", server.path(), 1, L""}).empty());
  EXPECT_TRUE(publishInterface({InterfaceClass::Printer, L"VID_1#2", L"d", server.path(), 1, L""}).empty());
  EXPECT_TRUE(publishInterface({InterfaceClass::Printer, L"VID_1\\2", L"d", server.path(), 1, L""}).empty());
  EXPECT_TRUE(publishInterface({InterfaceClass::Printer, L"VID_1", L"d", "", 1, L""}).empty());
  EXPECT_FALSE(publishPrinter(server).empty());
  // The same fields give the same path, which is already present.
  EXPECT_TRUE(publishPrinter(server).empty()) << "already present";
  EXPECT_EQ(listPaths(GUID_DEVINTERFACE_USBPRINT).size(), 1u);
}

TEST_F(Interfaces, ASetIsASnapshotAndTheNextShowsChanges) {
  WireServer server(socketPath("s"), nothing);
  const std::wstring first = publishPrinter(server, 1, L"A");
  // The set is taken while only the first printer exists.
  HDEVINFO before =
      SetupDiGetClassDevsW(&GUID_DEVINTERFACE_USBPRINT, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  const std::wstring late = publishPrinter(server, 2, L"B");
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = sizeof data;
  EXPECT_TRUE(SetupDiEnumDeviceInterfaces(before, nullptr, &GUID_DEVINTERFACE_USBPRINT, 0, &data));
  // Index 1 does not exist in the old set, although a second printer is now published.
  EXPECT_FALSE(SetupDiEnumDeviceInterfaces(before, nullptr, &GUID_DEVINTERFACE_USBPRINT, 1, &data));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
  SetupDiDestroyDeviceInfoList(before);

  EXPECT_EQ(listPaths(GUID_DEVINTERFACE_USBPRINT), (std::vector<std::wstring>{first, late}));
  EXPECT_TRUE(platform::usb::withdrawInterface(first));
  EXPECT_FALSE(platform::usb::withdrawInterface(first)) << "no longer present";
  EXPECT_EQ(listPaths(GUID_DEVINTERFACE_USBPRINT), std::vector<std::wstring>{late});
  const std::wstring again = publishPrinter(server, 1, L"A");
  // Republishing identical fields gives back the identical path.
  EXPECT_EQ(again, first);
  // The republished printer lists after the one that stayed.
  EXPECT_EQ(listPaths(GUID_DEVINTERFACE_USBPRINT), (std::vector<std::wstring>{late, first})) << "in publication order";
}

// A process stopped while it publishes holds the lock of the devices'
// publications: another publication fails within the wait that every lock
// of the machine state has, a withdrawal, which takes no lock, still goes,
// and once the holder is gone publications go again.
TEST_F(Interfaces, APublisherStoppedOnTheWayFailsOthersPublicationsWithinTheWait) {
  WireServer server(socketPath("s"), nothing);
  const std::wstring first = publishPrinter(server, 1, L"A");
  ASSERT_FALSE(first.empty());
  platform::clock::setSpeed(1000);  // the wait's 20 s of the clock: its real 2 s at least
  // The child takes the whole-file lock on devices/.lock and is then held stopped, keeping the
  // lock.
  StoppedProcess holder([&] { return lockWholeFile(machine() / "devices" / ".lock", O_RDWR | O_CREAT); });
  ASSERT_TRUE(holder.stopped());
  // Run on another thread so a publication that never returns can be bounded.
  auto published = std::async(std::launch::async, [&] { return publishPrinter(server, 2, L"B"); });
  if (published.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
    ADD_FAILURE() << "the publication waits for ever";
    // Killing the holder releases the publication, so get() below cannot block forever.
    holder.end(SIGKILL);
  }
  // An empty path means the publication failed.
  EXPECT_EQ(published.get(), L"");
  EXPECT_TRUE(platform::usb::withdrawInterface(first));

  ASSERT_TRUE(holder.end(SIGKILL));
  const std::wstring late = publishPrinter(server, 2, L"B");
  EXPECT_FALSE(late.empty());
  EXPECT_EQ(listPaths(GUID_DEVINTERFACE_USBPRINT), std::vector<std::wstring>{late});
}

// A record this process may read but not write (root without the
// capabilities that let it write any file) is still listed, and a new
// publication is numbered past it rather than put in its place.
TEST_F(Interfaces, ARecordThatMayNotBeWrittenIsListedAndKept) {
  WireServer server(socketPath("s"), nothing);
  // Dropping a capability in a separate process leaves the test process's own capabilities
  // untouched. Exit codes 10 and 11 mark failed setup; 1 to 3 mark failed checks.
  Forked child([&] {
    const std::wstring first = publishPrinter(server, 1, L"A");
    if (first.empty()) return 10;
    // Every .usb record becomes readable by its owner only.
    for (const auto& entry : std::filesystem::directory_iterator(machine() / "devices"))
      if (entry.path().extension() == ".usb")
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_read);
    // Version 3 uses two data words; pid 0 means the calling process.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return 11;
    // Only the effective set loses the capability. Its number is below 32, so its bit lies in the
    // first word.
    data[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
    if (::syscall(SYS_capset, &header, data) != 0) return 11;
    if (listPaths(GUID_DEVINTERFACE_USBPRINT) != std::vector<std::wstring>{first}) return 1;  // not listed
    const std::wstring second = publishPrinter(server, 2, L"B");
    if (second.empty()) return 2;
    return listPaths(GUID_DEVINTERFACE_USBPRINT) == std::vector<std::wstring>{first, second} ? 0 : 3;
  });
  // Zero means the record was listed and the new publication was numbered past it.
  EXPECT_EQ(child.exitCode(), 0);
}

TEST_F(Interfaces, DetailFollowsTheSizeQueryRules) {
  WireServer server(socketPath("s"), nothing);
  const std::wstring path = publishPrinter(server);
  HDEVINFO set =
      SetupDiGetClassDevsW(&GUID_DEVINTERFACE_USBPRINT, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = sizeof data;
  ASSERT_TRUE(SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_USBPRINT, 0, &data));
  EXPECT_TRUE(data.InterfaceClassGuid == GUID_DEVINTERFACE_USBPRINT);
  EXPECT_EQ(data.Flags, SPINT_ACTIVE);

  DWORD needed = 0;
  EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &needed, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // The size is the offset of DevicePath plus the path and its terminator in WCHARs; for example,
  // an 80-character path needs that offset plus 81 WCHARs.
  EXPECT_EQ(needed, offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) + (path.size() + 1) * sizeof(WCHAR));

  // Eight guard bytes of 0xEE past the asked size reveal any overrun.
  std::vector<std::uint8_t> block(needed + 8, 0xEE);
  auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(block.data());
  detail->cbSize = needed;  // the record's size, not the buffer's, is expected
  EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, needed, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
  detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
  // One WCHAR short of the asked size, the terminator does not fit.
  EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, needed - sizeof(WCHAR), nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_TRUE(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, needed, nullptr, nullptr));
  EXPECT_EQ(std::wstring(detail->DevicePath), path);
  EXPECT_EQ(block[needed], 0xEE) << "nothing written past the size asked for";

  SP_DEVICE_INTERFACE_DATA wrong = data;
  // A cbSize of 4 matches no record size and is refused.
  wrong.cbSize = 4;
  EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_USBPRINT, 0, &wrong));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
  EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
  // A destroyed set is an invalid handle, whether destroyed again or enumerated.
  EXPECT_FALSE(SetupDiDestroyDeviceInfoList(set));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_USBPRINT, 0, &data));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Interfaces, InstanceIdComesFromTheInterfacePath) {
  WireServer server(socketPath("s"), nothing);
  const std::wstring path = publishScanner(server, L"V52000012345");
  HDEVINFO set =
      SetupDiGetClassDevsW(&GUID_DEVINTERFACE_IMAGE, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = sizeof data;
  ASSERT_TRUE(SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_IMAGE, 0, &data));
  std::vector<std::uint8_t> block(1024);
  auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(block.data());
  detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  ASSERT_TRUE(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, 1024, nullptr, &device));

  DWORD needed = 0;
  EXPECT_FALSE(SetupDiGetDeviceInstanceIdW(set, &device, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // The reported count includes the terminator, which resize drops below.
  std::wstring id(needed, L'\0');
  ASSERT_TRUE(SetupDiGetDeviceInstanceIdW(set, &device, id.data(), needed, nullptr));
  id.resize(needed - 1);
  // \\?\usb#vid_1c4e&pid_0463&mi_01#6&xxxxxxxx&0&0001#{class}
  std::wstring expected = path.substr(4, path.rfind(L"#{") - 4);
  for (wchar_t& c : expected) c = c == L'#' ? L'\\' : static_cast<wchar_t>(towupper(c));
  EXPECT_EQ(id, expected);
  EXPECT_TRUE(id.starts_with(L"USB\\VID_1C4E&PID_0463&MI_01\\6&")) << id;
  // A zeroed record has a cbSize of 0 and is refused as a parameter.
  SP_DEVINFO_DATA unfilled{};
  EXPECT_FALSE(SetupDiGetDeviceInstanceIdW(set, &unfilled, id.data(), needed, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetupDiDestroyDeviceInfoList(set);
}

TEST_F(Interfaces, ClassesWithoutInterfacesAndBadFlags) {
  const GUID unknown = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  EXPECT_TRUE(listPaths(unknown).empty());
  // A null class asked for with DIGCF_DEVICEINTERFACE is expected to fail with
  // ERROR_INVALID_FLAGS.
  EXPECT_EQ(SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  // Without DIGCF_DEVICEINTERFACE the GUID names a setup class: its devices, no interfaces.
  HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_USBPRINT, nullptr, nullptr, DIGCF_PRESENT);
  ASSERT_NE(set, INVALID_HANDLE_VALUE);
  SP_DEVICE_INTERFACE_DATA data{sizeof data, {}, 0, 0};
  EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_USBPRINT, 0, &data));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
  SetupDiDestroyDeviceInfoList(set);
}

// The key and values a monitor reads to learn an interface's port.
std::optional<std::wstring> portOf(const std::wstring& path, std::wstring* description = nullptr) {
  std::wstring key = L"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{28d78fad-5a12-11d1-ae5b-0000f803a8c2}\\";
  for (wchar_t c : path) key += c == L'\\' ? L'#' : c;
  key += L"\\#\\Device Parameters";
  HKEY parameters = nullptr;
  // No key yields nullopt; that is how scanners and unknown paths show.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &parameters) != ERROR_SUCCESS) return std::nullopt;
  wchar_t text[64] = {};
  // Sizes are in bytes: text holds 64 wide characters.
  DWORD size = sizeof text, number = 0, type = 0;
  EXPECT_EQ(RegQueryValueExW(parameters, L"Port Description", nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
            ERROR_SUCCESS);
  if (description) *description = text;
  // Reset, because the previous query overwrote size with the bytes it returned.
  size = sizeof number;
  EXPECT_EQ(RegQueryValueExW(parameters, L"Port Number", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  RegCloseKey(parameters);
  wchar_t name[16];
  // %.3u pads to three digits, so 1 gives USB001 and 12 gives USB012.
  std::swprintf(name, 16, L"USB%.3u", number);
  return name;
}

TEST_F(Interfaces, PrinterPortsAreInTheClassRegistryKey) {
  WireServer server(socketPath("s"), nothing);
  const std::wstring one = publishPrinter(server, 1, L"A"), three = publishPrinter(server, 3, L"B");
  std::wstring description;
  EXPECT_EQ(portOf(one, &description), L"USB001");
  EXPECT_EQ(description, L"ORVAN VX 5200");
  EXPECT_EQ(portOf(three), L"USB003");
  EXPECT_EQ(platform::usb::portName(three), L"USB003");
  // Unnumbered printers take the lowest free numbers; a device plugged in again keeps its own.
  const std::wstring two = publishPrinter(server, 0, L"C"), four = publishPrinter(server, 0, L"D");
  EXPECT_EQ(portOf(two), L"USB002");
  EXPECT_EQ(portOf(four), L"USB004");
  platform::usb::withdrawInterface(two);
  // The registry keeps the number after the interface is withdrawn.
  EXPECT_EQ(portOf(two), L"USB002") << "kept after unplugging";
  publishPrinter(server, 0, L"C");
  EXPECT_EQ(portOf(two), L"USB002");
  // The scanner's path has no printer-class key, so portOf gives nullopt.
  EXPECT_FALSE(portOf(publishScanner(server))) << "no printer key for a scanner";
  EXPECT_EQ(platform::usb::portName(L"\\\\?\\usb#nothing"), L"");
}

// A registry that cannot be read at the moment a printer is plugged in is
// no registry without its number: the publication fails, where the device
// plugged in again took another number, and a new device one that another
// device holds. Each case refuses one read of the hive (held at its open):
// a device's own number, then the numbers in use.
TEST_F(Interfaces, APortNumberThatCannotBeReadIsNeverTakenForNone) {
  WireServer server(socketPath("s"), nothing);
  // C takes USB001 and is then withdrawn, so its number lives only in the registry.
  const std::wstring plugged = publishPrinter(server, 0, L"C");
  ASSERT_EQ(portOf(plugged), L"USB001");
  platform::usb::withdrawInterface(plugged);
  const std::filesystem::path hive = machine() / "registry" / "HKEY_LOCAL_MACHINE";
  const struct {
    const char* what;
    const wchar_t* device;
    int refused;  // which open of the hive fails
  } cases[] = {{"the device plugged in again", L"C", 0}, {"a new device", L"E", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A stamp of whole seconds never vouches for what was read of the hive:
    // each call reads it.
    const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr), 0}};
    // The access time is kept, and the modification time becomes the current whole second.
    ASSERT_EQ(::utimensat(AT_FDCWD, hive.c_str(), times, 0), 0);
    // Opens of the hive are counted from 0; only the one numbered c.refused fails.
    HeldOpens held(hive, [&](int open) { return open != c.refused; });
    if (!held.made()) GTEST_SKIP() << held.whyNot();
    EXPECT_TRUE(publishPrinter(server, 0, c.device).empty());
    // Checks that the refused open was actually reached during the publication.
    EXPECT_GT(held.opens(), c.refused);
  }
  // Nothing was taken in the failed attempts: C keeps USB001 and E gets the next free number.
  EXPECT_EQ(portOf(publishPrinter(server, 0, L"C")), L"USB001");
  EXPECT_EQ(portOf(publishPrinter(server, 0, L"E")), L"USB002");
}

TEST_F(Interfaces, InterfaceRegistryKeyHoldsBaseNameAndNumber) {
  WireServer server(socketPath("s"), nothing);
  publishPrinter(server, 12);
  publishScanner(server);
  for (const GUID* guid : {&GUID_DEVINTERFACE_USBPRINT, &GUID_DEVINTERFACE_IMAGE}) {
    HDEVINFO set = SetupDiGetClassDevsW(guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(set, nullptr, guid, 0, &data));
    // Printers have an interface key holding Base Name and Port Number; scanners have none.
    HKEY key = SetupDiOpenDeviceInterfaceRegKey(set, &data, 0, KEY_READ);
    if (guid == &GUID_DEVINTERFACE_IMAGE) {
      // Failure is reported as INVALID_HANDLE_VALUE cast to HKEY, with ERROR_FILE_NOT_FOUND.
      EXPECT_EQ(key, reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE));
      EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    } else {
      ASSERT_NE(key, reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE));
      wchar_t base[16] = {};
      // size is in bytes and is reset before the second query.
      DWORD size = sizeof base, number = 0;
      EXPECT_EQ(RegQueryValueExW(key, L"Base Name", nullptr, nullptr, reinterpret_cast<BYTE*>(base), &size),
                ERROR_SUCCESS);
      EXPECT_STREQ(base, L"USB");
      size = sizeof number;
      EXPECT_EQ(RegQueryValueExW(key, L"Port Number", nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size),
                ERROR_SUCCESS);
      EXPECT_EQ(number, 12u);
      RegCloseKey(key);
    }
    SetupDiDestroyDeviceInfoList(set);
  }
}

TEST_F(Interfaces, AnInterfaceEndsWithTheProcessThatPublishedIt) {
  WireServer server(socketPath("s"), nothing);
  // The path is computed without publishing. The description and port differ from the child's
  // publication and the re-publication below, yet both are expected to give this path.
  const std::wstring path =
      platform::usb::devicePath({InterfaceClass::Printer, L"VID_1C4E&PID_0463&MI_00", L"child", server.path(), 5, L""});
  ASSERT_TRUE(inChild([&] {
    return !publishPrinter(server, 5, L"child").empty() && listPaths(GUID_DEVINTERFACE_USBPRINT).size() == 1;
  }));
  // Once the child has exited, its interface is gone from the listing and cannot be opened.
  EXPECT_TRUE(listPaths(GUID_DEVINTERFACE_USBPRINT).empty());
  EXPECT_EQ(openDevice(path), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(publishPrinter(server, 0, L"child"), path) << "published again in this process";
}

}  // namespace
}  // namespace devices_test
