// A failure inside one of Tavrin's boundaries (a thread's start, a window's
// message) gives the boundary's own failure result, and the process goes on.
// The failure is a real one: an allocation that this test program's
// allocator refuses, once, to a thread that allows it. Under ThreadSanitizer
// the program cannot have an allocator of its own: the runtime defines the
// global operator new itself (AddressSanitizer's gives way to a program's),
// and an allocation it cannot make ends the process rather than throw: no
// allocation can be refused there, and these tests are skipped.
#include "Src/NetPrnSearch.h"
#include "Src/ReaderThreads.h"

#include "link_fixture.h"

#include <platform/adapters.h>
#include <platform/sanitizer.h>
#include <platform/ui.h>
#include <platform/window_manager.h>
#include <win/kernel.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

constexpr const char* kNoOwnAllocator = "ThreadSanitizer's runtime owns operator new: no allocation can be refused";

// The least size of the next allocation to refuse; 0: none.
std::atomic<std::size_t> refuseFrom{0};
// Whether the running thread's allocations may be refused.
thread_local bool refusable = false;

// Refuses the next allocation of at least `size` bytes on a refusable thread.
void RefuseNextAllocation(std::size_t size) { refuseFrom = size; }
bool AllocationRefused() { return refuseFrom == 0; }

}  // namespace

#if !PLATFORM_THREAD_SANITIZER
void* operator new(std::size_t size) {
  if (refusable) {
    std::size_t from = refuseFrom;
    if (from != 0 && size >= from && refuseFrom.compare_exchange_strong(from, 0)) throw std::bad_alloc();
  }
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept { return ::operator new(size, nothrow); }
// Every block came from malloc above (the aligned forms are left to the
// library, in pairs); kept out of line, where the compiler would otherwise
// pair the allocator's name with free.
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete[](void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
#endif

namespace {

using linktest::eventually;
using linktest::NextMessage;
using namespace std::chrono_literals;

// The network reader, waiting (the channel names a printer port) until the
// test lets it serve.
class ReaderBoundary : public linktest::LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    if (platform::sanitizer::kThread) GTEST_SKIP() << kNoOwnAllocator;
    const std::string address = linktest::TestAddress();
    ASSERT_TRUE(device_.start(address, devsim::kBlockQueryService)) << device_.lastError();
    SetDeviceAddress(std::wstring(address.begin(), address.end()));
    SetChannelName(L"P");  // short: asking for it allocates nothing
    NetworkMode = 0;
    NetworkReaderStop = 0;
    thread_ = CreateThread(
        nullptr, 0,
        [](LPVOID) -> DWORD {
          refusable = true;
          return NetworkReaderThread(nullptr);
        },
        nullptr, 0, nullptr);
    ASSERT_NE(thread_, nullptr);
  }
  void TearDown() override {
    RefuseNextAllocation(0);
    if (thread_) {
      NetworkReaderStop = 1;
      EXPECT_EQ(WaitForSingleObject(thread_, 60000), WAIT_OBJECT_0);
      CloseHandle(thread_);
    }
    device_.stop();
    Network1Window = nullptr;
    PaperInputWindow = nullptr;
    RequestID = kRequestIdle;
    SetChannelName(L"");
    LinkTest::TearDown();
  }

  devsim::Device device_;
  HANDLE thread_ = nullptr;
};

// Where the refused allocation falls (the wait that wakes the reader, or the
// pass serving the request) is the reader's own business: either way the
// failure is traced, the thread lives on and serves the next request.
TEST_F(ReaderBoundary, APassThatFailsIsTracedAndTheReaderGoesOn) {
  platform::trace::Capture trace;
  Network1Window = receiver_;
  PaperInputWindow = receiver_;
  RequestID = 14;
  RefuseNextAllocation(1);
  NetworkMode = 1;  // the reader's turn
  ASSERT_TRUE(eventually(AllocationRefused));
  ASSERT_TRUE(eventually([&] { return trace.contains(L"[Tavrin] a failure in a network reader's pass"); }));
  EXPECT_EQ(WaitForSingleObject(thread_, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  // Request 14 was dropped or served; the next request is served.
  ASSERT_TRUE(eventually([] { return RequestID.load() == kRequestIdle; }));
  RequestID = 11;
  std::optional<MSG> message;
  do {
    message = NextMessage(receiver_, 5s);
  } while (message && message->message == WM_DATA_NETWORK1);
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->message, static_cast<UINT>(WM_DATA_PAPERINPUT));
}

// OK in the search dialog copies the chosen row's address: a copy that fails
// answers the click with 0, the dialog stays open, and Cancel ends it.
TEST(WindowBoundary, AMessageThatFailsIsAnsweredWithZeroAndTheDialogGoesOn) {
  if (platform::sanitizer::kThread) GTEST_SKIP() << kNoOwnAllocator;
  platform::setAdapterListForTest({});  // nothing to search from
  constexpr std::size_t kLongAddress = 1 << 20;
  platform::trace::Capture trace;
  CNetPrnSearch search;
  LRESULT answer = -1;
  bool stillOpen = false;
  platform::ui::Hook user(platform::ui::Match::dialog(IDD_NET_PRN_SEARCH), [&](HWND dialog) {
    search.m_lstPrinter.InsertItem(0, L"Model");
    search.m_lstPrinter.SetItemText(0, 1, CString(L'1', kLongAddress));
    search.m_lstPrinter.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    refusable = true;
    RefuseNextAllocation(kLongAddress * sizeof(wchar_t));
    answer = SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    refusable = false;
    stillOpen = IsWindow(dialog) != FALSE;
    platform::ui::click(dialog, IDCANCEL);
  });
  EXPECT_EQ(search.DoModal(), IDCANCEL);
  platform::clearAdapterListForTest();
  EXPECT_TRUE(AllocationRefused());
  EXPECT_EQ(answer, 0);
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(trace.contains(L"[Tavrin] a failure in a window's message: std::bad_alloc"));
  CString address;
  EXPECT_EQ(search.GetSelectedAddress(address), 0);
}

}  // namespace
