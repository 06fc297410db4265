// Scanners that misbehave around the engine's waits, over the network and
// over the still-image interface: one that goes on sending after a cancel,
// one that never answers the open-job, one that sends a page nobody asked for
// ahead of a status reply; and what a failed or cancelled page leaves of the
// page bitmap.
#include "engine_fixture.h"

#include <devsim/device.h>
#include <devsim_scanner/device_hook.h>

#include <sockets/sockets.h>

#include <scan_common/scan_codes.h>

#include <win/kernel.h>

#include <functional>
#include <future>

namespace pellam::test {
namespace {

using devsim::scanner::AfterCancel;
using devsim::scanner::ScanFaults;
using devsim::scanner::ScannerProfile;

enum class Link { Network, Usb };

class MisbehavingScanner : public EngineTest, public ::testing::WithParamInterface<Link> {
 protected:
  // The scanner on the link under test, the engine's port open. Through
  // ASSERT_NO_FATAL_FAILURE.
  void Connect(ScannerProfile profile = {}) {
    if (GetParam() == Link::Network) {
      ASSERT_NO_FATAL_FAILURE(Start(profile));
      portName = scannerAddress;
    } else {
      std::filesystem::create_directories(dir / "usb");
      UseLoopbackAdapter();  // no network scanner on it
      scanner = std::make_unique<devsim::scanner::Scanner>(profile);
      ASSERT_TRUE(device.plugUsb((dir / "usb").string(), 0, devsim::scanner::StillImageHandler(*scanner)))
          << device.lastError();
      const auto paths = device.usbDevicePaths();
      ASSERT_EQ(paths.size(), 2u);
      MakeEngine(BuiltInProjects().front());
      portName = paths[1];
      ASSERT_EQ(engine->SetPortName(-1, portName.c_str()), 0);
    }
    platform::clock::setSpeed(kFastestClock);
    ASSERT_EQ(engine->OpenPort(), 0);
  }
  void TearDown() override {
    engine.reset();
    device.stop();
    EngineTest::TearDown();
  }
  std::future<int> StartPage(int pixelType, int jpeg, int format, const std::string& output, int width = 600,
                             int height = 600) {
    EXPECT_EQ(engine->SetParameters(kWindow, 0, 0, width, height, 100, pixelType, kGlass, 0, 0, jpeg, format,
                                    dir.win(output).c_str()),
              0);
    return std::async(std::launch::async, [this] { return engine->StartScan(); });
  }
  // Whether the page ended within `limit` of the layer's clock from now.
  static bool EndsWithin(std::future<int>& page, ULONGLONG limit) {
    const ULONGLONG from = GetTickCount64();
    while (page.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
      if (GetTickCount64() - from > limit) return false;
    return true;
  }
  std::filesystem::path Bitmap() const { return dir / "tmp" / "TYVBMP.bmp"; }
  // At the layer's real speed, a page cancelled while a scanner that never
  // answers opens its job, and its session ended: the engine goes on
  // listening for the late reply. Through ASSERT_NO_FATAL_FAILURE.
  void CancelWhileTheScannerOpensTheJob() {
    ASSERT_NO_FATAL_FAILURE(Connect());
    platform::clock::setSpeed(1.0);
    scanner->SetFaults({.silentOpenJob = true});
    auto page = StartPage(kGrey, 1, kFormatJpeg, "never.jpg");
    ASSERT_TRUE(devsim::testing::eventually([&] { return !scanner->Commands().empty(); }));
    EXPECT_EQ(engine->CancelJob(), 0);
    EXPECT_EQ(page.get(), 0);
    EXPECT_EQ(engine->ScanFinish(), 0);
    engine->ClosePort();
  }
  // The call's answer, with CancelJob given every 50 ms while it lasts, as
  // the scan dialog gives it; `took` from the first cancel on.
  int CancelledAsTheDialogDoes(const std::function<int()>& call, ULONGLONG& took) {
    auto calling = std::async(std::launch::async, call);
    const ULONGLONG first = GetTickCount64();
    while (calling.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) engine->CancelJob();
    took = GetTickCount64() - first;
    return calling.get();
  }

  devsim::Device device;
  std::wstring portName;
};

// The page ends at the drain's bound, however the scanner goes on: silent,
// a dribble of bytes or chunk headers without the signature, neither of which
// ever lets the channel fall quiet. The job is ended on a scanner that takes
// one job at a time, so the next job opens; and after the drain the exports
// answer as they always may: the status of a closed channel fails (-31), the
// job's end has nothing left to fail. A scanner that chatters is run at
// twice the real speed: its chatter comes a second apart at most, 2 s of the
// clock inside the drain's 3-s quiet wait, so only a stall of a busy machine
// longer than 1 s of real time could end the drain as quiet (250 ms at eight
// times, which a loaded machine outlasted).
TEST_P(MisbehavingScanner, ACancelEndsThePageWhateverTheScannerGoesOnSending) {
  ScannerProfile profile;
  profile.chunkBytes = 2000;  // whole chunks reach the decoder before the stall
  ASSERT_NO_FATAL_FAILURE(Connect(profile));
  struct Case {
    const char* name;
    AfterCancel after;
    bool channelClosed;  // the drain gave up on a scanner that never fell quiet
  };
  constexpr double kChatterClock = ClockSpeedUpTo(2);
  const Case cases[] = {{"silent", AfterCancel::Stops, false},
                        {"a byte a second", AfterCancel::DripsBytes, true},
                        {"a junk header every half second", AfterCancel::SendsJunkHeaders, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::clock::setSpeed(c.channelClosed ? kChatterClock : kFastestClock);
    const AfterCancel after = c.after;
    ScanFaults faults;
    faults.stallAfterBytes = 6000;
    faults.afterCancel = after;
    faults.oneJobAtATime = true;
    scanner->SetFaults(faults);
    auto page = StartPage(kColour, 1, kFormatJpeg, "cancelled.jpg");
    ASSERT_TRUE(devsim::testing::eventually([&] { return ProgressShown(); }));
    EXPECT_EQ(engine->CancelJob(), 0);
    // Ten seconds of draining, a receive and a status poll beyond it at
    // most; a generous multiple of that here.
    const bool ended = EndsWithin(page, 6 * PScanSession::kDrainLimitMs);
    EXPECT_TRUE(ended) << "the page is still draining";
    if (!ended) scanner->SetFaults({});  // the scanner falls quiet: the page ends
    EXPECT_EQ(page.get(), 0);
    EXPECT_EQ(TakeNotices().back(), (Notice{scan::kNotifyPageDone, 0}));
    EXPECT_FALSE(std::filesystem::exists(dir / "cancelled.jpg"));
    EXPECT_FALSE(std::filesystem::exists(Bitmap()));
    uint8_t status[12] = {};
    EXPECT_EQ(engine->GetDeviceStatus(status), c.channelClosed ? scan::kScanChannel : 0);
    EXPECT_EQ(engine->ScanFinish(), 0);
    EXPECT_EQ(engine->CancelJob(), scan::kScanNoJob);
    engine->ClosePort();
    scanner->SetFaults({.oneJobAtATime = true});
    ASSERT_EQ(engine->OpenPort(), 0);
    EXPECT_EQ(StartPage(kGrey, 1, kFormatJpeg, std::string(c.name) + ".jpg").get(), 0)
        << "the job was ended on the scanner, which takes the next";
    EXPECT_EQ(engine->ScanFinish(), 0);
    scanner->SetFaults({});
    TakeNotices();
  }
}

// A scanner that shows the cancelled page is over (its last chunk, empty)
// ends the drain at once, long before the quiet wait would; one that shows
// nothing (the commonest: it stops, and the cancel has no reply) is waited
// for until it has been quiet that long, and no longer: no receive, nor the
// status asked between them (from a side channel that may be silent too),
// runs on past it. At a quarter of the layer's real speed: the bounds are
// the clock's, and a stall of a loaded machine (a second was seen beside a
// CPU hog) counts a quarter of it against their half-second margin.
TEST_P(MisbehavingScanner, ACancelEndsThePageOnceTheScannerShowsItIsOver) {
  ScannerProfile profile;
  profile.chunkBytes = 2000;
  ASSERT_NO_FATAL_FAILURE(Connect(profile));
  platform::clock::setSpeed(0.25);
  struct Case {
    const char* name;
    AfterCancel after;
    bool silentStatus;
    bool prompt;
  };
  const Case cases[] = {{"ends the page", AfterCancel::EndsPage, false, true},
                        {"stops", AfterCancel::Stops, false, false},
                        {"stops, its side channel silent", AfterCancel::Stops, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScanFaults faults;
    faults.chunkDelayMs = 200;
    faults.afterCancel = c.after;
    faults.silentStatus = c.silentStatus;
    scanner->SetFaults(faults);
    auto page = StartPage(kColour, 1, kFormatJpeg, "slow.jpg");
    ASSERT_TRUE(devsim::testing::eventually([&] { return ProgressShown(); }));
    const ULONGLONG cancelled = GetTickCount64();
    EXPECT_EQ(engine->CancelJob(), 0);
    EXPECT_EQ(page.get(), 0);
    const ULONGLONG took = GetTickCount64() - cancelled;
    if (c.prompt) {
      EXPECT_LT(took, PScanSession::kDrainQuietMs) << "the drain ended with the page";
    } else {
      EXPECT_GE(took, PScanSession::kDrainQuietMs) << "the quiet wait is kept for a scanner that shows nothing";
      // The quiet wait, the slice of the read in which the cancel was seen
      // (3.5 s in all), and room for a loaded machine: a receive of 2 s past
      // the quiet wait made it 4.5 s.
      EXPECT_LT(took, PScanSession::kDrainQuietMs + PScanSession::kCancelSliceMs + 500)
          << "the drain ends with its quiet wait";
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "slow.jpg"));
    EXPECT_EQ(engine->ScanFinish(), 0);
    TakeNotices();
  }
}

// A scanner that answers the open-job late, after the user cancelled, has
// opened a job all the same: the engine hears the late reply behind the
// cancelled page and ends that job, so that a scanner that takes one job at
// a time takes the next. The cancel still ends the page's wait at once. The
// scanner holds its reply until the page has ended: however slow the
// machine, the reply comes after the cancel.
TEST_P(MisbehavingScanner, AJobTheScannerOpensAfterACancelIsEnded) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  scanner->SetFaults({.holdOpenJob = true, .oneJobAtATime = true});
  auto page = StartPage(kGrey, 1, kFormatJpeg, "late.jpg");
  ASSERT_TRUE(devsim::testing::eventually([&] { return !scanner->Commands().empty(); }));
  EXPECT_EQ(engine->CancelJob(), 0);
  EXPECT_EQ(page.get(), 0);
  scanner->SetFaults({.oneJobAtATime = true});  // the reply leaves
  EXPECT_EQ(TakeNotices().back(), (Notice{scan::kNotifyPageDone, 0}));
  EXPECT_EQ(engine->ScanFinish(), 0);
  engine->ClosePort();
  // The next job starts once the late reply was heard and its job ended.
  ASSERT_EQ(engine->OpenPort(), 0);
  ASSERT_EQ(CommandCodes(2).size(), 2u);
  const auto commands = scanner->Commands();
  EXPECT_EQ(commands[1].code, PScanSession::kEndJob);
  EXPECT_EQ(commands[1].id, 1) << "the job the late reply opened";
  EXPECT_EQ(StartPage(kGrey, 1, kFormatJpeg, "next.jpg").get(), 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "next.jpg"));
  EXPECT_EQ(engine->ScanFinish(), 0);
}

// A cancel that lands just after the open-job's reply finds the job open and
// no page of it started: the page is dropped, and the job's end still ends
// the job on the scanner, so that one that takes one job at a time takes the
// next. On the engine's session itself: the moment between the reply and the
// page's start is too narrow to aim a cancel at from outside.
TEST_P(MisbehavingScanner, AJobCancelledBeforeItsPageStartedIsEnded) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  engine->ClosePort();  // the session below is the scanner's one user
  scanner->SetFaults({.oneJobAtATime = true});
  PScanSession session;
  ASSERT_EQ(session.SelectPort(portName.c_str(), BuiltInProjects().front()), 1);
  ASSERT_EQ(session.OpenChannel(), 1);
  ASSERT_EQ(session.OpenJob(kGlass), 0);
  EXPECT_EQ(session.SendCancel(), 0);
  EXPECT_EQ(session.EndJob(), 0);
  EXPECT_EQ(session.OpenJob(kGlass), 0) << "the scanner takes the next job";
  EXPECT_EQ(session.EndJob(), 0);
  EXPECT_EQ(CommandCodes(5), (std::vector<int32_t>{PScanSession::kOpenJob, PScanSession::kCancel, PScanSession::kEndJob,
                                                   PScanSession::kOpenJob, PScanSession::kEndJob}));
}

// A cancel ends each wait of a job for the scanner within about a second,
// whatever the scanner's silence: the status asked before or between pages
// (which then answers as a status that did not come), the side channel's
// status (which then answers as none), page data that stops coming while the
// side channel is silent, and the open-job's reply. At the layer's real
// speed.
TEST_P(MisbehavingScanner, ACancelEndsEachWaitWithinASecond) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  // The commands of that code the scanner has taken: one that was still on
  // its way from the case before is none of this case's.
  auto commandsOf = [&](int32_t code) {
    return [this, code] {
      const auto taken = scanner->Commands();
      return static_cast<size_t>(
          std::count_if(taken.begin(), taken.end(), [&](const auto& c) { return c.code == code; }));
    };
  };
  auto sideRequests = [&] { return static_cast<size_t>(scanner->StatusRequests()); };
  struct Case {
    const char* name;
    ScanFaults faults;
    std::function<int()> wait;
    int answer;
    std::function<size_t()> asked;  // grows once the scanner is waited for
  };
  uint8_t status[12] = {};
  uint8_t portStatus[80] = {};
  const Case cases[] = {
      {"status",
       {.silentDataStatus = true},
       [&] { return engine->GetDeviceStatus(status); },
       scan::kScanTimeout,
       commandsOf(PScanSession::kStatus)},
      {"side channel",
       {.silentStatus = true},
       [&] { return engine->GetStatusFromSpecialPort(portStatus); },
       0,
       sideRequests},
      {"page data with a silent side channel",
       {.silentStatus = true, .afterCancel = AfterCancel::EndsPage, .chunkDelayMs = 4000},
       [&] { return StartPage(kGrey, 1, kFormatJpeg, "stalled.jpg").get(); },
       0,
       sideRequests},
      // Last: the channel's next user waits for the open-job's late reply.
      {"open-job",
       {.silentOpenJob = true},
       [&] { return StartPage(kGrey, 1, kFormatJpeg, "never.jpg").get(); },
       0,
       commandsOf(PScanSession::kOpenJob)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::clock::setSpeed(1.0);
    scanner->SetFaults(c.faults);
    const size_t seen = c.asked();
    auto waiting = std::async(std::launch::async, c.wait);
    ASSERT_TRUE(devsim::testing::eventually([&] { return c.asked() > seen; }));
    const ULONGLONG cancelled = GetTickCount64();
    engine->CancelJob();
    EXPECT_EQ(waiting.get(), c.answer);
    // A receive's own 2 s would be nearly whole here; a cancel is seen
    // within half a second of it, and the rest is room for a loaded machine.
    EXPECT_LT(GetTickCount64() - cancelled, 1500u);
    EXPECT_EQ(engine->ScanFinish(), 0);
    // What is still listened for behind the page passes quickly.
    platform::clock::setSpeed(kFastestClock);
  }
}

// A scanner whose address takes no connection (its queue is full, so that
// connection requests go unanswered, as to a host that is not there) holds
// OpenPort no longer than about a second after the user's cancel, which the
// dialog gives again every 50 ms while the call lasts. At the layer's real
// speed.
TEST_F(EngineTest, ACancelEndsTheConnectToAScannerThatDoesNotAnswer) {
  UseLoopbackAdapter();
  const std::string address = devsim::testing::testAddress(2);
  sockets::Socket listener(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  const sockets::Address at = sockets::IPv4Address(inet_addr(address.c_str()), 53550);
  ASSERT_EQ(bind(listener.Get(), at.Get(), at.length), 0);
  ASSERT_EQ(listen(listener.Get(), 0), 0);
  sockets::Socket queued(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_TRUE(sockets::ConnectBounded(queued.Get(), at, 5000));
  MakeEngine(BuiltInProjects().front());
  ASSERT_EQ(engine->SetPortName(-1, platform::fromUtf8(address).c_str()), 0);
  auto opening = std::async(std::launch::async, [this] { return engine->OpenPort(); });
  const ULONGLONG firstCancel = GetTickCount64();
  while (opening.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
    EXPECT_EQ(engine->CancelJob(), scan::kScanNoJob);
  EXPECT_EQ(opening.get(), scan::kScanChannel);
  EXPECT_LT(GetTickCount64() - firstCancel, 1500u);
}

// The next job's first calls wait for the late reply to a cancelled open,
// but not past the user's cancel: SetPortName and OpenPort end within about
// a second of it, with the answers they give for a failure. At the layer's
// real speed, so that the listening for the reply lasts seconds.
TEST_P(MisbehavingScanner, ACancelEndsTheNextJobsWaitForTheLateReplyToACancelledOpen) {
  ASSERT_NO_FATAL_FAILURE(CancelWhileTheScannerOpensTheJob());
  struct Case {
    const char* name;
    std::function<int()> call;
    int answer;
  };
  const Case cases[] = {
      {"SetPortName", [&] { return engine->SetPortName(-1, portName.c_str()); }, scan::kScanBadArgument},
      {"OpenPort", [&] { return engine->OpenPort(); }, scan::kScanChannel}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ULONGLONG took = 0;
    EXPECT_EQ(CancelledAsTheDialogDoes(c.call, took), c.answer);
    EXPECT_LT(took, 1500u);
  }
  // What is still listened for passes quickly.
  platform::clock::setSpeed(kFastestClock);
}

// The engine's end (the library's unload, or the host's exit while the
// library is loaded) gives up listening for the late reply to a cancelled
// open, which would otherwise hold it up to 10 s. At the layer's real speed.
TEST_P(MisbehavingScanner, TheEnginesEndGivesUpTheLateReplyToACancelledOpen) {
  ASSERT_NO_FATAL_FAILURE(CancelWhileTheScannerOpensTheJob());
  const ULONGLONG ending = GetTickCount64();
  engine.reset();
  // A tenth of a second of the listener's receive; the rest is room for a
  // loaded machine.
  EXPECT_LT(GetTickCount64() - ending, 1000u);
}

// The engine's end while a page still waits for the scanner on another
// thread (a host that exits mid-scan): the page is cancelled and waited for,
// and answers as a cancelled page, rather than run on in an engine that is
// gone. While the scanner opens the page's job, and mid-page.
TEST_P(MisbehavingScanner, TheEnginesEndCancelsAPageStillWaiting) {
  ScannerProfile profile;
  profile.chunkBytes = 2000;
  struct Case {
    const char* name;
    ScanFaults faults;
  };
  const Case cases[] = {{"while the job opens", {.silentOpenJob = true}}, {"mid-page", {.stallAfterBytes = 6000}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Connect(profile));
    scanner->SetFaults(c.faults);
    auto page = StartPage(kColour, 1, kFormatJpeg, "unfinished.jpg");
    ASSERT_TRUE(devsim::testing::eventually([&] { return !scanner->Commands().empty(); }));
    if (c.faults.stallAfterBytes > 0) {
      ASSERT_TRUE(devsim::testing::eventually([&] { return ProgressShown(); }));
    }
    engine.reset();
    EXPECT_EQ(page.get(), 0);
    EXPECT_EQ(TakeNotices().back(), (Notice{scan::kNotifyPageDone, 0}));
    EXPECT_FALSE(std::filesystem::exists(dir / "unfinished.jpg"));
    device.stop();
    scanner.reset();
  }
}

TEST_P(MisbehavingScanner, ACancelEndsTheWaitForAJobThatNeverOpens) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ScanFaults faults;
  faults.silentOpenJob = true;
  scanner->SetFaults(faults);
  auto page = StartPage(kGrey, 0, 2, "never.tif");
  ASSERT_TRUE(devsim::testing::eventually([&] { return !scanner->Commands().empty(); }));
  const ULONGLONG cancelled = GetTickCount64();
  EXPECT_EQ(engine->CancelJob(), 0) << "taken, though no job is open yet";
  // Half the open-job's own limit of 120 s: the receives are 2 s each.
  EXPECT_TRUE(EndsWithin(page, PScanSession::kReplyLimitMs / 2));
  EXPECT_EQ(page.get(), 0);
  EXPECT_EQ(TakeNotices().back(), (Notice{scan::kNotifyPageDone, 0}));
  EXPECT_FALSE(std::filesystem::exists(dir / "never.tif"));
  EXPECT_EQ(engine->ScanFinish(), 0);
  EXPECT_EQ(CommandCodes(), (std::vector<int32_t>{2})) << "no parameters, page or end of job";
  EXPECT_EQ(engine->CancelJob(), scan::kScanNoJob) << "no page runs";
  // The reply is listened for behind the page, for the drain's bound at most:
  // the next use of the channel waits no longer than that.
  engine->ClosePort();
  EXPECT_EQ(engine->OpenPort(), 0);
  EXPECT_LE(GetTickCount64() - cancelled, 3 * PScanSession::kDrainLimitMs);
  EXPECT_EQ(CommandCodes(), (std::vector<int32_t>{2})) << "no job to end";
}

// A cancel that comes before the page has started: nothing goes to the
// scanner for the page, which so has no job left open that nobody ends (the
// status asked after it is the first command the scanner sees).
TEST_P(MisbehavingScanner, ACancelBeforeThePageStartsSendsItNothing) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_EQ(engine->SetParameters(kWindow, 0, 0, 600, 600, 100, kColour, kGlass, 0, 0, 1, kFormatJpeg,
                                  dir.win("early.jpg").c_str()),
            0);
  EXPECT_EQ(engine->CancelJob(), scan::kScanNoJob) << "no page runs yet";
  EXPECT_EQ(engine->StartScan(), 0);
  EXPECT_EQ(TakeNotices().back(), (Notice{scan::kNotifyPageDone, 0}));
  EXPECT_EQ(engine->ScanFinish(), 0);
  uint8_t status[12] = {};
  EXPECT_EQ(engine->GetDeviceStatus(status), 0);
  EXPECT_EQ(CommandCodes(), (std::vector<int32_t>{PScanSession::kStatus}));
  EXPECT_FALSE(std::filesystem::exists(dir / "early.jpg"));
}

// A page sent twice: what follows the page is read as the status's reply,
// twelve bytes at a time, none with the token. That is no status.
TEST_P(MisbehavingScanner, APageNobodyAskedForIsNoStatus) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ScanFaults faults;
  faults.extraPage = true;
  scanner->SetFaults(faults);
  ASSERT_EQ(StartPage(kColour, 1, kFormatJpeg, "asked.jpg").get(), 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "asked.jpg"));
  uint8_t status[12];
  std::memset(status, 0xEE, sizeof status);
  EXPECT_EQ(engine->GetDeviceStatus(status), scan::kScanTimeout);
  EXPECT_EQ(std::count(std::begin(status), std::end(status), 0xEE), 12) << "nothing handed out";
}

// Job after job on a scanner that takes one job at a time, each cancelled
// at another point of its page: before it asks for its job, while the
// scanner opens it (its reply held until the page has ended), once it was
// opened, once its page was started, mid-page, once the page's data all
// came, and just after the page returned. Each cancelled page leaves no
// file, and the next job, as the dialog runs it, always scans its page
// whole: no cancel leaves the scanner a job that nobody ended. Raw rows and
// JPEG chunks alike.
TEST_P(MisbehavingScanner, AfterACancelAtAnyPointTheNextJobScans) {
  ScannerProfile profile;
  profile.chunkBytes = 2000;
  ASSERT_NO_FATAL_FAILURE(Connect(profile));
  // The device layer's 5-s wait for a USB reply, and the listener's 10 s for
  // the held reply, keep over a second of real time: a loaded machine under
  // the sanitizers ran past them at eight times.
  platform::clock::setSpeed(ClockSpeedUpTo(4));
  auto seen = [this](int32_t code) {
    return [this, code] {
      const auto taken = scanner->Commands();
      return std::any_of(taken.begin(), taken.end(), [&](const auto& c) { return c.code == code; });
    };
  };
  auto allCame = [this] {
    std::lock_guard lock(noticeMutex);
    return std::find(notices.begin(), notices.end(), Notice{scan::kNotifyProgress, 100}) != notices.end();
  };
  struct Point {
    const char* name;
    ScanFaults faults;
    std::function<bool()> reached;  // empty: before the page; null result: after it
    bool afterThePage;
  };
  const Point points[] = {
      {"before the job is asked for", {}, {}, false},
      {"while the scanner opens the job", {.holdOpenJob = true}, seen(PScanSession::kOpenJob), false},
      {"once the job was opened", {.chunkDelayMs = 300}, seen(PScanSession::kParameters), false},
      {"once the page was started", {.chunkDelayMs = 300}, seen(PScanSession::kStartPage), false},
      {"mid-page", {.chunkDelayMs = 100}, [this] { return ProgressShown(); }, false},
      {"once the page's data all came", {}, allCame, false},
      {"just after the page", {}, {}, true},
  };
  for (const int jpeg : {1, 0}) {
    for (const auto& point : points) {
      SCOPED_TRACE(std::string(point.name) + (jpeg ? ", JPEG" : ", raw"));
      ScanFaults faults = point.faults;
      faults.oneJobAtATime = true;
      scanner->SetFaults(faults);
      TakeNotices();
      ASSERT_EQ(engine->SetParameters(kWindow, 0, 0, 600, 600, 100, kColour, kGlass, 0, 0, jpeg, kFormatJpeg,
                                      dir.win("cancelled.jpg").c_str()),
                0);
      int answer = 0;
      if (!point.reached && !point.afterThePage) {
        engine->CancelJob();
        answer = engine->StartScan();
      } else if (point.afterThePage) {
        answer = engine->StartScan();
        engine->CancelJob();
      } else {
        auto page = std::async(std::launch::async, [this] { return engine->StartScan(); });
        EXPECT_TRUE(devsim::testing::eventually(
            [&] { return point.reached() || page.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        engine->CancelJob();
        answer = page.get();
      }
      EXPECT_EQ(answer, 0);
      // A held open-job reply leaves, after the cancel.
      scanner->SetFaults({.oneJobAtATime = true});
      EXPECT_EQ(engine->ScanFinish(), 0);
      engine->ClosePort();
      // A page the cancel met leaves no file; one it came after is whole.
      if (std::filesystem::exists(dir / "cancelled.jpg")) {
        EXPECT_FALSE(Read("cancelled.jpg").empty());
        std::filesystem::remove(dir / "cancelled.jpg");
      }
      // The next job, as the dialog runs it.
      ASSERT_EQ(engine->SetPortName(-1, portName.c_str()), 0);
      ASSERT_EQ(engine->OpenPort(), 0);
      uint8_t status[12] = {};
      EXPECT_EQ(engine->GetDeviceStatus(status), 0);
      EXPECT_EQ(StartPage(kColour, jpeg, kFormatJpeg, "next.jpg").get(), 0);
      EXPECT_EQ(engine->ScanFinish(), 0);
      engine->ClosePort();
      const cv::Mat next = Read("next.jpg");
      EXPECT_EQ(next.cols, 600);
      EXPECT_EQ(next.rows, 600);
      std::filesystem::remove(dir / "next.jpg");
      ASSERT_EQ(engine->SetPortName(-1, portName.c_str()), 0);
      ASSERT_EQ(engine->OpenPort(), 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Links, MisbehavingScanner, ::testing::Values(Link::Network, Link::Usb),
                         [](const auto& info) { return info.param == Link::Network ? "Network" : "Usb"; });

class TemporaryBitmap : public EngineTest {};

// The bitmap holds the last page that arrived whole, and nothing else: a page
// that fails or is cancelled leaves no bitmap, neither its own part nor the
// page before; while a page arrives its bitmap holds nothing of the page
// before.
TEST_F(TemporaryBitmap, OnlyAWholePageLeavesIt) {
  ScannerProfile profile;
  profile.chunkBytes = 2000;
  ASSERT_NO_FATAL_FAILURE(Start(profile));
  platform::clock::setSpeed(kFastestClock);
  const auto bitmap = dir / "tmp" / "TYVBMP.bmp";
  struct Case {
    const char* name;
    int pixelType, jpeg;  // a colour JPEG page's bitmap is written band by band as it arrives
    long jamAfterBytes;   // or -1: stalled, then cancelled
  };
  const Case cases[] = {{"colour jpeg jammed", kColour, 1, 6000},
                        {"colour jpeg cancelled", kColour, 1, -1},
                        {"grey raw jammed", kGrey, 0, 100'000},
                        {"grey raw cancelled", kGrey, 0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(engine->OpenPort(), 0);
    scanner->SetFaults({});
    const std::string name = c.name;
    ASSERT_EQ(Page(c.pixelType, kGlass, c.jpeg, c.jpeg ? kFormatJpeg : 2, name + " whole", 0, 0, 1000, 1000), 0);
    const auto wholeSize = std::filesystem::file_size(bitmap);
    EXPECT_GT(wholeSize, 1000u * 1000u);
    ScanFaults faults;
    if (c.jamAfterBytes >= 0)
      faults.jamAfterBytes = c.jamAfterBytes;
    else
      faults.stallAfterBytes = c.jpeg ? 6000 : 100'000;
    scanner->SetFaults(faults);
    TakeNotices();
    ASSERT_EQ(engine->SetParameters(kWindow, 0, 0, 600, 600, 100, c.pixelType, kGlass, 0, 0, c.jpeg,
                                    c.jpeg ? kFormatJpeg : 2, dir.win(name).c_str()),
              0);
    auto page = std::async(std::launch::async, [this] { return engine->StartScan(); });
    if (c.jamAfterBytes < 0) {
      ASSERT_TRUE(devsim::testing::eventually([&] { return ProgressShown(); }));
      if (c.jpeg) {
        EXPECT_LT(std::filesystem::file_size(bitmap), wholeSize) << "the page before is gone";
      }
      EXPECT_EQ(engine->CancelJob(), 0);
    }
    EXPECT_EQ(page.get(), c.jamAfterBytes >= 0 ? scan::kScanDeviceError : 0);
    EXPECT_FALSE(std::filesystem::exists(bitmap));
    EXPECT_FALSE(std::filesystem::exists(dir / name));
    engine->ScanFinish();
    engine->ClosePort();
  }
}

}  // namespace
}  // namespace pellam::test
