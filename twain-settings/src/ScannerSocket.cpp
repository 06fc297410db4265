#include "ScannerSocket.h"

#include <cstring>

namespace quorra {

SocketSession::SocketSession() {
  WSADATA data{};
  ok_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

SocketSession::~SocketSession() {
  if (ok_) WSACleanup();
}

DatagramSocket::DatagramSocket(int family) : socket_(socket(family, SOCK_DGRAM, IPPROTO_UDP)) {}

DatagramSocket::~DatagramSocket() {
  if (valid()) closesocket(socket_);
}

bool DatagramSocket::EnableBroadcast() {
  BOOL on = TRUE;
  return setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on) == 0;
}

bool DatagramSocket::MakeNonBlocking() {
  u_long on = 1;
  return ioctlsocket(socket_, FIONBIO, &on) == 0;
}

bool DatagramSocket::Bind(const sockaddr* address, int length) { return bind(socket_, address, length) == 0; }

bool DatagramSocket::SendTo(const std::vector<uint8_t>& bytes, const sockaddr* to, int length) {
  return sendto(socket_, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0, to, length) ==
         static_cast<int>(bytes.size());
}

std::optional<Datagram> DatagramSocket::Receive(int milliseconds, size_t maxBytes, bool& error) {
  error = false;
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(socket_, &readable);
  const timeval wait{milliseconds / 1000, (milliseconds % 1000) * 1000};
  const int ready = select(0, &readable, nullptr, nullptr, &wait);
  if (ready < 0) error = true;
  if (ready <= 0) return std::nullopt;
  Datagram datagram;
  datagram.bytes.resize(maxBytes);
  datagram.fromLength = sizeof datagram.from;
  const int received = recvfrom(socket_, reinterpret_cast<char*>(datagram.bytes.data()), static_cast<int>(maxBytes), 0,
                                reinterpret_cast<sockaddr*>(&datagram.from), &datagram.fromLength);
  if (received < 0) {
    // A datagram longer than the buffer still counts, cut to its size.
    if (WSAGetLastError() != WSAEMSGSIZE) {
      error = true;
      return std::nullopt;
    }
  } else {
    datagram.bytes.resize(static_cast<size_t>(received));
  }
  return datagram;
}

std::string AddressText(const sockaddr* address, int length) {
  char host[NI_MAXHOST] = {};
  if (getnameinfo(address, length, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0) return {};
  return host;
}

std::optional<sockaddr_storage> NumericAddress(const std::string& text, int family, uint16_t port, int* length) {
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (getaddrinfo(text.c_str(), service.c_str(), &hints, &found) != 0 || !found) return std::nullopt;
  sockaddr_storage address{};
  std::memcpy(&address, found->ai_addr, found->ai_addrlen);
  *length = static_cast<int>(found->ai_addrlen);
  freeaddrinfo(found);
  return address;
}

}  // namespace quorra
