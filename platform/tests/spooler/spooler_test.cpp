/*
 * Tests the emulated print spooler's read side through the winspool calls programs make, on a
 * machine ScopedMachine sets up for each test. Queues, drivers and ports are installed with
 * installQueue and installPort, then read back with EnumPrintersW, OpenPrinterW, GetPrinterW,
 * GetPrinterDriverW and EnumPortsW. Variable-size results follow the two-call pattern: a size
 * query with no buffer, then a buffer of that size, which enumerate and Enumerated wrap. Further
 * tests cover the registry keys ports leave for their monitors, a hive at its record bound, a
 * refused machine folder, installs from two processes and a store with damaged lines.
 */
#include "../../src/registry/store.h"
#include "../files/scoped_machine.h"

#include <platform/registry.h>
#include <platform/spooler.h>
#include <win/kernel.h>
#include <win/registry.h>
#include <win/winspool.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace platform::spooler;
using platform::registry::getString;

using Spooler = ScopedMachine;

// Two drivers for one model that differ in name, main DLL, data file and configuration DLL; both
// use version 3 and kEnvironment.
const Driver kPclDriver{
    L"ORVAN VX 520SN PCL", kEnvironment,  3, L"C:\\Windows\\System32\\spool\\DRIVERS\\x64\\3\\HZM4V.DLL",
    L"HZM4V.GPD",          L"HZM4VUI.DLL"};
const Driver kPsDriver{
    L"ORVAN VX 520SN PS", kEnvironment, 3, L"C:\\Windows\\System32\\spool\\DRIVERS\\x64\\3\\PSCRIPT5.DLL",
    L"OZK4V.PPD",         L"PS5UI.DLL"};

// Sets only the name and the attributes; every other field keeps Printer's defaults.
Printer queue(const std::wstring& name, DWORD attributes = PRINTER_ATTRIBUTE_LOCAL) {
  Printer printer;
  printer.name = name;
  printer.attributes = attributes;
  return printer;
}

// EnumPrintersW as the programs call it: the size first, then the records.
struct Enumerated {
  // Held as 64-bit words so the PRINTER_INFO_2W records at its start, which contain pointers, are
  // 8-byte aligned.
  std::vector<std::uint64_t> storage;  // aligned as the heap's blocks are
  // The byte count the call reported, which also bounds the texts laid out after the records.
  DWORD needed = 0;
  DWORD count = 0;
  // Valid for count records after a successful enumerate; with count 0 nothing is read, even when
  // storage is empty.
  const PRINTER_INFO_2W* records() const { return reinterpret_cast<const PRINTER_INFO_2W*>(storage.data()); }
  std::vector<std::wstring> names() const {
    std::vector<std::wstring> result;
    for (DWORD i = 0; i < count; ++i) result.emplace_back(records()[i].pPrinterName);
    return result;
  }
};

// If the first call succeeds, as it does on an empty spooler with needed 0, its result is returned
// as is. Otherwise it allocates needed / 8 + 1 words, which is always at least needed bytes:
// needed 1000 gives 126 words (1008 bytes), and needed 1001 gives 126 as well.
Enumerated enumerate(DWORD flags) {
  Enumerated result;
  if (EnumPrintersW(flags, nullptr, 2, nullptr, 0, &result.needed, &result.count)) return result;
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  result.storage.assign(result.needed / 8 + 1, 0);
  EXPECT_TRUE(EnumPrintersW(flags, nullptr, 2, reinterpret_cast<LPBYTE>(result.storage.data()), result.needed,
                            &result.needed, &result.count));
  return result;
}

// Checks that a string pointer lies in the text area between the end of the last record and
// needed, with room for one character. With two records the area starts 2 *
// sizeof(PRINTER_INFO_2W) bytes into storage, so a pointer into a record, or past the reported
// size, fails.
bool insideBuffer(const Enumerated& list, const wchar_t* text) {
  const auto* begin = reinterpret_cast<const char*>(list.storage.data()) + list.count * sizeof(PRINTER_INFO_2W);
  const auto* end = reinterpret_cast<const char*>(list.storage.data()) + list.needed;
  const auto* at = reinterpret_cast<const char*>(text);
  return at >= begin && at + sizeof(wchar_t) <= end;
}

HANDLE open(const wchar_t* name) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  // PRINTER_ACCESS_USE asks only to use the printer; a refused open gives null in place of a
  // handle.
  if (!OpenPrinterW(const_cast<LPWSTR>(name), &printer, &defaults)) return nullptr;
  return printer;
}

TEST_F(Spooler, AnEmptySpoolerListsNothingWithoutNeedingABuffer) {
  // Both are preset to 99 so the test sees the call succeed without a buffer and write both back
  // as 0 when there is nothing to list.
  DWORD needed = 99, count = 99;
  EXPECT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count));
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(count, 0u);
}

TEST_F(Spooler, EnumerationAsksForTheSizeFirstAndLaysTextsOutAfterTheRecords) {
  ASSERT_TRUE(installQueue(queue(L"Office"), kPclDriver, usbPort(L"USB001")));
  ASSERT_TRUE(installQueue(queue(L"Lab"), kPsDriver, tcpIpPort(L"IP_10.0.0.5", L"10.0.0.5")));

  // count starts at 7 so the test sees a failed size query reset it to 0.
  DWORD needed = 0, count = 7;
  ASSERT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(count, 0u);
  // More than two bare records, because the size also counts the texts the records point to.
  ASSERT_GT(needed, 2 * sizeof(PRINTER_INFO_2W));

  // One byte short is still too small, and the buffer is left alone.
  std::vector<std::uint64_t> buffer(needed / 8 + 1, 0);
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, reinterpret_cast<LPBYTE>(buffer.data()), needed - 1,
                             &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(buffer[0], 0u);

  const Enumerated list = enumerate(PRINTER_ENUM_LOCAL);
  ASSERT_EQ(list.count, 2u);
  const PRINTER_INFO_2W& office = list.records()[0];
  EXPECT_STREQ(office.pPrinterName, L"Office");
  EXPECT_STREQ(office.pPortName, L"USB001");
  EXPECT_STREQ(office.pDriverName, L"ORVAN VX 520SN PCL");
  // An empty share name comes back as an empty string rather than a null pointer, while
  // pServerName and pDevMode stay null.
  EXPECT_STREQ(office.pShareName, L"");
  EXPECT_STREQ(office.pPrintProcessor, L"winprint");
  EXPECT_STREQ(office.pDatatype, L"RAW");
  EXPECT_EQ(office.pServerName, nullptr);
  EXPECT_EQ(office.pDevMode, nullptr);
  EXPECT_EQ(office.Attributes, PRINTER_ATTRIBUTE_LOCAL);
  EXPECT_STREQ(list.records()[1].pPortName, L"IP_10.0.0.5");
  // Each of these text pointers, including the comment and the second record's parameters, must
  // point into the caller's buffer after the records.
  for (const auto* text :
       {office.pPrinterName, office.pPortName, office.pDriverName, office.pComment, list.records()[1].pParameters})
    EXPECT_TRUE(insideBuffer(list, text));
}

TEST_F(Spooler, ConnectionsAreListedOnlyWhenAskedForAndAfterTheLocalPrinters) {
  // This network connection is installed first yet listed last, and only when
  // PRINTER_ENUM_CONNECTIONS is asked for.
  ASSERT_TRUE(installQueue(queue(L"\\\\server\\Shared", PRINTER_ATTRIBUTE_NETWORK), kPclDriver, usbPort(L"NUL:")));
  ASSERT_TRUE(installQueue(queue(L"Office"), kPclDriver, usbPort(L"USB001")));
  // Plain has the shared attribute without the local bit and is still listed under
  // PRINTER_ENUM_LOCAL, so the listing does not go by the local bit.
  ASSERT_TRUE(installQueue(queue(L"Plain", PRINTER_ATTRIBUTE_SHARED), kPclDriver, usbPort(L"USB002")));
  EXPECT_EQ(enumerate(PRINTER_ENUM_LOCAL).names(), (std::vector<std::wstring>{L"Office", L"Plain"}));
  EXPECT_EQ(enumerate(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS).names(),
            (std::vector<std::wstring>{L"Office", L"Plain", L"\\\\server\\Shared"}));
  EXPECT_EQ(enumerate(PRINTER_ENUM_CONNECTIONS).names(), std::vector<std::wstring>{L"\\\\server\\Shared"});
}

TEST_F(Spooler, EnumerationRefusesWhatItDoesNotServe) {
  DWORD needed = 0, count = 0;
  // Level 4 is refused as an invalid level, a named server other than this machine as an invalid
  // name, and a missing count pointer as an invalid parameter.
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  wchar_t server[] = L"\\\\elsewhere";
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_NAME, server, 2, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// A machine folder refused for a while (opened to all users) fails every
// call that reads the spooler's store with ERROR_ACCESS_DENIED, never as an
// empty spooler: a caller that lists nothing would act on a loss that is not
// there. Made private again, the printer is back.
TEST_F(Spooler, ReadsFailWhileTheMachineFolderIsRefused) {
  ASSERT_TRUE(installQueue(queue(L"Office"), kPclDriver, usbPort(L"USB001")));
  ASSERT_TRUE(SetDefaultPrinterW(L"Office"));
  DWORD needed = 0, count = 0;
  // Each call passes no buffer, so with the printer installed an unrefused enumeration would fail
  // with ERROR_INSUFFICIENT_BUFFER; checking the error code is what tells a refusal apart.
  const struct {
    const char* name;
    std::function<BOOL()> call;
  } reads[] = {
      {"EnumPrintersW", [&] { return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count); }},
      {"EnumPortsW", [&] { return EnumPortsW(nullptr, 2, nullptr, 0, &needed, &count); }},
      {"EnumPrinterDriversW", [&] { return EnumPrinterDriversW(nullptr, nullptr, 3, nullptr, 0, &needed, &count); }},
      {"OpenPrinterW",
       [&] {
         HANDLE printer = nullptr;
         return OpenPrinterW(const_cast<LPWSTR>(L"Office"), &printer, nullptr);
       }},
      {"GetDefaultPrinterW", [&] { return GetDefaultPrinterW(nullptr, &needed); }},
  };
  // Mode 0777 opens the machine folder to all users, which makes every read of the store fail; the
  // 0700 below makes the folder private again.
  ASSERT_EQ(::chmod(machine().c_str(), 0777), 0);
  for (const auto& read : reads) {
    // Cleared first so an error code left by an earlier call cannot pass the check.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(read.call()) << read.name;
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << read.name;
  }
  ASSERT_EQ(::chmod(machine().c_str(), 0700), 0);
  // The printer is listed again once the folder is private.
  EXPECT_EQ(enumerate(PRINTER_ENUM_LOCAL).names(), std::vector<std::wstring>{L"Office"});
}

TEST_F(Spooler, ReinstallingAQueueMovesItToItsNewPort) {
  ASSERT_TRUE(installQueue(queue(L"Office"), kPclDriver, usbPort(L"USB001")));
  // The name matches without regard to case, so this call replaces Office and moves it to the new
  // port rather than adding a second queue.
  ASSERT_TRUE(installQueue(queue(L"OFFICE"), kPclDriver, tcpIpPort(L"IP_10.0.0.5", L"10.0.0.5")));
  const Enumerated list = enumerate(PRINTER_ENUM_LOCAL);
  ASSERT_EQ(list.count, 1u);
  EXPECT_STREQ(list.records()[0].pPortName, L"IP_10.0.0.5");
  EXPECT_EQ(contents().ports.size(), 2u);  // the old port stays installed

  // Removal also ignores case, and a second removal of the same queue returns false.
  EXPECT_TRUE(removeQueue(L"office"));
  EXPECT_FALSE(removeQueue(L"office"));
  EXPECT_EQ(enumerate(PRINTER_ENUM_LOCAL).count, 0u);
}

TEST_F(Spooler, PrintersOpenByNameWithoutRegardToCaseAndCloseOnce) {
  ASSERT_TRUE(installQueue(queue(L"Office"), kPclDriver, usbPort(L"USB001")));
  // Opened under a lower-case name; the second ClosePrinter fails because the handle is already
  // closed.
  HANDLE printer = open(L"office");
  ASSERT_NE(printer, nullptr);
  EXPECT_TRUE(ClosePrinter(printer));
  EXPECT_FALSE(ClosePrinter(printer));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // Preset to a non-null value so the test sees a failed open reset the handle to null.
  HANDLE missing = reinterpret_cast<HANDLE>(1);
  EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(L"Lab"), &missing, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  EXPECT_EQ(missing, nullptr);

  // A handle of another kind is not a printer, and stays open.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_FALSE(ClosePrinter(event));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(CloseHandle(event));
}

TEST_F(Spooler, TheDriverOfAnOpenPrinterReadsAtLevelTwo) {
  ASSERT_TRUE(installQueue(queue(L"Office"), kPclDriver, usbPort(L"USB001")));
  HANDLE printer = open(L"Office");
  ASSERT_NE(printer, nullptr);

  // alignas(8) keeps the DRIVER_INFO_2W at the start of the buffer, with its pointers, aligned.
  alignas(8) BYTE buffer[1024];
  DWORD needed = 0;
  // A null environment selects the driver's own environment, which the pEnvironment check shows is
  // Windows x64.
  ASSERT_TRUE(GetPrinterDriverW(printer, nullptr, 2, buffer, sizeof buffer, &needed));
  const auto& info = *reinterpret_cast<const DRIVER_INFO_2W*>(buffer);
  EXPECT_EQ(info.cVersion, 3u);
  EXPECT_STREQ(info.pName, L"ORVAN VX 520SN PCL");
  EXPECT_STREQ(info.pEnvironment, L"Windows x64");
  EXPECT_STREQ(info.pDriverPath, L"C:\\Windows\\System32\\spool\\DRIVERS\\x64\\3\\HZM4V.DLL");
  EXPECT_STREQ(info.pDataFile, L"HZM4V.GPD");
  EXPECT_STREQ(info.pConfigFile, L"HZM4VUI.DLL");
  EXPECT_LE(needed, sizeof buffer);

  wchar_t x86[] = L"Windows NT x86";
  // The driver is not found for another environment, and this call serves level 2 but refuses
  // level 3.
  EXPECT_FALSE(GetPrinterDriverW(printer, x86, 2, buffer, sizeof buffer, &needed));
  EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PRINTER_DRIVER);
  EXPECT_FALSE(GetPrinterDriverW(printer, nullptr, 3, buffer, sizeof buffer, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  ClosePrinter(printer);
  // After ClosePrinter, the same handle is refused as invalid.
  EXPECT_FALSE(GetPrinterDriverW(printer, nullptr, 2, buffer, sizeof buffer, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Spooler, ADriverRecordLargerThanTheCallersBufferFails) {
  Driver longPaths = kPclDriver;
  // A 200-character data file makes the level-2 record, texts included, larger than the 1024-byte
  // buffer.
  longPaths.dataFile = std::wstring(200, L'D');
  ASSERT_TRUE(installQueue(queue(L"Office"), longPaths, usbPort(L"USB001")));
  HANDLE printer = open(L"Office");
  ASSERT_NE(printer, nullptr);
  alignas(8) BYTE buffer[1024] = {};
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterDriverW(printer, nullptr, 2, buffer, sizeof buffer, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_GT(needed, sizeof buffer);
  // The failed call leaves the zeroed buffer untouched.
  EXPECT_EQ(buffer[0], 0);
  ClosePrinter(printer);
}

TEST_F(Spooler, AnOpenPrinterFollowsTheStoreAndFailsOnceDeleted) {
  ASSERT_TRUE(installQueue(queue(L"Office"), kPclDriver, usbPort(L"USB001")));
  HANDLE printer = open(L"Office");
  ASSERT_NE(printer, nullptr);
  // Office is installed again while the handle is open, and the open handle then reads the new
  // port rather than the one it was opened with.
  ASSERT_TRUE(installQueue(queue(L"Office"), kPclDriver, usbPort(L"USB002")));

  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(printer, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<std::uint64_t> buffer(needed / 8 + 1);
  ASSERT_TRUE(GetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(buffer.data()), needed, &needed));
  EXPECT_STREQ(reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->pPortName, L"USB002");

  ASSERT_TRUE(removeQueue(L"Office"));
  // Once the queue is removed, the open handle fails its reads with ERROR_INVALID_PRINTER_NAME but
  // can still be closed.
  EXPECT_FALSE(GetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(buffer.data()), needed, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  EXPECT_TRUE(ClosePrinter(printer));
}

TEST_F(Spooler, PortsListWithTheirMonitorsAndTypes) {
  ASSERT_TRUE(installQueue(queue(L"Office"), kPclDriver, usbPort(L"USB001")));
  // Two ports are listed in this order: USB001, added by the queue's install, then the separately
  // installed LPR port.
  ASSERT_TRUE(installPort(lprPort(L"LPR_host", L"host", L"queue")));
  DWORD needed = 0, count = 0;
  ASSERT_FALSE(EnumPortsW(nullptr, 2, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<std::uint64_t> buffer(needed / 8 + 1);
  ASSERT_TRUE(EnumPortsW(nullptr, 2, reinterpret_cast<LPBYTE>(buffer.data()), needed, &needed, &count));
  ASSERT_EQ(count, 2u);
  const auto* ports = reinterpret_cast<const PORT_INFO_2W*>(buffer.data());
  EXPECT_STREQ(ports[0].pPortName, L"USB001");
  EXPECT_STREQ(ports[0].pMonitorName, L"USB Monitor");
  // Here only the network-attached flag tells the LPR port apart from the USB one.
  EXPECT_FALSE(ports[0].fPortType & PORT_TYPE_NET_ATTACHED);
  EXPECT_STREQ(ports[1].pPortName, L"LPR_host");
  EXPECT_STREQ(ports[1].pMonitorName, L"LPR Port");
  EXPECT_TRUE(ports[1].fPortType & PORT_TYPE_NET_ATTACHED);
}

TEST_F(Spooler, NetworkPortsLeaveTheirMonitorsKeysWhereTheSystemReadsThem) {
  ASSERT_TRUE(installPort(tcpIpPort(L"IP_10.0.0.5", L"10.0.0.5", L"printer.example")));
  ASSERT_TRUE(installPort(lprPort(L"LPR_host", L"lprhost", L"queue")));
  ASSERT_TRUE(installPort(internetPort(L"http://ipphost/printers/office/.printer")));

  // Each monitor keeps its ports' values under its own key below this path in HKEY_LOCAL_MACHINE.
  const std::wstring monitors = L"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\";
  EXPECT_EQ(getString(HKEY_LOCAL_MACHINE, monitors + L"Standard TCP/IP Port\\Ports\\IP_10.0.0.5", L"IPAddress"),
            L"10.0.0.5");
  EXPECT_EQ(getString(HKEY_LOCAL_MACHINE, monitors + L"Standard TCP/IP Port\\Ports\\IP_10.0.0.5", L"HostName"),
            L"printer.example");
  EXPECT_EQ(getString(HKEY_LOCAL_MACHINE, monitors + L"LPR Port\\Ports\\LPR_host", L"Server Name"), L"lprhost");

  HKEY ports = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                          L"SYSTEM\\CurrentControlSet\\Control\\Print\\Providers\\Internet Print Provider\\Ports", 0,
                          KEY_READ, &ports),
            LSTATUS(ERROR_SUCCESS));
  wchar_t name[256];
  DWORD length = 256;
  // Reads the first key under Ports, which is expected to be named by the internet port's full
  // address.
  ASSERT_EQ(RegEnumKeyExW(ports, 0, name, &length, nullptr, nullptr, nullptr, nullptr), LSTATUS(ERROR_SUCCESS));
  EXPECT_STREQ(name, L"http://ipphost/printers/office/.printer");
  RegCloseKey(ports);

  // A port installed again keeps only its new values.
  ASSERT_TRUE(installPort(tcpIpPort(L"IP_10.0.0.5", L"", L"")));
  // Empty values are written as empty strings and replace the old host name.
  EXPECT_EQ(getString(HKEY_LOCAL_MACHINE, monitors + L"Standard TCP/IP Port\\Ports\\IP_10.0.0.5", L"HostName"), L"");
  Port bare = tcpIpPort(L"IP_10.0.0.5", L"10.0.0.5");
  // A value left out of monitorValues is removed from the key when the port is installed again, so
  // getString finds none.
  bare.monitorValues.erase(L"HostName");
  ASSERT_TRUE(installPort(bare));
  EXPECT_EQ(getString(HKEY_LOCAL_MACHINE, monitors + L"Standard TCP/IP Port\\Ports\\IP_10.0.0.5", L"HostName"),
            std::nullopt);
  // A USB port has no monitor key, so its path is empty.
  EXPECT_EQ(monitorKeyPath(usbPort(L"USB001")), L"");
}

// A port installed again whose new values the registry refuses (its hive
// at the bound of records: a value more is refused, one changed is not)
// keeps the values it had, its address above all, never a key without them.
TEST_F(Spooler, APortWhoseNewValuesAreRefusedKeepsTheOnesItHad) {
  Port old = tcpIpPort(L"IP_10.0.0.5", L"10.0.0.5");
  old.monitorValues.erase(L"HostName");
  ASSERT_TRUE(installPort(old));
  // One record a line after the header: the hive is filled to its bound.
  const auto hive = machine() / "registry" / "HKEY_LOCAL_MACHINE";
  std::string text = readFile(hive);
  // The first line is a header, so a hive with 10 newlines holds 9 records.
  const auto records = static_cast<std::size_t>(std::ranges::count(text, '\n')) - 1;
  // Room must remain for the Filler key line added next.
  ASSERT_LT(records + 1, platform::detail::reg::kMaxRecords);
  text += "K =Filler\n";
  // With kMaxRecords N and 9 records, the Filler key makes 10, and the loop adds values for i from
  // 10 to N - 1, which is N - 10 more, leaving exactly N records.
  for (std::size_t i = records + 1; i < platform::detail::reg::kMaxRecords; ++i)
    text += "V =f" + std::to_string(i) + " 4 01000000\n";
  writeFile(hive, text);
  // A new value is now refused, which confirms the bound is reached before the port is installed
  // again.
  ASSERT_FALSE(platform::registry::setDword(HKEY_LOCAL_MACHINE, L"Filler", L"one more", 1));

  // This install would add a HostName value the old key lacks, which the full hive refuses with
  // ERROR_NOT_ENOUGH_QUOTA.
  EXPECT_FALSE(installPort(tcpIpPort(L"IP_10.0.0.5", L"10.0.0.6", L"printer.example")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
  EXPECT_EQ(monitorValues(old), old.monitorValues);
}

TEST_F(Spooler, AQueueInstalledByOneProcessIsSeenByAnother) {
  // inChild runs the install in another process and passes back its result.
  ASSERT_TRUE(inChild([] { return installQueue(queue(L"Office"), kPclDriver, usbPort(L"USB001")); }));
  EXPECT_EQ(enumerate(PRINTER_ENUM_LOCAL).names(), std::vector<std::wstring>{L"Office"});

  // Installs from two processes at once both survive.
  ASSERT_TRUE(inTwoProcesses([](bool inChild) {
    // Each process installs 20 queues under its own prefix, on USB001 and USB002 in turn (i % 2 +
    // 1), and reports whether every install succeeded.
    bool installed = true;
    for (int i = 0; i < 20; ++i) {
      const std::wstring name = (inChild ? L"Child" : L"Parent") + std::to_wstring(i);
      installed &= installQueue(queue(name), kPclDriver, usbPort(L"USB00" + std::to_wstring(i % 2 + 1)));
    }
    return installed;
  }));
  // Office plus 20 queues from each process makes 1 + 40 = 41, so neither process's writes lost
  // the other's queues.
  EXPECT_EQ(enumerate(PRINTER_ENUM_LOCAL).count, 41u);
}

TEST_F(Spooler, ADamagedStoreLosesOnlyItsDamagedLines) {
  // The tab and backslash in the name check that the store writes such characters so they read
  // back unchanged.
  ASSERT_TRUE(installQueue(queue(L"Office\tA\\B"), kPclDriver, usbPort(L"USB001")));
  {
    // Appends three damaged lines directly to the store: a printer without a name, one with a bad
    // attributes number and an unknown field, and a line of no known kind.
    std::ofstream store(machine() / "spooler" / "store", std::ios::app);
    store << "printer\tcomment=no name\n"
          << "printer\tname=Next\tport=USB002\tattributes=x\tfuture=kept out\n"
          << "garbage line\n";
  }
  const Contents now = contents();
  // Only the nameless printer and the garbage line are dropped; Office and Next remain.
  ASSERT_EQ(now.printers.size(), 2u);
  EXPECT_EQ(now.printers[0].name, L"Office\tA\\B");
  EXPECT_EQ(now.printers[1].name, L"Next");
  EXPECT_EQ(now.printers[1].attributes, PRINTER_ATTRIBUTE_LOCAL);  // a bad number keeps the default
  // The driver is still found when looked up under a lower-case name.
  ASSERT_NE(now.driver(L"orvan vx 520sn pcl", kEnvironment), nullptr);
}

}  // namespace
