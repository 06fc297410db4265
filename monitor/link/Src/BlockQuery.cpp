#include "Src/BlockQuery.h"

#include "Data/LinkState.h"
#include "Src/LinkTrace.h"

#include <win/fileio.h>
#include <win/kernel.h>
#include <win/usbprint.h>
#include <win/winsock.h>

#include <cstring>
#include <string>

namespace {

constexpr BYTE kVendorGetFirst = 0x60;
constexpr BYTE kVendorGetSecond = 0x61;
constexpr DWORD kBetweenRequestsMs = 200;
constexpr int kQueryTries = 3;
constexpr long kQueryWaitSeconds = 3;

bool VendorGet(HANDLE printer, BYTE request, int block, BYTE* answer, DWORD* error) {
  BYTE input[3] = {request, 0x00, static_cast<BYTE>(block)};
  DWORD returned = 0;
  if (DeviceIoControl(printer, IOCTL_USBPRINT_VENDOR_GET_COMMAND, input, sizeof input, answer,
                      static_cast<DWORD>(kDeviceBlockSize), &returned, nullptr))
    return true;
  if (error != nullptr) *error = GetLastError();
  return false;
}

// One Windows Sockets use, a resolved address list and a socket, each
// released on every path that acquired it.
class UdpQuerySession {
 public:
  ~UdpQuerySession() {
    if (m_socket != INVALID_SOCKET) closesocket(m_socket);
    if (m_addresses != nullptr) freeaddrinfo(m_addresses);
    if (m_started) WSACleanup();
  }

  bool Open(const char* host) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
    m_started = true;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    std::string port = std::to_string(kDevicePort);
    if (getaddrinfo(host, port.c_str(), &hints, &m_addresses) != 0 || m_addresses == nullptr) return false;
    m_socket = socket(m_addresses->ai_family, m_addresses->ai_socktype, m_addresses->ai_protocol);
    if (m_socket == INVALID_SOCKET) return false;
    // Connected, so that only this peer's datagrams are received.
    return connect(m_socket, m_addresses->ai_addr, static_cast<int>(m_addresses->ai_addrlen)) == 0;
  }

  SOCKET Socket() const { return m_socket; }

 private:
  bool m_started = false;
  addrinfo* m_addresses = nullptr;
  SOCKET m_socket = INVALID_SOCKET;
};

bool HasDeviceHead(const BYTE* block, int number) {
  return std::memcmp(block, "PCL", 3) == 0 && block[4] == static_cast<BYTE>(number);
}

}  // namespace

UsbBlockOutcome ReadDeviceBlockUsb(HANDLE printer, int block, BYTE* out64, DWORD* error) {
  BYTE answer[kDeviceBlockSize] = {};
  if (!VendorGet(printer, kVendorGetFirst, block, answer, error)) return UsbBlockOutcome::FirstRequestFailed;
  if (answer[0] != static_cast<BYTE>(block)) return UsbBlockOutcome::FirstAnswerWrong;
  Sleep(kBetweenRequestsMs);
  std::memset(answer, 0, sizeof answer);
  if (!VendorGet(printer, kVendorGetSecond, block, answer, error)) return UsbBlockOutcome::SecondRequestFailed;
  if (answer[4] != static_cast<BYTE>(block)) return UsbBlockOutcome::SecondAnswerWrong;
  std::memcpy(out64, answer, kDeviceBlockSize);
  return UsbBlockOutcome::Read;
}

int QueryReverseData(const char* host, int waitMode, char block, BYTE* out64) {
  if (out64 == nullptr || waitMode < -1) return -1;
  // An empty host would resolve to this machine itself.
  if (host == nullptr || *host == '\0') return -1;
  UdpQuerySession session;
  if (!session.Open(host)) return -1;

  const int number = static_cast<BYTE>(block);
  int waitResult = 0;
  for (int attempt = 0; attempt < kQueryTries; ++attempt) {
    send(session.Socket(), &block, 1, 0);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(session.Socket(), &readable);
    timeval limit{kQueryWaitSeconds, 0};
    waitResult = select(0, &readable, nullptr, nullptr, waitMode == -1 ? nullptr : &limit);
    if (waitResult > 0) break;
  }
  if (waitResult <= 0) {
    LinkTrace(L"Get Reverse data error select = \t%d, index = %d\n", waitResult, number);
    return waitResult;
  }

  int received = recv(session.Socket(), reinterpret_cast<char*>(out64), static_cast<int>(kDeviceBlockSize), 0);
  if (received != static_cast<int>(kDeviceBlockSize)) {
    LinkTrace(L"Get Reverse data error recevfrom:\t%d\n", received);
    return -1;
  }
  if (HasDeviceHead(out64, number)) {
    LinkTrace(L"Get Reverse data OK  = \t%d, index = %d\n", received, number);
    return received;
  }
  // The reply as text, up to its first zero byte and never past the block.
  std::string reply(reinterpret_cast<const char*>(out64), strnlen(reinterpret_cast<const char*>(out64), kDeviceBlockSize));
  LinkTrace(L"Reverse data Error:\t%hs\n", reply);
  return -2;
}
