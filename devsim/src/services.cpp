// The device's services on its sockets: block query and address setting on
// UDP 49999, setting text on TCP 49999, the search on UDP 53550 and the USB
// interfaces on Unix sockets. All of it runs on the event thread.
#include "device_impl.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace devsim {
namespace {

constexpr std::size_t kMaxDatagram = 2048;
constexpr std::size_t kMaxText = 16 * 1024;            // longest setting text taken over TCP
constexpr std::size_t kMaxUsbText = 4 * 1024;          // longest unfinished text over USB
constexpr platform::clock::Ms kTextTimeoutMs = 10000;  // a TCP peer must end its text by then
constexpr std::uint8_t kAddressPrefix = 0xFF;
constexpr std::size_t kAddressRecordSize = 16;
constexpr std::size_t kNetdReplyMax = 1024;

using Datagram = std::vector<std::uint8_t>;

std::string hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

bool isIPv4Loopback(const Endpoint& e) {
  return e.family() == AF_INET && (ntohl(reinterpret_cast<const sockaddr_in*>(e.sa())->sin_addr.s_addr) >> 24) == 127;
}

bool isNetdSearch(std::span<const std::uint8_t> d) {
  if (d.size() != 8 && d.size() != 12) return false;  // the setup library's form and the monitor's
  if (std::memcmp(d.data(), "NETD", 4) != 0 || d[4] != 0x20) return false;
  for (std::size_t i = 5; i < d.size(); ++i)
    if (d[i] != 0) return false;
  return true;
}

Endpoint peerOf(const sockaddr_storage& from, socklen_t length) {
  Endpoint e;
  e.address = from;
  e.length = length;
  return e;
}

}  // namespace

bool Device::Impl::fail(const std::string& error) {
  std::lock_guard lock(mutex);
  lastError = error;
  return false;
}

void Device::Impl::addEndpoint(const std::string& endpoint) {
  std::lock_guard lock(mutex);
  endpoints.push_back(endpoint);
}

void Device::Impl::log(const std::string& line) {
  std::lock_guard lock(logMutex);
  if (logger) logger(line);
}

// Reads one datagram and answers it through `answer`, which gives the reply
// (std::nullopt: no reply) and the log line; silence and lateness apply here.
// A silent device does not even look at what it receives.
void Device::Impl::serveDatagram(int fd, int replyFd, const DatagramAnswer& answer, bool loopbackOnly) {
  std::uint8_t buffer[kMaxDatagram];
  sockaddr_storage from{};
  socklen_t length = sizeof from;
  ssize_t n = recvfrom(fd, buffer, sizeof buffer, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &length);
  if (n < 0) return;
  const std::string peer = "udp " + describe(peerOf(from, length));
  const std::string size = std::to_string(n) + " bytes";
  if (loopbackOnly && !isIPv4Loopback(peerOf(from, length)))
    return log(peer + ": datagram of " + size + " ignored (not from the loopback network)");
  Faults current;
  {
    std::lock_guard lock(mutex);
    current = faults;
  }
  if (current.silent) return log(peer + ": datagram of " + size + " not answered (silent)");
  if (static_cast<std::size_t>(n) > sizeof buffer) return log(peer + ": datagram of " + size + " ignored");
  std::string what;
  std::optional<Datagram> reply = answer({buffer, static_cast<std::size_t>(n)}, what);
  if (!reply) return log(peer + ": " + what);
  auto send = [replyFd, to = peerOf(from, length), bytes = std::move(*reply)] {
    sendto(replyFd, bytes.data(), bytes.size(), 0, to.sa(), to.length);
  };
  if (current.lateMs > 0) {
    log(peer + ": " + what + " (answered " + std::to_string(current.lateMs) + " ms late)");
    loop.after(current.lateMs, std::move(send));
  } else {
    log(peer + ": " + what);
    send();
  }
}

bool Device::Impl::openNetwork(const std::string& address, unsigned services) {
  auto command = endpointOf(address, kCommandPort);
  auto search = endpointOf(address, kSearchPort);
  if (!command || !search) return fail("not a numeric IPv4 or IPv6 address: " + address);
  if (command->family() == AF_INET)
    std::memcpy(wiredAddress.data(), &reinterpret_cast<sockaddr_in*>(&command->address)->sin_addr, 4);

  std::string error;
  if (services & kBlockQueryService) {
    udpCommand = openUdp(*command, error);
    if (!udpCommand) return fail(error);
    loop.watch(udpCommand.get(), POLLIN, [this](short) {
      serveDatagram(
          udpCommand.get(), udpCommand.get(),
          [this](std::span<const std::uint8_t> d, std::string& what) -> std::optional<Datagram> {
            std::lock_guard lock(mutex);
            if (d.size() == 1 && d[0] >= 1 && d[0] <= kHighestBlock) {
              what = "block query " + std::to_string(d[0]);
              std::string reply = blockReply(blocks, d[0], faults);
              return Datagram(reply.begin(), reply.end());
            }
            if (d.size() == 1 && d[0] == kAddressPrefix) {
              what = "address-setting announcement";
              return std::nullopt;
            }
            if (d.size() == kAddressRecordSize && d[0] == kAddressPrefix && d[1] == 0 && d[2] == 0 && d[3] == 0) {
              std::array<std::uint8_t, 4> ip, mask, gateway;
              std::memcpy(ip.data(), &d[4], 4);
              std::memcpy(mask.data(), &d[8], 4);
              std::memcpy(gateway.data(), &d[12], 4);
              Block shown = emptyBlock(0);
              putAddress(shown, 4, ip);
              putAddress(shown, 8, mask);
              putAddress(shown, 12, gateway);
              const std::string text =
                  getAddress(shown, 4) + " mask " + getAddress(shown, 8) + " gateway " + getAddress(shown, 12);
              // A unicast host address; a loopback one only when it is the address
              // the device was reached at, as a device on loopback takes it.
              const bool usable = ip[0] != 0 && ip[0] < 224 && (ip[0] != 127 || ip == wiredAddress);
              if (faults.addressRefused || !usable) {
                what = "address setting " + text + ": refused";
                return Datagram{'F'};
              }
              setStaticAddress(blocks, ip, mask, gateway);
              what = "address setting " + text + ": taken";
              return Datagram{'S'};
            }
            what = "ignored datagram of " + std::to_string(d.size()) + " bytes";
            return std::nullopt;
          });
    });
    addEndpoint("udp " + describe(*command) + " (block query, address setting)");
  }
  if (services & kSettingService) {
    StreamServer::Limits limits;
    limits.maxInput = kMaxText;
    limits.idleTimeoutMs = kTextTimeoutMs;
    StreamServer::Callbacks callbacks;
    callbacks.onData = [this](Connection& c) {
      bool drop;
      {
        std::lock_guard lock(mutex);
        drop = faults.tcpDropMidText;
      }
      if (drop) {
        refuseText(c.input.size(), "tcp " + c.peer, "connection dropped mid-text (fault)");
        tcp->close(c.id, CloseReason::ByService, true);
      }
    };
    callbacks.onClose = [this](Connection& c, CloseReason reason) {
      const std::string peer = "tcp " + c.peer;
      switch (reason) {
        case CloseReason::EndOfInput: {
          TyvParse parsed = parseTyvText(c.input);
          if (!parsed.error.empty())
            refuseText(c.input.size(), peer, parsed.error);
          else if (parsed.complete != c.input.size())
            refuseText(c.input.size(), peer, "text ends inside an element");
          else
            takeElements(parsed.elements, Transport::Tcp, peer, true);
          break;
        }
        case CloseReason::TooLong:
          refuseText(c.input.size(), peer, "text longer than " + std::to_string(kMaxText) + " bytes");
          break;
        case CloseReason::TimedOut:
          refuseText(c.input.size(), peer, "text not ended within " + std::to_string(kTextTimeoutMs) + " ms");
          break;
        case CloseReason::Failed:
          refuseText(c.input.size(), peer, "connection failed");
          break;
        case CloseReason::ByService:
          break;
      }
    };
    auto where = *command;
    tcp = std::make_unique<StreamServer>(
        loop, [where](std::string& e) { return openTcpListener(where, e); }, limits, std::move(callbacks),
        [this](const std::string& line) { log("tcp: " + line); });
    if (!tcp->listen(error)) return fail(error);
    addEndpoint("tcp " + describe(*command) + " (setting text)");
  }
  if (services & kSearchService) {
    udpSearch = openUdp(*search, error);
    if (!udpSearch) return fail(error);
    auto answer = [this](std::span<const std::uint8_t> d, std::string& what) -> std::optional<Datagram> {
      std::vector<DatagramHandler> handlers;
      {
        std::lock_guard lock(mutex);
        if (isNetdSearch(d)) {
          std::string reply = "MODEL:" + getText(blocks[44], 6, 32) + ";BRAND:" + profile.brandName;
          reply.resize(std::min(reply.size(), kNetdReplyMax));
          what = "NETD search (" + std::to_string(d.size()) + " bytes)";
          return Datagram(reply.begin(), reply.end());
        }
        handlers = searchHandlers;
      }
      for (auto& handler : handlers)
        if (auto reply = handler(d)) {
          what = "request of " + std::to_string(d.size()) + " bytes, kind " + hex(d.size() > 4 ? d[4] : 0);
          return reply;
        }
      what = "ignored datagram of " + std::to_string(d.size()) + " bytes";
      return std::nullopt;
    };
    loop.watch(udpSearch.get(), POLLIN,
               [this, answer](short) { serveDatagram(udpSearch.get(), udpSearch.get(), answer); });
    addEndpoint("udp " + describe(*search) + " (search)");
    if (services & kSearchBroadcast) {
      // Replies leave from the device's own address, as a device's do.
      searchGroup = openSearchListener(*search, error);
      if (!searchGroup) return fail(error);
      // A device on the loopback network answers the machine's own searches
      // only, never a host's on a real network that the shared socket hears.
      const bool loopbackOnly = isIPv4Loopback(*search);
      loop.watch(searchGroup.get(), POLLIN, [this, answer, loopbackOnly](short) {
        serveDatagram(searchGroup.get(), udpSearch.get(), answer, loopbackOnly);
      });
      addEndpoint(std::string("udp ") + (search->family() == AF_INET ? "255.255.255.255" : "[ff12::fb88:1]") +
                  ":53550 (search to all devices)");
    }
  }
  return true;
}

void Device::Impl::applyTcpRefusal() {
  if (!tcp) return;
  bool refuse;
  {
    std::lock_guard lock(mutex);
    refuse = faults.tcpRefused;
  }
  if (refuse && tcp->listening()) {
    tcp->pauseListening();
    log("tcp: connections refused (fault)");
  } else if (!refuse && !tcp->listening() && tcp->resumeListening()) {
    log("tcp: accepting connections again");
  }
}

bool Device::Impl::openUsb(const std::string& path,
                           std::function<usb::Reply(Connection&, const usb::Request&)> handler) {
  StreamServer::Limits limits;
  limits.maxInput = usb::kRequestHeaderSize + usb::kMaxPayload;
  limits.idleTimeoutMs = kTextTimeoutMs;  // for a frame left unfinished
  limits.idleOnlyWithInput = true;
  auto server = std::make_shared<StreamServer*>(nullptr);
  const std::string name = "usb " + path;
  StreamServer::Callbacks callbacks;
  callbacks.onData = [this, handler, server, name](Connection& c) {
    const std::uint64_t id = c.id;
    for (;;) {
      usb::Request request;
      auto taken = usb::decodeRequest({reinterpret_cast<const std::uint8_t*>(c.input.data()), c.input.size()}, request);
      if (taken && *taken == 0) return;  // the rest of the frame is still on its way
      usb::Reply reply;
      if (!taken) {
        log(name + ": malformed frame; connection closed");
        reply.status = usb::Status::Malformed;
        (*server)->send(id, [&] {
          auto f = usb::encodeReply(reply);
          return std::string(f.begin(), f.end());
        }());
        (*server)->close(id, CloseReason::ByService);
        return;
      }
      c.input.erase(0, *taken);
      reply = handler(c, request);
      if (!request.isOut() && reply.payload.size() > request.length) reply.payload.resize(request.length);
      if (request.isOut()) reply.payload.clear();
      auto frame = usb::encodeReply(reply);
      std::string bytes(frame.begin(), frame.end());
      platform::clock::Ms late;
      {
        std::lock_guard lock(mutex);
        late = faults.lateMs;
      }
      if (late > 0) {
        loop.after(late, [server, id, bytes] { (*server)->send(id, bytes); });
      } else {
        (*server)->send(id, bytes);
        if (!(*server)->has(id)) return;  // dropped: the peer did not take the reply
      }
    }
  };
  callbacks.onClose = [this, name](Connection& c, CloseReason) {
    if (!c.carry.empty()) refuseText(c.carry.size(), name, "unfinished text dropped with its connection");
  };
  auto owned = std::make_unique<StreamServer>(
      loop, [path](std::string& e) { return openUnixListener(path, e); }, limits, std::move(callbacks),
      [this, name](const std::string& line) { log(name + ": " + line); });
  *server = owned.get();
  std::string error;
  std::lock_guard lock(serviceMutex);
  if (!owned->listen(error)) return fail(error);
  usb.push_back(std::move(owned));
  usbPaths.push_back(path);
  addEndpoint("unix " + path + " (USB interface)");
  return true;
}

bool Device::Impl::servesUsb(const std::string& path) {
  std::lock_guard lock(serviceMutex);
  return std::find(usbPaths.begin(), usbPaths.end(), path) != usbPaths.end();
}

usb::Reply Device::Impl::printerRequest(Connection& c, const usb::Request& r) {
  usb::Reply reply;
  std::unique_lock lock(mutex);
  if (r.type == usb::RequestType::ClassIn && r.request == usb::kGetDeviceId) {
    reply.payload = deviceIdReply(profile);
    lock.unlock();
    log("usb: GET_DEVICE_ID");
    return reply;
  }
  const std::uint8_t block = static_cast<std::uint8_t>(r.value & 0xFF);
  const bool validBlock = (r.value >> 8) == 0 && block >= 1 && block <= kHighestBlock;
  if (r.type == usb::RequestType::VendorIn && r.request == usb::kBlockEcho && validBlock) {
    const bool stall = faults.usbFirstFails;
    if (stall) {
      reply.status = usb::Status::Stalled;
    } else {
      reply.payload.assign(kBlockSize, 0);
      reply.payload[0] = faults.wrongBlockNumber ? static_cast<std::uint8_t>(block % kHighestBlock + 1) : block;
    }
    lock.unlock();
    log("usb: GET 0x60 block " + std::to_string(block) + (stall ? " (stalled: fault)" : ""));
    return reply;
  }
  if (r.type == usb::RequestType::VendorIn && r.request == usb::kBlockRead && validBlock) {
    const bool stall = faults.usbSecondFails;
    if (stall) {
      reply.status = usb::Status::Stalled;
    } else {
      std::string bytes = blockReply(blocks, block, faults);
      reply.payload.assign(bytes.begin(), bytes.end());
    }
    lock.unlock();
    log("usb: GET 0x61 block " + std::to_string(block) + (stall ? " (stalled: fault)" : ""));
    return reply;
  }
  if (r.type == usb::RequestType::VendorOut && r.request == usb::kSetText && r.value == usb::kSetTextValue &&
      r.payload.size() <= usb::kMaxSetText) {
    const std::size_t index = usbSetRequests++;
    if (faults.usbSetFailsFrom >= 0 && index >= static_cast<std::size_t>(faults.usbSetFailsFrom)) {
      lock.unlock();
      log("usb: SET 0x62 with " + std::to_string(r.payload.size()) + " text bytes (stalled: fault)");
      reply.status = usb::Status::Stalled;
      return reply;
    }
    lock.unlock();
    log("usb: SET 0x62 with " + std::to_string(r.payload.size()) + " text bytes");
    c.carry.append(r.payload.begin(), r.payload.end());
    if (c.carry.size() > kMaxUsbText) {
      refuseText(c.carry.size(), "usb", "unfinished text longer than " + std::to_string(kMaxUsbText) + " bytes");
      c.carry.clear();
      return reply;
    }
    TyvParse parsed = parseTyvText(c.carry);
    if (!parsed.error.empty()) {
      refuseText(c.carry.size(), "usb", parsed.error);
      c.carry.clear();
      return reply;
    }
    const bool endsText = parsed.complete == c.carry.size();
    if (!parsed.elements.empty() || endsText) takeElements(parsed.elements, Transport::Usb, "usb", endsText);
    c.carry.erase(0, parsed.complete);
    return reply;
  }
  lock.unlock();
  log("usb: request " + hex(r.request) + " type " + std::to_string(static_cast<int>(r.type)) + " value " +
      std::to_string(r.value) + " stalled: not a request of this interface");
  reply.status = usb::Status::Stalled;
  return reply;
}

}  // namespace devsim
