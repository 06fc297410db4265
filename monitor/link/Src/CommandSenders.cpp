#include "Src/CommandSenders.h"

#include "Data/LinkState.h"
#include "Src/BlockQuery.h"
#include "Src/LinkTrace.h"

#include <win/fileio.h>
#include <win/text.h>
#include <win/usbprint.h>

#include <algorithm>
#include <string>

namespace {

constexpr BYTE kVendorSet = 0x62;
constexpr int kSetChunk = 252;
constexpr int kSetTries = 3;
// A device that takes no connection must not hold the UI thread for the
// system's full connect time-out.
constexpr DWORD kConnectTimeoutMs = 5000;

// Connects with a bounded wait: non-blocking connect, then select for
// writability, then back to blocking for the send.
bool ConnectBounded(SOCKET s, const sockaddr* address, int length) {
  u_long nonBlocking = 1;
  ioctlsocket(s, FIONBIO, &nonBlocking);
  int result = connect(s, address, length);
  if (result != 0 && WSAGetLastError() == WSAEWOULDBLOCK) {
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_SET(s, &writable);
    FD_ZERO(&failed);
    FD_SET(s, &failed);
    timeval limit{kConnectTimeoutMs / 1000, 0};
    if (select(0, nullptr, &writable, &failed, &limit) > 0 && FD_ISSET(s, &writable)) {
      int error = 0;
      int size = sizeof error;
      getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
      result = error == 0 ? 0 : SOCKET_ERROR;
    }
  }
  u_long blocking = 0;
  ioctlsocket(s, FIONBIO, &blocking);
  return result == 0;
}

}  // namespace

SOCKET OpenCommandSocket(const char* host) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return INVALID_SOCKET;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* addresses = nullptr;
  std::string port = std::to_string(kDevicePort);
  if (host == nullptr || *host == '\0' || getaddrinfo(host, port.c_str(), &hints, &addresses) != 0 ||
      addresses == nullptr) {
    WSACleanup();
    return INVALID_SOCKET;
  }
  SOCKET s = socket(addresses->ai_family, addresses->ai_socktype, addresses->ai_protocol);
  bool connected =
      s != INVALID_SOCKET && ConnectBounded(s, addresses->ai_addr, static_cast<int>(addresses->ai_addrlen));
  freeaddrinfo(addresses);
  if (!connected) {
    if (s != INVALID_SOCKET) closesocket(s);
    WSACleanup();
    return INVALID_SOCKET;
  }
  return s;
}

int SendAll(SOCKET socket, const char* text, int length) {
  int sent = 0;
  while (sent < length) {
    int result = send(socket, text + sent, length - sent, 0);
    if (result == SOCKET_ERROR) {
      LinkTrace(L"send error\n");
      break;
    }
    sent += result;
  }
  return sent;
}

int CloseCommandSocket(SOCKET socket) {
  shutdown(socket, SD_SEND);
  closesocket(socket);
  WSACleanup();
  return 1;
}

SendStatus SendNetworkCommand(int length, const char* text) {
  std::string host = platform::toAnsi(GetDeviceAddress());
  SOCKET socket = OpenCommandSocket(host.c_str());
  if (socket == INVALID_SOCKET) return SendStatus::NotConnected;
  int sent = SendAll(socket, text, length);
  CloseCommandSocket(socket);
  return sent >= length ? SendStatus::Complete : SendStatus::Incomplete;
}

SendStatus SendUsbVendorCommand(int length, const char* text) {
  std::lock_guard lock(UsbPrinterLock);
  for (int offset = 0; offset < length; offset += kSetChunk) {
    int chunk = std::min(kSetChunk, length - offset);
    BYTE packet[3 + kSetChunk] = {kVendorSet, 0xFF, 0x00};
    std::copy(text + offset, text + offset + chunk, packet + 3);
    bool delivered = false;
    for (int attempt = 0; attempt < kSetTries && !delivered; ++attempt) {
      DWORD returned = 0;
      delivered = DeviceIoControl(UsbPrinterHandle, IOCTL_USBPRINT_VENDOR_SET_COMMAND, packet,
                                  static_cast<DWORD>(chunk + 3), nullptr, 0, &returned, nullptr);
    }
    // The device must not be left with the tail of a text whose head it
    // never got: stop at the first packet that does not get through.
    if (!delivered) return offset == 0 ? SendStatus::NotConnected : SendStatus::Incomplete;
  }
  return SendStatus::Complete;
}
