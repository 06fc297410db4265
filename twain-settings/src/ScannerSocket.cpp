/*
 * Thin wrappers over the socket calls for the scanner's datagram socket. Each returns true only on
 * the call's success value, and SendTo also requires that every byte went out. NumericAddress
 * passes AI_NUMERICHOST so that no name lookup happens, and gives the port as decimal text.
 */
#include "ScannerSocket.h"

namespace quorra {

bool DatagramSocket::MakeNonBlocking() {
  u_long on = 1;
  return ioctlsocket(socket_.Get(), FIONBIO, &on) == 0;
}

bool DatagramSocket::Bind(const sockets::Address& address) {
  return bind(socket_.Get(), address.Get(), address.length) == 0;
}

bool DatagramSocket::SendTo(const std::vector<uint8_t>& bytes, const sockets::Address& to) {
  return sendto(socket_.Get(), reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0, to.Get(),
                to.length) == static_cast<int>(bytes.size());
}

std::optional<sockets::Address> NumericAddress(const std::string& text, int family, uint16_t port) {
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  hints.ai_flags = AI_NUMERICHOST;
  return sockets::Resolve(text.c_str(), std::to_string(port).c_str(), hints);
}

}  // namespace quorra
