// Device files: an open device interface, connected to the socket on which
// the interface is served (platform/usb_wire.h).
//
// Share modes hold across processes through read locks on the interface's
// record file (interfaces.h), taken under a write lock on its guard byte:
//   byte 2 held by every open with read access, byte 3 with write access,
//   byte 4 by every open that does not share reading, byte 5 writing.
// The locks die with the handle's last close or with its process.
#include "interfaces.h"

#include "../core/byte_locks.h"
#include "../files/atomic.h"
#include "../files/disk_file.h"

#include <platform/clock.h>
#include <platform/files.h>
#include <platform/handles.h>
#include <platform/unix_socket.h>
#include <platform/usb_wire.h>
#include <win/fileio.h>
#include <win/stillimage.h>
#include <win/usbprint.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <thread>

namespace {

namespace wire = platform::usb::wire;
namespace clock = platform::clock;
using platform::usb::InterfaceClass;

constexpr off_t kGuardByte = 1;
constexpr off_t kHasRead = 2, kHasWrite = 3, kDeniesRead = 4, kDeniesWrite = 5;

constexpr clock::Ms kReplyTimeoutMs = 5000;  // a device that answers nothing in this time is given up
constexpr clock::Ms kPollMs = 5;             // between the bulk IN requests of a read the device NAKs

// Takes the share-mode locks of one open: 0, ERROR_SHARING_VIOLATION when
// the open conflicts, ERROR_LOCK_VIOLATION when another process kept the
// guard past the wait (stopped while it opened the interface), or the error
// of a guard that keeps nobody out (ENOLCK), whose opens would each find no
// other.
DWORD takeShareLocks(int fd, DWORD access, DWORD share) {
  using platform::detail::lockByte;
  using platform::detail::lockedElsewhere;
  if (!lockByte(fd, F_WRLCK, kGuardByte, true))
    return errno == platform::detail::kLockHeld ? ERROR_LOCK_VIOLATION : ERROR_SHARING_VIOLATION;
  if (!platform::detail::keepsOthersOut(fd, kGuardByte)) {
    lockByte(fd, F_UNLCK, kGuardByte, false);
    return platform::errorFromErrno(ENOLCK);
  }
  const bool reads = access & GENERIC_READ, writes = access & GENERIC_WRITE;
  const bool sharesRead = share & FILE_SHARE_READ, sharesWrite = share & FILE_SHARE_WRITE;
  const bool conflict = (reads && lockedElsewhere(fd, kDeniesRead)) || (writes && lockedElsewhere(fd, kDeniesWrite)) ||
                        (!sharesRead && lockedElsewhere(fd, kHasRead)) ||
                        (!sharesWrite && lockedElsewhere(fd, kHasWrite));
  if (!conflict) {
    for (auto [holds, byte] :
         {std::pair{reads, kHasRead}, {writes, kHasWrite}, {!sharesRead, kDeniesRead}, {!sharesWrite, kDeniesWrite}})
      if (holds) lockByte(fd, F_RDLCK, byte, false);
  }
  lockByte(fd, F_UNLCK, kGuardByte, false);
  return conflict ? ERROR_SHARING_VIOLATION : 0;
}

void releaseShareLocks(int fd) {
  for (off_t byte : {kHasRead, kHasWrite, kDeniesRead, kDeniesWrite})
    platform::detail::lockByte(fd, F_UNLCK, byte, false);
}

int connectTo(const std::filesystem::path& socketPath) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (const int error = platform::connectUnixSocket(fd, socketPath)) {
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// A read waiting for the device's data.
struct PendingRead {
  OVERLAPPED* overlapped;
  BYTE* buffer;
  DWORD size;
};

void finish(OVERLAPPED* overlapped, DWORD error, DWORD bytes) {
  overlapped->InternalHigh = bytes;
  overlapped->Internal = error;
  if (overlapped->hEvent) SetEvent(overlapped->hEvent);
}

class DeviceFile : public platform::KernelObject {
 public:
  DeviceFile(platform::usb::detail::OpenRecord record, int socket, bool overlapped)
      : record_(std::move(record)),
        socket_(socket),
        overlapped_(overlapped),
        interfaceNumber_(
            static_cast<std::uint16_t>(platform::usb::detail::interfaceNumber(record_.interface.devicePath))) {}

  ~DeviceFile() override {
    closed();
    if (poller_.joinable()) poller_.join();
    if (socket_ >= 0) ::close(socket_);
    ::close(record_.fd);
  }

  InterfaceClass kind() const { return record_.interface.kind; }
  std::uint16_t interfaceNumber() const { return interfaceNumber_; }
  bool overlapped() const { return overlapped_; }

  void closed() override {
    if (closing_.exchange(true)) return;
    {
      std::lock_guard lock(socketMutex_);
      if (socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);  // a request waiting for its reply returns
    }
    cancelReads(ERROR_OPERATION_ABORTED);
    releaseShareLocks(record_.fd);
  }

  // One request and its reply, one at a time per handle. 0 or an error code.
  DWORD call(const wire::Request& request, wire::Reply& reply) {
    std::lock_guard guard(requestMutex_);
    if (closing_) return ERROR_OPERATION_ABORTED;
    if (!platform::usb::detail::stillPresent(record_.fd)) {
      dropConnection();
      return ERROR_DEVICE_NOT_CONNECTED;
    }
    if (socket_ < 0) {  // dropped after a time-out: the device still serves
      const int fd = connectTo(record_.interface.socket);
      if (fd < 0) return ERROR_DEVICE_NOT_CONNECTED;
      std::lock_guard lock(socketMutex_);
      socket_ = fd;
    }
    const clock::Ms deadline = clock::now() + kReplyTimeoutMs;
    const auto frame = wire::encodeRequest(request);
    std::array<std::uint8_t, wire::kReplyHeaderSize> header;
    DWORD error = sendAll(frame.data(), frame.size());
    if (!error) error = receive(header.data(), header.size(), deadline);
    if (!error) {
      auto [status, length] = wire::decodeReplyHeader(header);
      reply.status = status;
      reply.payload.assign(length, 0);
      error = receive(reply.payload.data(), length, deadline);
    }
    if (error) {
      dropConnection();  // the replies would be out of step with the requests
      return closing_ ? ERROR_OPERATION_ABORTED : error;
    }
    return reply.status == wire::Status::Done ? 0 : ERROR_GEN_FAILURE;
  }

  // One bulk IN: what the device has now, up to `size` bytes; `got` 0 when
  // it has nothing yet. Bytes that came for a cancelled read come first.
  // `settle` (the poller's), called with the pending reads locked, hands the
  // outcome to the read it was asked for, or answers false when that read
  // was cancelled meanwhile: the bytes then stay first in line. Reads take
  // their turns whole, from the look at what is left over to the bytes'
  // settling, so that none takes the device's next bytes before those of
  // a read cancelled while its request was out.
  DWORD readOnce(BYTE* buffer, DWORD size, DWORD& got, const std::function<bool(DWORD error, DWORD got)>& settle = {}) {
    std::lock_guard turn(readTurnMutex_);
    got = 0;
    {
      std::lock_guard lock(pendingMutex_);
      if (!leftover_.empty()) {
        got = static_cast<DWORD>(std::min<std::size_t>(size, leftover_.size()));
        std::copy_n(leftover_.begin(), got, buffer);
        leftover_.erase(leftover_.begin(), leftover_.begin() + got);
        if (settle && !settle(0, got)) leftover_.insert(leftover_.begin(), buffer, buffer + got);
        return 0;
      }
    }
    wire::Reply reply;
    const std::uint16_t length = static_cast<std::uint16_t>(std::min<DWORD>(size, wire::kMaxPayload));
    const DWORD error = call({wire::RequestType::BulkIn, 0, 0, interfaceNumber_, length, {}}, reply);
    if (!error) {
      got = static_cast<DWORD>(std::min<std::size_t>(reply.payload.size(), length));
      std::copy_n(reply.payload.begin(), got, buffer);
    }
    if (settle) {
      std::lock_guard lock(pendingMutex_);
      if (!settle(error, got)) leftover_.insert(leftover_.begin(), buffer, buffer + got);
    }
    return error;
  }

  // A read that waits until the device has data.
  DWORD readWaiting(BYTE* buffer, DWORD size, DWORD& got) {
    for (;;) {
      if (DWORD error = readOnce(buffer, size, got); error || got > 0) return error;
      std::unique_lock lock(pendingMutex_);
      clock::waitFor(lock, changed_, kPollMs, [&] { return closing_.load(); });
      if (closing_) return ERROR_OPERATION_ABORTED;
    }
  }

  bool readsPending() {
    std::lock_guard lock(pendingMutex_);
    return !pending_.empty();
  }

  // An overlapped read that found no data, or came after one that waits: the
  // poller finishes it later, in order.
  void queueRead(const PendingRead& read) {
    std::lock_guard lock(pendingMutex_);
    read.overlapped->Internal = STATUS_PENDING;
    read.overlapped->InternalHigh = 0;
    pending_.push_back(read);
    if (!poller_.joinable()) poller_ = std::thread([this] { poll(); });
    changed_.notify_all();
  }

  void cancelReads(DWORD error) {
    std::lock_guard lock(pendingMutex_);
    for (const auto& read : pending_) finish(read.overlapped, error, 0);
    pending_.clear();
    changed_.notify_all();
  }

  // Waits (when asked) for an overlapped request of this handle to end.
  bool waitFor(OVERLAPPED* overlapped, bool wait) {
    std::unique_lock lock(pendingMutex_);
    if (wait) clock::waitFor(lock, changed_, clock::kForever, [&] { return overlapped->Internal != STATUS_PENDING; });
    return overlapped->Internal != STATUS_PENDING;
  }

 private:
  DWORD sendAll(const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
      const ssize_t sent = ::send(socket_, bytes, size, MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent <= 0) return ERROR_DEVICE_NOT_CONNECTED;
      bytes += sent;
      size -= static_cast<std::size_t>(sent);
    }
    return 0;
  }

  DWORD receive(std::uint8_t* into, std::size_t size, clock::Ms deadline) {
    while (size > 0) {
      const clock::Ms now = clock::now();
      if (now >= deadline) return ERROR_SEM_TIMEOUT;
      // Short slices, so that a stepped clock's advance is seen.
      const auto slice =
          std::min<std::chrono::nanoseconds>(clock::realDuration(deadline - now), std::chrono::milliseconds(50));
      pollfd p{socket_, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(slice).count()));
      if (ready < 0 && errno != EINTR) return ERROR_DEVICE_NOT_CONNECTED;
      if (ready <= 0) continue;
      const ssize_t got = ::recv(socket_, into, size, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return ERROR_DEVICE_NOT_CONNECTED;
      into += got;
      size -= static_cast<std::size_t>(got);
    }
    return 0;
  }

  void dropConnection() {
    std::lock_guard lock(socketMutex_);
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
  }

  // The poller: asks the device for the oldest pending read's data until it
  // comes, the read is cancelled or the handle closes.
  void poll() {
    std::vector<BYTE> buffer;
    std::unique_lock lock(pendingMutex_);
    while (!closing_) {
      if (pending_.empty()) {
        changed_.wait(lock);
        continue;
      }
      const PendingRead read = pending_.front();
      buffer.resize(read.size);
      lock.unlock();
      DWORD got = 0;
      bool waitsOn = false;
      // The bytes go to the read they were asked for while it still waits
      // (not to a later one whose OVERLAPPED took the cancelled one's place).
      readOnce(buffer.data(), read.size, got, [&](DWORD error, DWORD bytes) {
        waitsOn = !pending_.empty() && pending_.front().overlapped == read.overlapped &&
                  pending_.front().buffer == read.buffer && pending_.front().size == read.size;
        if (!waitsOn || (!error && bytes == 0)) return waitsOn;
        std::copy_n(buffer.begin(), bytes, read.buffer);
        pending_.pop_front();
        finish(read.overlapped, error, bytes);
        changed_.notify_all();
        waitsOn = false;
        return true;
      });
      lock.lock();
      if (waitsOn) {
        clock::waitFor(lock, changed_, kPollMs, [&] {
          return closing_.load() || pending_.empty() || pending_.front().overlapped != read.overlapped;
        });
      }
    }
  }

  const platform::usb::detail::OpenRecord record_;
  std::mutex requestMutex_;   // one request at a time
  std::mutex readTurnMutex_;  // one read's turn at a time, taken before pendingMutex_ or requestMutex_
  std::mutex socketMutex_;    // the descriptor's value, for closed() on another thread
  int socket_;
  const bool overlapped_;
  const std::uint16_t interfaceNumber_;
  std::atomic<bool> closing_{false};

  std::mutex pendingMutex_;  // pending reads, leftover bytes, OVERLAPPED results
  std::condition_variable changed_;
  std::deque<PendingRead> pending_;
  std::vector<BYTE> leftover_;
  std::thread poller_;
};

// The request a DeviceIoControl code makes of this interface; false with
// `error` when the code is not the interface's or its buffers do not fit.
bool controlRequest(const DeviceFile& file, DWORD code, const BYTE* input, DWORD inputSize, DWORD outputSize,
                    wire::Request& request, DWORD& error) {
  const bool printer = file.kind() == InterfaceClass::Printer;
  error = ERROR_INVALID_PARAMETER;
  const std::uint16_t wanted = static_cast<std::uint16_t>(std::min<DWORD>(outputSize, wire::kMaxPayload));
  if (printer && (code == IOCTL_USBPRINT_VENDOR_GET_COMMAND || code == IOCTL_USBPRINT_VENDOR_SET_COMMAND)) {
    if (!input || inputSize < 3) return false;
    const bool set = code == IOCTL_USBPRINT_VENDOR_SET_COMMAND;
    if (set && inputSize - 3 > wire::kMaxPayload) return false;
    request = {set ? wire::RequestType::VendorOut : wire::RequestType::VendorIn,
               input[0],
               static_cast<std::uint16_t>(input[1] << 8 | input[2]),
               file.interfaceNumber(),
               wanted,
               {}};
    if (set) request.payload.assign(input + 3, input + inputSize);
    return true;
  }
  if (printer && code == IOCTL_PAR_QUERY_DEVICE_ID) {
    const auto length =
        static_cast<std::uint16_t>(std::min<std::size_t>(outputSize + wire::kDeviceIdLengthSize, wire::kMaxPayload));
    request = {wire::RequestType::ClassIn,
               wire::kGetDeviceId,
               0,
               static_cast<std::uint16_t>(file.interfaceNumber() << 8),
               length,
               {}};
    return true;
  }
  if (!printer && code == IOCTL_SEND_USB_REQUEST) {
    if (!input || inputSize < sizeof(IO_BLOCK_EX)) return false;
    IO_BLOCK_EX block;
    std::memcpy(&block, input, sizeof block);
    if ((block.uLength > 0 && !block.pbyData) || block.uLength > wire::kMaxPayload) return false;
    const bool in = block.fTransferDirectionIn != 0;
    request = {in ? wire::RequestType::VendorIn : wire::RequestType::VendorOut,
               block.bRequest,
               static_cast<std::uint16_t>(block.uOffset),
               static_cast<std::uint16_t>(block.uIndex),
               static_cast<std::uint16_t>(block.uLength),
               {}};
    if (!in) request.payload.assign(block.pbyData, block.pbyData + block.uLength);
    return true;
  }
  error = ERROR_INVALID_FUNCTION;
  return false;
}

// Where the answer of a control request goes: the output buffer, and for a
// still-image request coming in also its data buffer. Returns the bytes given.
DWORD deliverAnswer(DWORD code, const wire::Request& request, const wire::Reply& reply, const BYTE* input, BYTE* output,
                    DWORD outputSize, DWORD& error) {
  std::span<const std::uint8_t> answer(reply.payload.data(),
                                       std::min<std::size_t>(reply.payload.size(), request.length));
  if (code == IOCTL_PAR_QUERY_DEVICE_ID) {
    // The length prefix counts itself; a device that claims more than it sent is taken at what it sent.
    if (answer.size() < wire::kDeviceIdLengthSize) {
      error = ERROR_GEN_FAILURE;
      return 0;
    }
    const std::size_t claimed = static_cast<std::size_t>(answer[0] << 8 | answer[1]);
    answer = answer.subspan(
        wire::kDeviceIdLengthSize,
        std::min(answer.size(), std::max(claimed, wire::kDeviceIdLengthSize)) - wire::kDeviceIdLengthSize);
  }
  if (code == IOCTL_SEND_USB_REQUEST && request.type == wire::RequestType::VendorIn) {
    IO_BLOCK_EX block;
    std::memcpy(&block, input, sizeof block);
    std::copy_n(answer.begin(), std::min<std::size_t>(answer.size(), block.uLength), block.pbyData);
  }
  const DWORD given = static_cast<DWORD>(std::min<std::size_t>(answer.size(), output ? outputSize : 0));
  std::copy_n(answer.begin(), given, output);
  error = 0;
  return given;
}

// Ends a call made on an overlapped handle at once: the OVERLAPPED carries the
// result and its event is set, as when a request completes straight away.
BOOL completeAt(DeviceFile& file, OVERLAPPED* overlapped, DWORD error, DWORD bytes, LPDWORD count) {
  if (count) *count = bytes;
  if (overlapped && file.overlapped()) finish(overlapped, error, bytes);
  if (error) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto record = platform::usb::detail::openPresent(path);
  if (!record) return platform::detail::openDiskFile(path, access, disposition);
  if (disposition != OPEN_EXISTING) {
    ::close(record->fd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (const DWORD error = takeShareLocks(record->fd, access, shareMode)) {
    ::close(record->fd);
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  const int socket = connectTo(record->interface.socket);
  if (socket < 0) {       // published, but nobody serves it
    ::close(record->fd);  // and with it the share locks
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return platform::openHandle(
      std::make_shared<DeviceFile>(std::move(*record), socket, (flagsAndAttributes & FILE_FLAG_OVERLAPPED) != 0));
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
  if (auto result = platform::detail::readDiskFile(handle, buffer, size, read)) return *result;
  auto file = platform::handleObject<DeviceFile>(handle);
  if (!file) return FALSE;
  if (read) *read = 0;
  if (!buffer && size > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* bytes = static_cast<BYTE*>(buffer);
  DWORD got = 0;
  if (!file->overlapped() || !overlapped) {
    const DWORD error = size == 0 ? 0 : file->readWaiting(bytes, size, got);
    return completeAt(*file, nullptr, error, got, read);
  }
  if (overlapped->hEvent) ResetEvent(overlapped->hEvent);
  if (!file->readsPending()) {
    const DWORD error = size == 0 ? 0 : file->readOnce(bytes, size, got);
    if (error || got > 0 || size == 0) return completeAt(*file, overlapped, error, got, read);
  }
  file->queueRead({overlapped, bytes, size});
  SetLastError(ERROR_IO_PENDING);
  return FALSE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  if (auto result = platform::detail::writeDiskFile(handle, buffer, size, written)) return *result;
  auto file = platform::handleObject<DeviceFile>(handle);
  if (!file) return FALSE;
  if (!buffer && size > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto* bytes = static_cast<const BYTE*>(buffer);
  DWORD done = 0, error = 0;
  while (done < size && !error) {
    const DWORD piece = std::min<DWORD>(size - done, wire::kMaxPayload);
    wire::Request request{wire::RequestType::BulkOut, 0, 0,
                          file->interfaceNumber(),    0, {bytes + done, bytes + done + piece}};
    wire::Reply reply;
    error = file->call(request, reply);
    if (!error) done += piece;
  }
  return completeAt(*file, overlapped, error, done, written);
}

BOOL DeviceIoControl(HANDLE handle, DWORD code, LPVOID input, DWORD inputSize, LPVOID output, DWORD outputSize,
                     LPDWORD bytesReturned, LPOVERLAPPED overlapped) {
  auto file = platform::handleObject<DeviceFile>(handle);
  if (!file) return FALSE;
  const auto* in = static_cast<const BYTE*>(input);
  wire::Request request;
  DWORD error = 0, given = 0;
  if (controlRequest(*file, code, in, inputSize, outputSize, request, error)) {
    wire::Reply reply;
    error = file->call(request, reply);
    if (!error) given = deliverAnswer(code, request, reply, in, static_cast<BYTE*>(output), outputSize, error);
  }
  return completeAt(*file, overlapped, error, given, bytesReturned);
}

BOOL GetOverlappedResult(HANDLE handle, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait) {
  auto file = platform::handleObject<DeviceFile>(handle);
  if (!file) return FALSE;
  if (!overlapped) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!file->waitFor(overlapped, wait)) {
    SetLastError(ERROR_IO_INCOMPLETE);
    return FALSE;
  }
  if (transferred) *transferred = static_cast<DWORD>(overlapped->InternalHigh);
  if (overlapped->Internal != 0) {
    SetLastError(static_cast<DWORD>(overlapped->Internal));
    return FALSE;
  }
  return TRUE;
}

BOOL CancelIo(HANDLE handle) {
  auto file = platform::handleObject<DeviceFile>(handle);
  if (!file) return FALSE;
  file->cancelReads(ERROR_OPERATION_ABORTED);
  return TRUE;
}
