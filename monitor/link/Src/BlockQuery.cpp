#include "Src/BlockQuery.h"

#include "Data/LinkState.h"
#include "Src/LinkTrace.h"

#include <sockets/sockets.h>
#include <win/kernel.h>
#include <win/winsock.h>

#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr int kQueryTries = 3;
constexpr DWORD kQueryWaitMs = 3000;

// A datagram socket connected to the device's port, so that only that
// peer's datagrams are received; not open when the host does not resolve.
sockets::Socket ConnectToDevice(const char* host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  std::optional<sockets::Address> device = sockets::Resolve(host, std::to_string(kDevicePort).c_str(), hints);
  if (!device) return {};
  sockets::Socket socket(device->Family(), SOCK_DGRAM, IPPROTO_UDP);
  if (socket.IsOpen() && connect(socket.Get(), device->Get(), device->length) != 0) socket.Close();
  return socket;
}

bool HasDeviceHead(const BYTE* block, int number) {
  return std::memcmp(block, "PCL", 3) == 0 && block[4] == static_cast<BYTE>(number);
}

}  // namespace

int QueryReverseData(const char* host, int waitMode, char block, BYTE* out64) {
  if (out64 == nullptr || waitMode < -1) return -1;
  // An empty host would resolve to this machine itself.
  if (host == nullptr || *host == '\0') return -1;
  sockets::WinsockSession winsock;
  if (!winsock.Started()) return -1;
  sockets::Socket socket = ConnectToDevice(host);
  if (!socket.IsOpen()) return -1;

  const int number = static_cast<BYTE>(block);
  sockets::Wait wait = sockets::Wait::TimedOut;
  for (int attempt = 0; attempt < kQueryTries && wait != sockets::Wait::Readable; ++attempt) {
    send(socket.Get(), &block, 1, 0);
    wait = sockets::WaitReadable(socket.Get(), waitMode == -1 ? INFINITE : kQueryWaitMs);
  }
  if (wait != sockets::Wait::Readable) {
    const int waitResult = static_cast<int>(wait);
    LinkTrace(L"Get Reverse data error select = \t%d, index = %d\n", waitResult, number);
    return waitResult;
  }

  int received = recv(socket.Get(), reinterpret_cast<char*>(out64), static_cast<int>(kDeviceBlockSize), 0);
  if (received != static_cast<int>(kDeviceBlockSize)) {
    LinkTrace(L"Get Reverse data error recevfrom:\t%d\n", received);
    return -1;
  }
  if (HasDeviceHead(out64, number)) {
    LinkTrace(L"Get Reverse data OK  = \t%d, index = %d\n", received, number);
    return received;
  }
  // The reply's head as text, up to its first zero byte: never the block's
  // data, which may hold an access code.
  constexpr std::size_t kHeadBytes = 5;
  std::string head(reinterpret_cast<const char*>(out64), strnlen(reinterpret_cast<const char*>(out64), kHeadBytes));
  LinkTrace(L"Reverse data Error:\t%hs\n", head);
  return -2;
}
