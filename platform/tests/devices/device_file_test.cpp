// Device files: opening with share modes, control requests, reads and writes,
// and a device that goes away.
#include "devices_support.h"

#include "../files/locks_forwarded.h"
#include "../files/stopped_process.h"

#include <win/stillimage.h>
#include <win/usbprint.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <future>
#include <thread>

namespace devices_test {
namespace {

namespace fs = std::filesystem;
using platform::usb::InterfaceClass;

// A device that answers every IN request with its request code, value and
// index, and every OUT request with nothing.
Answer echo(const wire::Request& r) {
  if (r.isOut()) return reply({});
  std::vector<std::uint8_t> payload = {r.request, static_cast<std::uint8_t>(r.value >> 8),
                                       static_cast<std::uint8_t>(r.value), static_cast<std::uint8_t>(r.index),
                                       static_cast<std::uint8_t>(r.length)};
  payload.resize(r.length);
  return reply(payload);
}

class DeviceFiles : public DevicesTest {};

TEST_F(DeviceFiles, OpeningAPathThatNamesNoPresentInterfaceFails) {
  EXPECT_EQ(openDevice(L"\\\\?\\usb#vid_1c4e&pid_0463&mi_00#6&0&0&0000#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}"),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  {
    WireServer server(socketPath("s"), echo);
    const std::wstring path = publishPrinter(server);
    std::wstring upper = path;
    for (auto& c : upper) c = static_cast<wchar_t>(std::towupper(c));
    HANDLE file = openDevice(upper);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << "device paths compare without regard to case";
    CloseHandle(file);
  }
  // Published, but its server is gone.
  EXPECT_EQ(openDevice(listPaths(GUID_DEVINTERFACE_USBPRINT).at(0)), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(DeviceFiles, ShareModesDecideASecondOpen) {
  WireServer server(socketPath("s"), echo);
  const std::wstring path = publishPrinter(server);
  constexpr DWORD RW = GENERIC_READ | GENERIC_WRITE, SRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
  struct Case {
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool opens;
  };
  const Case cases[] = {
      {RW, 0, RW, SRW, false},                                   // exclusive first open
      {RW, SRW, RW, 0, false},                                   // the second would exclude the first
      {RW, SRW, RW, SRW, true},                                  // both share
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, SRW, true},  // readers sharing reading
      {GENERIC_READ, FILE_SHARE_READ, RW, SRW, false},           // the first does not share writing
      {RW, SRW, GENERIC_READ, FILE_SHARE_READ, false},           // the second does not share the first's writing
  };
  for (const auto& c : cases) {
    HANDLE first = CreateFileW(path.c_str(), c.firstAccess, c.firstShare, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    HANDLE second = CreateFileW(path.c_str(), c.secondAccess, c.secondShare, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.opens)
        << c.firstAccess << "/" << c.firstShare << " then " << c.secondAccess << "/" << c.secondShare;
    if (second == INVALID_HANDLE_VALUE)
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    else
      CloseHandle(second);
    CloseHandle(first);
  }
  HANDLE again = openDevice(path);
  EXPECT_NE(again, INVALID_HANDLE_VALUE) << "every share lock went with its handle";
  CloseHandle(again);
}

// Where locks keep nobody out (locks_forwarded.h), another process opening
// the interface (here stopped in the middle, holding the guard of its
// record's share modes) does not keep an open out of the guard: two opens
// at once would each find no other and both take it exclusively. There an
// interface does not open: an error, never an open the share modes did not
// decide.
TEST_F(DeviceFiles, NoneOpensWhereLocksKeepNobodyOut) {
  WireServer server(socketPath("s"), echo);
  const fs::path real = nestMachine(), mounted = machine() / "mounted";
  const std::wstring path = publishPrinter(server);
  ASSERT_FALSE(path.empty());
  const int answer = withLocksForwarded(real, mounted, [&] {
    fs::path record;
    for (const auto& entry : fs::directory_iterator(mounted / "devices"))
      if (entry.path().extension() == ".usb") record = entry.path();
    StoppedProcess opening([&] { return lockByteOf(record, 1); });
    if (!opening.stopped()) return 3;
    platform::setMachineDir(mounted);
    HANDLE file = openDevice(path);
    const DWORD error = GetLastError();
    if (file != INVALID_HANDLE_VALUE) return 1;
    return error == ERROR_SUCCESS || error == ERROR_LOCK_VIOLATION ? 2 : 0;
  });
  if (answer == kNoLocksForwarded) GTEST_SKIP() << "bindfs cannot be mounted here";
  EXPECT_EQ(answer, 0) << (answer == 1   ? "opened beside another's open"
                           : answer == 2 ? "waited for the guard, or failed silently"
                                         : "no stopped opener");
}

TEST_F(DeviceFiles, AnExclusiveOpenHoldsAcrossProcesses) {
  WireServer server(socketPath("s"), echo);
  const std::wstring path = publishPrinter(server);
  HANDLE mine = openDevice(path);
  ASSERT_NE(mine, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(inChild([&] {
    return openDevice(path, FILE_SHARE_READ | FILE_SHARE_WRITE) == INVALID_HANDLE_VALUE &&
           GetLastError() == ERROR_SHARING_VIOLATION;
  }));
  CloseHandle(mine);
  EXPECT_TRUE(inChild([&] {
    HANDLE theirs = openDevice(path);
    return theirs != INVALID_HANDLE_VALUE && CloseHandle(theirs);
  }));
  // The child's handle died with it.
  mine = openDevice(path);
  EXPECT_NE(mine, INVALID_HANDLE_VALUE);
  CloseHandle(mine);
}

// A process stopped while it opens the interface holds the guard of its
// share locks (byte 1 of the interface's record): an open fails within the
// wait every lock of the machine state has, instead of waiting for ever.
TEST_F(DeviceFiles, AnOpenStoppedOnTheWayFailsOthersOpensWithinTheWait) {
  WireServer server(socketPath("s"), echo);
  const std::wstring path = publishPrinter(server);
  std::vector<fs::path> records;
  for (const auto& entry : fs::directory_iterator(machine() / "devices"))
    if (entry.path().extension() == ".usb") records.push_back(entry.path());
  ASSERT_EQ(records.size(), 1u);
  platform::clock::setSpeed(1000);  // the wait's 20 s of the clock: its real 2 s at least
  StoppedProcess holder([&] { return lockByteOf(records[0], 1); });
  ASSERT_TRUE(holder.stopped());
  auto opened = std::async(std::launch::async, [&] {
    HANDLE file = openDevice(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
    return std::pair{file, GetLastError()};
  });
  if (opened.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
    ADD_FAILURE() << "the open waits for ever";
    holder.end(SIGKILL);
  }
  const auto [file, error] = opened.get();
  EXPECT_EQ(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(error, ERROR_LOCK_VIOLATION);

  ASSERT_TRUE(holder.end(SIGKILL));
  HANDLE again = openDevice(path);
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
}

TEST_F(DeviceFiles, VendorRequestsCarryCodeValueAndInterface) {
  WireServer server(socketPath("s"), echo);
  HANDLE file = openDevice(publishPrinter(server));
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  BYTE get[3] = {0x61, 0x00, 0x7F}, answer[64] = {};
  DWORD returned = 0;
  ASSERT_TRUE(DeviceIoControl(file, IOCTL_USBPRINT_VENDOR_GET_COMMAND, get, 3, answer, 64, &returned, nullptr));
  EXPECT_EQ(returned, 64u);
  EXPECT_EQ(std::vector<BYTE>(answer, answer + 5), (std::vector<BYTE>{0x61, 0x00, 0x7F, 0, 64}));

  std::vector<BYTE> set = {0x62, 0xFF, 0x00};
  set.insert(set.end(), 252, 'x');
  ASSERT_TRUE(
      DeviceIoControl(file, IOCTL_USBPRINT_VENDOR_SET_COMMAND, set.data(), 255, nullptr, 0, &returned, nullptr));
  EXPECT_EQ(returned, 0u);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].type, wire::RequestType::VendorIn);
  EXPECT_EQ(requests[1].type, wire::RequestType::VendorOut);
  EXPECT_EQ(requests[1].request, 0x62);
  EXPECT_EQ(requests[1].value, 0xFF00);
  EXPECT_EQ(requests[1].payload, std::vector<std::uint8_t>(252, 'x'));

  EXPECT_FALSE(DeviceIoControl(file, IOCTL_USBPRINT_VENDOR_GET_COMMAND, get, 2, answer, 64, &returned, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(DeviceIoControl(file, IOCTL_SEND_USB_REQUEST, get, 3, answer, 64, &returned, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION) << "not a printer's request";
  EXPECT_FALSE(DeviceIoControl(file, 0x12345, get, 3, answer, 64, &returned, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
  EXPECT_EQ(server.requests().size(), 2u) << "refused requests never reach the device";
  CloseHandle(file);
  EXPECT_FALSE(DeviceIoControl(file, IOCTL_USBPRINT_VENDOR_GET_COMMAND, get, 3, answer, 64, &returned, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(DeviceFiles, RefusedSilentAndVanishingDevicesFailWithTheirCodes) {
  std::atomic<int> mode{0};
  WireServer server(socketPath("s"), [&](const wire::Request& r) {
    switch (mode.load()) {
      case 0:
        return stall();
      case 1:
        return Answer{Answer::Kind::Silence, {}};
      case 2:
        return Answer{Answer::Kind::Hangup, {}};
      default:
        return echo(r);
    }
  });
  HANDLE file = openDevice(publishPrinter(server));
  BYTE get[3] = {0x60, 0x00, 1}, answer[64];
  DWORD returned = 0;
  struct Case {
    int mode;
    DWORD error;
  };
  for (auto [m, error] :
       {Case{0, ERROR_GEN_FAILURE}, Case{1, ERROR_SEM_TIMEOUT}, Case{2, ERROR_DEVICE_NOT_CONNECTED}}) {
    mode = m;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(DeviceIoControl(file, IOCTL_USBPRINT_VENDOR_GET_COMMAND, get, 3, answer, 64, &returned, nullptr));
    EXPECT_EQ(GetLastError(), error) << "mode " << m;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  }
  mode = 3;
  EXPECT_TRUE(DeviceIoControl(file, IOCTL_USBPRINT_VENDOR_GET_COMMAND, get, 3, answer, 64, &returned, nullptr))
      << "a dropped connection is made again while the device is present";
  EXPECT_EQ(answer[0], 0x60);
  CloseHandle(file);
}

TEST_F(DeviceFiles, RequestsFromSeveralThreadsGetTheirOwnAnswers) {
  WireServer server(socketPath("s"), echo);
  HANDLE file = openDevice(publishPrinter(server));
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        BYTE get[3] = {0x61, 0x00, static_cast<BYTE>(t * 50 + i)}, answer[64] = {};
        DWORD returned = 0;
        if (!DeviceIoControl(file, IOCTL_USBPRINT_VENDOR_GET_COMMAND, get, 3, answer, 64, &returned, nullptr) ||
            answer[2] != get[2])
          ++wrong;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
  CloseHandle(file);
}

TEST_F(DeviceFiles, DeviceIdComesWithoutItsLengthPrefix) {
  std::string id = "MFG:ORVAN;CMD:PCL;MDL:VX 5200;CLS:PRINTER;";
  std::atomic<int> claimedExtra{0};
  WireServer server(socketPath("s"), [&](const wire::Request& r) {
    if (r.type != wire::RequestType::ClassIn || r.request != wire::kGetDeviceId) return stall();
    const std::size_t claimed = id.size() + 2 + static_cast<std::size_t>(claimedExtra.load());
    std::vector<std::uint8_t> payload = {static_cast<std::uint8_t>(claimed >> 8), static_cast<std::uint8_t>(claimed)};
    payload.insert(payload.end(), id.begin(), id.end());
    if (claimedExtra < 0) payload.resize(1);
    return reply(payload);
  });
  HANDLE file = openDevice(publishPrinter(server), 0, FILE_FLAG_OVERLAPPED);
  char text[512] = {};
  DWORD returned = 0;
  OVERLAPPED overlapped{};
  overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(DeviceIoControl(file, IOCTL_PAR_QUERY_DEVICE_ID, nullptr, 0, text, 512, &returned, &overlapped));
  EXPECT_EQ(returned, id.size());
  EXPECT_EQ(std::string(text), id);
  EXPECT_EQ(WaitForSingleObject(overlapped.hEvent, 0), WAIT_OBJECT_0) << "completed at once, with its event";
  EXPECT_EQ(server.requests().at(0).length, 514u);

  char small[10] = {};
  ASSERT_TRUE(DeviceIoControl(file, IOCTL_PAR_QUERY_DEVICE_ID, nullptr, 0, small, 10, &returned, nullptr));
  EXPECT_EQ(std::string(small, returned), id.substr(0, 10));
  claimedExtra = 100;  // claims more than it sends
  ASSERT_TRUE(DeviceIoControl(file, IOCTL_PAR_QUERY_DEVICE_ID, nullptr, 0, text, 512, &returned, nullptr));
  EXPECT_EQ(returned, id.size());
  claimedExtra = -1;  // not even a length
  EXPECT_FALSE(DeviceIoControl(file, IOCTL_PAR_QUERY_DEVICE_ID, nullptr, 0, text, 512, &returned, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
  CloseHandle(overlapped.hEvent);
  CloseHandle(file);
}

TEST_F(DeviceFiles, StillImageControlRequestsFillTheirDataBuffer) {
  WireServer server(socketPath("s"), echo);
  HANDLE file = openDevice(publishScanner(server), FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_FLAG_OVERLAPPED);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  BYTE request[12] = {'N', 'E', 'T', 'D', 0x10, 0, 0, 0, 1, 2, 3, 4};
  IO_BLOCK_EX out{0, 12, request, 0, 0x70, 0, 0};
  DWORD returned = 0;
  ASSERT_TRUE(DeviceIoControl(file, IOCTL_SEND_USB_REQUEST, &out, sizeof out, nullptr, 0, &returned, nullptr));
  BYTE status[80] = {};
  IO_BLOCK_EX in{0, 80, status, 0, 0x71, 0, 1};
  ASSERT_TRUE(DeviceIoControl(file, IOCTL_SEND_USB_REQUEST, &in, sizeof in, status, 80, &returned, nullptr));
  EXPECT_EQ(returned, 80u);
  EXPECT_EQ(status[0], 0x71);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].type, wire::RequestType::VendorOut);
  EXPECT_EQ(requests[0].request, 0x70);
  EXPECT_EQ(requests[0].payload, std::vector<std::uint8_t>(request, request + 12));
  EXPECT_EQ(requests[1].index, 0);
  EXPECT_EQ(requests[1].length, 80);

  IO_BLOCK_EX noData{0, 80, nullptr, 0, 0x71, 0, 1};
  EXPECT_FALSE(DeviceIoControl(file, IOCTL_SEND_USB_REQUEST, &noData, sizeof noData, status, 80, &returned, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  BYTE get[3] = {0x60, 0, 1};
  EXPECT_FALSE(DeviceIoControl(file, IOCTL_USBPRINT_VENDOR_GET_COMMAND, get, 3, status, 64, &returned, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
  CloseHandle(file);
}

// A scanner's bulk channel: data after a number of NAKs, and what it was sent.
struct BulkDevice {
  std::atomic<int> naks{0};
  std::mutex mutex;
  std::vector<std::uint8_t> queued, received;
  Answer operator()(const wire::Request& r) {
    std::lock_guard lock(mutex);
    if (r.type == wire::RequestType::BulkOut) {
      received.insert(received.end(), r.payload.begin(), r.payload.end());
      return reply({});
    }
    if (r.type != wire::RequestType::BulkIn) return stall();
    if (naks > 0 || queued.empty()) {
      --naks;
      return reply({});
    }
    const std::size_t n = std::min<std::size_t>(r.length, queued.size());
    std::vector<std::uint8_t> out(queued.begin(), queued.begin() + static_cast<std::ptrdiff_t>(n));
    queued.erase(queued.begin(), queued.begin() + static_cast<std::ptrdiff_t>(n));
    return reply(out);
  }
  void queue(std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(mutex);
    queued.insert(queued.end(), bytes.begin(), bytes.end());
  }
};

// At twice the real speed: the write's many requests and the waits for the
// device's replies each have a second of real time at least, however busy
// the machine (at eight times a request's 5-s limit ran out beside a CPU hog).
TEST_F(DeviceFiles, OverlappedReadsWaitForDataAndWritesCompleteAtOnce) {
  platform::clock::setSpeed(2);
  BulkDevice device;
  WireServer server(socketPath("s"), [&](const wire::Request& r) { return device(r); });
  HANDLE file = openDevice(publishScanner(server), FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_FLAG_OVERLAPPED);
  OVERLAPPED overlapped{};
  overlapped.hEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);

  std::vector<BYTE> big(70000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<BYTE>(i);
  DWORD count = 0;
  ASSERT_TRUE(WriteFile(file, big.data(), static_cast<DWORD>(big.size()), &count, &overlapped));
  EXPECT_EQ(count, big.size());
  EXPECT_EQ(device.received, big) << "sent in pieces the frames can carry";
  ASSERT_TRUE(GetOverlappedResult(file, &overlapped, &count, FALSE));
  EXPECT_EQ(count, big.size());

  // The engine's read: pending, then the event within its wait.
  device.queue({1, 2, 3, 4, 5});
  device.naks = 5;
  BYTE buffer[12] = {};
  EXPECT_FALSE(ReadFile(file, buffer, sizeof buffer, nullptr, &overlapped));
  ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
  EXPECT_FALSE(GetOverlappedResult(file, &overlapped, &count, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);
  ASSERT_EQ(WaitForSingleObject(overlapped.hEvent, 2000), WAIT_OBJECT_0);
  ASSERT_TRUE(GetOverlappedResult(file, &overlapped, &count, TRUE));
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 5), (std::vector<BYTE>{1, 2, 3, 4, 5}));

  // Data at hand completes the read at once.
  device.queue({9, 8});
  ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &count, &overlapped));
  EXPECT_EQ(count, 2u);

  // Nothing comes: the engine gives up after its wait and cancels.
  EXPECT_FALSE(ReadFile(file, buffer, sizeof buffer, nullptr, &overlapped));
  ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
  EXPECT_EQ(WaitForSingleObject(overlapped.hEvent, 2000), WAIT_TIMEOUT);
  EXPECT_TRUE(CancelIo(file));
  EXPECT_FALSE(GetOverlappedResult(file, &overlapped, &count, TRUE));
  EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
  EXPECT_EQ(count, 0u);
  // The handle reads on after a cancel, and nothing the device sent is lost
  // (a request of the cancelled read may have been under way).
  device.queue({7});
  if (!ReadFile(file, buffer, sizeof buffer, nullptr, &overlapped)) {
    ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
  }
  ASSERT_TRUE(GetOverlappedResult(file, &overlapped, &count, TRUE));
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(buffer[0], 7);
  CloseHandle(overlapped.hEvent);
  CloseHandle(file);
}

// A read cancelled while its request is out with the device, and at once
// another: the bytes the cancelled read's request brings come first, before
// any the device sends after them (the scan engine cancels its read every
// half second while it waits, and a page whose bytes came out of order lost
// its step with the chunk headers). At the clock's real speed, so that the
// request held out stays well within the device's time to answer.
TEST_F(DeviceFiles, BytesOfACancelledReadsRequestComeBeforeLaterOnes) {
  platform::clock::setSpeed(1);
  std::mutex mutex;
  std::condition_variable changed;
  int bulkIns = 0;
  bool heldOut = false, letGo = false;
  WireServer server(socketPath("s"), [&](const wire::Request& r) {
    if (r.type != wire::RequestType::BulkIn) return reply({});
    std::unique_lock lock(mutex);
    if (++bulkIns == 1) return reply({});  // nothing yet: the read waits
    if (bulkIns > 2) return reply({3, 4});
    heldOut = true;  // the waiting read's request, held until the test lets it go
    changed.notify_all();
    changed.wait(lock, [&] { return letGo; });
    return reply({1, 2});
  });
  HANDLE file = openDevice(publishScanner(server), FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_FLAG_OVERLAPPED);
  OVERLAPPED cancelled{};
  cancelled.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  BYTE first[2] = {};
  EXPECT_FALSE(ReadFile(file, first, sizeof first, nullptr, &cancelled));
  ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return heldOut; });
  }
  EXPECT_TRUE(CancelIo(file));
  DWORD count = 0;
  EXPECT_FALSE(GetOverlappedResult(file, &cancelled, &count, TRUE));
  EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
  auto next = std::async(std::launch::async, [&] {
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    BYTE bytes[2] = {};
    DWORD got = 0;
    if (!ReadFile(file, bytes, sizeof bytes, nullptr, &overlapped)) {
      EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    }
    EXPECT_TRUE(GetOverlappedResult(file, &overlapped, &got, TRUE));
    CloseHandle(overlapped.hEvent);
    return std::vector<BYTE>(bytes, bytes + got);
  });
  {
    std::lock_guard lock(mutex);
    letGo = true;
  }
  changed.notify_all();
  EXPECT_EQ(next.get(), (std::vector<BYTE>{1, 2}));
  CloseHandle(cancelled.hEvent);
  CloseHandle(file);
}

TEST_F(DeviceFiles, WaitingReadsCompleteInTheOrderIssued) {
  BulkDevice device;
  WireServer server(socketPath("s"), [&](const wire::Request& r) { return device(r); });
  HANDLE file = openDevice(publishScanner(server), FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_FLAG_OVERLAPPED);
  OVERLAPPED first{}, second{};
  first.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  second.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  BYTE a[2] = {}, b[8] = {};
  EXPECT_FALSE(ReadFile(file, a, sizeof a, nullptr, &first));
  EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
  EXPECT_FALSE(ReadFile(file, b, sizeof b, nullptr, &second));
  EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
  device.queue({1, 2, 3});
  DWORD count = 0;
  ASSERT_TRUE(GetOverlappedResult(file, &first, &count, TRUE));
  EXPECT_EQ(std::vector<BYTE>(a, a + count), (std::vector<BYTE>{1, 2}));
  ASSERT_TRUE(GetOverlappedResult(file, &second, &count, TRUE));
  EXPECT_EQ(std::vector<BYTE>(b, b + count), std::vector<BYTE>{3});
  EXPECT_EQ(WaitForSingleObject(second.hEvent, 0), WAIT_OBJECT_0);
  CloseHandle(first.hEvent);
  CloseHandle(second.hEvent);
  CloseHandle(file);
}

TEST_F(DeviceFiles, ClosingAHandleEndsAWaitingRead) {
  BulkDevice device;
  WireServer server(socketPath("s"), [&](const wire::Request& r) { return device(r); });
  HANDLE file = openDevice(publishScanner(server), FILE_SHARE_READ | FILE_SHARE_WRITE);
  std::atomic<DWORD> error{0};
  std::thread reader([&] {
    BYTE buffer[8];
    DWORD count = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &count, nullptr)) error = GetLastError();
  });
  for (int i = 0; i < 2000 && server.requests().size() < 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GE(server.requests().size(), 3u) << "the read asks the device again and again";
  CloseHandle(file);
  reader.join();
  EXPECT_EQ(error, ERROR_OPERATION_ABORTED);
}

// At twice the real speed, so that the wait for the failed read is a second
// of real time (at eight times its 250 ms ran out beside a CPU hog).
TEST_F(DeviceFiles, AnUnpluggedDeviceFailsRequestsAndPendingReads) {
  platform::clock::setSpeed(2);
  BulkDevice device;
  WireServer server(socketPath("s"), [&](const wire::Request& r) { return device(r); });
  const std::wstring path = publishScanner(server);
  HANDLE file = openDevice(path, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_FLAG_OVERLAPPED);
  OVERLAPPED overlapped{};
  overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  BYTE buffer[8];
  EXPECT_FALSE(ReadFile(file, buffer, sizeof buffer, nullptr, &overlapped));
  ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);

  ASSERT_TRUE(platform::usb::withdrawInterface(path));  // the server itself stays: the record decides
  ASSERT_EQ(WaitForSingleObject(overlapped.hEvent, 2000), WAIT_OBJECT_0);
  DWORD count = 0;
  EXPECT_FALSE(GetOverlappedResult(file, &overlapped, &count, TRUE));
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_FALSE(WriteFile(file, buffer, 1, &count, &overlapped));
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);

  // Plugged in again: the old handle stays dead, a new one works.
  ASSERT_EQ(publishScanner(server), path);
  EXPECT_FALSE(WriteFile(file, buffer, 1, &count, &overlapped));
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
  HANDLE fresh = openDevice(path, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_FLAG_OVERLAPPED);
  EXPECT_TRUE(WriteFile(fresh, buffer, 1, &count, &overlapped));
  CloseHandle(fresh);
  CloseHandle(overlapped.hEvent);
  CloseHandle(file);
}

}  // namespace
}  // namespace devices_test
