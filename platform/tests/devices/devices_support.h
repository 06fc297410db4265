// Shared by the device tests: a private machine folder per test, and a small
// server of the USB wire protocol on a Unix socket whose answers a test
// scripts, request by request.
#pragma once

#include "../files/scoped_machine.h"

#include <platform/clock.h>
#include <platform/usb.h>
#include <platform/usb_wire.h>
#include <win/fileio.h>
#include <win/setupapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace devices_test {

namespace wire = platform::usb::wire;

// What the server does with a request: answer it, leave it unanswered, or
// close the connection.
struct Answer {
  enum class Kind { Reply, Silence, Hangup } kind = Kind::Reply;
  wire::Reply reply;
};
inline Answer reply(std::vector<std::uint8_t> payload) {
  return {Answer::Kind::Reply, {wire::Status::Done, std::move(payload)}};
}
inline Answer stall() { return {Answer::Kind::Reply, {wire::Status::Stalled, {}}}; }

class WireServer {
 public:
  using Handler = std::function<Answer(const wire::Request&)>;
  WireServer(std::filesystem::path path, Handler handler);
  ~WireServer();

  const std::filesystem::path& path() const { return path_; }
  // Every request served so far, in order.
  std::vector<wire::Request> requests() const;
  std::size_t connections() const { return connections_; }

 private:
  void run();
  void serve(int fd);

  std::filesystem::path path_;
  Handler handler_;
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  std::atomic<std::size_t> connections_{0};
  mutable std::mutex mutex_;
  std::vector<wire::Request> requests_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

// A machine of its own, a clock that runs fast, and helpers to publish
// interfaces served by a WireServer.
class DevicesTest : public ScopedMachine {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A printer interface of the device `device` served by `server`.
  std::wstring publishPrinter(const WireServer& server, DWORD port = 0, const std::wstring& device = L"V1");
  std::wstring publishScanner(const WireServer& server, const std::wstring& device = L"V1");
  // A socket path of this test (short: a socket's path has a small limit).
  std::filesystem::path socketPath(const std::string& name) const { return sockets_ / name; }

 private:
  double speed_ = 1;
  std::filesystem::path sockets_;
};

// The device paths a fresh interface set of `classGuid` lists, read as the
// programs read them (size query, then the detail).
std::vector<std::wstring> listPaths(const GUID& classGuid);

// Opens a device path for reading and writing.
HANDLE openDevice(const std::wstring& path, DWORD share = 0, DWORD flags = 0);

}  // namespace devices_test
