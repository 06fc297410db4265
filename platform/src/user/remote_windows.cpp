// Windows of other processes of the machine. A handle's tag names the process
// that owns it; that process answers a few requests about its top-level
// windows on a datagram socket in the machine-state folder, named by its tag.
// Only the questions and activations a program needs to find and bring
// forward another instance are served, only for windows that exist, and a
// caller waits a bounded time for the answer.
//
// A tag is a process's while it holds the lock file windows/<tag>.lock of
// the machine (for its life, or until it moves to another machine-state
// folder): no two live processes share one, whatever their process ids, and
// a socket whose tag nobody holds was left by an ended process. A tag whose
// socket still answers is taken by none, should its lock file have been
// replaced under its holder. A process that can hold no tag (every one held,
// as forked children that never exec keep their parents' locks, or a folder
// that takes no lock) shares none: its handles carry tag 0, which no other
// process takes for its own or asks about, and it serves nothing.
#include "state.h"

#include "../files/atomic.h"

#include <platform/machine.h>
#include <platform/unix_socket.h>
#include <platform/utf8.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <bitset>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform::wm {
namespace {

constexpr std::uint32_t kMagic = 0x4F52574E;  // "ORWN"
constexpr std::uint32_t kTagShift = 20;
constexpr std::uint32_t kTagMask = 0x7FF;
constexpr int kAnswerTimeoutMs = 500;

struct Request {
  std::uint32_t magic;
  std::uint32_t op;
  std::uint64_t serial;
  std::uint64_t hwnd;
  std::int64_t arg;
};

struct Answer {
  std::uint32_t magic;
  std::uint32_t processId;
  std::uint64_t serial;
  std::int64_t result;
};

std::uint32_t tagOf(HWND hwnd) { return (handleValue(hwnd) >> kTagShift) & kTagMask; }

// The socket of the process that holds `tag`; nullopt without a machine.
std::optional<std::filesystem::path> socketPath(std::uint32_t tag) {
  auto folder = machinePath("windows");
  if (folder) *folder /= std::to_string(tag);
  return folder;
}

// --- This process's tag ----------------------------------------------------

constexpr std::uint32_t kTags = kTagMask;  // tags 1 to 2047; 0 is no process's

std::atomic<std::uint32_t> firstTagForTest{0};

// This process's claim on a tag in the machine-state folder it uses.
struct TagClaim {
  pid_t process = 0;
  std::filesystem::path folder;  // windows/ of the machine
  std::uint32_t tag = 0;
  std::unique_ptr<detail::FileLock> lock;  // null when no tag could be locked
  std::bitset<kTags + 1> carried;          // the tags this process's handles carry
};

std::mutex claimMutex;
TagClaim claim;

// Whether a server is bound to the socket at `path` (one left by an ended
// process refuses the connection).
bool socketAnswers(const std::filesystem::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool answers = connectUnixSocket(fd, path) == 0;
  ::close(fd);
  return answers;
}

// The claim of the calling process in the folder of the moment, made or
// renewed (claimMutex held). The first tag tried is the one it holds
// elsewhere, so that a process moving between folders keeps its tag where
// it can; a new process starts from its process id.
const TagClaim& claimLocked() {
  const pid_t self = ::getpid();
  const auto machine = machinePath("windows");
  const std::filesystem::path folder = machine.value_or(std::filesystem::path());
  // A folder that cannot be had for a moment leaves the process the tag its
  // handles carry: let go, another process could take it meanwhile.
  if (claim.process == self && (machine ? claim.folder == folder : claim.lock != nullptr)) return claim;
  // A forked child's copy is its parent's: neither the lock nor the tags.
  if (claim.process != self) {
    claim = TagClaim{};
    claim.process = self;
  }
  claim.lock.reset();
  claim.folder = folder;
  const std::uint32_t forTest = firstTagForTest;
  const std::uint32_t first = forTest != 0     ? forTest
                              : claim.tag != 0 ? claim.tag
                                               : static_cast<std::uint32_t>(self) % kTags + 1;
  claim.tag = 0;
  for (std::uint32_t i = 0; machine && i < kTags; ++i) {
    const std::uint32_t tag = (first - 1 + i) % kTags + 1;
    auto lock = std::make_unique<detail::FileLock>(folder / (std::to_string(tag) + ".lock"),
                                                   detail::FileLock::On::LockFile, detail::FileLock::Wait::No);
    // A socket that answers is a live process's, whose lock file was
    // replaced under it.
    if (!lock->held() || socketAnswers(folder / std::to_string(tag))) continue;
    claim.tag = tag;
    claim.lock = std::move(lock);
    break;
  }
  if (claim.tag == 0 && machine)
    OutputDebugStringW((L"[platform] no window handle tag could be held in " + fromUtf8(folder.string()) +
                        L": this process's windows answer no other process\n")
                           .c_str());
  claim.carried.set(claim.tag);
  return claim;
}

// Whether handles with this tag are this process's own.
bool ownsTag(std::uint32_t tag) {
  std::lock_guard lock(claimMutex);
  return claim.process == static_cast<pid_t>(GetCurrentProcessId()) && claim.carried.test(tag);
}

bool isOwnTopLevel(HWND hwnd) {
  if (!ownsTag(tagOf(hwnd))) return false;
  std::lock_guard lock(state().mutex);
  const Window* w = findLocked(hwnd);
  return w && !w->parent && !w->destroying;
}

// Fork leftovers in the table carry the parent's tag: they are not ours.
bool isOwn(HWND hwnd) {
  if (!ownsTag(tagOf(hwnd))) return false;
  std::lock_guard lock(state().mutex);
  return findLocked(hwnd) != nullptr;
}

LONG_PTR handleResult(HWND hwnd) { return static_cast<LONG_PTR>(handleValue(hwnd)); }

std::int64_t serve(RemoteOp op, HWND hwnd, std::int64_t arg) {
  switch (op) {
    case RemoteOp::IsWindow:
      return isOwn(hwnd) ? 1 : 0;
    case RemoteOp::IsIconic:
      return isOwn(hwnd) ? IsIconic(hwnd) : 0;
    case RemoteOp::GetParent:
      return isOwn(hwnd) ? handleResult(GetParent(hwnd)) : 0;
    case RemoteOp::GetDlgItem:
      return isOwn(hwnd) ? handleResult(GetDlgItem(hwnd, static_cast<int>(arg))) : 0;
    case RemoteOp::ThreadId:
      return isOwn(hwnd) ? GetWindowThreadProcessId(hwnd, nullptr) : 0;
    case RemoteOp::ShowWindow:
      if (arg != SW_SHOWNORMAL && arg != SW_SHOW && arg != SW_RESTORE && arg != SW_MINIMIZE) return 0;
      return isOwnTopLevel(hwnd) ? ShowWindow(hwnd, static_cast<int>(arg)) : 0;
    case RemoteOp::SetForeground:
      return isOwnTopLevel(hwnd) ? SetForegroundWindow(hwnd) : 0;
  }
  return 0;
}

// One process's server: its socket, the file it is bound to, and whether a
// server at another path has replaced it.
struct Server {
  int fd = -1;
  std::filesystem::path path;
  ino_t node = 0;
  std::atomic<bool> retired{false};
};

void serveRequests(std::shared_ptr<Server> server) {
  const int fd = server->fd;
  for (;;) {
    Request request{};
    sockaddr_un from{};
    socklen_t fromLength = sizeof(from);
    const ssize_t got = ::recvfrom(fd, &request, sizeof(request), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (server->retired) break;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return;
    if (got != sizeof(request) || request.magic != kMagic || request.op < 1 ||
        request.op > static_cast<std::uint32_t>(RemoteOp::SetForeground)) {
      continue;
    }
    const Answer answer{kMagic, static_cast<std::uint32_t>(GetCurrentProcessId()), request.serial,
                        serve(static_cast<RemoteOp>(request.op),
                              reinterpret_cast<HWND>(static_cast<std::uintptr_t>(request.hwnd)), request.arg)};
    ::sendto(fd, &answer, sizeof(answer), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), fromLength);
  }
  // Retired: the one who retired it has shut it down and no longer uses it.
  ::close(fd);
}

// The file at `path`, when it is a socket.
std::optional<ino_t> socketNode(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) return std::nullopt;
  return status.st_ino;
}

}  // namespace

bool isForeignWindow(HWND hwnd) {
  const std::uintptr_t value = handleValue(hwnd);
  const std::uint32_t tag = tagOf(hwnd);
  return value < (std::uintptr_t{1} << 31) && tag != 0 && !ownsTag(tag);
}

namespace {

std::mutex serverMutex;
pid_t servingProcess = 0;
std::shared_ptr<Server> currentServer;

// Ends this process's server: the shutdown wakes its thread, which then sees
// it retired and closes the socket.
void retireLocked() {
  if (!currentServer) return;
  ::shutdown(currentServer->fd, SHUT_RDWR);
  currentServer->retired = true;
  if (socketNode(currentServer->path) == currentServer->node) ::unlink(currentServer->path.c_str());
  currentServer.reset();
}

}  // namespace

void serveRemoteRequests() {
  // One server per process, bound in the machine-state folder of the moment:
  // a process that changes folders (tests that run several machines) is
  // served in the new one, and a forked child starts its own.
  const pid_t self = ::getpid();
  std::uint32_t tag = 0;
  {
    std::lock_guard lock(claimMutex);
    tag = claimLocked().tag;
  }
  const std::filesystem::path path = socketPath(tag).value_or(std::filesystem::path());
  std::lock_guard lock(serverMutex);
  if (servingProcess != self) {
    currentServer.reset();  // the parent's, which the parent still serves
    servingProcess = self;
  } else if (currentServer && currentServer->path == path && socketNode(path) == currentServer->node) {
    return;
  }
  retireLocked();
  // No tag of its own (or no machine): it answers for nobody's windows.
  if (tag == 0 || path.empty()) return;
  auto server = std::make_shared<Server>();
  server->fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (server->fd < 0) return;
  ::unlink(path.c_str());  // left by an ended process: no live one holds the tag
  const std::optional<ino_t> node = bindUnixSocket(server->fd, path) == 0 ? socketNode(path) : std::optional<ino_t>{};
  if (!node) {
    ::close(server->fd);
    return;
  }
  server->path = path;
  server->node = *node;
  currentServer = server;
  static std::once_flag cleanup;
  std::call_once(cleanup, [] {
    std::atexit([] {
      std::lock_guard lock(serverMutex);
      if (servingProcess == ::getpid() && currentServer && socketNode(currentServer->path) == currentServer->node)
        ::unlink(currentServer->path.c_str());
    });
  });
  // Runs until the process ends or a server in another folder replaces it.
  std::thread(serveRequests, std::move(server)).detach();
}

std::optional<LONG_PTR> askOwner(RemoteOp op, HWND hwnd, LONG_PTR arg, DWORD* processId) {
  static std::atomic<std::uint64_t> nextSerial{1};
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  std::optional<LONG_PTR> result;
  const sa_family_t family = AF_UNIX;
  const timeval timeout{0, kAnswerTimeoutMs * 1000};
  const Request request{kMagic, static_cast<std::uint32_t>(op), nextSerial++, handleValue(hwnd), arg};
  const auto owner = socketPath(tagOf(hwnd));
  // Binding only the family gives the socket an automatic address to answer to.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&family), sizeof(family)) == 0 &&
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) == 0 && owner &&
      connectUnixSocket(fd, *owner) == 0 &&
      ::send(fd, &request, sizeof(request), 0) == static_cast<ssize_t>(sizeof(request))) {
    Answer answer{};
    while (::recv(fd, &answer, sizeof(answer), 0) == static_cast<ssize_t>(sizeof(answer))) {
      if (answer.magic != kMagic || answer.serial != request.serial) continue;
      if (processId) *processId = answer.processId;
      result = static_cast<LONG_PTR>(answer.result);
      break;
    }
  }
  ::close(fd);
  return result;
}

}  // namespace platform::wm

namespace platform {

std::uint32_t windowHandleTag() {
  std::lock_guard lock(wm::claimMutex);
  return wm::claimLocked().tag;
}

void setFirstWindowHandleTagForTest(std::uint32_t tag) { wm::firstTagForTest = tag % (wm::kTags + 1); }

}  // namespace platform
