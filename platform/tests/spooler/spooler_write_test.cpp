// The spooler's write side: the port monitor's exchange, printers changed and
// deleted, the default printer, jobs, driver and port deletion, and printui.
#include "../files/forked.h"
#include "../files/scoped_machine.h"
#include "../files/stopped_process.h"

#include <platform/clock.h>
#include <platform/ext.h>
#include <platform/files.h>
#include <platform/machine.h>
#include <platform/spooler.h>
#include <win/registry.h>
#include <win/winspool.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace platform::spooler;
using platform::ext::fromUtf16Field;
using platform::ext::toUtf16Field;

using SpoolerWrite = ScopedMachine;

// Set in a forked process of a test: its rename(2) stops it (SIGSTOP), once,
// just before or just after it places the spooler's store, while it holds
// the store's lock: a process held between its steps.
enum class StopAt { Nowhere, BeforePlacingTheStore, AfterPlacingTheStore };
StopAt stopAt = StopAt::Nowhere;

}  // namespace

extern "C" int rename(const char* from, const char* to) {
  using Rename = int (*)(const char*, const char*);
  static const auto real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
  const StopAt at = stopAt != StopAt::Nowhere && std::string_view(to).ends_with("/spooler/store")
                        ? std::exchange(stopAt, StopAt::Nowhere)
                        : StopAt::Nowhere;
  if (at == StopAt::BeforePlacingTheStore) ::raise(SIGSTOP);
  const int result = real(from, to);
  const int error = errno;
  if (at == StopAt::AfterPlacingTheStore) ::raise(SIGSTOP);
  errno = error;
  return result;
}

namespace {

const Driver kDriver{L"ORVAN VX 520SN PCL",
                     kEnvironment,
                     3,
                     L"C:\\Windows\\System32\\spool\\DRIVERS\\x64\\3\\HZM4V.DLL",
                     L"C:\\Windows\\System32\\spool\\DRIVERS\\x64\\3\\HZM4V.GPD",
                     L""};

Printer queue(const std::wstring& name) {
  Printer printer;
  printer.name = name;
  return printer;
}

HANDLE open(const std::wstring& name, DWORD access = PRINTER_ALL_ACCESS) {
  HANDLE handle = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &handle, &defaults)) return nullptr;
  return handle;
}

PORT_DATA_1 portData1(const std::wstring& name, const std::wstring& address) {
  PORT_DATA_1 record{};
  toUtf16Field(record.sztPortName, name);
  record.dwVersion = 1;
  record.dwProtocol = PROTOCOL_RAWTCP_TYPE;
  record.cbSize = sizeof record;
  toUtf16Field(record.sztHostAddress, address);
  toUtf16Field(record.sztIPAddress, address);
  toUtf16Field(record.sztSNMPCommunity, L"public");
  record.dwPortNumber = 9100;
  record.dwSNMPEnabled = 1;
  record.dwSNMPDevIndex = 1;
  return record;
}

DWORD addPort(void* record, DWORD size) {
  HANDLE monitor = open(L",XcvMonitor Standard TCP/IP Port", SERVER_ACCESS_ADMINISTER);
  EXPECT_NE(monitor, nullptr);
  DWORD needed = 0, status = 99;
  XcvDataW(monitor, L"AddPort", static_cast<LPBYTE>(record), size, nullptr, 0, &needed, &status);
  ClosePrinter(monitor);
  return status;
}

// The host address a port's monitor reports, or the error.
std::variant<std::wstring, DWORD> hostOf(const std::wstring& port) {
  HANDLE xcv = open(L",XcvPort " + port, SERVER_ACCESS_ADMINISTER);
  if (!xcv) return GetLastError();
  CONFIG_INFO_DATA_1 query{};
  query.dwVersion = 1;
  PORT_DATA_1 answer{};
  DWORD needed = 0, status = 0;
  const BOOL ok = XcvDataW(xcv, L"GetConfigInfo", reinterpret_cast<LPBYTE>(&query), sizeof query,
                           reinterpret_cast<LPBYTE>(&answer), sizeof answer, &needed, &status);
  ClosePrinter(xcv);
  if (!ok) return status;
  EXPECT_EQ(answer.cbSize, sizeof answer);
  return fromUtf16Field(answer.sztHostAddress);
}

TEST_F(SpoolerWrite, TheTcpIpMonitorAddsAPortAndReportsItsHost) {
  PORT_DATA_1 v4 = portData1(L"192.168.0.20", L"192.168.0.20");
  EXPECT_EQ(addPort(&v4, sizeof v4), ERROR_SUCCESS);
  const Contents now = contents();
  const Port* port = now.port(L"192.168.0.20");
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->monitor, kStandardTcpIpMonitor);
  EXPECT_TRUE(port->type & PORT_TYPE_NET_ATTACHED);
  EXPECT_EQ(std::get<std::wstring>(hostOf(L"192.168.0.20")), L"192.168.0.20");
  const auto values = monitorValues(*port);
  EXPECT_EQ(values.at(L"PortNumber"), L"9100");
  EXPECT_EQ(values.at(L"Protocol"), L"1");
  EXPECT_EQ(values.at(L"SNMP Community"), L"public");
  EXPECT_EQ(values.at(L"SNMP Index"), L"1");

  PORT_DATA_2 v6{};
  toUtf16Field(v6.sztPortName, L"fe80::1");
  v6.dwVersion = 2;
  v6.cbSize = sizeof v6;
  v6.dwProtocol = PROTOCOL_RAWTCP_TYPE;
  toUtf16Field(v6.sztHostAddress, L"fe80::1");
  toUtf16Field(v6.sztSNMPCommunity, L"public");
  v6.dwPortNumber = 9100;
  EXPECT_EQ(addPort(&v6, sizeof v6), ERROR_SUCCESS);
  EXPECT_EQ(std::get<std::wstring>(hostOf(L"fe80::1")), L"fe80::1");
}

// A port whose monitor key cannot be read has no configuration to report:
// not one without an address, which a setup program would take for another
// host's port.
TEST_F(SpoolerWrite, APortsConfigurationThatCannotBeReadIsAFailure) {
  PORT_DATA_1 v4 = portData1(L"192.168.0.20", L"192.168.0.20");
  ASSERT_EQ(addPort(&v4, sizeof v4), ERROR_SUCCESS);
  const std::filesystem::path hive = machine() / "registry" / "HKEY_LOCAL_MACHINE";
  const std::string kept = readFile(hive);
  writeFile(hive, std::string(512, '\0'));  // as a power loss can leave it
  EXPECT_EQ(std::get<DWORD>(hostOf(L"192.168.0.20")), static_cast<DWORD>(ERROR_BADDB));
  writeFile(hive, kept);
  EXPECT_EQ(std::get<std::wstring>(hostOf(L"192.168.0.20")), L"192.168.0.20");
}

// A port added while its monitor's values cannot be written (a process
// stopped while it writes the registry) is not left without them, its
// address above all: the add fails and leaves no port, and once the
// registry takes writes again the same add makes the whole port.
TEST_F(SpoolerWrite, APortWhoseValuesCannotBeWrittenIsNotAddedWithoutThem) {
  platform::clock::setSpeed(1000);  // the wait's 20 s of the clock: its real 2 s at least
  platform::makePrivateFolders(machine() / "registry");
  auto holder = std::make_unique<StoppedProcess>(
      [&] { return lockWholeFile(machine() / "registry" / "HKEY_LOCAL_MACHINE.lock", O_RDWR | O_CREAT); });
  ASSERT_TRUE(holder->stopped());
  PORT_DATA_1 record = portData1(L"10.0.0.30", L"10.0.0.30");
  EXPECT_EQ(addPort(&record, sizeof record), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
  platform::clock::setSpeed(1);
  EXPECT_EQ(contents().port(L"10.0.0.30"), nullptr);

  ASSERT_TRUE(holder->end(SIGKILL));
  EXPECT_EQ(addPort(&record, sizeof record), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(std::get<std::wstring>(hostOf(L"10.0.0.30")), L"10.0.0.30");
}

// Whether process `pid` has the file `file` open.
bool hasOpen(pid_t pid, const std::filesystem::path& file) {
  struct stat wanted {};
  if (::stat(file.c_str(), &wanted) != 0) return false;
  std::error_code ec;
  for (std::filesystem::directory_iterator entry("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && entry != end;
       entry.increment(ec)) {
    struct stat opened {};
    if (::stat(entry->path().c_str(), &opened) == 0 && opened.st_dev == wanted.st_dev && opened.st_ino == wanted.st_ino)
      return true;
  }
  return false;
}

// Whether process `pid` waits for the spooler's store of `machine` (within a
// minute): a writer keeps the store's lock file open while it waits for it.
bool waitsForTheStore(pid_t pid, const std::filesystem::path& machine) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (; std::chrono::steady_clock::now() < end; ::usleep(1000))
    if (hasOpen(pid, machine / "spooler" / "store.lock")) return true;
  return false;
}

// An error code as an exit code.
int exitCodeOf(DWORD error) { return static_cast<int>(std::min<DWORD>(error, 255)); }

// Two processes add one port at once with different addresses: the add that
// lists the port keeps its address, and the other fails without changing
// it. The first is held just before it lists the port, the second runs
// until it waits for the spooler's store.
TEST_F(SpoolerWrite, OfTwoProcessesAddingOnePortTheOneThatFailsLeavesTheOthersAddress) {
  const std::wstring name = L"10.0.0.40";
  PORT_DATA_1 listed = portData1(name, L"10.0.0.41"), refused = portData1(name, L"10.0.0.42");
  Forked first([&] {
    stopAt = StopAt::BeforePlacingTheStore;
    return exitCodeOf(addPort(&listed, sizeof listed));
  });
  ASSERT_TRUE(first.stopped());
  Forked second([&] { return exitCodeOf(addPort(&refused, sizeof refused)); });
  ASSERT_TRUE(waitsForTheStore(second.pid(), machine()));

  ::kill(first.pid(), SIGCONT);
  EXPECT_EQ(first.exitCode(), static_cast<int>(ERROR_SUCCESS));
  EXPECT_EQ(second.exitCode(), static_cast<int>(ERROR_ALREADY_EXISTS));
  ASSERT_NE(contents().port(name), nullptr);
  EXPECT_EQ(std::get<std::wstring>(hostOf(name)), L"10.0.0.41");
}

// A port deleted while another process adds it again: the add, which lists
// it after the deletion, keeps its address. The deletion is held just after
// the store no longer names the port, the add runs until it waits for the
// spooler's store.
TEST_F(SpoolerWrite, APortAddedAgainWhileItIsDeletedKeepsItsAddress) {
  const std::wstring name = L"10.0.0.40";
  ASSERT_TRUE(installPort(tcpIpPort(name, L"10.0.0.41")));
  Forked deletion([&] {
    stopAt = StopAt::AfterPlacingTheStore;
    return DeletePortW(nullptr, nullptr, const_cast<LPWSTR>(name.c_str())) ? 0 : exitCodeOf(GetLastError());
  });
  ASSERT_TRUE(deletion.stopped());
  PORT_DATA_1 again = portData1(name, L"10.0.0.42");
  Forked add([&] { return exitCodeOf(addPort(&again, sizeof again)); });
  ASSERT_TRUE(waitsForTheStore(add.pid(), machine()));

  ::kill(deletion.pid(), SIGCONT);
  EXPECT_EQ(deletion.exitCode(), 0);
  EXPECT_EQ(add.exitCode(), static_cast<int>(ERROR_SUCCESS));
  ASSERT_NE(contents().port(name), nullptr);
  EXPECT_EQ(std::get<std::wstring>(hostOf(name)), L"10.0.0.42");
}

TEST_F(SpoolerWrite, APortOfAnyMonitorIsNeverTakenOver) {
  ASSERT_TRUE(installPort(tcpIpPort(L"10.0.0.9", L"10.0.0.9")));
  ASSERT_TRUE(installPort(lprPort(L"10.0.0.7", L"10.0.0.7", L"lp")));
  for (const wchar_t* name : {L"10.0.0.9", L"10.0.0.7"}) {
    PORT_DATA_1 record = portData1(name, L"10.0.0.5");
    EXPECT_EQ(addPort(&record, sizeof record), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << name;
  }
  EXPECT_EQ(std::get<std::wstring>(hostOf(L"10.0.0.9")), L"10.0.0.9");
  EXPECT_EQ(std::get<DWORD>(hostOf(L"10.0.0.7")), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_EQ(std::get<DWORD>(hostOf(L"10.0.0.8")), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  EXPECT_EQ(contents().port(L"10.0.0.7")->monitor, kLprMonitor);
  PORT_DATA_1 shortRecord = portData1(L"10.0.0.6", L"10.0.0.6");
  EXPECT_EQ(addPort(&shortRecord, 100), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(SpoolerWrite, SharingAndTheDefaultPrinter) {
  ASSERT_TRUE(installQueue(queue(L"Office"), kDriver, usbPort(L"USB001")));
  ASSERT_TRUE(installQueue(queue(L"Lab"), kDriver, usbPort(L"USB002")));
  WCHAR name[64];
  DWORD size = 64;
  EXPECT_FALSE(GetDefaultPrinterW(name, &size));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(SetDefaultPrinterW(L"Nowhere"));
  ASSERT_TRUE(SetDefaultPrinterW(L"office"));
  size = 3;
  EXPECT_FALSE(GetDefaultPrinterW(name, &size));
  EXPECT_EQ(size, 7u);
  ASSERT_TRUE(GetDefaultPrinterW(name, &size));
  EXPECT_STREQ(name, L"Office");

  HANDLE office = open(L"Office");
  DWORD needed = 0;
  GetPrinterW(office, 2, nullptr, 0, &needed);
  std::vector<std::uint64_t> buffer(needed / 8 + 1);
  ASSERT_TRUE(GetPrinterW(office, 2, reinterpret_cast<LPBYTE>(buffer.data()), needed, &needed));
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
  info->Attributes |= PRINTER_ATTRIBUTE_SHARED;
  info->pShareName = const_cast<LPWSTR>(L"OfficeShare");
  ASSERT_TRUE(SetPrinterW(office, 2, reinterpret_cast<LPBYTE>(info), 0));
  EXPECT_EQ(contents().printer(L"Office")->shareName, L"OfficeShare");
  EXPECT_TRUE(contents().printer(L"Office")->attributes & PRINTER_ATTRIBUTE_SHARED);

  ASSERT_TRUE(DeletePrinter(office));
  ClosePrinter(office);
  size = 64;
  EXPECT_FALSE(GetDefaultPrinterW(name, &size));  // the default went with it
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(contents().printers.size(), 1u);
}

TEST_F(SpoolerWrite, JobsAreListedDeletedAndGoWithTheirPrinter) {
  ASSERT_TRUE(installQueue(queue(L"Office"), kDriver, usbPort(L"USB001")));
  const DWORD first = addJob(L"Office", L"Letter");
  const DWORD second = addJob(L"Office", L"Invoice");
  EXPECT_EQ(addJob(L"Nowhere", L"x"), 0u);
  HANDLE office = open(L"Office");
  DWORD needed = 0, count = 0;
  EXPECT_FALSE(EnumJobsW(office, 0, 10, 1, nullptr, 0, &needed, &count));
  std::vector<std::uint64_t> buffer(needed / 8 + 1);
  ASSERT_TRUE(EnumJobsW(office, 0, 10, 1, reinterpret_cast<LPBYTE>(buffer.data()), needed, &needed, &count));
  ASSERT_EQ(count, 2u);
  const auto* jobs = reinterpret_cast<const JOB_INFO_1W*>(buffer.data());
  EXPECT_EQ(jobs[0].JobId, first);
  EXPECT_STREQ(jobs[1].pDocument, L"Invoice");

  ASSERT_TRUE(SetJobW(office, first, 1, nullptr, JOB_CONTROL_DELETE));
  EXPECT_FALSE(SetJobW(office, first, 1, nullptr, JOB_CONTROL_DELETE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(contents().jobCount(L"Office"), 1u);
  ASSERT_TRUE(DeletePrinter(office));
  ClosePrinter(office);
  EXPECT_TRUE(contents().jobs.empty());
  EXPECT_NE(second, first);
}

// A damaged last job id (unreadable, behind the stored jobs, or at the last
// id there is) never gives a new job the id of a stored one: deleting the
// new job by its id deletes no other document's.
TEST_F(SpoolerWrite, ADamagedLastJobIdNeverGivesANewJobAStoredJobsId) {
  const struct {
    const char* lastJob;
    DWORD newId;
  } cases[] = {{"3x", 4}, {"0", 4}, {"", 4}, {"4294967295", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("lastjob=") + c.lastJob);
    std::filesystem::remove_all(machine() / "spooler");
    ASSERT_TRUE(installQueue(queue(L"Office"), kDriver, usbPort(L"USB001")));
    for (const wchar_t* document : {L"Letter", L"Invoice", L"Report"}) ASSERT_NE(addJob(L"Office", document), 0u);
    const auto store = machine() / "spooler" / "store";
    std::string text = readFile(store);
    const auto at = text.find("lastjob=3");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 9, std::string("lastjob=") + c.lastJob);
    writeFile(store, text);

    const DWORD id = addJob(L"Office", L"New");
    EXPECT_EQ(id, c.newId);
    HANDLE office = open(L"Office");
    ASSERT_TRUE(SetJobW(office, id, 0, nullptr, JOB_CONTROL_DELETE));
    ClosePrinter(office);
    std::vector<std::wstring> documents;
    for (const auto& job : contents().jobs) documents.push_back(job.document);
    EXPECT_EQ(documents, (std::vector<std::wstring>{L"Letter", L"Invoice", L"Report"}));
  }
}

// Two stored jobs of one id (a store damaged, or written while a damaged last
// id gave new jobs stored ones): a deletion of that id takes one job, never
// another document's as well.
TEST_F(SpoolerWrite, ADeletionOfAnIdTwoStoredJobsShareTakesOneJob) {
  ASSERT_TRUE(installQueue(queue(L"Office"), kDriver, usbPort(L"USB001")));
  const auto store = machine() / "spooler" / "store";
  writeFile(store, readFile(store) +
                       "job\tid=2\tprinter=Office\tdocument=Invoice\n"
                       "job\tid=2\tprinter=Office\tdocument=Report\n");
  HANDLE office = open(L"Office");
  ASSERT_TRUE(SetJobW(office, 2, 0, nullptr, JOB_CONTROL_DELETE));
  EXPECT_EQ(contents().jobs.size(), 1u);
  ASSERT_TRUE(SetJobW(office, 2, 0, nullptr, JOB_CONTROL_DELETE));
  EXPECT_TRUE(contents().jobs.empty());
  EXPECT_FALSE(SetJobW(office, 2, 0, nullptr, JOB_CONTROL_DELETE));
  ClosePrinter(office);
}

TEST_F(SpoolerWrite, ADriverInUseStaysAndAnUnusedOneTakesOnlyItsOwnFiles) {
  Driver other = kDriver;
  other.name = L"ORVAN VX 520SN PS";
  other.dataFile = L"C:\\Windows\\System32\\spool\\DRIVERS\\x64\\3\\OZK4V.PPD";  // shares the DLL
  ASSERT_TRUE(installDriver(other));
  ASSERT_TRUE(installQueue(queue(L"Office"), kDriver, usbPort(L"USB001")));
  for (const auto& file : {kDriver.driverPath, kDriver.dataFile, other.dataFile}) {
    std::filesystem::create_directories(platform::hostPath(file).parent_path());
    std::ofstream(platform::hostPath(file)) << "x";
  }
  LPWSTR name = const_cast<LPWSTR>(kDriver.name.c_str());
  EXPECT_FALSE(DeletePrinterDriverExW(nullptr, nullptr, name, DPD_DELETE_UNUSED_FILES, 0));
  EXPECT_EQ(GetLastError(), ERROR_PRINTER_DRIVER_IN_USE);
  ASSERT_TRUE(removeQueue(L"Office"));
  EXPECT_FALSE(DeletePrinterDriverExW(nullptr, nullptr, name, DPD_DELETE_SPECIFIC_VERSION, 2));
  EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PRINTER_DRIVER);
  ASSERT_TRUE(DeletePrinterDriverExW(nullptr, nullptr, name, DPD_DELETE_UNUSED_FILES | DPD_DELETE_SPECIFIC_VERSION, 3));
  EXPECT_FALSE(std::filesystem::exists(platform::hostPath(kDriver.dataFile)));
  EXPECT_TRUE(std::filesystem::exists(platform::hostPath(kDriver.driverPath)));  // the other driver names it
  EXPECT_TRUE(std::filesystem::exists(platform::hostPath(other.dataFile)));

  DWORD needed = 0, count = 0;
  EnumPrinterDriversW(nullptr, nullptr, 3, nullptr, 0, &needed, &count);
  std::vector<std::uint64_t> buffer(needed / 8 + 1);
  ASSERT_TRUE(
      EnumPrinterDriversW(nullptr, nullptr, 3, reinterpret_cast<LPBYTE>(buffer.data()), needed, &needed, &count));
  ASSERT_EQ(count, 1u);
  EXPECT_STREQ(reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data())->pName, L"ORVAN VX 520SN PS");
}

TEST_F(SpoolerWrite, APortInUseStaysAndADeletedOneTakesItsMonitorKey) {
  const Port port = tcpIpPort(L"10.0.0.9", L"10.0.0.9");
  ASSERT_TRUE(installQueue(queue(L"Office"), kDriver, port));
  LPWSTR name = const_cast<LPWSTR>(L"10.0.0.9");
  EXPECT_FALSE(DeletePortW(nullptr, nullptr, name));
  EXPECT_EQ(GetLastError(), ERROR_BUSY);
  ASSERT_TRUE(removeQueue(L"Office"));
  ASSERT_TRUE(DeletePortW(nullptr, nullptr, name));
  EXPECT_EQ(contents().port(L"10.0.0.9"), nullptr);
  EXPECT_TRUE(monitorValues(port).empty());
  EXPECT_FALSE(DeletePortW(nullptr, nullptr, name));
  EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PORT);
}

class PrintUi : public ScopedMachine {
 protected:
  static constexpr const char* kInfText =
      "[Orvan.NTamd64]\r\n\"ORVAN VX 520SN PCL\" = OZ5, USBPRINT\\ORVANVX_520SN\r\n";
  void SetUp() override {
    ScopedMachine::SetUp();
    inf_ = machine() / "Orvan Drivers" / "OZ5.inf";
    std::filesystem::create_directories(inf_.parent_path());
    std::ofstream(inf_, std::ios::binary) << kInfText;
    infPath_ = platform::windowsPath(inf_);
    ASSERT_TRUE(installPort(usbPort(L"USB001")));
  }
  std::filesystem::path inf_;
  std::wstring infPath_;
};

TEST_F(PrintUi, InstallsAPrinterFromAnInfOnAnExistingPort) {
  const std::wstring line = L"/if /b \"Front Desk\" /f \"" + infPath_ + L"\" /r \"usb001\" /m \"ORVAN VX 520SN PCL\"";
  PrintUIEntryW(nullptr, nullptr, line.c_str(), 1);
  const Contents now = contents();
  const Printer* printer = now.printer(L"Front Desk");
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(printer->portName, L"USB001");
  EXPECT_EQ(printer->driverName, L"ORVAN VX 520SN PCL");
  const Driver* driver = now.driver(L"ORVAN VX 520SN PCL", kEnvironment);
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(driver->driverPath, L"C:\\Windows\\System32\\spool\\DRIVERS\\x64\\3\\OZ5.inf");
  EXPECT_TRUE(std::filesystem::exists(platform::hostPath(driver->driverPath)));

  PrintUIEntryW(nullptr, nullptr, L"/k /n \"Front Desk\"", 1);
  ASSERT_EQ(contents().jobs.size(), 1u);
  EXPECT_EQ(contents().jobs[0].document, L"Test Page");
}

TEST_F(PrintUi, ReadsAnInfThroughALinkAsTheFile) {
  const std::filesystem::path link = inf_.parent_path() / "linked.inf";
  std::filesystem::create_symlink(inf_, link);
  PrintUIEntryW(nullptr, nullptr,
                (L"/ia /f \"" + platform::windowsPath(link) + L"\" /m \"ORVAN VX 520SN PCL\"").c_str(), 1);
  const Contents now = contents();
  const Driver* driver = now.driver(L"ORVAN VX 520SN PCL", kEnvironment);
  ASSERT_NE(driver, nullptr);
  const std::filesystem::path copy = platform::hostPath(driver->driverPath);
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(copy)));
  std::ifstream in(copy, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kInfText);
}

TEST_F(PrintUi, RefusesWhatItCannotInstall) {
  const struct {
    const wchar_t* name;
    const wchar_t* port;
    const wchar_t* model;
  } cases[] = {
      {L"A", L"USB001", L"orvan vx 520sn pcl"},  // the INF names it in another case only
      {L"B", L"USB001", L"ORVAN VX 520SN"},      // a part of a model's name
      {L"C", L"USB009", L"ORVAN VX 520SN PCL"},  // no such port
  };
  for (const auto& c : cases) {
    const std::wstring line =
        std::wstring(L"/if /b ") + c.name + L" /f \"" + infPath_ + L"\" /r " + c.port + L" /m \"" + c.model + L"\"";
    PrintUIEntryW(nullptr, nullptr, line.c_str(), 1);
  }
  EXPECT_TRUE(contents().printers.empty());
  EXPECT_TRUE(contents().drivers.empty());

  PrintUIEntryW(nullptr, nullptr, (L"/ia /f \"" + infPath_ + L"\" /m \"ORVAN VX 520SN PCL\"").c_str(), 1);
  EXPECT_EQ(contents().drivers.size(), 1u);
  EXPECT_TRUE(contents().printers.empty());
  PrintUIEntryW(nullptr, nullptr, L"/k /q /n Nowhere", 1);
  EXPECT_TRUE(contents().jobs.empty());
}

}  // namespace
