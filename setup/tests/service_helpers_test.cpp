// The common helpers: quoting command-line values, running programs, and
// stopping and starting services, traced as the library traces.
#include "Common/CommonFunc.h"
#include "Common/Service/Process.h"
#include "Common/Service/ServiceControl.h"
#include "ostrel_fixture.h"

#include <platform/clock.h>
#include <platform/process.h>
#include <platform/services.h>

namespace ostreltest {
namespace {

namespace services = platform::services;

class ServiceHelpers : public OstrelTest {
 protected:
  void SetUp() override {
    OstrelTest::SetUp();
    TraceMode = 2;
    GetLogFilePath();
  }
  void TearDown() override {
    platform::clock::setSpeed(1.0);
    OstrelTest::TearDown();
  }
};

TEST(QuoteArgument, EveryValueArrivesAsOneWholeArgument) {
  for (const wchar_t* value : {L"", L"plain", L"C:\\Program Files\\Orvan\\", L"say \"hi\"", L"a\\\\\"b", L"\\\\",
                               L"x\" & del C:\\ & \"", L"tab\there"}) {
    const CString line = L"prog " + QuoteArgument(value);
    EXPECT_EQ(platform::splitCommandLine(static_cast<const wchar_t*>(line)),
              (std::vector<std::wstring>{L"prog", value}))
        << platform::toUtf8(value);
  }
  EXPECT_EQ(std::wstring(QuoteArgument(L"C:\\Drivers\\a.inf")), L"\"C:\\Drivers\\a.inf\"");
}

TEST_F(ServiceHelpers, RunProcessAnswersOneEvenWhenNothingRuns) {
  EXPECT_EQ(RunProcess(platform::windowsPath(machine_ / "missing.exe").c_str(), L"missing", TRUE), 1);
  EXPECT_NE(Trace().find(L"CreateProcess error 2\r\n"), std::wstring::npos);
}

TEST_F(ServiceHelpers, StopWaitsForTheServiceToStop) {
  services::Service slow{L"Spooler"};
  slow.stopQueries = 3;
  ASSERT_TRUE(services::install(slow));
  platform::clock::setSpeed(10);
  EXPECT_EQ(StopSCM(L"Spooler"), 1);
  EXPECT_EQ(services::find(L"Spooler")->state, SERVICE_STOPPED);
  EXPECT_EQ(StopSCM(L"Spooler"), 1);  // already stopped: refused, no error
  EXPECT_EQ(services::find(L"Spooler")->stops, 1u);
  EXPECT_EQ(Count(Trace(), L"Enter: PScanner::StopSCM\r\n"), 2u);
}

TEST_F(ServiceHelpers, AServiceThatNeverStopsIsLeftAfterTheLimit) {
  services::Service stuck{L"stisvc"};
  stuck.stopQueries = services::kNever;
  ASSERT_TRUE(services::install(stuck));
  platform::clock::setSpeed(20);  // a 30 s limit in 1.5 s
  const auto start = platform::clock::now();
  EXPECT_EQ(StopSCM(L"stisvc"), 1);
  const auto waited = platform::clock::now() - start;
  EXPECT_GE(waited, kStopWaitLimitMs);
  EXPECT_LT(waited, kStopWaitLimitMs + 10000);
  EXPECT_EQ(services::find(L"stisvc")->state, SERVICE_STOP_PENDING);
  EXPECT_NE(Trace().find(L"Service not stopped within 30000 ms\r\nExit : PScanner::StopSCM\r\n"), std::wstring::npos);
}

TEST_F(ServiceHelpers, AMissingServiceGivesZero) {
  EXPECT_EQ(StopSCM(L"NoSuchService"), 0);
  EXPECT_EQ(StartSCM(L"NoSuchService"), 0);
  EXPECT_EQ(Count(Trace(), L"OpenService error 1060\r\n"), 2u);
}

TEST_F(ServiceHelpers, StartingARunningServiceGivesZero) {
  EXPECT_EQ(StartSCM(L"Spooler"), 0);
  EXPECT_NE(Trace().find(L"StartService error 1056\r\nExit : PScanner::StartSCM\r\n"), std::wstring::npos);
}

TEST_F(ServiceHelpers, AStartIsPolledEveryTenthOfItsWaitHint) {
  services::Service slow{L"stisvc", SERVICE_STOPPED};
  slow.startQueries = 2;
  slow.waitHint = 50000;
  ASSERT_TRUE(services::install(slow));
  platform::clock::setSpeed(10);  // 5,000 ms polls take 500 ms
  const auto start = platform::clock::now();
  EXPECT_EQ(StartSCM(L"stisvc"), 1);
  const auto waited = platform::clock::now() - start;
  EXPECT_GE(waited, 10000u);  // the first query showed it pending, two polls later it ran
  EXPECT_LT(waited, 15000u);
  EXPECT_NE(Trace().find(L"Service start pending...\r\nService started successfully.\r\n"), std::wstring::npos);
}

TEST_F(ServiceHelpers, AStartWithoutProgressEndsAfterOnePollBeyondItsHint) {
  services::Service stuck{L"stisvc", SERVICE_STOPPED};
  stuck.startQueries = services::kNever;
  stuck.advances = 0;
  ASSERT_TRUE(services::install(stuck));
  platform::clock::setSpeed(2);
  const auto start = platform::clock::now();
  EXPECT_EQ(StartSCM(L"stisvc"), 1);
  const auto waited = platform::clock::now() - start;
  EXPECT_GE(waited, 1000u);
  EXPECT_LT(waited, 2000u);
  EXPECT_NE(Trace().find(L"Service not started. \r\nCurrent State: 2\r\nExit Code: 0\r\nCheck Point: 0\r\n"
                         L"Wait Hint: 0\r\n"),
            std::wstring::npos);
}

}  // namespace
}  // namespace ostreltest
