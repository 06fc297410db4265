#include "scan_session.h"
#include "contained.h"
#include "le_bytes.h"

#include <sockets/sockets.h>
#include <win/kernel.h>

#include <algorithm>
#include <cstring>

namespace pellam {

namespace {

constexpr size_t kPortStatusSize = sizeof(scan::tagPortStatus);
// The still-image interface's vendor requests of the side channel.
constexpr uint8_t kUsbStatusRequest = 0x70;
constexpr uint8_t kUsbStatusReply = 0x71;
// The open-job's reply, its job id in the last four bytes.
constexpr size_t kOpenJobReplySize = 36;

bool Asked(const CancelCheck& cancelled) { return cancelled && cancelled(); }

// A wait that a cancel ends looks at it this often.
constexpr DWORD kCancelLookMs = 100;

// Pauses `ms`, looking at `cancelled` as it goes: false once it is.
bool PauseUnlessCancelled(DWORD ms, const CancelCheck& cancelled) {
  for (DWORD paused = 0; paused < ms; paused += kCancelLookMs) {
    if (Asked(cancelled)) return false;
    Sleep(std::min(kCancelLookMs, ms - paused));
  }
  return !Asked(cancelled);
}

}  // namespace

std::vector<tagProjectInfo> BuiltInProjects() {
  tagProjectInfo mird;
  mird.name = L"MIRD";
  mird.id = kScannerFamilyId;
  mird.vid = 0x1C4E;
  mird.pid = 0x0463;
  mird.interfaceNumber = 1;
  mird.flags = 7;
  std::memcpy(mird.tag, "NETD", 4);
  mird.tagLength = 4;
  mird.openJobVariant = 2;
  return {mird};
}

bool PProjects::FindProject(int id, tagProjectInfo& row) const {
  for (const auto& r : rows_)
    if (r.id == id) {
      row = r;
      return true;
    }
  return false;
}

PScanSession::~PScanSession() {
  // The session ends with the engine: at the library's unload, or at the
  // host's exit for a library still loaded then. The late reply is no longer
  // waited for: that kept every host that ended soon after such a cancel up
  // to 10 s more. The listener, which uses this session, ends within a slice
  // of its wait and is joined, so it never outlives what it uses nor runs
  // after the unload.
  lateOpenGivenUp_ = true;
  Settle();
}

bool PScanSession::Settle(const CancelCheck& cancelled) {
  {
    std::unique_lock lock(lateOpenMutex_);
    while (lateOpenRunning_) {
      if (Asked(cancelled)) return false;
      lateOpenEnded_.wait_for(lock, std::chrono::milliseconds(kCancelLookMs));
    }
  }
  if (lateOpen_.joinable()) lateOpen_.join();
  return true;
}

int PScanSession::SelectPort(const wchar_t* name, const tagProjectInfo& family, const CancelCheck& cancelled) {
  if (!Settle(cancelled)) return 0;
  // Another scanner's channel holds no reply owed by this one.
  if (name && port_.name() != name) unheardOpen_.reset();
  family_ = family;
  localAddress_.clear();
  return port_.SetName(name);
}

int PScanSession::OpenChannel(const CancelCheck& cancelled) {
  if (!Settle(cancelled)) return 0;
  return port_.Open(localAddress_, cancelled);
}

void PScanSession::CloseChannel() {
  {
    std::lock_guard lock(lateOpenMutex_);
    if (lateOpenRunning_) {
      closeAfterLateOpen_ = true;
      return;
    }
  }
  port_.Close();
}

int PScanSession::ReceiveUnlessCancelled(void* buffer, int size, const CancelCheck& cancelled) {
  if (!cancelled) return port_.Receive(buffer, size);
  for (DWORD waited = 0; waited < PScanPort::kReceiveMs; waited += kCancelSliceMs) {
    const int n = port_.Receive(buffer, size, std::min(kCancelSliceMs, PScanPort::kReceiveMs - waited));
    if (n != 0 || cancelled()) return n;
  }
  return 0;
}

int PScanSession::SendCommand(int32_t code, int32_t id) {
  uint8_t command[8];
  PutLe32(command, static_cast<uint32_t>(code));
  PutLe32(command + 4, static_cast<uint32_t>(id));
  return port_.Send(command, sizeof command) == sizeof command ? scan::kScanOk : scan::kScanChannel;
}

int PScanSession::QueryStatus(uint8_t status[12], const CancelCheck& cancelled) {
  if (!Settle(cancelled)) return scan::kScanCancelled;
  // Only a late open-job reply: anything else waiting is no status, as ever.
  TakeStale(false);
  const uint32_t token = GetTickCount();
  if (SendCommand(kStatus, static_cast<int32_t>(token)) != 0) return scan::kScanChannel;
  const auto start = GetTickCount64();
  uint8_t reply[12] = {};
  size_t have = 0;
  int reads = 0;
  while (GetTickCount64() - start <= kReplyLimitMs) {
    if (Asked(cancelled)) return scan::kScanCancelled;
    // A reply may arrive in parts: it is the 12 bytes, however they come.
    const int n = ReceiveUnlessCancelled(reply + have, static_cast<int>(sizeof reply - have), cancelled);
    if (n < 0) return scan::kScanChannel;
    have += static_cast<size_t>(n);
    if (have == sizeof reply) {
      if (GetLe32(reply + 8) == token) {
        std::memcpy(status, reply, sizeof reply);
        return scan::kScanOk;
      }
      have = 0;
    } else if (n > 0) {
      continue;  // the rest of this reply is on its way
    }
    // Twelve bytes without the token are no status of ours (another
    // request's, or data the scanner should not have sent): like silence,
    // they end in a time-out, never in a status made of them.
    if (++reads >= kStatusReads) return scan::kScanTimeout;
  }
  return scan::kScanTimeout;
}

int PScanSession::OpenJob(uint8_t sourceCode, const CancelCheck& cancelled) {
  if (jobOpen_) return scan::kScanOk;
  // Cancelled before it was asked for: the scanner is left no job to end.
  if (!Settle(cancelled) || Asked(cancelled)) return scan::kScanCancelled;
  if (const int code = TakeStale(true, cancelled); code != 0) return code;
  uint8_t command[12] = {};
  PutLe32(command, kOpenJob);
  int length = 0;
  if (family_.openJobVariant == 1) {
    length = 4;
  } else if (family_.openJobVariant == 2) {
    PutLe32(command + 4, 4);
    command[8] = sourceCode;
    length = 12;
  }
  if (length > 0 && port_.Send(command, length) != length) return scan::kScanChannel;
  uint8_t reply[kOpenJobReplySize] = {};
  size_t have = 0;
  // The scanner was asked: it may still open the job after the cancel.
  auto cancelledAsked = [&] {
    ListenForLateOpen({reply, reply + have});
    return scan::kScanCancelled;
  };
  const auto start = GetTickCount64();
  while (GetTickCount64() - start <= kReplyLimitMs) {
    if (Asked(cancelled)) return cancelledAsked();
    const int n = ReceiveUnlessCancelled(reply, sizeof reply, cancelled);
    if (n < 0) return scan::kScanChannel;
    have = static_cast<size_t>(n);
    if (Asked(cancelled)) return cancelledAsked();
    if (n == 0) continue;
    // The job id sits at the end: the reply is taken whole, however it comes,
    // and one that stops short of it fails the open.
    while (have < sizeof reply) {
      const int more = ReceiveUnlessCancelled(reply + have, static_cast<int>(sizeof reply - have), cancelled);
      if (more < 0) return scan::kScanChannel;
      have += static_cast<size_t>(more);
      if (Asked(cancelled)) return cancelledAsked();
      if (more == 0) return scan::kScanChannel;
    }
    const auto id = static_cast<int32_t>(GetLe32(reply + 32));
    if (id == -1) return scan::kScanJobRefused;
    jobId_ = id;
    jobOpen_ = true;
    return scan::kScanOk;
  }
  return scan::kScanTimeout;
}

void PScanSession::ListenForLateOpen(std::vector<uint8_t> partial) {
  const ULONGLONG until = GetTickCount64() + kDrainLimitMs;
  {
    std::lock_guard lock(lateOpenMutex_);
    lateOpenRunning_ = true;
  }
  auto listen = [this, partial = std::move(partial), until]() mutable {
    Contained([&] { EndLateJob(std::move(partial), until); });
    Contained([&] {
      std::lock_guard lock(lateOpenMutex_);
      lateOpenRunning_ = false;
      if (std::exchange(closeAfterLateOpen_, false)) port_.Close();
      lateOpenEnded_.notify_all();
    });
  };
  // Without a thread the caller listens, within the same bound.
  if (!Contained([&] { lateOpen_ = std::thread(listen); })) listen();
}

void PScanSession::EndLateJob(std::vector<uint8_t> reply, ULONGLONG until) {
  size_t have = reply.size();
  reply.resize(kOpenJobReplySize);
  // Given up, the reply is still owed: the channel's next command looks for it.
  auto giveUp = [&] {
    reply.resize(have);
    unheardOpen_ = std::move(reply);
  };
  while (have < reply.size()) {
    const ULONGLONG now = GetTickCount64();
    if (now >= until || lateOpenGivenUp_) return giveUp();
    // In short slices, so that the session's end gives the listener up at once.
    const auto wait = static_cast<DWORD>(std::min<ULONGLONG>(until - now, kCancelLookMs));
    const int n = port_.Receive(reply.data() + have, static_cast<int>(reply.size() - have), wait);
    if (n < 0) return giveUp();
    have += static_cast<size_t>(n);
  }
  EndJobOpenedBy(reply);
}

void PScanSession::EndJobOpenedBy(const std::vector<uint8_t>& reply) {
  if (reply.size() != kOpenJobReplySize) return;
  const auto id = static_cast<int32_t>(GetLe32(reply.data() + kOpenJobReplySize - 4));
  if (id != -1) SendCommand(kEndJob, id);
}

int PScanSession::TakeStale(bool everything, const CancelCheck& cancelled) {
  auto owed = std::exchange(unheardOpen_, std::nullopt);
  if (!owed && !everything) return scan::kScanOk;
  std::vector<uint8_t> sink(10240);
  const auto start = GetTickCount64();
  for (;;) {
    // The owed reply's rest is read alone: what follows it is no part of it.
    const size_t ask = owed ? kOpenJobReplySize - owed->size() : sink.size();
    const int n = port_.Receive(sink.data(), static_cast<int>(ask), 0);
    // Nothing waits (a failed channel fails the command itself).
    if (n <= 0) return scan::kScanOk;
    if (owed) {
      owed->insert(owed->end(), sink.begin(), sink.begin() + n);
      if (owed->size() < kOpenJobReplySize) continue;
      EndJobOpenedBy(*owed);
      owed.reset();
      if (!everything) return scan::kScanOk;
    }
    if (Asked(cancelled)) return scan::kScanCancelled;
    if (GetTickCount64() - start >= kDrainLimitMs) return scan::kScanChannel;
  }
}

int PScanSession::SendParameters(const ParamBlock& block) {
  cancelSent_ = false;
  // Command and block as two sends (over USB two transfers), with no cancel
  // between them.
  uint8_t command[8];
  PutLe32(command, kParameters);
  PutLe32(command + 4, static_cast<uint32_t>(jobId_));
  const int length = static_cast<int>(sizeof command + block.size());
  return port_.SendParts({command, block}) == length ? scan::kScanOk : scan::kScanChannel;
}

int PScanSession::StartPage() {
  if (SendCommand(kStartPage, jobId_) != 0) return scan::kScanChannel;
  pageStarted_ = true;
  return scan::kScanOk;
}

int PScanSession::EndPage() {
  if (!pageStarted_ || cancelSent_) return scan::kScanOk;
  if (SendCommand(kEndPage, jobId_) != 0) return scan::kScanChannel;
  pageStarted_ = false;
  return scan::kScanOk;
}

int PScanSession::EndJob() {
  // A job the scanner opened is ended whether or not a page of it started
  // (a cancel that came just after the open-job's reply left it so): a
  // scanner that takes one job at a time would refuse every later one.
  const int result = jobOpen_ ? SendCommand(kEndJob, jobId_) : scan::kScanOk;
  jobId_ = 0;
  jobOpen_ = false;
  pageStarted_ = false;
  cancelSent_ = false;
  return result;
}

int PScanSession::SendCancel() {
  if (!jobOpen_) return scan::kScanNoJob;
  if (SendCommand(kCancel, jobId_) != 0) return scan::kScanChannel;
  cancelSent_ = true;
  return scan::kScanOk;
}

int PScanSession::PollWhileWaiting(ULONGLONG lastData, const CancelCheck& cancelled) {
  uint8_t status[kPortStatusSize] = {};
  if (GetPortStatus(status, cancelled)) {
    if (status[scan::port_status::kFault] & scan::port_status::kFaultJammed) return scan::kScanDeviceError;
    return scan::kScanOk;
  }
  if (Asked(cancelled)) return scan::kScanOk;
  if (GetTickCount64() - lastData > kSilentSideLimitMs) return scan::kScanChannel;
  return scan::kScanOk;
}

int PScanSession::ReadData(uint8_t* buffer, size_t size, size_t* received, const CancelCheck& cancelled) {
  if (received) *received = 0;
  const auto limit = port_.kind() == PScanPort::kUsb ? kUsbDataLimitMs : kNetDataLimitMs;
  auto lastData = GetTickCount64();
  size_t have = 0;
  while (have < size) {
    if (GetTickCount64() - lastData > limit) return scan::kScanTimeout;
    const size_t ask = std::min<size_t>(size - have, 1 << 30);
    const int n = ReceiveUnlessCancelled(buffer + have, static_cast<int>(ask), cancelled);
    if (n < 0) return scan::kScanChannel;
    // The cancel ends the read even where its command did not go out (it
    // came before the job had opened, or its send failed): a scanner that
    // dribbles on must not hold a read of a whole chunk. What this receive
    // brought is counted, so that a drain knows where in the page it starts.
    if (cancelSent_ || Asked(cancelled)) {
      have += static_cast<size_t>(n);
      break;
    }
    if (n > 0) {
      have += static_cast<size_t>(n);
      lastData = GetTickCount64();
      continue;
    }
    if (const int code = PollWhileWaiting(lastData, cancelled); code != 0) return code;
  }
  if (received) *received = have;
  return scan::kScanOk;
}

int PScanSession::Drain(const PageEndCheck& pageEnded) {
  // The read the cancel cut short may have brought the page's end.
  if (pageEnded && pageEnded({})) return scan::kScanTimeout;
  std::vector<uint8_t> sink(10240);
  const auto start = GetTickCount64();
  auto lastData = start;
  // No wait of the drain runs past its quiet time or its bound, neither a
  // receive nor the status asked between them: a whole receive past the
  // quiet time kept the progress of a scanner that simply stopped a second
  // longer, and the status of a silent side channel up to three.
  auto waitEnds = [&] { return std::min(lastData + kDrainQuietMs, start + kDrainLimitMs); };
  for (;;) {
    const auto now = GetTickCount64();
    if (now - lastData >= kDrainQuietMs) return scan::kScanTimeout;
    // A scanner that never falls quiet (it goes on sending after the cancel,
    // were it a byte a second) is given up: what it still sends must not
    // reach the job's next command either.
    if (now - start >= kDrainLimitMs) {
      // Its job is ended first, so that a scanner that takes one job at a
      // time is free for the next; once the channel is gone the job is over
      // for the engine either way, and ScanFinish has nothing left to end.
      if (jobOpen_.exchange(false)) SendCommand(kEndJob, jobId_);
      port_.Close();
      return scan::kScanChannel;
    }
    const auto wait = static_cast<DWORD>(std::min<ULONGLONG>(waitEnds() - now, PScanPort::kReceiveMs));
    const int n = port_.Receive(sink.data(), static_cast<int>(sink.size()), wait);
    if (n < 0) return scan::kScanChannel;
    if (n > 0) {
      // The page is over: what the scanner sent for it has all gone by.
      if (pageEnded && pageEnded({sink.data(), static_cast<size_t>(n)})) return scan::kScanTimeout;
      lastData = GetTickCount64();
      continue;
    }
    uint8_t status[kPortStatusSize] = {};
    if (GetPortStatus(status, [&] { return GetTickCount64() >= waitEnds(); }) &&
        (status[scan::port_status::kFault] & scan::port_status::kFaultJammed))
      return scan::kScanDeviceError;
  }
}

std::vector<uint8_t> StatusRequest(const tagProjectInfo& family, uint32_t token) {
  const auto request = scan::MakeStatusRequest(
      {reinterpret_cast<const uint8_t*>(family.tag), static_cast<size_t>(std::clamp(family.tagLength, 0, 4))}, token);
  return {request.begin(), request.end()};
}

int PScanSession::GetPortStatus(uint8_t* out, const CancelCheck& cancelled) {
  if (port_.kind() == PScanPort::kNetwork) return GetNetPortStatus(out, cancelled);
  if (port_.kind() == PScanPort::kUsb)
    return ExchangeUsbPortStatus(port_.name(), family_, kUsbStatusPauseMs, out, cancelled);
  return 0;
}

int ExchangeUsbPortStatus(const std::wstring& path, const tagProjectInfo& family, DWORD pauseMs, uint8_t* out,
                          const CancelCheck& cancelled) {
  PUsbDevice device;
  if (!device.Open(path)) return 0;
  const uint32_t token = GetTickCount();
  const auto request = StatusRequest(family, token);
  device.ControlOut(kUsbStatusRequest, request.data(), static_cast<unsigned>(request.size()));
  for (int attempt = 0; attempt < 10; ++attempt) {
    uint8_t reply[kPortStatusSize] = {};
    if (!device.ControlIn(kUsbStatusReply, reply, sizeof reply)) return 0;
    if (GetLe32(reply + scan::port_status::kToken) == token) {
      if (out) std::memcpy(out, reply, sizeof reply);
      return 1;
    }
    if (!PauseUnlessCancelled(pauseMs, cancelled)) return 0;
  }
  return 0;
}

int PScanSession::GetNetPortStatus(uint8_t* out, const CancelCheck& cancelled) {
  const std::wstring& scanner = port_.name();
  if (net::IsIPv4Literal(scanner.c_str())) {
    const auto locals = net::ListLocalIPv4Addresses();
    for (const auto& local : locals) {
      if (!net::SharesSubnet(local, scanner)) continue;
      SOCKET s = INVALID_SOCKET;
      if (!net::OpenUdpSocket(local, AF_INET, s)) return 0;
      const int result = Exchange(s, AF_INET, scanner, out, cancelled);
      localAddress_ = local;
      return result;
    }
    for (const auto& local : locals) {
      SOCKET s = INVALID_SOCKET;
      if (!net::OpenUdpSocket(local, AF_INET, s)) continue;
      if (Exchange(s, AF_INET, scanner, out, cancelled)) {
        localAddress_ = local;
        return 1;
      }
    }
    return 0;
  }
  if (net::IsIPv6Literal(scanner.c_str())) {
    for (const auto& local : net::ListLocalIPv6Addresses()) {
      std::wstring remote = scanner;
      SOCKET s = INVALID_SOCKET;
      if (!net::MatchIPv6Scope(local, remote) || !net::OpenUdpSocket(local, AF_INET6, s)) continue;
      if (Exchange(s, AF_INET6, remote, out, cancelled)) {
        localAddress_ = local;
        return 1;
      }
    }
  }
  return 0;
}

int PScanSession::Exchange(SOCKET& s, int family, const std::wstring& scanner, uint8_t* out,
                           const CancelCheck& cancelled) {
  return ExchangePortStatus(s, family, scanner, StatusRequest(family_, GetTickCount()), out, cancelled);
}

int ExchangePortStatus(SOCKET& s, int family, const std::wstring& scanner, const std::vector<uint8_t>& request,
                       uint8_t* out, const CancelCheck& cancelled) {
  constexpr DWORD kWaitMs = 100;
  constexpr int kWaits = 10;
  sockaddr_storage to{};
  int toLength = 0;
  bool answered = false;
  if (net::ResolveAddress(scanner, net::kScanService, family, to, toLength)) {
    for (int round = 0; round < 3 && !answered && !Asked(cancelled); ++round) {
      net::SendBytes(s, request.data(), static_cast<int>(request.size()), &to, toLength);
      // Only quiet waits count: datagrams from other hosts end nothing.
      const sockets::QuietLimits limits{
          .waitMs = kWaitMs, .quietWaits = kWaits, .deadline = sockets::Deadline::After(kWaits * kWaitMs)};
      int quiet = 0;
      sockets::ReceiveUntilQuiet(s, kPortStatusSize, limits, quiet, [&](const sockets::Arrival& arrival) {
        if (Asked(cancelled)) return true;
        const auto* reply = reinterpret_cast<const uint8_t*>(arrival.bytes.data());
        if (arrival.kind != sockets::Arrival::Kind::Datagram || arrival.bytes.size() <= scan::port_status::kReplyMark ||
            !net::SameHost(arrival.from->storage, to) ||
            reply[scan::port_status::kReplyMark] != scan::port_status::kReplyMarkValue)
          return false;
        // A shorter reply reads as zeros past its end.
        uint8_t whole[kPortStatusSize] = {};
        std::memcpy(whole, reply, arrival.bytes.size());
        if (out) std::memcpy(out, whole, sizeof whole);
        answered = true;
        return true;
      });
    }
  }
  net::CloseSocket(s);
  return answered ? 1 : 0;
}

}  // namespace pellam
