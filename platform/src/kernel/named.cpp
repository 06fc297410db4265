// Named objects on files. Every process that holds a handle to a named object
// holds a read lock on byte 0 of its file; the object exists while anyone
// does, so a crashed or killed process leaves nothing behind (its locks die
// with it). Byte 1 is write-locked by the process whose thread owns the
// mutex, so that others notice when that process dies; byte 2 guards the
// state. Opening, creating and the last close go under a folder-wide lock.
// The locks are open-file-description locks: per open file, not per process,
// and never released behind our back by another close in the process.
#include "sync.h"

#include "wait_lock.h"

#include "../core/byte_locks.h"
#include "../files/atomic.h"

#include <platform/files.h>
#include <platform/machine.h>
#include <platform/utf8.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace platform::kernel {
namespace {

using platform::detail::lockByte;
using platform::detail::lockedElsewhere;

constexpr off_t kHoldersByte = 0;
constexpr off_t kOwnerByte = 1;
constexpr off_t kStateByte = 2;
constexpr std::uint32_t kMagic = 0x4A424F4B;  // "KOBJ"
// Longest file name we make (the file systems' limit is 255 bytes).
constexpr std::size_t kMaxFileName = 240;

struct Record {
  std::uint32_t magic;
  SyncState state;
};

std::optional<SyncState> readState(int fd) {
  Record record{};
  if (::pread(fd, &record, sizeof record, 0) != static_cast<ssize_t>(sizeof record) || record.magic != kMagic)
    return std::nullopt;
  return record.state;
}

bool writeState(int fd, const SyncState& state) {
  Record record{kMagic, state};
  return ::pwrite(fd, &record, sizeof record, 0) == static_cast<ssize_t>(sizeof record);
}

// Serialises opening, creating and removing named objects machine-wide,
// waiting for it as for every lock of the machine state: a process stopped
// while it holds it fails the others' opens (ERROR_LOCK_VIOLATION) rather
// than freezing them. Not held where locks keep nobody out (FileLock): the
// objects' files beside it have no lock there that keeps one process's
// ownership from another's.
platform::detail::FileLock lockFolder(const std::filesystem::path& folder) {
  return platform::detail::FileLock(folder / ".lock", platform::detail::FileLock::On::LockFile);
}

class FileStore : public SyncStore {
 public:
  FileStore(int fd, std::filesystem::path path, bool ownerLocked)
      : fd_(fd), path_(std::move(path)), ownerLocked_(ownerLocked) {}

  ~FileStore() override {
    // Only the last holder on the machine can turn its read lock into a write
    // lock. Without the folder's lock the file stays: nobody holds it, so the
    // next open starts it afresh or removes it.
    if (const auto folder = lockFolder(path_.parent_path());
        folder.held() && lockByte(fd_, F_WRLCK, kHoldersByte, false))
      ::unlink(path_.c_str());
    ::close(fd_);
  }

  // The caller holds the process's wait lock, which stays the threads' only
  // guard of the state byte (they share the descriptor, so its lock does not
  // keep them apart) while the byte is held; while another process holds the
  // byte, it is let go, so that the process's other waits and changes go on.
  bool update(clock::Ms deadline, const std::function<bool(SyncState&)>& change) override {
    std::unique_lock waits(waitLock().mutex, std::adopt_lock);
    const int error = platform::detail::LockWait(true, deadline).take(fd_, F_WRLCK, kStateByte, [&] {
      if (!waits.owns_lock()) waits.lock();
      const int attempt = platform::detail::tryLockByte(fd_, F_WRLCK, kStateByte);
      if (attempt == platform::detail::kLockHeld) waits.unlock();
      return attempt;
    });
    if (!waits.owns_lock()) waits.lock();
    waits.release();
    if (error != 0) {
      SetLastError(error == platform::detail::kLockHeld ? ERROR_LOCK_VIOLATION : ERROR_ACCESS_DENIED);
      return false;
    }
    if (auto state = readState(fd_)) {
      bool dirty = false;
      if (state->count > 0 && !ownerLocked_ && !lockedElsewhere(fd_, kOwnerByte)) {
        // The owner's process is gone.
        state->count = state->ownerPid = state->ownerTid = 0;
        state->abandoned = 1;
        dirty = true;
      }
      dirty |= change(*state);
      if (dirty) writeState(fd_, *state);
      bool owned = state->count > 0 && state->ownerPid == static_cast<std::uint32_t>(::getpid());
      if (owned != ownerLocked_) ownerLocked_ = lockByte(fd_, owned ? F_WRLCK : F_UNLCK, kOwnerByte, false) == owned;
    }
    lockByte(fd_, F_UNLCK, kStateByte, false);
    return true;
  }

  bool machineWide() const override { return true; }

 private:
  int fd_;
  std::filesystem::path path_;
  bool ownerLocked_;
};

bool safeInFileName(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

}  // namespace

std::optional<std::filesystem::path> namedObjectPath(std::wstring_view name) {
  char space = 'L';
  if (name.starts_with(L"Global\\")) {
    space = 'G';
    name.remove_prefix(7);
  } else if (name.starts_with(L"Local\\")) {
    name.remove_prefix(6);
  }
  // Everything but a few plain characters is escaped, so no name reaches
  // outside the folder or collides with another.
  std::string file{space, '-'};
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : toUtf8(name)) {
    if (safeInFileName(c)) {
      file += static_cast<char>(c);
    } else {
      file += {'%', kHex[c >> 4], kHex[c & 0xF]};
    }
  }
  if (file.size() > kMaxFileName) {
    SetLastError(ERROR_INVALID_NAME);
    return std::nullopt;
  }
  auto path = machineFile("kernel-objects", file);
  if (!path) SetLastError(errorFromErrno(errno));
  return path;
}

std::unique_ptr<SyncStore> openNamedStore(const std::filesystem::path& path, bool create, const SyncState& initial,
                                          bool& existed) {
  const auto folder = lockFolder(path.parent_path());
  if (!folder.held()) {
    SetLastError(errorFromErrno(errno));
    return nullptr;
  }
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
  if (fd < 0) {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    return nullptr;
  }
  existed = !lockByte(fd, F_WRLCK, kHoldersByte, false);
  DWORD error = ERROR_SUCCESS;
  if (existed) {
    auto state = readState(fd);
    if (!state || state->kind != initial.kind) error = ERROR_INVALID_HANDLE;
  } else if (!create) {
    ::unlink(path.c_str());  // left by a process that died
    error = ERROR_FILE_NOT_FOUND;
  } else if (::ftruncate(fd, 0) != 0 || !writeState(fd, initial)) {
    error = ERROR_ACCESS_DENIED;
  }
  if (error != ERROR_SUCCESS || !lockByte(fd, F_RDLCK, kHoldersByte, false)) {
    ::close(fd);
    SetLastError(error != ERROR_SUCCESS ? error : ERROR_ACCESS_DENIED);
    return nullptr;
  }
  bool createdOwned = !existed && initial.count > 0 && lockByte(fd, F_WRLCK, kOwnerByte, false);
  return std::make_unique<FileStore>(fd, path, createdOwned);
}

}  // namespace platform::kernel
