// The scan job against the scripted engine: each outcome's message, the
// cancel, an engine that returns without its page message, and a dialog
// without an engine.
#include "dialog_fixture.h"

#include <win/commctrl.h>

#include <platform/files.h>

#include <platform/utf8.h>

#include <devsim/testing.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <fstream>
#include <mutex>
#include <thread>

namespace mirvo {
namespace {

namespace ui = platform::ui;
using test::DialogTest;

class ScanJob : public DialogTest {
 protected:
  // Opens the dialog, presses Scan (after `before`), closes it; the messages shown.
  std::vector<std::wstring> Scan(const std::function<void(HWND)>& before = {}) {
    return Run([&](HWND dialog, CMainDialog&) {
      if (before) before(dialog);
      ui::click(dialog, res::IDC_SCAN_BUTTON);
    });
  }
  // The time the job takes to be over once the user cancelled: every wait
  // ends on the cancel itself (a scripted wait that it misses lasts 20 s),
  // and this leaves room for the job's close-down on a busy machine (over a
  // second was seen under the sanitizers beside other tests).
  static constexpr auto kCloseDown = std::chrono::seconds(3);
  // Presses Scan, and as the user, on a thread of the user's own, cancels in
  // the scripted wait (ScriptBlock) once the box `shown` names is up:
  // `cancel` (whether it reached the box), after which the dialog is the
  // user's again within kCloseDown. The wait is then released.
  void ScanAndCancel(HWND dialog, const std::function<HWND()>& shown,
                     const std::function<bool(HWND box, HWND dialog)>& cancel) {
    std::thread user([&] {
      const bool blocked = Script<int (*)(int)>("ScriptAwaitBlocked")(10000);
      EXPECT_TRUE(blocked);
      // The box to cancel with is up (the progress may show just after the
      // worker has begun to wait).
      HWND box = nullptr;
      const bool up = devsim::testing::eventually([&] {
        box = shown();
        return IsWindowVisible(box) && IsWindowEnabled(box);
      });
      if (blocked && up) {
        const auto given = std::chrono::steady_clock::now();
        EXPECT_TRUE(cancel(box, dialog));
        EXPECT_TRUE(devsim::testing::eventually(
            [&] { return IsWindowEnabled(dialog) && IsWindowEnabled(Control(dialog, res::IDC_SCAN_BUTTON)); },
            kCloseDown))
            << "after "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - given).count()
            << " ms";
        EXPECT_TRUE(IsWindow(dialog));
      } else {
        ADD_FAILURE() << "no box shown to cancel with";
      }
      Script<void (*)()>("ScriptRelease")();
    });
    ui::click(dialog, res::IDC_SCAN_BUTTON);
    // The dialog is closed once the user has looked at it: the job may end,
    // and the dialog be the user's again, before the user's cancel has come
    // back.
    user.join();
  }
  // How often `call` stands in the engine's log.
  static size_t Calls(const std::string& log, const std::string& call) {
    size_t calls = 0;
    for (size_t at = log.find(call); at != std::string::npos; at = log.find(call, at + 1)) ++calls;
    return calls;
  }
};

TEST_F(ScanJob, APageIsWrittenAndTheEngineClosed) {
  EXPECT_TRUE(Scan().empty());
  const std::string log = Log();
  EXPECT_NE(log.find("SetPortName(-1,192.0.2.10)"), std::string::npos);
  EXPECT_NE(log.find("StartScan;ScanFinish;ClosePort;"), std::string::npos);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(platform::hostPath(L"C:\\out"))) {
    EXPECT_TRUE(entry.path().filename().string().starts_with("Scan_"));
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(ScanJob, EachOutcomeHasItsText) {
  Script<void (*)(int, int, int, int)>("ScriptPortStatus")(1, 0, 0x04, 0x86);
  EXPECT_EQ(Scan(),
            std::vector<std::wstring>{L"An original(s) has become jammed. Please open the ADF cover and remove it."});
  Script<void (*)(int, int, int, int)>("ScriptPortStatus")(0, 0, 0, 0x86);
  EXPECT_EQ(Scan(),
            std::vector<std::wstring>{L"The scanner is not ready. Please check the cables and power connections."});
  // Busy to the opening's probe and to all ten queries of the job.
  Script<void (*)(int, int, int, int)>("ScriptPortStatus")(1, 11, 0, 0x86);
  EXPECT_EQ(Scan(), std::vector<std::wstring>{L"The machine is busy. Please try again later."});
  Script<void (*)(int, int, int, int)>("ScriptPortStatus")(1, 0, 0, 0x86);
  Script<void (*)(int, int, int)>("ScriptStartScan")(-53, 1, 0);
  EXPECT_EQ(Scan(), std::vector<std::wstring>{L"An error has occurred."});
  Script<void (*)(int, int, int)>("ScriptStartScan")(0, 1, 0);
  platform::setDiskFreeSpace(L'C', 49u * 1024 * 1024);
  EXPECT_EQ(Scan(), std::vector<std::wstring>{L"There is not enough disk space.\nPlease try again with lower "
                                              L"resolution or a smaller scan size."});
  platform::setDiskFreeSpace(L'C', std::nullopt);
}

TEST_F(ScanJob, AnEngineThatForgetsItsPageMessageStillEndsTheProgress) {
  Script<void (*)(int, int, int)>("ScriptStartScan")(-41, 0, 0);
  EXPECT_EQ(Scan(),
            std::vector<std::wstring>{L"Usable memory is low. Please close other applications and then try again."});
}

TEST_F(ScanJob, CancelEndsThePageWithoutAMessage) {
  Script<void (*)(int, int, int)>("ScriptStartScan")(0, 1, 1);
  Script<void (*)(int)>("ScriptCancel")(2);
  std::thread user;
  ui::Hook progress(
      ui::Match::dialog(res::IDD_PROGRESS),
      [&](HWND dialog) {
        // Once the page has started.
        user = std::thread([&, dialog] {
          EXPECT_TRUE(devsim::testing::eventually([&] { return Log().find("StartScan") != std::string::npos; }));
          EXPECT_TRUE(ui::click(dialog, res::IDC_PROGRESS_CANCEL));
        });
      },
      ui::Times::Once, ui::When::AtIdle);
  EXPECT_TRUE(Scan().empty());
  user.join();
  EXPECT_EQ(progress.runs(), 1);
  // Twice "no job yet", then the cancel (the worker's StartScan may log between them).
  const std::string log = Log();
  EXPECT_EQ(Calls(log, "CancelJob;"), 3u) << log;
}

// One progress dialog shows the whole job, each feeder page's number as its
// transfer starts, and Cancel in page 2 ends the job there.
TEST_F(ScanJob, EachFeederPageShowsInTheJobsProgressAndItsCancelEndsTheJob) {
  Script<void (*)(int, int, int, int)>("ScriptPortStatus")(1, 0, 0, 0x86);
  Script<void (*)(int, int, int, int)>("ScriptDeviceStatus")(0, 1, 1, 0);  // the feeder never runs empty
  Script<void (*)(int, int, int)>("ScriptStartScan")(0, 1, 2);             // page 2 lasts until cancelled
  std::thread user;
  ui::Hook progress(
      ui::Match::dialog(res::IDD_PROGRESS),
      [&](HWND dialog) {
        EXPECT_EQ(Text(dialog, res::IDC_PROGRESS_TEXT), L"Transferring page 1, press \"Cancel\" to abort scan.");
        user = std::thread([&, dialog] {
          EXPECT_TRUE(devsim::testing::eventually([&] {
            return Text(dialog, res::IDC_PROGRESS_TEXT) == L"Transferring page 2, press \"Cancel\" to abort scan.";
          }));
          EXPECT_TRUE(ui::click(dialog, res::IDC_PROGRESS_CANCEL));
        });
      },
      ui::Times::Always);
  EXPECT_TRUE(Scan([](HWND dialog) { ui::userChoose(ui::findControl(dialog, res::IDC_SOURCE_COMBO), 1); }).empty());
  user.join();
  EXPECT_EQ(progress.runs(), 1);
  const std::string log = Log();
  EXPECT_EQ(Calls(log, "StartScan;"), 2u) << log;
  EXPECT_NE(log.find("CancelJob;"), std::string::npos) << log;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(platform::hostPath(L"C:\\out")),
                          std::filesystem::directory_iterator()),
            1);
}

// Every wait of a job for the scanner ends at once at the user's cancel,
// whichever way the user gives it: the progress shows from the job's start
// (the wake-up dialog over it while the scanner warms up), and its Cancel,
// Esc, its close box and Alt+F4, or Close sent to the main dialog, reach the
// engine's CancelJob. The job then ends without a message
// and without another page, its engine job closed, and the dialog is open
// and the user's again.
TEST_F(ScanJob, EveryWaitEndsPromptlyAtTheUsersCancel) {
  struct Wait {
    const char* name;
    const char* call;
    int skip;  // calls that answer first
    bool feeder, warmingUp;
  };
  const Wait waits[] = {
      {"the port's naming", "SetPortName", 2, false, false},                       // after the opening's two
      {"the side channel's status", "GetStatusFromSpecialPort", 1, false, false},  // after the opening's probe
      {"the open", "OpenPort", 0, false, false},
      {"the status before the first page", "GetDeviceStatus", 0, false, false},
      {"the warm-up", "GetDeviceStatus", 1, false, true},           // a status the wake-up dialog asked for
      {"between feeder pages", "GetDeviceStatus", 1, true, false},  // the status after page 1
  };
  const struct Way {
    const char* name;
    std::function<bool(HWND box, HWND dialog)> act;
  } ways[] = {
      {"Cancel",
       [](HWND box, HWND) {
         return ui::click(
             box, ui::dialogTemplateId(box) == res::IDD_WAKE_UP ? res::IDC_WAKE_UP_CANCEL : res::IDC_PROGRESS_CANCEL);
       }},
      {"Esc", [](HWND box, HWND) { return ui::pressKey(box, VK_ESCAPE); }},
      {"the close box", [](HWND box, HWND) { return ui::close(box); }},
      {"Alt+F4", [](HWND box, HWND) { return ui::altF4(box); }},
      {"Close to the main dialog",
       [](HWND, HWND dialog) { return PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0) != FALSE; }},
  };
  for (const Wait& wait : waits)
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(wait.name) + ", " + way.name);
      Script<void (*)()>("ScriptReset")();
      if (wait.warmingUp)
        Script<void (*)(int, int, int, int)>("ScriptDeviceStatus")(0, 2, 1, 0);  // warming up, never ready
      Script<void (*)(const char*, int)>("ScriptBlock")(wait.call, wait.skip);
      std::atomic<HWND> progress{}, wakeUp{};
      ui::Hook progressShown(ui::Match::dialog(res::IDD_PROGRESS), [&](HWND box) { progress = box; });
      ui::Hook wakeUpShown(ui::Match::dialog(res::IDD_WAKE_UP), [&](HWND box) { wakeUp = box; });
      const auto messages = Run([&](HWND dialog, CMainDialog&) {
        if (wait.feeder) ui::userChoose(ui::findControl(dialog, res::IDC_SOURCE_COMBO), 1);
        ScanAndCancel(
            dialog, [&] { return wait.warmingUp ? wakeUp.load() : progress.load(); }, way.act);
      });
      EXPECT_TRUE(messages.empty()) << platform::toUtf8(messages.empty() ? L"" : messages[0]);
      const std::string log = Log();
      EXPECT_NE(log.find("CancelJob;"), std::string::npos) << log;
      EXPECT_EQ(Calls(log, "StartScan;"), wait.feeder ? 1u : 0u) << log;
      EXPECT_TRUE(log.ends_with("ScanFinish;ClosePort;")) << log;
    }
}

// The user's cancel given again and again in one wait (its Cancel, Esc, the
// close box and Alt+F4, one after the other as fast as they come) reaches
// the engine once and ends the job without a message; the next job of the
// same dialog scans its page, reached by no cancel.
TEST_F(ScanJob, ACancelGivenAgainAndAgainEndsOnlyItsOwnJob) {
  Script<void (*)(const char*, int)>("ScriptBlock")("GetDeviceStatus", 0);
  std::atomic<HWND> progress{};
  ui::Hook progressShown(
      ui::Match::dialog(res::IDD_PROGRESS), [&](HWND box) { progress = box; }, ui::Times::Always);
  std::string firstJob;
  const auto messages = Run([&](HWND dialog, CMainDialog&) {
    ScanAndCancel(
        dialog, [&] { return progress.load(); },
        [](HWND box, HWND) {
          // Those after the first may find the job over and the box gone.
          const bool given = ui::click(box, res::IDC_PROGRESS_CANCEL);
          ui::pressKey(box, VK_ESCAPE);
          ui::close(box);
          ui::altF4(box);
          return given;
        });
    firstJob = Log();
    EXPECT_TRUE(ui::click(dialog, res::IDC_SCAN_BUTTON));
  });
  EXPECT_TRUE(messages.empty()) << platform::toUtf8(messages.empty() ? L"" : messages[0]);
  EXPECT_EQ(Calls(firstJob, "CancelJob;"), 1u) << firstJob;
  EXPECT_EQ(Calls(firstJob, "StartScan;"), 0u) << firstJob;
  const std::string log = Log();
  EXPECT_EQ(Calls(log, "CancelJob;"), 1u) << log;
  EXPECT_EQ(Calls(log, "StartScan;ScanFinish;ClosePort;"), 1u) << log;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(platform::hostPath(L"C:\\out")),
                          std::filesystem::directory_iterator()),
            1);
}

// A library call that throws inside the engine ends the job with "An error
// has occurred.", wherever it throws, and the engine's job is still closed.
TEST_F(ScanJob, AnEngineThatThrowsGivesAnErrorNotAnEndedProcess) {
  for (const char* call : {"StartScan", "GetDeviceStatus"}) {
    SCOPED_TRACE(call);
    Script<void (*)()>("ScriptReset")();
    Script<void (*)(const char*, int)>("ScriptThrow")(call, 0);
    EXPECT_EQ(Scan(), std::vector<std::wstring>{L"An error has occurred."});
    EXPECT_NE(Log().find("ScanFinish;ClosePort;"), std::string::npos) << Log();
  }
  // In a message handler (the warm-up dialog's tick): the dialog goes on, and
  // the next tick finds the scanner ready.
  const test::SecondsPassWhenIdle seconds;
  Script<void (*)()>("ScriptReset")();
  for (int state : {2, 2, 1}) Script<void (*)(int, int, int, int)>("ScriptDeviceStatus")(0, state, 1, 0);
  Script<void (*)(const char*, int)>("ScriptThrow")("GetDeviceStatus", 1);
  EXPECT_TRUE(Scan().empty());
  // The job's query, the tick that threw, then warming up and ready.
  EXPECT_EQ(Calls(Log(), "GetDeviceStatus;"), 4u) << Log();
  EXPECT_NE(Log().find("StartScan"), std::string::npos);
}

TEST_F(ScanJob, WithoutAnEngineScanAndPreviewAreDisabled) {
  scan::ModuleConfig config = MirvoConfig();
  config.engineFile = config.moduleFolder;  // MFPCFG.INI names no engine
  SetMirvoConfig(config);
  bool checked = false;
  ui::Hook opened(
      ui::Match::dialog(res::IDD_SCAN_DIALOG),
      [&](HWND dialog) {
        EXPECT_FALSE(IsWindowEnabled(ui::findControl(dialog, res::IDC_SCAN_BUTTON)));
        EXPECT_FALSE(IsWindowEnabled(ui::findControl(dialog, res::IDC_PREVIEW_BUTTON)));
        EXPECT_TRUE(ui::click(dialog, res::IDC_EXIT_BUTTON));
        checked = true;
      },
      ui::Times::Once, ui::When::AtIdle);
  CMainDialog dialog(L"", L"");
  dialog.DoModal();
  EXPECT_TRUE(checked);
}

TEST_F(ScanJob, TheFeederRunningEmptyAndDuplexBacks) {
  Script<void (*)(int, int, int, int)>("ScriptPortStatus")(1, 0, 0, 0x86);
  // Empty before the first page: the message.
  Script<void (*)(int, int, int, int)>("ScriptDeviceStatus")(0, 1, 0, 0);
  const auto empty = Scan([](HWND dialog) { ui::userChoose(ui::findControl(dialog, res::IDC_SOURCE_COMBO), 1); });
  EXPECT_EQ(empty, std::vector<std::wstring>{L"The ADF tray is empty. Please check there is an original in the ADF "
                                             L"tray and that it is set correctly."});
  // Two sheets, then empty: two pages and no message. Duplex Statement
  // turns the back binding by half a turn.
  Script<void (*)()>("ScriptReset")();
  for (int paper : {1, 1, 1, 1, 0}) Script<void (*)(int, int, int, int)>("ScriptDeviceStatus")(0, 1, paper, 0);
  ui::Hook progress(
      ui::Match::dialog(res::IDD_PROGRESS), [](HWND) {}, ui::Times::Always);
  const auto pages = Scan([](HWND dialog) {
    ui::userChoose(ui::findControl(dialog, res::IDC_SOURCE_COMBO), 1);
    HWND sizes = ui::findControl(dialog, res::IDC_SIZE_COMBO);
    const int statement = static_cast<int>(SendMessageW(sizes, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                        reinterpret_cast<LPARAM>(L"Statement (8.5\" x 5.5\")")));
    ui::userChoose(sizes, statement);
    ui::click(dialog, res::IDC_DUPLEX_CHECK);
    ui::userChoose(ui::findControl(dialog, res::IDC_DUPLEX_COMBO), 1);
  });
  EXPECT_TRUE(pages.empty());
  EXPECT_EQ(progress.runs(), 1) << "one progress for the job's pages";
  const std::string log = Log();
  EXPECT_EQ(Calls(log, "StartScan;"), 2u) << log;
  // Back orientation 1 goes out as 3 for Statement.
  EXPECT_NE(log.find(",2,1,3,1,1)"), std::string::npos) << log;
}

TEST_F(ScanJob, WarmingUp) {
  const test::SecondsPassWhenIdle seconds;
  // Ready after two seconds of warming up: the page is scanned.
  for (int state : {2, 2, 2, 1}) Script<void (*)(int, int, int, int)>("ScriptDeviceStatus")(0, state, 1, 0);
  ui::Hook wakeUp(ui::Match::dialog(res::IDD_WAKE_UP), [](HWND) {});
  EXPECT_TRUE(Scan().empty());
  EXPECT_EQ(wakeUp.runs(), 1);
  EXPECT_NE(Log().find("StartScan"), std::string::npos);

  // Never ready: after a minute, the message; nothing was scanned.
  Script<void (*)()>("ScriptReset")();
  Script<void (*)(int, int, int, int)>("ScriptDeviceStatus")(0, 2, 1, 0);
  EXPECT_EQ(Scan(), std::vector<std::wstring>{L"Failed to turn on the machine."});
  EXPECT_EQ(Log().find("StartScan"), std::string::npos);

  // Cancelled: no message, and a preview loads nothing.
  Script<void (*)()>("ScriptReset")();
  Script<void (*)(int, int, int, int)>("ScriptDeviceStatus")(0, 2, 1, 0);
  ui::Hook cancel(
      ui::Match::dialog(res::IDD_WAKE_UP), [](HWND dialog) { ui::click(dialog, res::IDC_WAKE_UP_CANCEL); },
      ui::Times::Always, ui::When::AtIdle);
  EXPECT_TRUE(Run([](HWND dialog, CMainDialog&) { ui::click(dialog, res::IDC_PREVIEW_BUTTON); }).empty());
  EXPECT_EQ(Log().find("StartScan"), std::string::npos);
  EXPECT_EQ(GetFileAttributesW(L"C:\\temp\\preview.bmp"), INVALID_FILE_ATTRIBUTES);
}

// The wake-up dialog ended by another hand before it found the scanner ready
// (destroyed, or ended as if ready): the job fails with its message, and no
// page is scanned; the engine's job is still closed.
TEST_F(ScanJob, AWakeUpDialogEndedByAnotherHandFailsTheJob) {
  const test::SecondsPassWhenIdle seconds;
  const struct {
    const char* how;
    void (*end)(HWND);
  } cases[] = {{"destroyed", [](HWND dialog) { DestroyWindow(dialog); }},
               {"ended as if ready", [](HWND dialog) { EndDialog(dialog, IDOK); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    Script<void (*)()>("ScriptReset")();
    Script<void (*)(int, int, int, int)>("ScriptDeviceStatus")(0, 2, 1, 0);  // warming up, never ready
    // At the dialog's first idle, before its first tick has asked for a status.
    ui::Hook wakeUp(ui::Match::dialog(res::IDD_WAKE_UP), c.end, ui::Times::Once, ui::When::AtIdle);
    EXPECT_EQ(Scan(), std::vector<std::wstring>{L"An error has occurred."});
    EXPECT_EQ(wakeUp.runs(), 1);
    const std::string log = Log();
    EXPECT_EQ(log.find("StartScan"), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with("ScanFinish;ClosePort;")) << log;
    EXPECT_TRUE(std::filesystem::is_empty(platform::hostPath(L"C:\\out")));
  }
}

// A window of the dialog's thread that counts the messages posted to it,
// and runs there what another thread hands it.
class Probe {
 public:
  Probe() {
    WNDCLASSW kind{};
    kind.lpfnWndProc = &Probe::Proc;
    kind.lpszClassName = L"MirvoTestProbe";
    RegisterClassW(&kind);
    window_ = CreateWindowExW(0, kind.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~Probe() { DestroyWindow(window_); }
  // From another thread: whether a message posted now is handled within
  // `realTimeout`.
  bool HandledWithin(std::chrono::milliseconds realTimeout) {
    std::unique_lock lock(mutex_);
    const int before = handled_;
    PostMessageW(window_, kProbe, 0, 0);
    return changed_.wait_for(lock, realTimeout, [&] { return handled_ > before; });
  }
  // From another thread: runs `action` on the dialog's thread, once that
  // thread handles its messages.
  void RunThere(const std::function<void()>& action) {
    SendMessageW(window_, kRun, 0, reinterpret_cast<LPARAM>(&action));
  }

 private:
  static constexpr UINT kProbe = WM_APP + 77, kRun = WM_APP + 78;
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Probe*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == kRun) {
      (*reinterpret_cast<const std::function<void()>*>(lParam))();
      return 0;
    }
    if (message != kProbe || !self) return DefWindowProcW(hwnd, message, wParam, lParam);
    std::lock_guard lock(self->mutex_);
    ++self->handled_;
    self->changed_.notify_all();
    return 0;
  }
  HWND window_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  int handled_ = 0;
};

// A scanner that does not answer holds the job's worker, never the dialog's
// thread: whichever call waits for it (the side channel's status, the
// connection, the status on it, a status the wake-up dialog asked for), what
// is posted to the dialog's thread meanwhile is handled at once.
TEST_F(ScanJob, AScannerThatDoesNotAnswerLeavesTheDialogGoingOn) {
  struct Case {
    const char* call;
    int skip;  // calls that answer first: the dialog's own probe as it opens; the job's status
    bool warmingUp;
  };
  const Case cases[] = {{"GetStatusFromSpecialPort", 1, false},
                        {"OpenPort", 0, false},
                        {"GetDeviceStatus", 0, false},
                        {"GetDeviceStatus", 1, true}};
  Probe probe;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.call) + (c.warmingUp ? " asked by the wake-up dialog" : ""));
    Script<void (*)()>("ScriptReset")();
    if (c.warmingUp)
      for (int state : {2, 1}) Script<void (*)(int, int, int, int)>("ScriptDeviceStatus")(0, state, 1, 0);
    Script<void (*)(const char*, int)>("ScriptBlock")(c.call, c.skip);
    bool handled = false;
    std::thread asker;
    EXPECT_TRUE(Scan([&](HWND) {
                  asker = std::thread([&] {
                    if (Script<int (*)(int)>("ScriptAwaitBlocked")(10000))
                      handled = probe.HandledWithin(std::chrono::seconds(5));
                    Script<void (*)()>("ScriptRelease")();
                  });
                }).empty());
    asker.join();
    EXPECT_TRUE(handled);
    EXPECT_NE(Log().find("StartScan"), std::string::npos) << "the page once the scanner answered";
  }
}

// As the dialog opens it asks the scanner's side channel what the scanner
// has, which may take seconds: the opening thread goes on with its windows
// meanwhile, the dialog's owner taking no input, and the answer is the
// dialog's once it comes.
TEST_F(ScanJob, AScannerSlowToAnswerAsTheDialogOpensLeavesItsCallerGoingOn) {
  const HWND owner =
      CreateWindowExW(0, L"Static", L"Host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(owner);
  Script<void (*)(const char*, int)>("ScriptBlock")("GetStatusFromSpecialPort", 0);
  Probe probe;
  bool handled = false, ownerEnabled = true;
  std::thread asker([&] {
    if (Script<int (*)(int)>("ScriptAwaitBlocked")(10000)) {
      ownerEnabled = IsWindowEnabled(owner);
      handled = probe.HandledWithin(std::chrono::seconds(5));
    }
    Script<void (*)()>("ScriptRelease")();
  });
  bool feederOffered = false;
  EXPECT_TRUE(Run([&](HWND dialog, CMainDialog&) {
                EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner);
                feederOffered = IsWindowEnabled(ui::findControl(dialog, res::IDC_SOURCE_COMBO));
              }).empty());
  asker.join();
  EXPECT_TRUE(handled);
  EXPECT_FALSE(ownerEnabled);
  EXPECT_TRUE(feederOffered) << "the scanner's answer: it has a feeder";
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
}

// The engine's cancel may wait for the scanner (its command to a device
// that no longer takes it): the dialog's thread does not wait with it, and
// the page ends once the cancel has been taken.
TEST_F(ScanJob, ACancelThatWaitsForTheScannerLeavesTheDialogGoingOn) {
  Script<void (*)(int, int, int)>("ScriptStartScan")(0, 1, 1);
  Script<void (*)(const char*, int)>("ScriptBlock")("CancelJob", 0);
  Probe probe;
  bool handled = false;
  std::thread user;
  ui::Hook progress(
      ui::Match::dialog(res::IDD_PROGRESS),
      [&](HWND dialog) {
        user = std::thread([&, dialog] {
          EXPECT_TRUE(devsim::testing::eventually([&] { return Log().find("StartScan") != std::string::npos; }));
          EXPECT_TRUE(ui::click(dialog, res::IDC_PROGRESS_CANCEL));
          if (Script<int (*)(int)>("ScriptAwaitBlocked")(10000)) handled = probe.HandledWithin(std::chrono::seconds(5));
          Script<void (*)()>("ScriptRelease")();
        });
      },
      ui::Times::Once, ui::When::AtIdle);
  EXPECT_TRUE(Scan().empty());
  user.join();
  EXPECT_TRUE(handled);
  const std::string log = Log();
  EXPECT_EQ(Calls(log, "CancelJob;"), 1u) << log;
  EXPECT_NE(log.find("ScanFinish;ClosePort;"), std::string::npos) << log;
  EXPECT_TRUE(std::filesystem::is_empty(platform::hostPath(L"C:\\out")));
}

// The dialog's thread leaves a job while the scanner holds its worker (the
// program quits, or the dialog is destroyed): the job is cancelled, and
// the worker scans no page after it and shows nothing, whichever wait it
// was in; the engine's job is still closed.
TEST_F(ScanJob, AJobTheDialogLeavesScansNothingMore) {
  enum class End { Quit, Destroyed };
  struct Case {
    const char* call;
    int skip;  // calls that answer first: the dialog's own probe as it opens
    End end;
  };
  const Case cases[] = {{"GetStatusFromSpecialPort", 1, End::Quit},
                        {"OpenPort", 0, End::Quit},
                        {"GetDeviceStatus", 0, End::Quit},
                        {"OpenPort", 0, End::Destroyed}};
  Probe probe;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.call) + (c.end == End::Quit ? ", quit" : ", destroyed"));
    Script<void (*)()>("ScriptReset")();
    Script<void (*)(const char*, int)>("ScriptBlock")(c.call, c.skip);
    std::thread asker;
    const auto messages = Scan([&](HWND window) {
      asker = std::thread([&, window] {
        if (Script<int (*)(int)>("ScriptAwaitBlocked")(10000)) {
          probe.RunThere([&] { c.end == End::Quit ? PostQuitMessage(0) : void(DestroyWindow(window)); });
          // The dialog's thread has left the job once it has cancelled it.
          EXPECT_TRUE(devsim::testing::eventually([&] { return Log().find("CancelJob;") != std::string::npos; }));
        }
        Script<void (*)()>("ScriptRelease")();
      });
    });
    asker.join();
    MSG quit{};
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);  // spent with the dialog
    EXPECT_TRUE(messages.empty());
    const std::string log = Log();
    EXPECT_EQ(log.find("StartScan"), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with("ScanFinish;ClosePort;")) << log;
    EXPECT_TRUE(std::filesystem::is_empty(platform::hostPath(L"C:\\out")));
  }
}

TEST_F(ScanJob, OutputNames) {
  CString first, second, third;
  ASSERT_EQ(CMainDialog::MakeOutputFileName(kTiff, L"C:\\out", L"Scan", first), 0);
  ASSERT_EQ(CMainDialog::MakeOutputFileName(kTiff, L"C:\\out\\", L"Scan", second), 0);
  EXPECT_TRUE(first.Right(4) == L".tif");
  EXPECT_NE(first, second);  // the same second: the next second's stamp
  // Every stamp taken: numbers before the extension.
  std::ofstream(platform::hostPath(second.GetString())) << "taken";
  const CString stem = second.Left(second.GetLength() - 4);
  std::ofstream(platform::hostPath((stem + L"_1.pdf").GetString())) << "taken";
  // A name made again within the same second as `second` would collide: test
  // the numbering on a fixed stamp through the files already there.
  ASSERT_EQ(CMainDialog::MakeOutputFileName(kPdf, L"C:\\out", L"Scan", third), 0);
  EXPECT_TRUE(third.Right(4) == L".pdf");
  EXPECT_EQ(CMainDialog::MakeOutputFileName(kJpeg, L"", L"Scan", third), -52);

  EXPECT_EQ(CMainDialog::MakeOutputFileName(kJpeg, L"C:\\missing", L"Scan", third), -52);
  EXPECT_EQ(CMainDialog::MakeOutputFileName(kJpeg, L"C:\\out", CString(std::wstring(250, L'n')), third), -56);
}

// Stops the clock and answers the stamps of the names the job can take
// next: those of this second and the next (a name made within the same
// second takes the next).
std::vector<std::string> StampsWhileTimeStandsStill() {
  platform::clock::setStepping(true);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  std::tm local{};
  local.tm_year = now.wYear - 1900, local.tm_mon = now.wMonth - 1, local.tm_mday = now.wDay;
  local.tm_hour = now.wHour, local.tm_min = now.wMinute, local.tm_sec = now.wSecond;
  const std::time_t second = timegm(&local);
  std::vector<std::string> stamps;
  for (std::time_t t = second; t <= second + 1; ++t) {
    gmtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
    stamps.emplace_back(stamp);
  }
  return stamps;
}

// Links planted in the scan folder, dangling or not, take their names: the
// job makes no file through them, and the name it gives is a plain new one.
TEST_F(ScanJob, OutputNamesNeverGoThroughLinks) {
  const auto out = platform::hostPath(L"C:\\out");
  const auto elsewhere = platform::hostPath(L"C:\\") / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  for (const std::string& stamp : StampsWhileTimeStandsStill()) {
    std::filesystem::create_symlink(elsewhere / ("planted_" + stamp), out / ("Scan_" + stamp + ".jpg"));
    std::filesystem::create_symlink(elsewhere / ("planted_" + stamp + "_1"), out / ("Scan_" + stamp + "_1.jpg"));
  }
  CString name;
  ASSERT_EQ(CMainDialog::MakeOutputFileName(kJpeg, L"C:\\out", L"Scan", name), 0);
  EXPECT_TRUE(name.Right(6) == L"_2.jpg") << platform::toUtf8(name.GetString());
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(platform::hostPath(name.GetString()))));
}

// A name is proved free by a file made and removed again, both through the
// layer's walk: while another thread swaps the scan folder with a link to the
// host's files, again and again, the files there that bear the names tried
// are never removed.
TEST_F(ScanJob, ANameIsNeverProvedThroughAFolderSwappedForALink) {
  const std::filesystem::path outside =
      std::filesystem::temp_directory_path() / ("orvan-outside-" + std::to_string(::getpid()));
  std::filesystem::create_directories(outside);
  const auto out = platform::hostPath(L"C:\\out"), swap = platform::hostPath(L"C:\\") / "swap";
  std::filesystem::create_directory_symlink(outside, swap);
  std::vector<std::filesystem::path> planted;
  for (const std::string& stamp : StampsWhileTimeStandsStill())
    for (int n = 0; n <= 20; ++n) {
      planted.push_back(outside / ("Scan_" + stamp + (n ? "_" + std::to_string(n) : "") + ".jpg"));
      std::ofstream(planted.back()) << "kept";
    }
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    while (!done) ::renameat2(AT_FDCWD, out.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE);
  });
  for (int round = 0; round < 2000; ++round) {
    CString name;
    CMainDialog::MakeOutputFileName(kJpeg, L"C:\\out", L"Scan", name);
  }
  done = true;
  swapper.join();
  for (const auto& file : planted) EXPECT_TRUE(std::filesystem::exists(file)) << file;
  std::filesystem::remove_all(outside);
}

TEST_F(ScanJob, DiskSpace) {
  platform::setDiskFreeSpace(L'C', 52u * 1024 * 1024);
  EXPECT_EQ(CMainDialog::CheckDiskSpace(L"C:\\out\\x.pdf", kPdf), 1);
  {
    std::ofstream pdf(platform::hostPath(L"C:\\temp\\TYVPDF.pdf"), std::ios::binary);
    pdf.seekp(45 * 1024 * 1024 - 1);
    pdf.put('\0');
  }
  EXPECT_EQ(CMainDialog::CheckDiskSpace(L"C:\\out\\x.pdf", kPdf), 0);
  EXPECT_EQ(CMainDialog::CheckDiskSpace(L"C:\\out\\x.jpg", kJpeg), 1);
  platform::setDiskFreeSpace(L'C', 49u * 1024 * 1024);
  EXPECT_EQ(CMainDialog::CheckDiskSpace(L"C:\\out\\x.jpg", kJpeg), 0);
  platform::setDiskFreeSpace(L'C', std::nullopt);
}

}  // namespace
}  // namespace mirvo
