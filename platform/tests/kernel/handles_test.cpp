// The handle table, and a kernel object type of the kind other facilities add.
#include "kernel_test_support.h"

#include <platform/handles.h>
#include <win/kernel.h>

#include <future>

namespace {

using kernel_test::KernelTest;

// A waitable object that opens once, as a facility's own type would.
class Latch : public platform::KernelObject {
 public:
  bool waitable() const override { return true; }
  bool signalled(platform::clock::Ms) override { return open; }
  void closed() override { ++closedCalls; }
  bool open = false;  // under the wait lock
  int closedCalls = 0;
};

// An object nobody can wait on.
class Plain : public platform::KernelObject {};

using HandleTest = KernelTest;

TEST_F(HandleTest, FacilityObjectsJoinTheTableAndTheWaits) {
  auto latch = std::make_shared<Latch>();
  HANDLE first = platform::openHandle(latch);
  HANDLE second = platform::openHandle(latch);
  EXPECT_NE(first, second);
  EXPECT_EQ(platform::handleObject<Latch>(first), latch);
  SetLastError(0);
  EXPECT_EQ(platform::handleObject<Plain>(first), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  auto waited = std::async(std::launch::async, [&] { return WaitForSingleObject(first, INFINITE); });
  EXPECT_EQ(waited.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout);
  {
    platform::StateChange change;
    latch->open = true;
  }
  EXPECT_EQ(waited.get(), WAIT_OBJECT_0);

  EXPECT_TRUE(CloseHandle(first));
  EXPECT_EQ(latch->closedCalls, 0);  // the second handle still holds it
  EXPECT_TRUE(CloseHandle(second));
  EXPECT_EQ(latch->closedCalls, 1);
}

TEST_F(HandleTest, WaitOnAnObjectThatCannotBeWaitedOnFails) {
  HANDLE plain = platform::openHandle(std::make_shared<Plain>());
  EXPECT_EQ(WaitForSingleObject(plain, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(CloseHandle(plain));
}

TEST_F(HandleTest, ClosedNullAndUnknownHandlesFail) {
  HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  ASSERT_TRUE(CloseHandle(event));
  HANDLE next = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_NE(next, event);  // a closed handle's value is not handed out again soon
  HANDLE never = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x7fff0000));
  for (HANDLE bad : {event, static_cast<HANDLE>(nullptr), never}) {
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(bad));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(bad, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetEvent(bad));
    EXPECT_FALSE(ReleaseMutex(bad));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  CloseHandle(next);
}

TEST_F(HandleTest, InvalidHandleValueIsTheCurrentProcess) {
  // Closing the process's own pseudo handle does nothing; waiting on it waits for this process.
  EXPECT_TRUE(CloseHandle(INVALID_HANDLE_VALUE));
  EXPECT_EQ(WaitForSingleObject(INVALID_HANDLE_VALUE, 0), WAIT_TIMEOUT);
  SetLastError(0);
  EXPECT_FALSE(SetEvent(INVALID_HANDLE_VALUE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
