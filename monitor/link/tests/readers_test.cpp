#include "Src/ReaderThreads.h"

#include "link_fixture.h"

#include <win/kernel.h>
#include <win/registry.h>

#include <set>
#include <thread>

namespace {

using linktest::eventually;
using linktest::LinkTest;
using linktest::NextMessage;
using linktest::SlotEquals;
using linktest::SlotIsZero;
using linktest::TestAddress;
using namespace std::chrono_literals;

// Runs one reader thread for the test's lifetime.
class ReaderTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    device_ = std::make_unique<devsim::Device>(DeviceProfile());
  }
  virtual devsim::Profile DeviceProfile() const { return {}; }

  void TearDown() override {
    StopReader();
    device_->stop();
    for (auto* handle :
         {&MainWindowHandle, &StatusPanelWindow, &JobLogWindow, &PaperInputWindow, &MaintenanceWindow,
          &SystemPageWindow, &Network1Window, &Network2Window, &Network3Window, &PrinterPageWindow, &SPMode1Window,
          &SPMode2Window, &SPMode3Window, &IPv6Window, &WirelessWindow, &SPMode4Window, &RemotePageWindow})
      handle->store(nullptr);
    // What one test's reader stored must not stand for what the next test's
    // reader has read: the next test waits for these to change.
    UpdateTYVData([](tagTYVData& data) { data = tagTYVData{}; });
    BrandCode = 0xFF;  // the values derived from it, as the program starts
    ModelVariant = 1;
    RequestID = kRequestIdle;
    RemoteActionCode = 0;
    SPMode4ActionCode = 0;
    ActivePage = 0;
    LinkTest::TearDown();
  }

  void StartReader(LPTHREAD_START_ROUTINE reader) {
    UsbReaderStop = 0;
    NetworkReaderStop = 0;
    thread_ = CreateThread(nullptr, 0, reader, nullptr, 0, nullptr);
    ASSERT_NE(thread_, nullptr);
  }

  void StopReader() {
    if (thread_ == nullptr) return;
    UsbReaderStop = 1;
    NetworkReaderStop = 1;
    EXPECT_EQ(WaitForSingleObject(thread_, 60000), WAIT_OBJECT_0);
    CloseHandle(thread_);
    thread_ = nullptr;
  }

  // Stores a request and waits for the message it should bring.
  std::optional<MSG> Ask(int code, std::chrono::milliseconds wait = 5s) {
    RequestID = code;
    return NextMessage(receiver_, wait);
  }

  // The reader serves one request at a time: once it has taken the request
  // stored, a paper input request follows it, and the first message posted
  // to the receiver is the stored request's own, if it posts one at all.
  std::optional<UINT> NextMessageAfterServing() {
    if (!eventually([] { return RequestID == kRequestIdle; })) return std::nullopt;
    PaperInputWindow = receiver_;
    auto msg = Ask(11);
    PaperInputWindow = nullptr;
    if (!msg) return std::nullopt;
    return msg->message;
  }

  std::unique_ptr<devsim::Device> device_;
  HANDLE thread_ = nullptr;
};

class NetworkReader : public ReaderTest {
 protected:
  devsim::Profile DeviceProfile() const override {
    devsim::Profile profile;
    profile.wifi = true;
    profile.brandCode = 5;
    profile.variant = 3;
    return profile;
  }
  void SetUp() override {
    ReaderTest::SetUp();
    std::string address = TestAddress();
    ASSERT_TRUE(device_->start(address, devsim::kBlockQueryService)) << device_->lastError();
    SetDeviceAddress(std::wstring(address.begin(), address.end()));
    SetChannelName(L"");
    NetworkMode = 1;
    StartReader(NetworkReaderThread);
  }
};

TEST_F(NetworkReader, IdlePassesReadTheStatusAndDeriveItsValues) {
  // The values are derived after the block is stored: wait for all of them.
  EXPECT_TRUE(eventually([&] {
    return SlotEquals(kStatusBlock, device_->block(kStatusBlock)) && BrandCode.load() == 5 &&
           ModelVariant.load() == 3 && TYVDataSnapshot().WirelessCapable == 1;
  }));
  EXPECT_EQ(RequestID.load(), kRequestIdle);
}

TEST_F(NetworkReader, ServesEachRequestWithItsBlocksAndMessage) {
  struct Case {
    int code;
    std::atomic<HWND>* receiver;
    UINT message;
    WPARAM wParam;
    std::vector<int> blocks;
  };
  const Case cases[] = {
      {5, &StatusPanelWindow, WM_DATA_MAINTSTATUS, 0, {1, 71}},
      {7, &StatusPanelWindow, WM_DATA_COUNTER, 0, {1, 2, 3}},
      {8, &StatusPanelWindow, WM_DATA_NETSTATUS, 0, {4, 6, 44, 45, 73, 74, 76, 86}},
      {11, &PaperInputWindow, WM_DATA_PAPERINPUT, 0, {2}},
      {13, &SystemPageWindow, WM_DATA_SYSTEMPAGE, 0, {1, 45}},
      {18, &SPMode1Window, WM_DATA_SPMODE1, 0, {39, 70, 71, 72}},
      {49, &SPMode4Window, WM_DATA_SPMODE4, 0, {91, 95, 100, 104}},
      {6, &StatusPanelWindow, WM_DATA_SYSTEM, 0, {1, 36, 37, 38, 44}},
      {12, &MaintenanceWindow, WM_DATA_MAINTENANCE, 0, {2, 93, 99, 100, 101}},
      {14, &Network1Window, WM_DATA_NETWORK1, 0, {4, 5, 6, 7, 11, 44, 45, 69, 90}},
      {15, &Network2Window, WM_DATA_NETWORK2, 0, {6, 9, 10, 11, 42, 68, 69, 82, 8, 41}},
      {16, &Network3Window, WM_DATA_NETWORK3, 0, {11, 12, 13, 14}},
      {17, &PrinterPageWindow, WM_DATA_PRINTER, 0, {10}},
      {19, &SPMode2Window, WM_DATA_SPMODE2, 0, {39, 70, 71, 72}},
      {44, &SPMode3Window, WM_DATA_SPMODE3, 0, {39, 70, 71, 72, 1}},
      {46, &IPv6Window, WM_DATA_IPV6, 0, {73, 77, 80, 85}},
      {47, &WirelessWindow, WM_DATA_WIRELESS, 0, {5, 86, 87, 88, 89}},
      {48, &WirelessWindow, WM_DATA_WIRELESS, 1, {90}},
      {50, &RemotePageWindow, WM_DATA_REMOTE, 0, {91, 93, 95, 99, 104}},
  };
  for (const auto& c : cases) {
    c.receiver->store(receiver_);
    auto msg = Ask(c.code);
    ASSERT_TRUE(msg) << "request " << c.code;
    EXPECT_EQ(msg->message, c.message) << "request " << c.code;
    EXPECT_EQ(msg->wParam, c.wParam) << "request " << c.code;
    EXPECT_EQ(RequestID.load(), kRequestIdle) << "request " << c.code;
    for (int block : c.blocks)
      EXPECT_TRUE(SlotEquals(block, device_->block(static_cast<std::uint8_t>(block)))) << block;
    c.receiver->store(nullptr);
  }
}

TEST_F(NetworkReader, JobRecordsFillBothArrays) {
  JobLogWindow = receiver_;
  auto msg = Ask(9, 10s);
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->message, WM_DATA_JOBLOG);
  for (int i = 0; i < kJobRecords; ++i) {
    EXPECT_TRUE(SlotEquals(kFirstJobBlockA + i, device_->block(static_cast<std::uint8_t>(kFirstJobBlockA + i))));
    EXPECT_TRUE(SlotEquals(kFirstJobBlockB + i, device_->block(static_cast<std::uint8_t>(kFirstJobBlockB + i))));
  }
}

TEST_F(NetworkReader, SilentDeviceZeroesStatusPanelBlocksAndKeepsPageBlocks) {
  PaperInputWindow = receiver_;
  ASSERT_TRUE(Ask(11));
  RequestID = 5;  // fills blocks 1 and 71, though no window listens
  ASSERT_TRUE(eventually([&] { return SlotEquals(71, device_->block(71)) && SlotEquals(1, device_->block(1)); }));
  devsim::Faults silent;
  silent.silent = true;
  device_->setFaults(silent);

  auto msg = Ask(11, 10s);  // page data: kept on failure, message all the same
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->message, WM_DATA_PAPERINPUT);
  EXPECT_TRUE(SlotEquals(2, device_->block(2)));

  StatusPanelWindow = receiver_;
  msg = Ask(5, 10s);  // status panel data: zeroed on failure
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->message, WM_DATA_MAINTSTATUS);
  EXPECT_TRUE(SlotIsZero(1));
  EXPECT_TRUE(SlotIsZero(71));

  ASSERT_TRUE(eventually([] { return linktest::Slot(kStatusBlock)[kStatusStateByte] == kStateNotAnswering; }, 20s));
  EXPECT_EQ(BrandCode.load(), 0xFF);
  EXPECT_EQ(ModelVariant.load(), 1);
}

TEST_F(NetworkReader, OutputCheckPostsOnlyWithAResult) {
  SPMode1Window = receiver_;
  device_->editBlock(71, [](devsim::Block& b) { std::fill(b.begin() + 19, b.begin() + 32, 0); });
  RequestID = 45;
  EXPECT_EQ(NextMessageAfterServing(), WM_DATA_PAPERINPUT);
  device_->editBlock(71, [](devsim::Block& b) { b[25] = 1; });
  auto msg = Ask(45);
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->message, WM_DATA_SPMODE1);
  EXPECT_EQ(msg->wParam, 1u);
}

TEST_F(NetworkReader, ConfigurationDataReachesTheMainWindowOnlyWhenAsked) {
  MainWindowHandle = receiver_;
  ConfigRequested = 0;
  RequestID = 40;
  EXPECT_EQ(NextMessageAfterServing(), WM_DATA_PAPERINPUT);
  ConfigRequested = 1;
  auto msg = Ask(40);
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->message, WM_HOUSEKEEP);
  EXPECT_EQ(msg->wParam, 1u);
}

TEST_F(NetworkReader, RemoteActionResultIsPolledUntilItComes) {
  RemotePageWindow = receiver_;
  SPMode4Window = receiver_;
  // No action pending: one read, back to idle, no message.
  RemoteActionCode = 0;
  SPMode4ActionCode = 0;
  RequestID = 51;
  ASSERT_TRUE(eventually([] { return RequestID == kRequestIdle; }));
  EXPECT_FALSE(NextMessage(receiver_, 300ms));

  // A test call pending: polled while its result byte is 0.
  device_->editBlock(103, [](devsim::Block& b) { b[62] = 0; });
  RemoteActionCode = 1;
  ActivePage = 0;
  EXPECT_FALSE(Ask(51, 1000ms));
  EXPECT_EQ(RequestID.load(), 51);
  device_->editBlock(103, [](devsim::Block& b) { b[62] = 2; });
  auto msg = NextMessage(receiver_, 5s);
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->message, WM_DATA_REMOTE);  // SP Mode 4 is not the active page
  EXPECT_EQ(msg->wParam, 1u);
  // The reader ends the poll after it posts the outcome.
  EXPECT_TRUE(eventually([] { return RequestID == kRequestIdle; }));

  // A confirmation pending while SP Mode 4 is the page shown.
  RemoteActionCode = 0;
  SPMode4ActionCode = 2;
  ActivePage = kSPMode4Page;
  device_->editBlock(103, [](devsim::Block& b) { b[60] = 1; });
  msg = Ask(51);
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->message, WM_DATA_SPMODE4);
  EXPECT_EQ(msg->wParam, 1u);
}

TEST_F(NetworkReader, IdleCodesAreNotReset) {
  for (int code : {0, 10, 20, 43, 53}) {
    RequestID = code;
    platform::clock::sleep(3000);
    EXPECT_EQ(RequestID.load(), code);
  }
}

// The idle reader waits for work instead of looking for it pass by pass: with
// the clock stopped, so that no pause can end, a request stored meanwhile is
// served and a stop ends the reader.
class StoppedClock {
 public:
  StoppedClock() { platform::clock::setStepping(true); }
  ~StoppedClock() { platform::clock::setStepping(false); }
  StoppedClock(const StoppedClock&) = delete;
  StoppedClock& operator=(const StoppedClock&) = delete;
};

TEST_F(NetworkReader, AnIdleReaderServesARequestAtOnce) {
  ASSERT_TRUE(eventually([&] { return SlotEquals(kStatusBlock, device_->block(kStatusBlock)); }));
  StoppedClock stopped;
  PaperInputWindow = receiver_;
  auto msg = Ask(11);
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->message, WM_DATA_PAPERINPUT);
}

TEST_F(NetworkReader, AnIdleReaderEndsAtOnceWhenStopped) {
  ASSERT_TRUE(eventually([&] { return SlotEquals(kStatusBlock, device_->block(kStatusBlock)); }));
  StoppedClock stopped;
  NetworkReaderStop = 1;
  EXPECT_TRUE(eventually([&] { return WaitForSingleObject(thread_, 0) == WAIT_OBJECT_0; }));
}

class UsbReader : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    ASSERT_TRUE(device_->plugUsb(machine_.string(), 1));
    SetChannelName(L"USB001_chan");
    SetCurrentPortName(L"USB001");
    NetworkMode = 0;
    StartReader(UsbReaderThread);
  }

  // Asks for the maintenance blocks: the message comes, and each slot holds
  // what the device holds.
  void ExpectMaintenanceRead() {
    MaintenanceWindow = receiver_;
    auto msg = Ask(12);
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->message, WM_DATA_MAINTENANCE);
    for (int block : {2, 93, 99, 100, 101})
      EXPECT_TRUE(SlotEquals(block, device_->block(static_cast<std::uint8_t>(block))));
  }
};

TEST_F(UsbReader, ServesRequestsOverTheInterface) {
  ASSERT_TRUE(eventually([] { return linktest::Slot(kStatusBlock)[kStatusStateByte] != 0; }));
  EXPECT_TRUE(SlotEquals(kStatusBlock, device_->block(kStatusBlock)));
  ExpectMaintenanceRead();
}

TEST_F(UsbReader, ServiceRequestIsServedAgainUntilEveryBlockIsRead) {
  SPMode1Window = receiver_;
  devsim::Faults faults;
  faults.usbSecondFails = true;
  device_->setFaults(faults);
  EXPECT_FALSE(Ask(18, 1500ms));
  EXPECT_EQ(RequestID.load(), 18);  // still pending
  device_->setFaults({});
  auto msg = NextMessage(receiver_, 5s);
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->message, WM_DATA_SPMODE1);
  EXPECT_EQ(RequestID.load(), kRequestIdle);
}

TEST_F(UsbReader, RequestStoredDuringAServiceRequestIsNotWiped) {
  SPMode1Window = receiver_;
  MaintenanceWindow = receiver_;
  // Request 12 is stored while the reader waits for the device's answer on
  // block 39, the first of request 18's blocks.
  std::atomic<bool> storedMidRequest = false;
  device_->setLogger([&](const std::string& line) {
    if (line.ends_with(" block 39") && !storedMidRequest.exchange(true)) RequestID = 12;
  });
  RequestID = 18;
  std::set<UINT> arrived;
  for (int i = 0; i < 2; ++i)
    if (auto msg = NextMessage(receiver_, 20s)) arrived.insert(msg->message);
  device_->setLogger({});
  EXPECT_TRUE(storedMidRequest);
  EXPECT_EQ(arrived, (std::set<UINT>{WM_DATA_SPMODE1, WM_DATA_MAINTENANCE}));
}

TEST_F(UsbReader, MaintenanceStatusNeedsBlock71) {
  StatusPanelWindow = receiver_;
  auto msg = Ask(5);
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->message, WM_DATA_MAINTSTATUS);
  ASSERT_TRUE(SlotEquals(71, device_->block(71)));
  devsim::Faults faults;
  faults.usbFirstFails = true;
  device_->setFaults(faults);
  RequestID = 5;
  EXPECT_EQ(NextMessageAfterServing(), WM_DATA_PAPERINPUT);
  EXPECT_TRUE(SlotIsZero(71));  // a failed request zeroes its slot
}

// The main window may stop its readers and start them again in one process:
// the reader started again opens the interface anew and serves through it.
TEST_F(UsbReader, AReaderStartedAgainServesThroughTheInterface) {
  ASSERT_TRUE(eventually([] { return GetSavedChannelName() == L"USB001_chan"; }));
  StopReader();
  StartReader(UsbReaderThread);
  ExpectMaintenanceRead();
}

TEST_F(UsbReader, UnpluggedDeviceIsFoundAgainWhenPluggedIn) {
  ASSERT_TRUE(eventually([] { return linktest::Slot(kStatusBlock)[kStatusStateByte] != 0; }));
  device_->unplugUsb();
  // The reader marks the status, then derives its values and forgets the channel: wait for all of it.
  EXPECT_TRUE(eventually([] {
    return linktest::Slot(kStatusBlock)[kStatusStateByte] == kStateNotAnswering && BrandCode.load() == 0xFF &&
           GetSavedChannelName().empty();
  }));
  ASSERT_TRUE(device_->plugUsb(machine_.string(), 1));
  ASSERT_TRUE(eventually([&] { return SlotEquals(kStatusBlock, device_->block(kStatusBlock)); }));
  EXPECT_EQ(GetSavedChannelName(), L"USB001_chan");
}

TEST_F(UsbReader, ChangedChannelMakesTheReaderLookTheInterfaceUpAgain) {
  ASSERT_TRUE(eventually([] { return GetSavedChannelName() == L"USB001_chan"; }));
  SetChannelName(L"USB001_other");  // the same port under another channel name
  ASSERT_TRUE(eventually([] { return GetSavedChannelName() == L"USB001_other"; }));
  MaintenanceWindow = receiver_;
  auto msg = Ask(12);  // served through the interface opened again
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->message, WM_DATA_MAINTENANCE);
}

TEST_F(UsbReader, NetworkReaderWaitsWhileTheUsbReaderServes) {
  // With a channel set and NetworkMode 0, only the USB reader serves: the
  // network reader, pointed at a silent address, never touches the record.
  SetDeviceAddress(L"127.61.255.254");
  HANDLE network = CreateThread(nullptr, 0, NetworkReaderThread, nullptr, 0, nullptr);
  ASSERT_TRUE(eventually([] { return linktest::Slot(kStatusBlock)[kStatusStateByte] != 0; }));
  platform::clock::sleep(10000);
  EXPECT_TRUE(SlotEquals(kStatusBlock, device_->block(kStatusBlock)));
  NetworkReaderStop = 1;
  EXPECT_EQ(WaitForSingleObject(network, 60000), WAIT_OBJECT_0);
  CloseHandle(network);
}

}  // namespace
