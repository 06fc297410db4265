/*
 * Tests the emulated service control manager and system settings through the Win32 calls programs
 * make. The fixture opens the local manager in Open, closes it in TearDown and reads a service's
 * current state with Query. Test services are set up with services::install, whose counts of
 * queries, check points and failures script the state each query reports, and services::find reads
 * back the stops and starts a service has counted. The last test changes the reported processor
 * architecture and version with platform::setSystemSettings.
 */
#include <platform/services.h>
#include <platform/system.h>
#include <platform/test_folder.h>
#include <win/winsvc.h>

#include <gtest/gtest.h>

namespace {

namespace services = platform::services;

class ServicesTest : public ::testing::Test {
 protected:
  // Opens the manager on every call and keeps its handle in manager_ for TearDown to close; the
  // service handle it returns is the caller's to close, and is null when the name is unknown.
  SC_HANDLE Open(const wchar_t* name) {
    manager_ = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    EXPECT_NE(manager_, nullptr);
    return OpenServiceW(manager_, name, SERVICE_ALL_ACCESS);
  }
  void TearDown() override {
    if (manager_) {
      EXPECT_TRUE(CloseServiceHandle(manager_));
    }
  }
  // When the query is refused, this fails the test but still returns the zero-initialised state.
  DWORD Query(SC_HANDLE service) {
    SERVICE_STATUS status{};
    EXPECT_TRUE(QueryServiceStatus(service, &status));
    return status.dwCurrentState;
  }

  platform::testing::TempFolder folder_;
  SC_HANDLE manager_ = nullptr;
};

TEST_F(ServicesTest, TheSpoolerStopsAndStartsAndCountsBoth) {
  SC_HANDLE spooler = Open(L"spooler");  // names without regard to case
  ASSERT_NE(spooler, nullptr);
  EXPECT_EQ(Query(spooler), SERVICE_RUNNING);
  SERVICE_STATUS status{};
  // A stop with no pending count completes inside ControlService, so the status it fills already
  // reads stopped.
  ASSERT_TRUE(ControlService(spooler, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
  // A second stop is refused, yet it still fills status with the stopped state.
  EXPECT_FALSE(ControlService(spooler, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);
  EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);

  ASSERT_TRUE(StartServiceW(spooler, 0, nullptr));
  SERVICE_STATUS_PROCESS process{};
  DWORD needed = 0;
  // Asking with no buffer reports the size of one SERVICE_STATUS_PROCESS, the single record this
  // level returns.
  EXPECT_FALSE(QueryServiceStatusEx(spooler, SC_STATUS_PROCESS_INFO, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(needed, sizeof process);
  ASSERT_TRUE(QueryServiceStatusEx(spooler, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&process), sizeof process,
                                   &needed));
  EXPECT_EQ(process.dwCurrentState, SERVICE_RUNNING);
  EXPECT_FALSE(StartServiceW(spooler, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_ALREADY_RUNNING);

  // The record is found under a different case than the one it was opened with. It counts only the
  // stop and the start that succeeded: the refused second stop and the refused second start add
  // nothing.
  const auto record = services::find(L"Spooler");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->stops, 1u);
  EXPECT_EQ(record->starts, 1u);
  EXPECT_TRUE(CloseServiceHandle(spooler));
}

TEST_F(ServicesTest, APendingTransitionTakesOneStepPerQuery) {
  services::Service slow{L"stisvc"};
  // Each count is the number of queries that report the pending state before the transition
  // completes: with 2, the third query sees it done.
  slow.stopQueries = 2;
  slow.startQueries = 2;
  slow.waitHint = 50000;
  ASSERT_TRUE(services::install(slow));
  SC_HANDLE service = Open(L"stisvc");
  SERVICE_STATUS status{};
  // The reply ControlService itself fills is already pending, and it is not one of the two counted
  // queries.
  ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(status.dwCurrentState, SERVICE_STOP_PENDING);
  EXPECT_EQ(Query(service), SERVICE_STOP_PENDING);
  EXPECT_EQ(Query(service), SERVICE_STOP_PENDING);
  EXPECT_EQ(Query(service), SERVICE_STOPPED);

  ASSERT_TRUE(StartServiceW(service, 0, nullptr));
  // During a start, each pending query advances the check point by one, starting from 1, and
  // repeats the wait hint set above.
  for (DWORD checkPoint : {1u, 2u}) {
    ASSERT_TRUE(QueryServiceStatus(service, &status));
    EXPECT_EQ(status.dwCurrentState, SERVICE_START_PENDING);
    EXPECT_EQ(status.dwCheckPoint, checkPoint);
    EXPECT_EQ(status.dwWaitHint, 50000u);
  }
  EXPECT_EQ(Query(service), SERVICE_RUNNING);
  CloseServiceHandle(service);
}

TEST_F(ServicesTest, AStartCanFailOrHangWithoutProgress) {
  services::Service failing{L"stisvc", SERVICE_STOPPED};
  // StartServiceW succeeds despite the start failure; the failure shows on the next query as a
  // stopped service carrying that exit code.
  failing.startFailure = 1067;
  ASSERT_TRUE(services::install(failing));
  SC_HANDLE service = Open(L"stisvc");
  ASSERT_TRUE(StartServiceW(service, 0, nullptr));
  SERVICE_STATUS status{};
  ASSERT_TRUE(QueryServiceStatus(service, &status));
  EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
  EXPECT_EQ(status.dwWin32ExitCode, 1067u);

  services::Service hanging{L"stisvc", SERVICE_STOPPED};
  // Installing under the same name again changes the service the open handle already refers to.
  // kNever with zero advances keeps every query pending with the check point at 0, which is a
  // start that hangs without progress.
  hanging.startQueries = services::kNever;
  hanging.advances = 0;
  ASSERT_TRUE(services::install(hanging));
  ASSERT_TRUE(StartServiceW(service, 0, nullptr));
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(QueryServiceStatus(service, &status));
    EXPECT_EQ(status.dwCurrentState, SERVICE_START_PENDING);
    EXPECT_EQ(status.dwCheckPoint, 0u);
  }
  CloseServiceHandle(service);
}

TEST_F(ServicesTest, UnknownServicesAndOtherMachinesAreRefused) {
  EXPECT_EQ(Open(L"NoSuchService"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
  // A manager on any other machine is refused as an unreachable server.
  EXPECT_EQ(OpenSCManagerW(L"\\\\server", nullptr, SC_MANAGER_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
  SERVICE_STATUS status{};
  EXPECT_FALSE(QueryServiceStatus(nullptr, &status));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ServicesTest, TheMachinesArchitectureAndVersionAreSettings) {
  SYSTEM_INFO info{};
  GetNativeSystemInfo(&info);
  // By default the machine reports an AMD64 processor.
  EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
  EXPECT_GT(info.dwNumberOfProcessors, 0u);

  // The four fields are the architecture, then the major, minor and build numbers that
  // GetVersionExW reports below.
  ASSERT_TRUE(platform::setSystemSettings({PROCESSOR_ARCHITECTURE_INTEL, 5, 1, 2600}));
  GetNativeSystemInfo(&info);
  EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  ASSERT_TRUE(GetVersionExW(&version));
  EXPECT_EQ(version.dwMajorVersion, 5u);
  EXPECT_EQ(version.dwMinorVersion, 1u);
  EXPECT_EQ(version.dwBuildNumber, 2600u);
}

}  // namespace
