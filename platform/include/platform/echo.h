// The ICMP echo (ping) behind raw ICMP sockets.
//
// A raw socket needs privileges on Linux, so win/winsock.h serves
// socket(AF_INET, SOCK_RAW, IPPROTO_ICMP) itself: the program sends its ICMP
// echo request with sendto and receives, as from a raw socket, whole IPv4
// datagrams (a 20-byte header, then the ICMP message), waiting with select as
// usual. What answers is, in this order:
// - the responder a test has set in this process (setResponder);
// - the hosts set to answer for every process of the machine
//   (setMachineAnsweringHosts), for programs that a test or the demo starts;
// - the kernel's own echo through an unprivileged ICMP socket, where the
//   machine permits one (net.ipv4.ping_group_range holds the process's group);
//   the reply keeps the identifier the program sent;
// - nothing: the socket is refused with WSAEACCES, as for a user without rights.
#pragma once

#include <win/base.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::echo {

// What comes back for one ICMP message sent.
struct Answer {
  DWORD from = 0;          // the replier's IPv4 address, network byte order
  BYTE ttl = 64;           // the time-to-live of the reply's IPv4 header
  std::vector<BYTE> icmp;  // the ICMP message that arrives
};

// Decides the answer to `icmp` sent to `to` (network byte order): none, or
// one datagram. Called on the sending thread, inside sendto.
using Responder = std::function<std::optional<Answer>(DWORD to, const std::vector<BYTE>& icmp)>;

// Sets the responder of every raw ICMP socket of this process (empty: none).
void setResponder(Responder responder);

// Sets the hosts that answer echo requests in every process of the machine
// (kept in the machine-state folder); an empty list lets nothing answer, and
// std::nullopt removes the setting. False when it cannot be stored.
bool setMachineAnsweringHosts(const std::optional<std::vector<std::string>>& hosts);

// A responder that answers echo requests to `addresses` ("192.168.1.20") as
// those hosts would, and nothing else.
Responder hostsAnswering(const std::vector<std::string>& addresses);

// The echo reply a host gives to `request`: type 0, the same identifier,
// sequence number and data, a correct checksum. Empty for anything but a
// well-formed echo request.
std::vector<BYTE> echoReplyTo(const std::vector<BYTE>& request);

// The Internet checksum (RFC 1071) of `bytes`, as it is stored in a header.
WORD internetChecksum(const BYTE* bytes, std::size_t length);

// Whether the kernel lets this process send ICMP echo requests without
// privileges.
bool machinePermitsEcho();

}  // namespace platform::echo
