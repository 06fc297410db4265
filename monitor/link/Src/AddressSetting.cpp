/*
 * Sets a device's IPv4 address by its MAC address in stages. AssignAddressByArp first pings the
 * address, and any answer means the address is taken. It then puts a static ARP entry for ip and
 * mac on each interface that has ARP rows, pings through it and removes the entry.
 * SetDeviceIpAddress then waits, sends a 16-byte record of address, mask and gateway through
 * SendUdpCommand, and deletes the ARP entry again. Pinging builds its own ICMP echo requests on a
 * raw socket, and one shared atomic counter gives each request its identifier.
 */
#include "Src/AddressSetting.h"

#include "Src/BlockQuery.h"
#include "Src/LinkTrace.h"

#include <sockets/sockets.h>
#include <win/iphlpapi.h>
#include <win/kernel.h>
#include <win/winsock.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// The same byte goes out as the UDP command byte and as the record's first byte.
constexpr unsigned char kAddressCommand = 0xFF;
constexpr int kAddressRecordSize = 16;
constexpr int kAnswerTimeoutSeconds = 5;
constexpr DWORD kBeforeRecordMs = 2000;
// Six two-digit pairs and five separators, as in "00-1A-2B-3C-4D-5E".
constexpr std::size_t kMacTextLength = 17;
constexpr std::size_t kMaxAddressText = 15;
// An 8-byte ICMP header, then 8 bytes whose last four hold the send tick, then 32 data bytes.
constexpr int kEchoSize = 48;
constexpr int kEchoDataSize = 32;
constexpr int kMaxReplySize = 324;
constexpr BYTE kEchoRequest = 8;
constexpr BYTE kEchoReply = 0;
constexpr DWORD kEchoWaitMs = 1000;

// Both echo counters start at 1 with the first request of the process.
std::atomic<WORD> echoCounter{0};

void PutLe16(BYTE* at, WORD value) {
  at[0] = static_cast<BYTE>(value & 0xFF);
  at[1] = static_cast<BYTE>(value >> 8);
}

void PutLe32(BYTE* at, DWORD value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(value >> (8 * i));
}

DWORD GetLe32(const BYTE* at) {
  return static_cast<DWORD>(at[0]) | static_cast<DWORD>(at[1]) << 8 | static_cast<DWORD>(at[2]) << 16 |
         static_cast<DWORD>(at[3]) << 24;
}

WORD Checksum(const BYTE* bytes, int length) {
  DWORD sum = 0;
  // Sums 16-bit words with the first byte low and adds an odd last byte alone. Folding the carries
  // back in keeps the one's-complement sum: 0x1_0002 becomes 0x0003, and its complement 0xFFFC is
  // returned.
  for (int i = 0; i + 1 < length; i += 2) sum += static_cast<DWORD>(bytes[i]) | static_cast<DWORD>(bytes[i + 1]) << 8;
  if (length % 2) sum += bytes[length - 1];
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<WORD>(~sum);
}

// A 48-byte echo request; the checksum's bytes are stored as computed over
// the little-endian 16-bit words, which is the network order of the sum.
std::vector<BYTE> EchoRequest(WORD identifier) {
  std::vector<BYTE> request(kEchoSize, 0);
  request[0] = kEchoRequest;
  // One counter value serves as both identifier and sequence number, and IsReplyTo checks both.
  PutLe16(&request[4], identifier);
  PutLe16(&request[6], identifier);
  // The host echoes this tick back, and EchoAttempts measures the round trip from it.
  PutLe32(&request[12], GetTickCount());
  for (int i = 0; i < kEchoDataSize; ++i) request[16 + i] = static_cast<BYTE>(0x20 + i);
  // Computed while bytes 2 and 3 are still zero, as the checksum field must be during the sum.
  PutLe16(&request[2], Checksum(request.data(), kEchoSize));
  return request;
}

// An answer counts only when it is an echo reply from the host asked, with
// the identifier and sequence number of this request.
bool IsReplyTo(const BYTE* datagram, int length, DWORD host, WORD identifier) {
  if (length < 20) return false;
  // The low nibble of the first IPv4 byte counts 32-bit words: 0x45 gives a 20-byte header, and
  // the ICMP message starts after it.
  const int headerLength = (datagram[0] & 0x0F) * 4;
  if (headerLength < 20 || length < headerLength + 8) return false;
  DWORD sender = 0;
  // The IPv4 source address, compared in network order with the value inet_addr gave.
  std::memcpy(&sender, datagram + 12, 4);
  const BYTE* icmp = datagram + headerLength;
  BYTE expected[2];
  PutLe16(expected, identifier);
  return sender == host && icmp[0] == kEchoReply && std::memcmp(icmp + 4, expected, 2) == 0 &&
         std::memcmp(icmp + 6, expected, 2) == 0;
}

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The six bytes of a 17-character MAC text, read from its pair positions.
std::optional<std::array<BYTE, 6>> ParseMac(const char* mac) {
  if (mac == nullptr || std::strlen(mac) != kMacTextLength) return std::nullopt;
  // A separator position may hold '-' or a hex digit; only the pair positions are read below.
  for (std::size_t i = 0; i < kMacTextLength; ++i)
    if (mac[i] != '-' && !IsHexDigit(mac[i])) return std::nullopt;
  std::array<BYTE, 6> bytes{};
  for (int i = 0; i < 6; ++i) {
    char pair[3] = {mac[i * 3], mac[i * 3 + 1], '\0'};
    if (!IsHexDigit(pair[0]) || !IsHexDigit(pair[1])) return std::nullopt;
    // Two hex digits never exceed 0xFF, so the cast keeps the whole value.
    bytes[i] = static_cast<BYTE>(std::strtoul(pair, nullptr, 16));
  }
  return bytes;
}

std::optional<DWORD> ParseAddress(const char* ip) {
  if (ip == nullptr || *ip == '\0') return std::nullopt;
  ULONG address = inet_addr(ip);
  if (address == INADDR_NONE) return std::nullopt;
  return address;
}

// The distinct interfaces of the ARP table's rows with a six-byte hardware
// address, in the order first seen; empty when the table cannot be read.
std::vector<DWORD> ArpInterfaces() {
  ULONG size = 0;
  // A first call with no buffer only reports the size needed; any other result, an empty table
  // included, ends here.
  if (GetIpNetTable(nullptr, &size, TRUE) != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
  std::vector<BYTE> buffer(size);
  auto* table = reinterpret_cast<MIB_IPNETTABLE*>(buffer.data());
  if (GetIpNetTable(table, &size, TRUE) != NO_ERROR) return {};
  std::vector<DWORD> interfaces;
  for (DWORD i = 0; i < table->dwNumEntries; ++i) {
    const MIB_IPNETROW& row = table->table[i];
    // Interfaces whose rows all have another hardware address length are never tried.
    if (row.dwPhysAddrLen != 6) continue;
    if (std::find(interfaces.begin(), interfaces.end(), row.dwIndex) == interfaces.end())
      interfaces.push_back(row.dwIndex);
  }
  return interfaces;
}

// Up to `count` echo requests to `host` on the raw socket `s`; 1 when this
// program's own echo reply came back.
int EchoAttempts(SOCKET s, DWORD host, int count) {
  const sockets::Address target = sockets::IPv4Address(host, 0);
  for (int attempt = 1; attempt <= count; ++attempt) {
    // Pre-increment makes the first identifier 1, and the atomic keeps concurrent pings from
    // sharing one.
    const WORD identifier = ++echoCounter;
    std::vector<BYTE> request = EchoRequest(identifier);
    if (sendto(s, reinterpret_cast<const char*>(request.data()), kEchoSize, 0, target.Get(), target.length) ==
        SOCKET_ERROR)
      LinkTrace(L"send to error!\n");
    // Other ICMP traffic may reach the socket meanwhile: wait out the second
    // for this request's own reply.
    const DWORD sent = GetTickCount();
    // Unsigned subtraction keeps the elapsed time right across a tick-count wrap, and each wait
    // gets only what is left of the second.
    for (DWORD waited = 0; waited < kEchoWaitMs; waited = GetTickCount() - sent) {
      const sockets::Wait ready = sockets::WaitReadable(s, kEchoWaitMs - waited);
      // A failed wait ends all attempts at once, whereas a send error still waits for an answer.
      if (ready == sockets::Wait::Failed) {
        LinkTrace(L"wait nothing!\n");
        return 0;
      }
      // Nothing came in the rest of the second, so this attempt times out and the next request
      // goes out.
      if (ready == sockets::Wait::TimedOut) break;
      BYTE reply[kMaxReplySize] = {};
      sockaddr_in from{};
      int fromLength = sizeof from;
      int received =
          recvfrom(s, reinterpret_cast<char*>(reply), sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (received == SOCKET_ERROR) {
        LinkTrace(L"receive from error!\n");
        continue;
      }
      if (!IsReplyTo(reply, received, host, identifier)) continue;
      const int headerLength = (reply[0] & 0x0F) * 4;
      // The round trip is the current tick minus the tick the request carried. Byte 8 of the IPv4
      // header is the TTL.
      LinkTraceNarrow("Reply[%d] from: %s: bytes=%d time=%ldms TTL=%d\n", attempt, inet_ntoa(from.sin_addr),
                      kEchoDataSize, static_cast<long>(GetTickCount() - GetLe32(reply + headerLength + 12)),
                      static_cast<int>(reply[8]));
      return 1;
    }
    LinkTrace(L"Request Timed Out\n");
  }
  return 0;
}

}  // namespace

int PingHost(int count, const char* ip) {
  // Asks for version 1.1; the session lasts until the function returns.
  sockets::WinsockSession winsock(MAKEWORD(1, 1));
  if (!winsock.Started()) {
    LinkTrace(L"WSAStartup !=0\n");
    return 0;
  }
  std::optional<DWORD> host = ParseAddress(ip);
  sockets::Socket socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
  // An address that does not parse is traced as a socket failure too.
  if (!socket.IsOpen() || !host) {
    LinkTrace(L"create rwsocke error\n");
    return 0;
  }
  in_addr dotted{};
  dotted.s_addr = *host;
  LinkTraceNarrow("Pinging %s [%s] with %d bytes of data:\n", ip, inet_ntoa(dotted), kEchoDataSize);
  // Ends at the first answered request, so a count of 3 sends at most three requests.
  const int answered = EchoAttempts(socket.Get(), *host, count);
  if (socket.Close() == SOCKET_ERROR) LinkTrace(L"close socket error!\n");
  return answered;
}

int SendUdpCommand(const char* ip, int timeoutSeconds, unsigned char command, const unsigned char* data, int length) {
  // -1 stands for no limit; any lower value is refused before Winsock starts.
  if (timeoutSeconds < -1) return -1;
  sockets::WinsockSession winsock(MAKEWORD(1, 1));
  std::optional<DWORD> host = ParseAddress(ip);
  if (!winsock.Started() || !host) return -1;
  sockets::Socket socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (!socket.IsOpen()) return -1;
  const sockets::Address device = sockets::IPv4Address(*host, static_cast<USHORT>(kDevicePort));
  // Connecting the datagram socket makes recv take only the device's datagrams.
  if (connect(socket.Get(), device.Get(), device.length) != 0) return -1;
  const char head = static_cast<char>(command);
  if (send(socket.Get(), &head, 1, 0) != 1) return -1;
  send(socket.Get(), reinterpret_cast<const char*>(data), length, 0);

  // 5 seconds become 5000 ms; -1 waits without limit.
  const DWORD timeoutMs = timeoutSeconds == -1 ? INFINITE : static_cast<DWORD>(timeoutSeconds) * 1000;
  const sockets::Wait waited = sockets::WaitReadable(socket.Get(), timeoutMs);
  if (waited == sockets::Wait::Failed) return -1;
  if (waited == sockets::Wait::TimedOut) return 0;
  char answer = 0;
  // Only the device's 'S' means it took the setting.
  return recv(socket.Get(), &answer, 1, 0) == 1 && answer == 'S' ? 1 : 0;
}

int SendAddressRecord(const char* ip, int timeoutSeconds, const unsigned char* record) {
  return SendUdpCommand(ip, timeoutSeconds, kAddressCommand, record, kAddressRecordSize);
}

int AddStaticArpEntry(const char* ip, const char* mac) {
  std::optional<DWORD> address = ParseAddress(ip);
  std::optional<std::array<BYTE, 6>> hardware = ParseMac(mac);
  // Returns 1 for bad input, as it does for a table with no usable interface.
  if (!address || !hardware) return 1;
  std::vector<DWORD> interfaces = ArpInterfaces();
  if (interfaces.empty()) return 1;
  for (DWORD index : interfaces) {
    MIB_IPNETROW row{};
    row.dwIndex = index;
    row.dwPhysAddrLen = 6;
    std::copy(hardware->begin(), hardware->end(), row.bPhysAddr);
    row.dwAddr = *address;
    row.dwType = MIB_IPNET_TYPE_STATIC;
    // An existing row for the address is changed in place, and failing that a new row is made.
    // Three pings then go through each entry made, and their result is not used. The return stays
    // 0 even when no entry was made.
    if (SetIpNetEntry(&row) == NO_ERROR || CreateIpNetEntry(&row) == NO_ERROR) PingHost(3, ip);
  }
  return 0;
}

int DeleteArpEntry(const char* ip) {
  std::optional<DWORD> address = ParseAddress(ip);
  if (!address) return 1;
  std::vector<DWORD> interfaces = ArpInterfaces();
  if (interfaces.empty()) return 1;
  for (DWORD index : interfaces) {
    MIB_IPNETROW row{};
    row.dwIndex = index;
    row.dwAddr = *address;
    // Each interface is tried, and a failed delete is ignored.
    DeleteIpNetEntry(&row);
  }
  return 0;
}

int AssignAddressByArp(const char* ip, const char* mac) {
  // Bad input makes no traffic at all, not even the first ping.
  if (ip == nullptr || *ip == '\0' || std::strlen(ip) > kMaxAddressText || !ParseMac(mac)) return 0;
  // One answered ping means some host already holds the address.
  if (PingHost(1, ip) == 1) return 255;
  if (AddStaticArpEntry(ip, mac) == 1) return 0;
  // The entry goes right after its pings, so a return of 1 says only that the step ran.
  DeleteArpEntry(ip);
  return 1;
}

int SetDeviceIpAddress(const char* ip, const char* mac, const char* mask, const char* gateway) {
  // Bytes 0 to 3 hold the command byte and three zeros; the address, mask and gateway follow at 4,
  // 8 and 12 in network order.
  unsigned char record[kAddressRecordSize] = {kAddressCommand, 0, 0, 0};
  const ULONG fields[] = {inet_addr(ip ? ip : ""), inet_addr(mask ? mask : ""), inet_addr(gateway ? gateway : "")};
  for (int i = 0; i < 3; ++i) std::memcpy(record + 4 + 4 * i, &fields[i], 4);
  int assigned = AssignAddressByArp(ip, mac);
  // A taken address maps to 3, and the record is never sent.
  if (assigned == 255) return 3;
  if (assigned == 0) return 0;
  // Two seconds pass between the ARP step and the record.
  Sleep(kBeforeRecordMs);
  int answered = SendAddressRecord(ip, kAnswerTimeoutSeconds, record);
  // The ARP entry is deleted whatever the device answered.
  DeleteArpEntry(ip);
  return answered == 1 ? 1 : 0;
}
