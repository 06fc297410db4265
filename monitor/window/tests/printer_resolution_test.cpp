/*
 * Tests how a queue's port is turned into the names the monitor uses, and the state it keeps.
 * ResolvePortAddress looks the port up under the system's Standard TCP/IP, LPR and Internet print
 * port keys and picks a value by OS code. QueuePortObjects and AddressPortObjects form channel,
 * mutex and event names. The instance file maps a port to a window handle in the temporary folder.
 * StorePrinterChoice and ReadSavedPrinter keep the chosen port and printer under the current user,
 * and the hive tests read and rewrite ScopedMachine's registry files.
 */
#include "PrinterResolution.h"
#include "SavedPrinter.h"

#include "held_opens.h"
#include "scoped_machine.h"
#include "test_print.h"

#include <platform/machine.h>
#include <platform/registry.h>
#include <platform/ui.h>
#include <platform/window_manager.h>
#include <win/files.h>
#include <win/profile.h>
#include <win/registry.h>

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

constexpr const wchar_t* kTcpPorts =
    L"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports";
constexpr const wchar_t* kLprPorts = L"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\LPR Port\\Ports";
constexpr const wchar_t* kInternetPorts =
    L"SYSTEM\\CurrentControlSet\\Control\\Print\\Providers\\Internet Print Provider\\Ports";

// Writes one string value under the port's subkey. A failed ASSERT inside this void helper returns
// from the helper only, and the test carries on.
void addMonitorPort(const wchar_t* ports, const std::wstring& port, const wchar_t* value, const std::wstring& data) {
  ASSERT_TRUE(platform::registry::setString(HKEY_LOCAL_MACHINE, std::wstring(ports) + L"\\" + port, value, data));
}

class PortResolution : public ScopedMachine {};

TEST_F(PortResolution, StandardTcpIpPortsGiveTheValueOfTheSystem) {
  addMonitorPort(kTcpPorts, L"IP_10.0.0.5", L"HostName", L"printer.local");
  addMonitorPort(kTcpPorts, L"IP_10.0.0.5", L"IPAddress", L"10.0.0.5");
  addMonitorPort(kTcpPorts, L"IP_10.0.0.5", L"Server Name", L"server");
  addMonitorPort(kTcpPorts, L"NoAddress", L"HostName", L"named-host");
  addMonitorPort(kTcpPorts, L"NoAddress", L"IPAddress", L"");

  struct Case {
    const wchar_t* port;
    int osCode;
    const wchar_t* address;
  } cases[] = {{L"IP_10.0.0.5", 8, L"printer.local"},
               {L"IP_10.0.0.5", 7, L"10.0.0.5"},
               {L"IP_10.0.0.5", 4, L"server"},
               {L"NoAddress", 7, L"named-host"}};
  for (const auto& c : cases) {
    // The address is preset to "before" so each case shows that the resolver overwrote it.
    CString address = L"before";
    EXPECT_EQ(ResolvePortAddress(c.port, address, c.osCode), 1) << c.port;
    EXPECT_EQ(address, c.address) << c.port << " code " << c.osCode;
  }
}

TEST_F(PortResolution, LprAndInternetPortsAreNetworkPorts) {
  addMonitorPort(kLprPorts, L"lpr-office", L"HostName", L"10.1.2.3");
  ASSERT_TRUE(platform::registry::setString(
      HKEY_LOCAL_MACHINE, std::wstring(kInternetPorts) + L"\\http://host.example/printers/x", L"", L""));
  CString address;
  EXPECT_EQ(ResolvePortAddress(L"lpr-office", address, 8), 1);
  EXPECT_EQ(address, L"10.1.2.3");
  EXPECT_EQ(ResolvePortAddress(L"http://host.example/printers/x", address, 8), 1);
  EXPECT_EQ(address, L"host.example");
}

TEST_F(PortResolution, OtherPortsLeaveTheAddressAlone) {
  addMonitorPort(kTcpPorts, L"IP_10.0.0.5", L"HostName", L"printer.local");
  CString address = L"kept";
  // USB001 is under none of the port keys, so the result is 0 and the address is untouched.
  EXPECT_EQ(ResolvePortAddress(L"USB001", address, 8), 0);
  EXPECT_EQ(address, L"kept");
  // Port names are compared exactly.
  EXPECT_EQ(ResolvePortAddress(L"ip_10.0.0.5", address, 8), 0);
  EXPECT_EQ(address, L"kept");
}

TEST_F(PortResolution, UnreadableOrOversizedValuesKeepTheAddress) {
  addMonitorPort(kTcpPorts, L"Empty", L"Unrelated", L"x");
  addMonitorPort(kTcpPorts, L"Long", L"HostName", std::wstring(200, L'h'));
  CString address = L"kept";
  // The port key exists, so the result is 1, but with no HostName value, or one of 200 characters
  // that is too long to read, the address stays as it was.
  EXPECT_EQ(ResolvePortAddress(L"Empty", address, 8), 1);
  EXPECT_EQ(address, L"kept");
  EXPECT_EQ(ResolvePortAddress(L"Long", address, 8), 1);
  EXPECT_EQ(address, L"kept");
}

// A ports key deleted by another program between the resolver's opening it
// and its reading the key's subkeys: the search ends (no port), where it
// asked for the next subkey for ever. The hive is replaced at the moment
// the resolver first opens it: that open reads the hive with the key, every
// read after it the hive without.
TEST_F(PortResolution, APortsKeyDeletedWhileSearchedEndsTheSearch) {
  ASSERT_TRUE(
      platform::registry::setString(HKEY_LOCAL_MACHINE, std::wstring(kInternetPorts) + L"\\http://other/x", L"", L""));
  // The hive file and a copy of it made without the Internet ports key. The original bytes are
  // written back so the hive on disk still has the key.
  const std::filesystem::path hive = machine() / "registry" / "HKEY_LOCAL_MACHINE", next = hive.string() + ".next";
  const std::string withKey = readFile(hive);
  ASSERT_TRUE(platform::registry::deleteTree(HKEY_LOCAL_MACHINE, kInternetPorts));
  writeFile(next, readFile(hive));
  writeFile(hive, withKey);

  // On the first open the callback renames the keyless copy over the hive. That open still reads
  // the old file, and any later reads see the new one.
  HeldOpens held(hive, [&](int open) { return open > 0 || ::rename(next.c_str(), hive.c_str()) == 0; });
  // Where opens cannot be held the test is skipped with the reason HeldOpens reports.
  if (!held.made()) GTEST_SKIP() << held.whyNot();
  EXPECT_TRUE(inChild([] {
    ::alarm(60);  // a search that never ends fails the test
    CString address = L"kept";
    return ResolvePortAddress(L"IP_10.0.0.5", address, 8) == 0 && address == L"kept";
  }));
  // The resolver opened the hive exactly once.
  EXPECT_EQ(held.opens(), 1);
}

TEST(PortNames, ChannelMutexAndEventNames) {
  const PortObjectNames queue = QueuePortObjects(L"HZM4V", L"USB001");
  EXPECT_EQ(queue.channel, L"Global\\HZM4VPUSB001");
  EXPECT_EQ(queue.mutexName, L"Global\\HZM4VPUSB001MutexInstance");
  EXPECT_EQ(queue.execEventName, L"Global\\HZM4VPUSB001ExecEvent");

  const CString longPort = CString(L'p', 60);
  EXPECT_EQ(BuildPrinterChannelName(L"OZK4U", longPort), CString(L"OZK4UP") + CString(L'p', 50));

  const PortObjectNames byAddress = AddressPortObjects(L"fe80::1%3");
  EXPECT_EQ(byAddress.channel, L"fe80::1%3");
  EXPECT_EQ(byAddress.mutexName, L"Global\\fe80::1%3MutexInstance");
  // Ports given by address get no exec event, and that name stays empty.
  EXPECT_TRUE(byAddress.execEventName.IsEmpty());

  // Everything from % on is dropped, and an address without a zone comes back as it is.
  EXPECT_EQ(AddressWithoutZone(L"fe80::1%3"), L"fe80::1");
  EXPECT_EQ(AddressWithoutZone(L"10.0.0.5"), L"10.0.0.5");
  EXPECT_EQ(DriverFilePrefixOf(L"C:\\Windows\\System32\\spool\\DRIVERS\\x64\\3\\HZM4VUI.DLL"), L"HZM4V");
  // The prefix is the first five characters of the file name after the last backslash, even when
  // that reaches into the extension, so OZK.DLL gives OZK.D.
  EXPECT_EQ(DriverFilePrefixOf(L"OZK.DLL"), L"OZK.D");
}

class InstanceFile : public ScopedMachine {};

TEST_F(InstanceFile, OneKeyPerPortInTheTemporaryFolder) {
  const CString path = GetTmpIniPath(L"HZM4V");
  wchar_t temp[1024] = {};
  ASSERT_GT(GetTempPathW(1024, temp), 0u);
  // The file is the prefix plus TMP.ini, placed directly in the path GetTempPathW returns, which
  // ends in a backslash.
  EXPECT_EQ(path, CString(temp) + L"HZM4VTMP.ini");

  EXPECT_EQ(ReadInstanceWindow(path, L"USB001"), nullptr);
  const HWND first = reinterpret_cast<HWND>(static_cast<LONG_PTR>(0x1234567));
  const HWND second = reinterpret_cast<HWND>(static_cast<LONG_PTR>(42));
  EXPECT_TRUE(WriteInstanceWindow(path, L"USB001", first));
  EXPECT_TRUE(WriteInstanceWindow(path, L"10.0.0.5", second));
  EXPECT_EQ(ReadInstanceWindow(path, L"USB001"), first);
  EXPECT_EQ(ReadInstanceWindow(path, L"10.0.0.5"), second);

  wchar_t value[64] = {};
  GetPrivateProfileStringW(L"TYVData", L"USB001", L"", value, 64, path);
  // Handles are stored as decimal text in section TYVData: 0x1234567 is 19088743.
  EXPECT_STREQ(value, L"19088743");
}

TEST_F(InstanceFile, ValuesThatNameNoHandleGiveNone) {
  const CString path = GetTmpIniPath(L"HZM4V");
  // A negative or non-numeric value, like an empty path, reads as no window.
  WritePrivateProfileStringW(L"TYVData", L"USB001", L"-5", path);
  WritePrivateProfileStringW(L"TYVData", L"USB002", L"junk", path);
  EXPECT_EQ(ReadInstanceWindow(path, L"USB001"), nullptr);
  EXPECT_EQ(ReadInstanceWindow(path, L"USB002"), nullptr);
  EXPECT_EQ(ReadInstanceWindow(L"", L"USB001"), nullptr);
}

class SavedPrinterStore : public ScopedMachine {};

TEST_F(SavedPrinterStore, NothingStoredUntilAChoiceIsStored) {
  EXPECT_FALSE(ReadSavedPrinter().has_value());
  // Nothing is read before the first store. A choice is stored as port then printer, and the
  // printer lands in the PrinterName value.
  ASSERT_TRUE(StorePrinterChoice({L"USB001", L"Office"}));
  const auto stored = ReadSavedPrinter();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->portName, L"USB001");
  EXPECT_EQ(stored->printerName, L"Office");
  EXPECT_EQ(platform::registry::getString(HKEY_CURRENT_USER, L"Software\\ORVAN\\MIRDTYVInformation", L"PrinterName"),
            L"Office");

  ASSERT_TRUE(StorePrinterChoice({L"10.0.0.5", NetworkPrinterMarker}));
  const auto byAddress = ReadSavedPrinter();
  ASSERT_TRUE(byAddress.has_value());
  EXPECT_EQ(byAddress->portName, L"10.0.0.5");
  EXPECT_EQ(byAddress->printerName, NetworkPrinterMarker);
  // The network marker is a two-character printer name, distinct from the cancel marker.
  EXPECT_EQ(NetworkPrinterMarker.GetLength(), 2);
  EXPECT_NE(NetworkPrinterMarker, SelectionCancelledMarker);
}

TEST_F(SavedPrinterStore, ValuesOverThirtyNineCharactersReadAsEmpty) {
  // A 40-character printer name is stored but reads back empty while the port reads normally. 39
  // characters is the longest that reads back whole.
  ASSERT_TRUE(StorePrinterChoice({L"USB001", CString(L'q', 40)}));
  const auto stored = ReadSavedPrinter();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->portName, L"USB001");
  EXPECT_TRUE(stored->printerName.IsEmpty());
  ASSERT_TRUE(StorePrinterChoice({L"USB001", CString(L'q', 39)}));
  EXPECT_EQ(ReadSavedPrinter()->printerName, CString(L'q', 39));
}

// A registry that will not take the choice (a hive a newer version wrote,
// read-only for good): the store says so with the registry's error, and a
// choice the user made is told in a box and in the trace.
TEST_F(SavedPrinterStore, AChoiceTheRegistryRefusesIsTold) {
  ASSERT_TRUE(StorePrinterChoice({L"USB001", L"Office"}));
  const std::filesystem::path hive = platform::machinePath("registry").value() / "HKEY_CURRENT_USER";
  std::string bytes;
  {
    std::ifstream in(hive, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string header = "ORVAN-REGISTRY 1";
  ASSERT_EQ(bytes.rfind(header, 0), 0u);
  // Only the header's version number changes, and the rest of the hive's bytes stay as they were,
  // so the earlier choice still reads back.
  std::ofstream(hive, std::ios::binary | std::ios::trunc) << "ORVAN-REGISTRY 2" << bytes.substr(header.size());

  EXPECT_FALSE(StorePrinterChoice({L"USB002", L"Other"}));
  // The refusal comes back as false, with ERROR_ACCESS_DENIED left in GetLastError.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  platform::trace::Capture trace;
  platform::ui::AnsweredBoxes boxes;
  // With a null owner, one box is shown holding the fixed message, a blank line and the system's
  // error text, and the trace gets the same on one line.
  StoreUserPrinterChoice(nullptr, {L"10.0.0.5", NetworkPrinterMarker});
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, L"Could not save the printer choice.\n\nAccess is denied.");
  EXPECT_TRUE(trace.contains(L"Could not save the printer choice: Access is denied."));
  // The refused store left the earlier USB001 choice in place.
  EXPECT_EQ(ReadSavedPrinter()->portName, L"USB001");
}

// The registry takes the new port but refuses the printer (a name of 32 MiB,
// more than a value may hold): the old port is put back as it was, also one
// this program reads as empty (too long, another type), or removed where there
// was none, so the stored choice stays the one the user made, and the store
// reports the registry's error.
TEST_F(SavedPrinterStore, APrinterTheRegistryRefusesLeavesTheOldChoiceWhole) {
  const wchar_t* const key = L"Software\\ORVAN\\MIRDTYVInformation";
  const struct {
    const char* what;
    std::optional<std::wstring> port;
    DWORD type;
  } cases[] = {
      {"a port read", L"USB001", REG_SZ},
      {"a port longer than is read", std::wstring(40, L'p'), REG_SZ},
      {"a port of another type", L"USB001", REG_EXPAND_SZ},
      {"no port", std::nullopt, REG_SZ},
  };
  // (32 << 20) bytes over 2-byte wide characters is 16,777,216 characters.
  const CString tooLong(L'q', static_cast<int>((32u << 20) / sizeof(wchar_t)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a key holding only PrinterName Office and, if the case has one, its
    // PortName of the given type.
    ASSERT_TRUE(platform::registry::deleteTree(HKEY_CURRENT_USER, key));
    ASSERT_TRUE(platform::registry::setString(HKEY_CURRENT_USER, key, L"PrinterName", L"Office"));
    if (c.port) {
      ASSERT_TRUE(platform::registry::setString(HKEY_CURRENT_USER, key, L"PortName", *c.port, c.type));
    }
    // The port write succeeds and then the printer write fails with ERROR_NOT_ENOUGH_QUOTA. The
    // checks below require the old PortName restored with its type, or absent when there was none.
    EXPECT_FALSE(StorePrinterChoice({L"USB002", tooLong}));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
    EXPECT_EQ(platform::registry::getString(HKEY_CURRENT_USER, key, L"PortName"), c.port);
    EXPECT_EQ(platform::registry::getString(HKEY_CURRENT_USER, key, L"PrinterName"), L"Office");
    HKEY opened = nullptr;
    DWORD type = 0;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &opened), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(opened, L"PortName", nullptr, &type, nullptr, nullptr),
              c.port ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    if (c.port) {
      EXPECT_EQ(type, c.type);
    }
    RegCloseKey(opened);
  }
}

// The entry is split at the first @ only, so later @ signs stay in the printer name. An entry
// without @ returns false and leaves the choice as it was.
TEST(PrinterEntry, SplitsAtTheFirstAt) {
  PrinterChoice choice;
  ASSERT_TRUE(SplitPrinterEntry(L"USB001@Office@2", choice));
  EXPECT_EQ(choice.portName, L"USB001");
  EXPECT_EQ(choice.printerName, L"Office@2");
  choice = {L"p", L"q"};
  EXPECT_FALSE(SplitPrinterEntry(L"Connect Printer", choice));
  EXPECT_EQ(choice.portName, L"p");
}

}  // namespace
