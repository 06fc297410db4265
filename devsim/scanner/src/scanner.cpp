#include <devsim_scanner/scanner.h>

#include <platform/clock.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <random>
#include <tuple>

#include <jpeglib.h>

namespace devsim::scanner {

namespace {

constexpr int kCmdStatus = 1, kCmdOpenJob = 2, kCmdParameters = 3, kCmdStartPage = 4, kCmdCancel = 12, kCmdEndJob = 13,
              kCmdEndPage = 30;
constexpr size_t kRowsPerBand = 64;

void Put32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
int32_t Get32(const uint8_t* at) {
  return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                              static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24);
}

}  // namespace

std::vector<uint8_t> Scanner::EncodeJpeg(const std::vector<uint8_t>& pixels, int width, int height, bool colour,
                                         int quality) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = colour ? 3 : 1;
  cinfo.in_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const size_t row = static_cast<size_t>(width) * (colour ? 3 : 1);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW line = const_cast<uint8_t*>(pixels.data() + row * cinfo.next_scanline);
    jpeg_write_scanlines(&cinfo, &line, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

namespace {

// What a page transfer does once its data is out, or partway.
enum class Action { None, Jam, Drop, Stall };

struct Scanning;

struct Piece {
  std::vector<uint8_t> bytes;
  platform::clock::Ms delay = 0;
  Action after = Action::None;
  bool page = true;  // page data (a cancel drops it), not a reply
  // Sent after `bytes`: part of the page's stored image, copied only as it
  // is sent, so that a page costs the device no copy of its image.
  std::shared_ptr<const std::vector<uint8_t>> image{};
  size_t imageAt = 0, imageLength = 0;
  // A page still being scanned: its pieces take this one's place once done.
  std::shared_ptr<Scanning> scanning{};
  // The open-job's reply: it waits, and what follows it, while faults.holdOpenJob is set.
  bool openJobReply = false;

  size_t Size() const { return bytes.size() + imageLength; }
};

struct Scanning {
  std::atomic<bool> done{false};
  std::vector<Piece> pieces;  // the worker's until `done`
  // A JPEG page's chunk header marked last, one for each side: what ends
  // the page, were it cancelled before it is scanned.
  std::vector<std::vector<uint8_t>> lastHeaders;
};

bool IsLastChunkHeader(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 16 && std::memcmp(bytes.data(), "TWAINJPG", 8) == 0 && bytes[12] == 0x80;
}

}  // namespace

struct Scanner::Impl {
  ScannerProfile profile;
  mutable std::mutex mutex;
  std::condition_variable wake;
  ScanFaults faults;
  int adfSheets = 0;
  bool jammed = false;
  int32_t nextJobId = 1;
  bool jobOpen = false;
  std::vector<uint8_t> params = std::vector<uint8_t>(32, 0);
  int sidesStarted = 0;  // for families that send each side as its own page
  std::vector<Command> commands;
  int pagesSent = 0;
  int statusRequests = 0;
  std::string lastPeer;

  // The data channel's state: bytes received but not yet parsed, and what
  // is still to be sent.
  std::vector<uint8_t> input;
  std::deque<Piece> output;
  platform::clock::Ms nextDue = 0;
  bool dropRequested = false;
  bool pageCancelled = false;  // until the next job, page or connection: what faults.afterCancel sends is due
  platform::clock::Ms nextChatter = 0;
  std::vector<uint8_t> pendingStatus;  // USB: the last 0x70 request
  std::vector<uint8_t> usbCarry;       // USB: the rest of a piece a bulk read did not take
  std::vector<size_t> bulkOutLengths;

  std::atomic<bool> stopping{false};
  int tcpListen = -1, udp = -1;
  std::thread tcpThread, udpThread;

  // --- the protocol, shared by TCP and USB ---

  // Parses every complete command in `input` (lock held). False on garbage.
  bool Parse() {
    for (;;) {
      if (input.size() < 4) return true;
      const int32_t code = Get32(input.data());
      size_t rest;
      switch (code) {
        case kCmdOpenJob:
          rest = profile.openJobVariant == 1 ? 0 : 8;
          break;
        case kCmdParameters:
          rest = 4 + 32;
          break;
        case kCmdStatus:
        case kCmdStartPage:
        case kCmdCancel:
        case kCmdEndJob:
        case kCmdEndPage:
          rest = 4;
          break;
        default:
          return false;
      }
      if (input.size() < 4 + rest) return true;
      Command command;
      command.code = code;
      const uint8_t* body = input.data() + 4;
      if (code == kCmdOpenJob) {
        command.payload.assign(body, body + rest);
      } else {
        command.id = Get32(body);
        if (code == kCmdParameters) command.payload.assign(body + 4, body + 36);
      }
      input.erase(input.begin(), input.begin() + static_cast<ptrdiff_t>(4 + rest));
      commands.push_back(command);
      Act(command);
    }
  }

  // A reply, leaving `lateMs` (virtual) after its command.
  void Reply(std::vector<uint8_t> bytes, platform::clock::Ms lateMs = 0, bool openJob = false) {
    if (faults.splitReplies && bytes.size() > 5) {
      output.push_back(Piece{{bytes.begin(), bytes.begin() + 5}, lateMs, Action::None, false});
      output.back().openJobReply = openJob;
      output.push_back(Piece{{bytes.begin() + 5, bytes.end()}, 50, Action::None, false});
      return;
    }
    output.push_back(Piece{std::move(bytes), lateMs, Action::None, false});
    output.back().openJobReply = openJob;
  }

  void Act(const Command& c) {
    switch (c.code) {
      case kCmdStatus: {
        if (faults.silentDataStatus) return;
        std::vector<uint8_t> status(12, 0);
        status[3] = faults.busy ? 3 : faults.warmingUp ? 2 : 1;
        status[6] = adfSheets > 0 ? 1 : 0;
        status[7] = jammed ? 0x01 : 0;
        Put32(&status[8], static_cast<uint32_t>(c.id) ^ (faults.wrongStatusToken ? 0x5A5A5A5Au : 0));
        Reply(std::move(status));
        return;
      }
      case kCmdOpenJob: {
        if (faults.silentOpenJob) return;
        // The job opens as the command comes, whenever its reply leaves.
        const bool busyWithJob = faults.oneJobAtATime && jobOpen;
        const int32_t id = faults.refuseJob || busyWithJob ? -1 : nextJobId++;
        if (!busyWithJob) {
          jobOpen = id != -1;
          sidesStarted = 0;
          pageCancelled = false;
        }
        std::vector<uint8_t> reply(36, 0);
        Put32(&reply[32], static_cast<uint32_t>(id));
        if (faults.shortJobReply) reply.resize(20);
        Reply(std::move(reply), faults.openJobLateMs, true);
        return;
      }
      case kCmdParameters:
        params = c.payload;
        return;
      case kCmdStartPage:
        StreamPage();
        return;
      case kCmdCancel: {
        // Stops the page at once; replies already queued stay.
        std::vector<std::vector<uint8_t>> endsDue;
        for (const Piece& p : output) {
          if (!p.page) continue;
          if (p.scanning)
            endsDue.insert(endsDue.end(), p.scanning->lastHeaders.begin(), p.scanning->lastHeaders.end());
          else if (IsLastChunkHeader(p.bytes))
            endsDue.push_back(p.bytes);
        }
        std::erase_if(output, [](const Piece& p) { return p.page; });
        pageCancelled = true;
        // The pause before a chunk that will not come now is over.
        nextDue = nextChatter = platform::clock::now();
        if (faults.afterCancel != AfterCancel::EndsPage) return;
        // The page ends where it stopped: each side still due gets its last
        // chunk, empty.
        for (auto& header : endsDue) {
          Put32(&header[8], 0);
          output.push_back(Piece{std::move(header), 0, Action::None, false});
        }
        return;
      }
      case kCmdEndJob:
        jobOpen = false;
        return;
      default:
        return;
    }
  }

  // Starts the page: the device accepts the command at once and scans the
  // page on a thread of its own, its data due once scanned, as a real
  // scanner's comes. (Rendering a large page within the command would hold
  // the command's USB transfer for as long.) The scan holds the layer's
  // clock: rendering and encoding stand for no time of the simulated world,
  // and on a loaded machine they took longer in real time than the host's
  // virtual waits for the data allow at a test's clock speed.
  void StreamPage() {
    const int width = Get32(&params[12]);
    const int height = Get32(&params[16]);
    const uint8_t source = params[0];
    const bool colour = params[2] == 2;
    const bool jpeg = params[30] == 1;
    if (width < 0 || height < 0 || static_cast<int64_t>(width) * height > (int64_t{1} << 28)) return;
    const bool adf = source >= 2;
    if (adf && adfSheets <= 0) {
      jammed = true;  // nothing to feed: the device reports an error
      return;
    }
    std::vector<bool> sides;  // back side or not
    const bool bothSides = profile.duplexInOneTransfer && source == 4;
    const bool back = source == 3 && (sidesStarted++ % 2 == 1);
    sides.push_back(back);
    if (bothSides) sides.push_back(true);
    if (adf && (source == 2 || bothSides || back)) --adfSheets;
    ++pagesSent;
    pageCancelled = false;

    std::erase_if(scans, [](const std::future<void>& scan) {
      return scan.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    for (int copy = 0; copy < (faults.extraPage ? 2 : 1); ++copy) {
      auto scanning = std::make_shared<Scanning>();
      if (jpeg)
        for (const bool isBack : sides) scanning->lastHeaders.push_back(ChunkHeader(0, true, isBack));
      output.push_back(Piece{{}, 0, Action::None, true, {}, 0, 0, scanning});
      scans.push_back(
          std::async(std::launch::async, [this, scanning, sides, width, height, colour, jpeg, pageFaults = faults] {
            platform::clock::Hold still;
            if (pageFaults.slowScanMs > 0)
              std::this_thread::sleep_for(std::chrono::milliseconds(pageFaults.slowScanMs));
            scanning->pieces = PagePieces(sides, width, height, colour, jpeg, pageFaults);
            scanning->done = true;
          }));
    }
  }

  std::vector<uint8_t> ChunkHeader(uint32_t length, bool last, bool back) const {
    std::vector<uint8_t> header((profile.openJobVariant == 1 || profile.duplexInOneTransfer) ? 16 : 20, 0);
    std::memcpy(header.data(), "TWAINJPG", 8);
    Put32(&header[8], length);
    header[12] = last ? 0x80 : 0;
    header[13] = back ? 1 : 0;
    return header;
  }

  // The page's pieces: raw bands or JPEG chunks of each side, cut at a fault.
  std::vector<Piece> PagePieces(const std::vector<bool>& sides, int width, int height, bool colour, bool jpeg,
                                const ScanFaults& pageFaults) {
    std::vector<Piece> pieces;
    for (const bool isBack : sides) {
      std::vector<uint8_t> pixels;
      if (!jpeg || pageFaults.garbage) pixels = Scanner::PatternPage(width, height, colour, isBack, profile.content);
      if (pageFaults.garbage) {
        std::mt19937 noise(7);
        for (auto& b : pixels) b = static_cast<uint8_t>(noise());
      }
      if (!jpeg) {
        const size_t band = static_cast<size_t>(width) * (colour ? 3 : 1) * kRowsPerBand;
        for (size_t at = 0; at < pixels.size(); at += band)
          pieces.push_back(Piece{{pixels.begin() + static_cast<ptrdiff_t>(at),
                                  pixels.begin() + static_cast<ptrdiff_t>(std::min(pixels.size(), at + band))},
                                 pageFaults.chunkDelayMs,
                                 Action::None});
        continue;
      }
      std::shared_ptr<const std::vector<uint8_t>> data;
      if (pageFaults.garbage) {
        pixels.resize(std::min<size_t>(pixels.size(), 20000));
        data = std::make_shared<const std::vector<uint8_t>>(std::move(pixels));
      } else {
        data = Jpeg(width, height, colour, isBack);
      }
      for (size_t at = 0; at < data->size() || at == 0; at += profile.chunkBytes) {
        const size_t length = std::min(profile.chunkBytes, data->size() - at);
        auto header = ChunkHeader(pageFaults.badChunkLength ? 0xFFFFFFF0u : static_cast<uint32_t>(length),
                                  at + length >= data->size(), isBack);
        pieces.push_back(Piece{std::move(header), pageFaults.chunkDelayMs, Action::None, true, data, at, length});
        if (data->empty()) break;
      }
    }
    CutAtFault(pieces, pageFaults);
    return pieces;
  }

  // The device keeps its last pages' images: the same page is not encoded
  // twice. Called by a page's scan, without the lock.
  std::shared_ptr<const std::vector<uint8_t>> Jpeg(int width, int height, bool colour, bool back) {
    const auto key = std::make_tuple(width, height, colour, back);
    {
      std::lock_guard lock(mutex);
      for (auto& [k, jpeg] : jpegCache)
        if (k == key) return jpeg;
    }
    auto jpeg = std::make_shared<const std::vector<uint8_t>>(
        EncodeJpeg(Scanner::PatternPage(width, height, colour, back, profile.content), width, height, colour,
                   profile.jpegQuality));
    std::lock_guard lock(mutex);
    if (jpegCache.size() >= 4) jpegCache.erase(jpegCache.begin());
    jpegCache.emplace_back(key, jpeg);
    return jpeg;
  }
  std::vector<std::pair<std::tuple<int, int, bool, bool>, std::shared_ptr<const std::vector<uint8_t>>>> jpegCache;
  // The pages being scanned. Last, so that they finish before the members
  // they use go.
  std::vector<std::future<void>> scans;

  // The first fault whose byte count the page reaches cuts it there.
  static void CutAtFault(std::vector<Piece>& pieces, const ScanFaults& pageFaults) {
    const std::pair<long, Action> cuts[] = {{pageFaults.jamAfterBytes, Action::Jam},
                                            {pageFaults.stallAfterBytes, Action::Stall},
                                            {pageFaults.dropAfterBytes, Action::Drop}};
    for (const auto& [limit, action] : cuts) {
      if (limit < 0) continue;
      size_t sent = 0;
      for (size_t i = 0; i < pieces.size(); ++i) {
        Piece& piece = pieces[i];
        if (sent + piece.Size() >= static_cast<size_t>(limit)) {
          const size_t kept = static_cast<size_t>(limit) - sent;
          if (kept <= piece.bytes.size()) piece.bytes.resize(kept);
          piece.imageLength = kept - piece.bytes.size();
          piece.after = action;
          pieces.resize(i + 1);
          return;
        }
        sent += piece.Size();
      }
    }
  }

  // Takes what is due to be sent (lock held); the piece's action happens.
  std::optional<std::vector<uint8_t>> TakeDue() {
    while (!output.empty() && output.front().scanning) {
      const auto scanning = output.front().scanning;
      if (!scanning->done) return std::nullopt;
      output.pop_front();
      output.insert(output.begin(), std::make_move_iterator(scanning->pieces.begin()),
                    std::make_move_iterator(scanning->pieces.end()));
    }
    if (output.empty()) return Chatter();
    Piece& front = output.front();
    if (front.openJobReply && faults.holdOpenJob) return std::nullopt;
    const auto now = platform::clock::now();
    if (front.delay > 0) {
      nextDue = now + front.delay;
      front.delay = 0;
    }
    if (now < nextDue) return std::nullopt;
    std::vector<uint8_t> bytes = std::move(front.bytes);
    if (front.image) {
      const auto image = front.image->begin() + static_cast<ptrdiff_t>(front.imageAt);
      bytes.insert(bytes.end(), image, image + static_cast<ptrdiff_t>(front.imageLength));
    }
    const Action after = front.after;
    output.pop_front();
    if (after == Action::Jam) jammed = true;
    if (after == Action::Drop) dropRequested = true;
    return bytes;
  }

  // What a scanner that ignored the cancel still sends, when it is due (lock held).
  std::optional<std::vector<uint8_t>> Chatter() {
    const bool chatters =
        faults.afterCancel == AfterCancel::DripsBytes || faults.afterCancel == AfterCancel::SendsJunkHeaders;
    if (!pageCancelled || !chatters) return std::nullopt;
    const auto now = platform::clock::now();
    if (now < nextChatter) return std::nullopt;
    const bool drips = faults.afterCancel == AfterCancel::DripsBytes;
    nextChatter = now + (drips ? 1000 : 500);
    return drips ? std::vector<uint8_t>{0x5A} : std::vector<uint8_t>(20, 0x5A);
  }

  std::vector<uint8_t> PortStatus(std::span<const uint8_t> request) {
    std::vector<uint8_t> reply(80, 0);
    std::memcpy(reply.data(), request.data(), 4);
    reply[4] = 0x20;
    reply[5] = faults.busy ? 1 : 0;
    std::memcpy(&reply[8], request.data() + 8, 4);
    reply[12] = profile.caps;
    reply[13] = jammed ? 0x04 : 0;
    const size_t name = std::min<size_t>(profile.name.size(), 63);
    reply[15] = static_cast<uint8_t>(name);
    std::memcpy(&reply[16], profile.name.data(), name);
    return reply;
  }

  // --- sockets ---

  void ServeTcp() {
    while (!stopping) {
      pollfd listen{tcpListen, POLLIN, 0};
      if (::poll(&listen, 1, 20) <= 0) continue;
      sockaddr_storage peer{};
      socklen_t peerLength = sizeof peer;
      const int fd = ::accept(tcpListen, reinterpret_cast<sockaddr*>(&peer), &peerLength);
      if (fd < 0) continue;
      char text[INET6_ADDRSTRLEN] = {};
      const void* address = peer.ss_family == AF_INET
                                ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(&peer)->sin_addr)
                                : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(&peer)->sin6_addr);
      ::inet_ntop(peer.ss_family, address, text, sizeof text);
      {
        std::lock_guard lock(mutex);
        lastPeer = text;
      }
      ServeConnection(fd);
      ::close(fd);
    }
  }

  void ServeConnection(int fd) {
    {
      std::lock_guard lock(mutex);
      input.clear();
      output.clear();
      dropRequested = false;
      pageCancelled = false;
    }
    uint8_t buffer[65536];
    while (!stopping) {
      std::optional<std::vector<uint8_t>> due;
      {
        std::lock_guard lock(mutex);
        if (dropRequested) return;
        due = TakeDue();
      }
      if (due && !SendAll(fd, *due)) {
        // The host hung up: what it sent before still counts.
        TakeRest(fd);
        return;
      }
      pollfd p{fd, POLLIN, 0};
      const int ready = ::poll(&p, 1, due ? 0 : 5);
      if (ready <= 0) continue;
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      std::lock_guard lock(mutex);
      input.insert(input.end(), buffer, buffer + n);
      if (!Parse()) return;  // garbage on the channel: the device hangs up
    }
  }

  // Parses whatever the connection still holds, without waiting.
  void TakeRest(int fd) {
    uint8_t buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) {
      std::lock_guard lock(mutex);
      input.insert(input.end(), buffer, buffer + n);
      if (!Parse()) return;
    }
  }

  static bool SendAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
      const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      at += static_cast<size_t>(n);
    }
    return true;
  }

  // A status reply on its way: it leaves once due.
  struct LateReply {
    platform::clock::Ms due;
    std::vector<uint8_t> bytes;
    sockaddr_storage to;
    socklen_t toLength;
  };

  void ServeUdp() {
    uint8_t buffer[2048];
    std::vector<LateReply> late;
    while (!stopping) {
      std::erase_if(late, [this, now = platform::clock::now()](const LateReply& reply) {
        if (reply.due > now) return false;
        ::sendto(udp, reply.bytes.data(), reply.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&reply.to),
                 reply.toLength);
        return true;
      });
      pollfd p{udp, POLLIN, 0};
      if (::poll(&p, 1, late.empty() ? 20 : 1) <= 0) continue;
      sockaddr_storage from{};
      socklen_t fromLength = sizeof from;
      const ssize_t n = ::recvfrom(udp, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (n <= 0) continue;
      auto reply = Answer({buffer, static_cast<size_t>(n)});
      if (!reply) continue;
      platform::clock::Ms lateMs = 0;
      {
        std::lock_guard lock(mutex);
        lateMs = faults.statusLateMs;
      }
      late.push_back({platform::clock::now() + lateMs, std::move(*reply), from, fromLength});
    }
  }

  std::optional<std::vector<uint8_t>> Answer(std::span<const uint8_t> request) {
    std::lock_guard lock(mutex);
    if (request.size() < 12 || request[4] != 0x10) return std::nullopt;
    ++statusRequests;
    if (faults.silentStatus) return std::nullopt;
    return PortStatus(request);
  }
};

Scanner::Scanner(ScannerProfile profile) : impl_(std::make_unique<Impl>()) {
  impl_->profile = std::move(profile);
  impl_->adfSheets = impl_->profile.adfSheets;
}

Scanner::~Scanner() { Stop(); }

namespace {

int BoundSocket(const std::string& address, int type, uint16_t port, bool wildcard, int& family, unsigned& scope) {
  addrinfo hints{};
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
  hints.ai_socktype = type;
  addrinfo* found = nullptr;
  if (::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  family = found->ai_family;
  sockaddr_storage local{};
  std::memcpy(&local, found->ai_addr, found->ai_addrlen);
  const socklen_t length = found->ai_addrlen;
  ::freeaddrinfo(found);
  scope = family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&local)->sin6_scope_id : 0;
  if (wildcard) {
    if (family == AF_INET)
      reinterpret_cast<sockaddr_in*>(&local)->sin_addr.s_addr = htonl(INADDR_ANY);
    else
      reinterpret_cast<sockaddr_in6*>(&local)->sin6_addr = in6addr_any;
  }
  const int fd = ::socket(family, type | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), length) != 0 || (type == SOCK_STREAM && ::listen(fd, 4) != 0)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool Scanner::Start(const std::string& address, bool udp, bool hearDiscovery) {
  Stop();
  impl_->stopping = false;
  int family = 0;
  unsigned scope = 0;
  impl_->tcpListen = BoundSocket(address, SOCK_STREAM, kScanPort, false, family, scope);
  if (impl_->tcpListen < 0) return false;
  if (udp) {
    impl_->udp = BoundSocket(address, SOCK_DGRAM, kScanPort, hearDiscovery, family, scope);
    if (impl_->udp < 0) {
      Stop();
      return false;
    }
    if (hearDiscovery && family == AF_INET6) {
      ipv6_mreq group{};
      ::inet_pton(AF_INET6, "ff12::fb88:1", &group.ipv6mr_multiaddr);
      group.ipv6mr_interface = scope;
      ::setsockopt(impl_->udp, IPPROTO_IPV6, IPV6_JOIN_GROUP, &group, sizeof group);
    }
    impl_->udpThread = std::thread([this] { impl_->ServeUdp(); });
  }
  impl_->tcpThread = std::thread([this] { impl_->ServeTcp(); });
  return true;
}

void Scanner::Stop() {
  impl_->stopping = true;
  if (impl_->tcpThread.joinable()) impl_->tcpThread.join();
  if (impl_->udpThread.joinable()) impl_->udpThread.join();
  for (int* fd : {&impl_->tcpListen, &impl_->udp}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

std::optional<std::vector<uint8_t>> Scanner::AnswerDatagram(std::span<const uint8_t> request) {
  return impl_->Answer(request);
}

bool Scanner::HandleUsb(int type, uint8_t request, std::span<const uint8_t> out, size_t inLength,
                        std::vector<uint8_t>& in) {
  in.clear();
  switch (type) {
    case 2:  // vendor OUT
      if (request != kStatusOut || out.size() < 12) return false;
      {
        std::lock_guard lock(impl_->mutex);
        impl_->pendingStatus.assign(out.begin(), out.begin() + 12);
      }
      return true;
    case 1: {  // vendor IN
      if (request != kStatusIn) return false;
      std::vector<uint8_t> pending;
      {
        std::lock_guard lock(impl_->mutex);
        pending = impl_->pendingStatus;
      }
      if (pending.empty()) return false;
      auto reply = impl_->Answer(pending);
      if (!reply) return true;  // silent: nothing comes back
      reply->resize(std::min(reply->size(), inLength));
      in = std::move(*reply);
      return true;
    }
    case 4: {  // bulk OUT
      std::lock_guard lock(impl_->mutex);
      impl_->bulkOutLengths.push_back(out.size());
      impl_->input.insert(impl_->input.end(), out.begin(), out.end());
      if (!impl_->Parse()) impl_->input.clear();
      return true;
    }
    case 3: {  // bulk IN: whatever is due, up to the length asked
      std::lock_guard lock(impl_->mutex);
      while (in.size() < inLength) {
        if (!impl_->usbCarry.empty()) {
          const size_t take = std::min(inLength - in.size(), impl_->usbCarry.size());
          in.insert(in.end(), impl_->usbCarry.begin(), impl_->usbCarry.begin() + static_cast<ptrdiff_t>(take));
          impl_->usbCarry.erase(impl_->usbCarry.begin(), impl_->usbCarry.begin() + static_cast<ptrdiff_t>(take));
          continue;
        }
        auto due = impl_->TakeDue();
        if (!due) break;
        impl_->usbCarry = std::move(*due);
      }
      return true;
    }
    default:
      return false;
  }
}

void Scanner::SetFaults(const ScanFaults& faults) {
  std::lock_guard lock(impl_->mutex);
  impl_->faults = faults;
  if (faults.jamAfterBytes < 0) impl_->jammed = false;
}

ScanFaults Scanner::Faults() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->faults;
}

void Scanner::SetAdfSheets(int sheets) {
  std::lock_guard lock(impl_->mutex);
  impl_->adfSheets = sheets;
  impl_->jammed = false;
}

std::vector<Command> Scanner::Commands() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->commands;
}

std::vector<size_t> Scanner::BulkOutLengths() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->bulkOutLengths;
}

int Scanner::PagesSent() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->pagesSent;
}

std::string Scanner::LastPeer() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->lastPeer;
}

int Scanner::StatusRequests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->statusRequests;
}

}  // namespace devsim::scanner
