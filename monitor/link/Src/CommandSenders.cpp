#include "Src/CommandSenders.h"

#include "Data/LinkState.h"
#include "Src/BlockQuery.h"
#include "Src/LinkTrace.h"

#include <sockets/sockets.h>
#include <win/fileio.h>
#include <win/text.h>
#include <win/usbprint.h>

#include <algorithm>
#include <optional>
#include <string>

namespace {

constexpr int kSetTries = 3;
// A device that takes no connection must not hold the UI thread for the
// operating system's full connect time-out.
constexpr DWORD kConnectTimeoutMs = 5000;

}  // namespace

SOCKET OpenCommandSocket(const char* host) {
  // An empty host would resolve to this machine itself.
  if (host == nullptr || *host == '\0') return INVALID_SOCKET;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  std::optional<sockets::Address> device = sockets::Resolve(host, std::to_string(kDevicePort).c_str(), hints);
  if (!device) return INVALID_SOCKET;
  sockets::Socket socket(device->Family(), SOCK_STREAM, IPPROTO_TCP);
  if (!socket.IsOpen() || !sockets::ConnectBounded(socket.Get(), *device, kConnectTimeoutMs)) return INVALID_SOCKET;
  return socket.Release();
}

int SendAll(SOCKET socket, const char* text, int length) {
  const int sent = sockets::SendWhole(socket, text, length);
  if (sent < length) LinkTrace(L"send error\n");
  return sent;
}

int CloseCommandSocket(SOCKET socket) {
  sockets::Socket(socket).ShutdownAndClose(SD_SEND);
  return 1;
}

SendStatus SendNetworkCommand(int length, const char* text) {
  sockets::WinsockSession winsock;
  if (!winsock.Started()) return SendStatus::NotConnected;
  CW2A host(GetDeviceAddress().c_str());
  SOCKET socket = OpenCommandSocket(host);
  if (socket == INVALID_SOCKET) return SendStatus::NotConnected;
  int sent = SendAll(socket, text, length);
  CloseCommandSocket(socket);
  return sent >= length ? SendStatus::Complete : SendStatus::Incomplete;
}

SendStatus SendUsbVendorCommand(int length, const char* text) {
  std::lock_guard lock(UsbPrinterLock);
  for (int offset = 0; offset < length; offset += kVendorSetPiece) {
    int chunk = std::min(kVendorSetPiece, length - offset);
    bool delivered = false;
    for (int attempt = 0; attempt < kSetTries && !delivered; ++attempt)
      delivered = SendVendorSetPiece(UsbPrinterHandle, text + offset, chunk);
    // The device must not be left with the tail of a text whose head it
    // never got: stop at the first packet that does not get through.
    if (!delivered) return offset == 0 ? SendStatus::NotConnected : SendStatus::Incomplete;
  }
  return SendStatus::Complete;
}
