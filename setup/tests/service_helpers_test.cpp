// The common helpers: quoting command-line values, running programs, and
// stopping and starting services, traced as the library traces.
#include "Common/CommonFunc.h"
#include "Common/Service/Process.h"
#include "Common/Service/ServiceControl.h"
#include "ostrel_fixture.h"

#include <platform/clock.h>
#include <platform/process.h>
#include <platform/services.h>

#include <chrono>
#include <future>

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
    platform::clock::setStepping(false);
    OstrelTest::TearDown();
  }

  // Runs `call` on a thread of its own with virtual time standing still,
  // moving it on by `pollMs` each time the call sleeps: a step that reaches
  // the sleep's deadline counts the sleeper out at once, so time moves only
  // by what the call slept, however busy the machine.
  template <typename Call>
  static auto PollByPoll(platform::clock::Ms pollMs, Call call) {
    platform::clock::setStepping(true);
    auto result = std::async(std::launch::async, call);
    while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
      if (platform::clock::sleepers() > 0) platform::clock::advance(pollMs);
    }
    return result.get();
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
  EXPECT_EQ(PollByPoll(kStopPollMs, [] { return StopSCM(L"Spooler"); }), 1);
  EXPECT_EQ(services::find(L"Spooler")->state, SERVICE_STOPPED);
  EXPECT_EQ(StopSCM(L"Spooler"), 1);  // already stopped: refused, no error
  EXPECT_EQ(services::find(L"Spooler")->stops, 1u);
  EXPECT_EQ(Count(Trace(), L"Enter: PScanner::StopSCM\r\n"), 2u);
}

TEST_F(ServiceHelpers, AServiceThatNeverStopsIsLeftAfterTheLimit) {
  services::Service stuck{L"stisvc"};
  constexpr DWORD kQueries = 1000;  // far more than the limit leaves time for
  stuck.stopQueries = kQueries;
  ASSERT_TRUE(services::install(stuck));
  const auto start = platform::clock::now();
  EXPECT_EQ(PollByPoll(kStopPollMs, [] { return StopSCM(L"stisvc"); }), 1);
  EXPECT_GE(platform::clock::now() - start, kStopWaitLimitMs);
  const auto left = services::find(L"stisvc");
  EXPECT_EQ(left->state, SERVICE_STOP_PENDING);
  // At most one query a poll: the loop ended on its time limit.
  EXPECT_LE(kQueries - left->pendingQueries, kStopWaitLimitMs / kStopPollMs + 1);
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
  const auto start = platform::clock::now();
  EXPECT_EQ(PollByPoll(5000, [] { return StartSCM(L"stisvc"); }), 1);
  EXPECT_EQ(platform::clock::now() - start, 10000u);  // the first query showed it pending, two polls later it ran
  EXPECT_NE(Trace().find(L"Service start pending...\r\nService started successfully.\r\n"), std::wstring::npos);
}

TEST_F(ServiceHelpers, AStartWithoutProgressEndsAfterOnePollBeyondItsHint) {
  services::Service stuck{L"stisvc", SERVICE_STOPPED};
  stuck.startQueries = services::kNever;
  stuck.advances = 0;
  ASSERT_TRUE(services::install(stuck));
  const auto start = platform::clock::now();
  EXPECT_EQ(PollByPoll(1000, [] { return StartSCM(L"stisvc"); }), 1);
  EXPECT_EQ(platform::clock::now() - start, 1000u);  // one poll of the shortest length, then no progress: given up
  EXPECT_NE(Trace().find(L"Service not started. \r\nCurrent State: 2\r\nExit Code: 0\r\nCheck Point: 0\r\n"
                         L"Wait Hint: 0\r\n"),
            std::wstring::npos);
}

}  // namespace
}  // namespace ostreltest
