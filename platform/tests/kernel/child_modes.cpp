// Helper modes of this test program, run as a second process by
// kernel_test::Child: the environment names the mode and the kernel object,
// and the mode runs before any test does.
#include <platform/utf8.h>
#include <win/kernel.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Blocks until the test closes our input.
void awaitFinish() {
  char c;
  while (::read(STDIN_FILENO, &c, 1) > 0) {
  }
}

DWORD sleepForEver(LPVOID) {
  Sleep(INFINITE);
  return 0;
}

int runMode(const std::string& mode, const std::wstring& name) {
  if (mode == "probe-mutex") {  // exit code: the last error of CreateMutexW
    if (!CreateMutexW(nullptr, TRUE, name.c_str())) return 100;
    return static_cast<int>(GetLastError());
  }
  if (mode == "hold-mutex") {  // owns the mutex until told to finish
    if (!CreateMutexW(nullptr, TRUE, name.c_str())) return 100;
    say(std::to_string(GetLastError()));
    awaitFinish();
    return 0;
  }
  if (mode == "set-event") {  // exit code: 0, or the last error of OpenEventW
    HANDLE event = OpenEventW(EVENT_ALL_ACCESS, TRUE, name.c_str());
    if (!event) return static_cast<int>(GetLastError());
    SetEvent(event);
    CloseHandle(event);
    return 0;
  }
  if (mode == "wait-event") {  // creates an auto-reset event and reports its wait
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, name.c_str());
    if (!event) return 100;
    say(std::to_string(GetLastError()));
    say(std::to_string(WaitForSingleObject(event, 20000)));
    return 0;
  }
  if (mode == "exit-with-running-threads") {  // the process ends while its threads still run
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    CloseHandle(CreateThread(nullptr, 0, sleepForEver, nullptr, 0, nullptr));
    CloseHandle(CreateThread(
        nullptr, 0, [](LPVOID e) { return WaitForSingleObject(static_cast<HANDLE>(e), INFINITE); }, event, 0, nullptr));
    Sleep(20);
    return 0;
  }
  return 101;
}

const bool childModeRan = [] {
  const char* mode = std::getenv("KERNEL_TEST_CHILD");
  if (!mode) return false;
  const char* name = std::getenv("KERNEL_TEST_OBJECT");
  std::exit(runMode(mode, platform::fromUtf8(name ? name : "")));
}();

}  // namespace
