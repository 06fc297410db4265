/*
 * Runs a scripted USB wire-protocol server on a Unix socket for the device tests, and provides the
 * fixture's setup, teardown and publishing helpers. The constructor binds and listens, then starts
 * an acceptor thread; run() spawns one serve() thread per connection. Each serve() thread decodes
 * requests from buffered input, records them under mutex_, and sends back whatever the test's
 * handler answers. A self-pipe, stop_, wakes every poll at once: the destructor writes one byte
 * that nobody reads, so it stays readable for all threads. DevicesTest speeds the clock up per
 * test and withdraws leftover printer and scanner interfaces; listPaths and openDevice wrap the
 * SetupDi and CreateFileW calls the tests repeat.
 */
#include "devices_support.h"

#include <platform/unix_socket.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace devices_test {

WireServer::WireServer(std::filesystem::path path, Handler handler)
    : path_(std::move(path)), handler_(std::move(handler)) {
  // SOCK_CLOEXEC keeps the listener out of any program a forked test process executes.
  listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // EXPECT rather than ASSERT, since a fatal assertion cannot return from a constructor; a failed
  // bind is reported and construction goes on.
  EXPECT_EQ(platform::bindUnixSocket(listener_, path_), 0) << path_;
  EXPECT_EQ(::listen(listener_, 8), 0);
  // The byte the destructor writes here is never consumed, so run() and every serve() see the read
  // end ready and all stop together.
  EXPECT_EQ(::pipe(stop_), 0);
  // Started last, once every field run() reads is set.
  acceptor_ = std::thread([this] { run(); });
}

WireServer::~WireServer() {
  const char stop = 's';
  EXPECT_EQ(::write(stop_[1], &stop, 1), 1);
  // The acceptor is joined first because it is the only thread that appends to threads_; after
  // this join the vector no longer changes and can be iterated.
  acceptor_.join();
  // Each serve thread leaves on the stop byte and closes its own connection.
  for (auto& t : threads_) t.join();
  // Descriptors are closed only after every thread has returned, so no poll is left waiting on a
  // closed descriptor.
  for (int fd : {listener_, stop_[0], stop_[1]}) ::close(fd);
  ::unlink(path_.c_str());
}

std::vector<wire::Request> WireServer::requests() const {
  // A copy is taken under the lock because serve threads append concurrently.
  std::lock_guard lock(mutex_);
  return requests_;
}

void WireServer::run() {
  for (;;) {
    pollfd p[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    // With an infinite timeout poll cannot return 0; an error such as an interrupted call just
    // retries.
    if (::poll(p, 2, -1) <= 0) continue;
    // Stop is checked before accept, so a connection pending at shutdown is left unaccepted.
    if (p[1].revents) return;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Counted as soon as it is accepted; atomic because tests read it from their own thread.
    ++connections_;
    threads_.emplace_back([this, fd] { serve(fd); });
  }
}

// One connection: requests in, answers out, until the peer or the test ends it.
void WireServer::serve(int fd) {
  // Bytes pile up across recv calls, since one read may hold part of a request or several whole
  // ones.
  std::vector<std::uint8_t> input;
  for (;;) {
    pollfd p[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (::poll(p, 2, -1) <= 0) continue;
    if (p[1].revents) break;
    std::uint8_t buffer[4096];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    // Zero means the peer closed; a negative value is an error. Both end the connection.
    if (got <= 0) break;
    input.insert(input.end(), buffer, buffer + got);
    wire::Request request;
    bool open = true;
    // Each decode that reports a positive count consumes one request. For example, a 50-byte read
    // holding requests of 20 and 30 bytes goes round twice and leaves input empty. A partial
    // request stops the loop and waits in input for the next recv.
    for (auto taken = wire::decodeRequest(input, request); open && taken && *taken > 0;
         taken = wire::decodeRequest(input, request)) {
      // Consumed bytes are dropped before the handler runs, so the next decode starts at the
      // following request.
      input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(*taken));
      {
        // Recorded before the handler runs, so requests() also lists requests answered with
        // silence or a hangup.
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
      }
      // Called outside the lock on this connection's thread; with several connections, the handler
      // may run concurrently.
      const Answer answer = handler_(request);
      // A hangup sends nothing and stops further decoding; the descriptor is closed below.
      if (answer.kind == Answer::Kind::Hangup) open = false;
      // Silence leaves the request unanswered but keeps the connection open.
      if (answer.kind != Answer::Kind::Reply) continue;
      const auto frame = wire::encodeReply(answer.reply);
      // MSG_NOSIGNAL turns a vanished peer into a send error instead of SIGPIPE. A short or failed
      // send closes the connection.
      open = ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size());
    }
    if (!open) break;
  }
  ::close(fd);
}

void DevicesTest::SetUp() {
  ScopedMachine::SetUp();
  // mkdtemp replaces the six X's in place and creates the directory with mode 0700; it returns
  // null on failure.
  char folder[] = "/tmp/usb-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  sockets_ = folder;
  // Saved so TearDown can restore the clock the test found.
  speed_ = platform::clock::speed();
  // Five-second request limits take 625 ms, and the tests' two-second waits
  // for a reply 250 ms: no shorter, or a busy machine makes a late reply a lost one.
  platform::clock::setSpeed(8);
}

void DevicesTest::TearDown() {
  platform::clock::setSpeed(speed_);
  // Withdraws any printer or scanner interface still present, so none outlives the test.
  for (auto kind : {platform::usb::InterfaceClass::Printer, platform::usb::InterfaceClass::StillImage}) {
    const auto present = platform::usb::presentInterfaces(kind);
    // A listing that fails is reported and treated as empty.
    EXPECT_TRUE(present) << "the machine state at the test's end";
    for (const auto& i : present.value_or(std::vector<platform::usb::PresentInterface>{}))
      platform::usb::withdrawInterface(i.devicePath);
  }
  // Test-body WireServers are destroyed before TearDown, so their sockets are already unlinked
  // here.
  std::filesystem::remove_all(sockets_);
  ScopedMachine::TearDown();
}

std::wstring DevicesTest::publishPrinter(const WireServer& server, DWORD port, const std::wstring& device) {
  // The returned path is empty when the publication is refused, as the tests check.
  return platform::usb::publishInterface({platform::usb::InterfaceClass::Printer, L"VID_1C4E&PID_0463&MI_00", device,
                                          server.path(), port, L"ORVAN VX 5200"});
}

std::wstring DevicesTest::publishScanner(const WireServer& server, const std::wstring& device) {
  // A scanner carries port 0 and no description.
  return platform::usb::publishInterface(
      {platform::usb::InterfaceClass::StillImage, L"VID_1C4E&PID_0463&MI_01", device, server.path(), 0, {}});
}

std::vector<std::wstring> listPaths(const GUID& classGuid) {
  std::vector<std::wstring> paths;
  // Only interfaces present now, as one set.
  HDEVINFO set = SetupDiGetClassDevsW(&classGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  EXPECT_NE(set, INVALID_HANDLE_VALUE);
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = sizeof data;
  for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &classGuid, i, &data); ++i) {
    DWORD size = 0;
    // The size query must fail with ERROR_INSUFFICIENT_BUFFER and report the byte count needed.
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &size, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<std::uint8_t> block(size);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(block.data());
    // cbSize is the fixed record size, not the buffer's; the detail test shows the buffer size is
    // refused.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof info;
    EXPECT_TRUE(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, size, nullptr, &info));
    paths.emplace_back(detail->DevicePath);
  }
  // The loop must have ended because the set ran out, not on some other error.
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
  EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
  return paths;
}

HANDLE openDevice(const std::wstring& path, DWORD share, DWORD flags) {
  // OPEN_EXISTING fails for a path no interface answers to, instead of creating a file; the
  // default share of 0 asks for exclusive access.
  return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, flags, nullptr);
}

}  // namespace devices_test
