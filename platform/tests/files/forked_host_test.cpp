// A host that forks without exec (a daemon's worker, a helper that runs a
// few lines and exits) gives the child a copy of every descriptor, those the
// layer holds locks on among them. A lock the host's thread held or waited
// for while it forked is free once that thread is done with it, however long
// the child lives.
#include "forked.h"
#include "scoped_machine.h"
#include "stopped_process.h"

#include "../../src/files/atomic.h"

#include <platform/files.h>
#include <win/profile.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {

namespace fs = std::filesystem;
using platform::detail::FileLock;

// The gate of a whole file's lock: the byte far past any content.
constexpr off_t kWholeFileGate = off_t{1} << 62;

// A child forked here that lives, doing nothing, until the object goes.
class IdleChild {
 public:
  IdleChild() {
    if (::pipe2(end_, O_CLOEXEC) != 0) return;
    child_ = std::make_unique<Forked>([this] {
      ::close(end_[1]);
      char never = 0;
      return ::read(end_[0], &never, 1) == 0 ? 0 : 1;
    });
    ::close(end_[0]);
  }
  ~IdleChild() {
    ::close(end_[1]);
    if (child_) {
      EXPECT_EQ(child_->exitCode(), 0);
    }
  }
  IdleChild(const IdleChild&) = delete;
  IdleChild& operator=(const IdleChild&) = delete;
  bool alive() const { return child_ && child_->pid() > 0; }

 private:
  int end_[2] = {-1, -1};
  std::unique_ptr<Forked> child_;
};

// Whether another writer of `path` would take its lock at once, and nobody
// queues at its gate.
bool lockIsFree(const fs::path& path, FileLock::On kind) {
  const int look = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool gateFree = look >= 0 && !platform::detail::lockedElsewhere(look, kWholeFileGate);
  if (look >= 0) ::close(look);
  return gateFree && FileLock(path, kind, FileLock::Wait::No).held();
}

class ForkedHost : public ScopedMachine {
 protected:
  fs::path storeLock() const { return machine() / "store.lock"; }
  static constexpr const wchar_t* kIni = L"C:\\forked.ini";
};

TEST_F(ForkedHost, ALockHeldWhileTheHostForkedIsFreeOnceLetGo) {
  ASSERT_TRUE(WritePrivateProfileStringW(L"Paper", L"Size", L"A4", kIni));
  const struct {
    const char* what;
    fs::path path;
    FileLock::On kind;
  } locks[] = {
      {"a store's lock file", storeLock(), FileLock::On::LockFile},
      {"an INI file", platform::hostPath(kIni), FileLock::On::File},
  };
  for (const auto& lock : locks) {
    SCOPED_TRACE(lock.what);
    auto held = std::make_unique<FileLock>(lock.path, lock.kind);
    ASSERT_TRUE(held->held());
    const IdleChild child;
    ASSERT_TRUE(child.alive());
    held.reset();
    EXPECT_TRUE(lockIsFree(lock.path, lock.kind));
  }
  EXPECT_TRUE(WritePrivateProfileStringW(L"Paper", L"Size", L"B5", kIni));
}

TEST_F(ForkedHost, ALockWaitedForWhileTheHostForkedIsFreeOnceTheWaiterIsDone) {
  StoppedProcess holder([&] { return lockWholeFile(storeLock(), O_RDWR | O_CREAT); });
  ASSERT_TRUE(holder.stopped());
  auto waiter = std::async(std::launch::async, [&] { return FileLock(storeLock(), FileLock::On::LockFile).held(); });
  const int look = ::open(storeLock().c_str(), O_RDONLY | O_CLOEXEC);
  while (!platform::detail::lockedElsewhere(look, kWholeFileGate))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ::close(look);
  const IdleChild child;
  ASSERT_TRUE(child.alive());
  ASSERT_TRUE(holder.end(SIGCONT));
  EXPECT_TRUE(waiter.get());
  EXPECT_TRUE(lockIsFree(storeLock(), FileLock::On::LockFile));
}

// A store's change, whose edit runs under the store's lock.
TEST_F(ForkedHost, AStoreEditedWhileTheHostForkedIsWrittenAgain) {
  const fs::path store = machine() / "store";
  std::unique_ptr<IdleChild> child;
  ASSERT_EQ(platform::detail::editFile(store,
                                       [&](std::string& bytes) {
                                         child = std::make_unique<IdleChild>();
                                         bytes = "1";
                                         return true;
                                       }),
            0);
  ASSERT_TRUE(child->alive());
  EXPECT_TRUE(lockIsFree(store.string() + ".lock", FileLock::On::LockFile));
}

// The child's copy of a lock is its parent's: a child that lets it go (a
// host's child that resets the state it inherited) leaves the lock held.
TEST_F(ForkedHost, AChildThatLetsItsCopyGoLeavesItsParentsLockHeld) {
  auto held = std::make_unique<FileLock>(storeLock(), FileLock::On::LockFile);
  ASSERT_TRUE(held->held());
  Forked child([&] {
    held.reset();
    return 0;
  });
  EXPECT_EQ(child.exitCode(), 0);
  EXPECT_FALSE(FileLock(storeLock(), FileLock::On::LockFile, FileLock::Wait::No).held());
}

}  // namespace
