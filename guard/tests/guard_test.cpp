#include <guard/window.h>

#include <gtest/gtest.h>

#include <pthread.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

// A library call failing inside (the size of a file that is not there) gives
// the boundary's failure result, and its handler learns what failed.
TEST(Guarded, AFailureInsideIsTheBoundarysOwnResult) {
  const auto missing = std::filesystem::path(::testing::TempDir()) / "none" / "profile.icc";
  std::string what = "(not asked)";
  const auto result = guard::Guarded([&] { return static_cast<int>(std::filesystem::file_size(missing)); },
                                     [&] {
                                       const char* said = guard::What();
                                       what = said ? said : "(none)";
                                       return -42;
                                     });
  EXPECT_EQ(result, -42);
  EXPECT_NE(what.find("profile.icc"), std::string::npos) << what;
}

TEST(Guarded, WorkThatSucceedsAnswersItsOwnResult) {
  bool failed = false;
  EXPECT_EQ(guard::Guarded([] { return 7; },
                           [&] {
                             failed = true;
                             return 0;
                           }),
            7);
  EXPECT_FALSE(failed);
}

TEST(Guarded, AnExceptionOfNoStandardTypeHasNoText) {
  const char* what = "(not asked)";
  guard::Guarded([]() -> int { throw 5; }, [&] { return (what = guard::What(), 0); });
  EXPECT_EQ(what, nullptr);
  EXPECT_EQ(guard::What(), nullptr);  // outside a handler
}

// A thread that ends inside a guarded boundary (ExitThread is pthread_exit)
// unwinds through it: no failure, and the process goes on.
struct Ending {
  bool failed = false;
  bool wentOn = false;
};

void* EndInside(void* parameter) {
  auto& ending = *static_cast<Ending*>(parameter);
  guard::Guarded([]() -> int { pthread_exit(nullptr); },
                 [&] {
                   ending.failed = true;
                   return 0;
                 });
  ending.wentOn = true;
  return nullptr;
}

TEST(Guarded, AThreadsEndPassesThrough) {
  Ending ending;
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, nullptr, EndInside, &ending), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  EXPECT_FALSE(ending.failed);
  EXPECT_FALSE(ending.wentOn);
}

// A stand-in for a framework window class: its handlers throw on request.
class FakeWnd {
 public:
  virtual ~FakeWnd() = default;
  virtual LRESULT WindowProc(UINT message, WPARAM, LPARAM) {
    if (message == WM_USER) throw std::runtime_error("handler failed");
    return 5;
  }
  virtual BOOL PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_USER) throw std::bad_alloc();
    return FALSE;
  }
};

class CountingWnd : public guard::CGuardedPreTranslate<FakeWnd> {
 public:
  int failures = 0;

 protected:
  void AfterFailure() noexcept override { ++failures; }
};

TEST(CGuarded, AMessageWhoseHandlerFailsIsAnsweredZeroAfterTheProgramsStep) {
  CountingWnd window;
  EXPECT_EQ(window.WindowProc(WM_PAINT, 0, 0), 5);
  EXPECT_EQ(window.failures, 0);
  EXPECT_EQ(window.WindowProc(WM_USER, 0, 0), 0);
  EXPECT_EQ(window.failures, 1);
}

TEST(CGuarded, APreTranslationThatFailsTakesTheMessageAfterTheProgramsStep) {
  CountingWnd window;
  MSG message{};
  message.message = WM_KEYDOWN;
  EXPECT_EQ(window.PreTranslateMessage(&message), FALSE);
  message.message = WM_USER;
  EXPECT_EQ(window.PreTranslateMessage(&message), TRUE);
  EXPECT_EQ(window.failures, 1);
}

// A window that lets the message go on after its pre-translation failed.
class PassingWnd : public CountingWnd {
 protected:
  BOOL AfterPreTranslateFailure() noexcept override {
    ++failures;
    return FALSE;
  }
};

TEST(CGuarded, AWindowDecidesWhatAFailedPreTranslationAnswers) {
  PassingWnd window;
  MSG message{};
  message.message = WM_USER;
  EXPECT_EQ(window.PreTranslateMessage(&message), FALSE);
  EXPECT_EQ(window.failures, 1);
}

}  // namespace
