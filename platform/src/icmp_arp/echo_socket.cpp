/*
 * Gives the Winsock layer raw ICMP echo sockets, kept in a process-wide map by SOCKET number.
 * openEchoSocket picks a ResponderSocket when this process's responder or the machine's answering
 * hosts exist, and a KernelSocket over the kernel's unprivileged ICMP socket otherwise. Both kinds
 * hand out received data as an IPv4 datagram built by ipv4Datagram, as a raw socket would. One
 * mutex guards the responder and the map, and echoSocket returns a shared_ptr, so a socket stays
 * alive during a call even after forgetEchoSocket.
 */
#include "echo_socket.h"

#include "../winsock/linux_sockets.h"
#include "../winsock/winsock_errors.h"
#include "echo_hosts.h"
#include "echo_kernel.h"

#include <platform/echo.h>

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace platform::echo {
namespace {

constexpr std::size_t kIpHeaderBytes = 20;
constexpr std::size_t kIcmpHeaderBytes = 8;
// The largest IPv4 total length, so a receive buffer of this size holds any datagram.
constexpr std::size_t kLargestDatagram = 65535;

// Held only to read or change `responder` and `sockets`, never while the machine file is read or a
// responder runs.
std::mutex mutex;
Responder responder;
std::map<SOCKET, std::shared_ptr<EchoSocket>> sockets;

// This process's responder, else the machine's answering hosts, else none.
Responder currentResponder() {
  {
    std::lock_guard lock(mutex);
    if (responder) return responder;
  }
  // Read anew on each call, so a change to the machine's setting applies from the next open or
  // send.
  if (auto hosts = machineAnsweringHosts()) return hostsAnswering(*hosts);
  return {};
}

// Stores 16 bits high byte first: 0x1C2B becomes 0x1C, 0x2B. Also used for the IPv4 total length.
void storeChecksum(BYTE* at, WORD checksum) {
  at[0] = static_cast<BYTE>(checksum >> 8);
  at[1] = static_cast<BYTE>(checksum & 0xFF);
}

// The datagram a raw socket receives: an IPv4 header without options, then
// the ICMP message.
std::vector<BYTE> ipv4Datagram(DWORD from, DWORD to, BYTE ttl, const BYTE* icmp, std::size_t length) {
  // Zero-filled, so the type of service, identification, flags and fragment offset stay 0.
  std::vector<BYTE> datagram(kIpHeaderBytes + length);
  datagram[0] = 0x45;                                               // version 4, five 32-bit words of header
  // For a 64-byte ICMP message: 20 + 64 = 84, stored as 0x00, 0x54.
  storeChecksum(&datagram[2], static_cast<WORD>(datagram.size()));  // the total length, high byte first
  datagram[8] = ttl;
  datagram[9] = IPPROTO_ICMP;
  // Both addresses are already in network byte order and are copied as they are.
  std::memcpy(&datagram[12], &from, 4);
  std::memcpy(&datagram[16], &to, 4);
  // Summed while the checksum field is still zero and before the ICMP bytes are copied in; it
  // covers the header only.
  storeChecksum(&datagram[10], internetChecksum(datagram.data(), kIpHeaderBytes));
  std::copy_n(icmp, length, datagram.begin() + kIpHeaderBytes);
  return datagram;
}

// Checks a send's arguments; the destination, or nothing with errno set.
std::optional<DWORD> destination(std::size_t length, const sockaddr* to, int toLength) {
  if (!to) {
    errno = EDESTADDRREQ;
    return std::nullopt;
  }
  // Fewer than 8 bytes cannot hold an echo header; KernelSocket::sendTo reads bytes 4 to 7 on the
  // strength of this check.
  if (toLength < static_cast<int>(sizeof(sockaddr_in)) || length < kIcmpHeaderBytes) {
    errno = EINVAL;
    return std::nullopt;
  }
  if (to->sa_family != AF_INET) {
    errno = EAFNOSUPPORT;
    return std::nullopt;
  }
  return reinterpret_cast<const sockaddr_in*>(to)->sin_addr.s_addr;
}

// A null `from` means the caller does not want the sender; a non-null one needs room for a
// sockaddr_in.
bool senderFits(const sockaddr* from, const int* fromLength) {
  if (from && (!fromLength || *fromLength < static_cast<int>(sizeof(sockaddr_in)))) {
    errno = EFAULT;
    return false;
  }
  return true;
}

// Hands a received datagram to the caller, with its sender taken from the
// datagram's IPv4 header.
long handOut(const std::vector<BYTE>& datagram, void* buffer, std::size_t length, sockaddr* from, int* fromLength) {
  // Copies at most `length` bytes but returns the full size, so the caller can tell the datagram
  // was cut.
  std::memcpy(buffer, datagram.data(), std::min(length, datagram.size()));
  if (from) {
    sockaddr_in sender{};
    sender.sin_family = AF_INET;
    // The source address sits at bytes 12 to 15 of the IPv4 header; the port stays 0.
    std::memcpy(&sender.sin_addr.s_addr, &datagram[12], 4);
    std::memcpy(from, &sender, sizeof sender);
    *fromLength = sizeof sender;
  }
  return static_cast<long>(datagram.size());
}

// Answers come from the test's responder, through a local datagram pair: the
// program holds one end, the answers arrive at it from the other.
class ResponderSocket : public EchoSocket {
 public:
  ResponderSocket(int programEnd, int answerEnd) : programEnd_(programEnd), answerEnd_(answerEnd) {}
  // Closes only the answer end. The program end is the SOCKET number openEchoSocket hands out, and
  // the caller's close ends it.
  ~ResponderSocket() override { ::close(answerEnd_); }

  long sendTo(const void* data, std::size_t length, const sockaddr* to, int toLength) override {
    const auto address = destination(length, to, toLength);
    if (!address) return -1;
    const auto* bytes = static_cast<const BYTE*>(data);
    const std::vector<BYTE> icmp(bytes, bytes + length);
    // The responder is looked up on each send, so setResponder between sends changes who answers.
    if (const auto answer = currentResponder(); answer) {
      if (const auto reply = answer(*address, icmp)) {
        // The reply's destination is the address the request was sent to.
        const auto datagram = ipv4Datagram(reply->from, *address, reply->ttl, reply->icmp.data(), reply->icmp.size());
        // A full queue drops the answer, as a network would.
        net::kernel::sendto(answerEnd_, datagram.data(), datagram.size(), net::kernel::numbers.msgNoSignal, nullptr, 0);
      }
    }
    // The whole length counts as sent whether or not an answer came, as with a lost echo on a
    // network.
    return static_cast<long>(length);
  }

  long receiveFrom(void* buffer, std::size_t length, bool peek, sockaddr* from, int* fromLength) override {
    if (!senderFits(from, fromLength)) return -1;
    std::vector<BYTE> datagram(kLargestDatagram);
    const long got =
        net::kernel::recvfrom(programEnd_, datagram.data(), datagram.size(), peek ? MSG_PEEK : 0, nullptr, nullptr);
    if (got < 0) return -1;
    datagram.resize(static_cast<std::size_t>(got));
    // Anything shorter than an IPv4 header is reported as 0 bytes.
    if (datagram.size() < kIpHeaderBytes) return 0;
    return handOut(datagram, buffer, length, from, fromLength);
  }

 private:
  const int programEnd_;
  const int answerEnd_;
};

// The kernel's unprivileged ICMP socket. It puts an identifier of its own in
// each request; the answer gets the program's back, found by its sequence
// number, so that the program sees the reply to what it sent.
class KernelSocket : public EchoSocket {
 public:
  explicit KernelSocket(int fd) : fd_(fd) {}

  long sendTo(const void* data, std::size_t length, const sockaddr* to, int toLength) override {
    if (!destination(length, to, toLength)) return -1;
    const auto* bytes = static_cast<const BYTE*>(data);
    {
      std::lock_guard lock(identifiersMutex_);
      // Clearing at more than 1024 entries bounds the map; replies whose entry is gone keep the
      // kernel's identifier.
      if (identifiers_.size() > 1024) identifiers_.clear();
      // Bytes 4 and 5 are the program's identifier. A repeated sequence number overwrites the
      // earlier entry.
      identifiers_[sequenceOf(bytes)] = {bytes[4], bytes[5]};
    }
    return net::kernel::sendto(fd_, data, length, net::kernel::numbers.msgNoSignal, to, toLength);
  }

  long receiveFrom(void* buffer, std::size_t length, bool peek, sockaddr* from, int* fromLength) override {
    if (!senderFits(from, fromLength)) return -1;
    std::vector<BYTE> icmp(kLargestDatagram);
    kernel::Received received;
    if (!kernel::receive(fd_, icmp.data(), icmp.size(), peek, received)) return -1;
    // received.length can exceed the buffer because of MSG_TRUNC.
    icmp.resize(std::min<std::size_t>(static_cast<std::size_t>(received.length), icmp.size()));
    if (icmp.size() >= kIcmpHeaderBytes) restoreIdentifier(icmp);
    // The kernel delivers the ICMP message without its IPv4 header, so the header is rebuilt from
    // the sender, destination and time-to-live that recvmsg reported.
    return handOut(ipv4Datagram(received.from, received.to, static_cast<BYTE>(received.ttl), icmp.data(), icmp.size()),
                   buffer, length, from, fromLength);
  }

 private:
  // High byte first: 0x00, 0x2A gives 42.
  static WORD sequenceOf(const BYTE* icmp) { return static_cast<WORD>(icmp[6] << 8 | icmp[7]); }

  void restoreIdentifier(std::vector<BYTE>& icmp) {
    std::lock_guard lock(identifiersMutex_);
    const auto found = identifiers_.find(sequenceOf(icmp.data()));
    if (found == identifiers_.end()) return;
    icmp[4] = found->second.first;
    icmp[5] = found->second.second;
    // Zeroed first because the sum covers the checksum field itself.
    storeChecksum(&icmp[2], 0);
    storeChecksum(&icmp[2], internetChecksum(icmp.data(), icmp.size()));
  }

  const int fd_;
  std::mutex identifiersMutex_;
  std::map<WORD, std::pair<BYTE, BYTE>> identifiers_;  // by sequence number
};

SOCKET remember(SOCKET s, std::shared_ptr<EchoSocket> socket) {
  std::lock_guard lock(mutex);
  // Replaces any earlier entry under the same number.
  sockets[s] = std::move(socket);
  return s;
}

}  // namespace

SOCKET openEchoSocket() {
  // The kind of socket is fixed when it opens; if the responder goes away later, a ResponderSocket
  // sends nothing back.
  if (currentResponder()) {
    int ends[2];
    if (kernel::datagramPair(ends) != 0) return net::failWithErrno<SOCKET>(INVALID_SOCKET);
    return remember(static_cast<SOCKET>(ends[0]), std::make_shared<ResponderSocket>(ends[0], ends[1]));
  }
  const int fd = kernel::openIcmpSocket();
  if (fd < 0) return net::failWith<SOCKET>(WSAEACCES, INVALID_SOCKET);
  return remember(static_cast<SOCKET>(fd), std::make_shared<KernelSocket>(fd));
}

std::shared_ptr<EchoSocket> echoSocket(SOCKET s) {
  std::lock_guard lock(mutex);
  const auto found = sockets.find(s);
  return found == sockets.end() ? nullptr : found->second;
}

void forgetEchoSocket(SOCKET s) {
  std::lock_guard lock(mutex);
  sockets.erase(s);
}

void setResponder(Responder next) {
  std::lock_guard lock(mutex);
  responder = std::move(next);
}

Responder hostsAnswering(const std::vector<std::string>& addresses) {
  std::set<DWORD> hosts;
  // Converts to network byte order, matching the destination that sendTo passes in.
  for (const auto& address : addresses) hosts.insert(inet_addr(address.c_str()));
  return [hosts](DWORD to, const std::vector<BYTE>& icmp) -> std::optional<Answer> {
    auto reply = echoReplyTo(icmp);
    if (!hosts.contains(to) || reply.empty()) return std::nullopt;
    // The reply comes from the address that was asked, with a time-to-live of 64.
    return Answer{to, 64, std::move(reply)};
  };
}

std::vector<BYTE> echoReplyTo(const std::vector<BYTE>& request) {
  // Only an echo request (type 8, code 0) gets a reply; the empty result means no answer.
  if (request.size() < kIcmpHeaderBytes || request[0] != 8 || request[1] != 0) return {};
  auto reply = request;
  // Type 0 is an echo reply; the identifier, sequence and data are kept, so the sender can match
  // the reply to its request.
  reply[0] = 0;
  storeChecksum(&reply[2], 0);
  storeChecksum(&reply[2], internetChecksum(reply.data(), reply.size()));
  return reply;
}

WORD internetChecksum(const BYTE* bytes, std::size_t length) {
  std::uint32_t sum = 0;
  // Sums 16-bit big-endian words; an odd last byte counts as the high byte of a word whose low
  // byte is zero.
  for (std::size_t i = 0; i + 1 < length; i += 2) sum += static_cast<std::uint32_t>(bytes[i] << 8 | bytes[i + 1]);
  if (length % 2) sum += static_cast<std::uint32_t>(bytes[length - 1] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<WORD>(~sum & 0xFFFF);
}

bool machinePermitsEcho() {
  // Probes by opening the kernel's ICMP socket and closing it at once.
  const int fd = kernel::openIcmpSocket();
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace platform::echo
