// A scan engine for the dialog's tests: the engine's 14 exports, answering as
// the test scripts them (through the Script* exports), and a log of the calls.
#include <win/kernel.h>
#include <win/user.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <fstream>
#include <ios>
#include <mutex>
#include <string>

#include <platform/files.h>
#include <platform/utf8.h>
#include <win/files.h>

#define ENGINE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr unsigned kScanNotify = 3027;

struct Script {
  std::mutex mutex;
  std::condition_variable cancelled;
  std::string log;
  int portResult = 1, portBusy = 0, portFault = 0, portCaps = 0x86;
  std::deque<std::array<uint8_t, 13>> deviceStatus;  // byte 12: the call's result
  int startResult = 0;
  bool postTerminal = true;
  int waitForCancelFromPage = 0;  // 0: no page waits
  int pagesStarted = 0;
  std::string throwingCall;  // the export that throws once its calls to skip are made
  int callsToSkip = 0;
  std::string blockingCall;  // the export that waits once its calls to skip are made
  int blockSkip = 0;
  bool blocked = false, released = false;
  std::condition_variable blockChanged;
  bool cancelRequested = false;
  int cancels = 0;  // every CancelJob counted: ends a wait it meets
  int cancelNoJob = 0;
  int finishCode = 0;
  HWND notify = nullptr;
  std::wstring output;
};

Script& script() {
  static Script s;
  return s;
}

void Log(const std::string& call) {
  std::lock_guard lock(script().mutex);
  script().log += call + ";";
}

// Throws as the file stream of a failing reader does, when `call` is scripted to.
void MaybeThrow(const std::string& call) {
  {
    std::lock_guard lock(script().mutex);
    Script& s = script();
    if (s.throwingCall != call) return;
    if (s.callsToSkip-- > 0) return;
    s.throwingCall.clear();
  }
  throw std::ios_base::failure("basic_filebuf::underflow error reading the file: Is a directory");
}

// Waits as a call to a scanner that does not answer, when `call` is scripted
// to: until the test releases it, or for 20 s, so that a test whose release
// never comes fails instead of waiting for ever. As the engine's waits do,
// it ends at a CancelJob that comes while it waits: true then.
bool MaybeBlock(const std::string& call) {
  Script& s = script();
  std::unique_lock lock(s.mutex);
  if (s.blockingCall != call || s.blockSkip-- > 0) return false;
  s.blockingCall.clear();
  s.blocked = true;
  s.released = false;
  s.blockChanged.notify_all();
  const int cancels = s.cancels;
  s.blockChanged.wait_for(lock, std::chrono::seconds(20), [&] { return s.released || s.cancels != cancels; });
  s.blocked = false;
  return s.cancels != cancels;
}

constexpr int kCancelled = -150;

}  // namespace

ENGINE_EXPORT void ScriptReset() {
  Script& s = script();
  std::lock_guard lock(s.mutex);
  s.log.clear();
  s.portResult = 1, s.portBusy = 0, s.portFault = 0, s.portCaps = 0x86;
  s.deviceStatus.clear();
  s.startResult = 0, s.postTerminal = true, s.waitForCancelFromPage = 0, s.pagesStarted = 0, s.cancelRequested = false;
  s.throwingCall.clear(), s.callsToSkip = 0;
  s.blockingCall.clear(), s.blockSkip = 0, s.released = true;
  s.cancelNoJob = 0, s.finishCode = 0, s.cancels = 0;
}
ENGINE_EXPORT void ScriptPortStatus(int result, int busyAnswers, int fault, int caps) {
  std::lock_guard lock(script().mutex);
  script().portResult = result, script().portBusy = busyAnswers, script().portFault = fault, script().portCaps = caps;
}
// Queued device states; the last one repeats.
ENGINE_EXPORT void ScriptDeviceStatus(int result, int state, int adfPaper, int errors) {
  std::lock_guard lock(script().mutex);
  std::array<uint8_t, 13> status{};
  status[3] = static_cast<uint8_t>(state), status[6] = static_cast<uint8_t>(adfPaper);
  status[7] = static_cast<uint8_t>(errors), status[12] = static_cast<uint8_t>(-result);
  script().deviceStatus.push_back(status);
}
// From page `waitForCancelFromPage` on (1 the first; 0 none), a page lasts until it is cancelled.
ENGINE_EXPORT void ScriptStartScan(int result, int postTerminal, int waitForCancelFromPage) {
  std::lock_guard lock(script().mutex);
  script().startResult = result, script().postTerminal = postTerminal;
  script().waitForCancelFromPage = waitForCancelFromPage;
}
// The export named `call` throws, as a library failing inside it would, once
// after `skip` calls that answer as scripted.
ENGINE_EXPORT void ScriptThrow(const char* call, int skip) {
  std::lock_guard lock(script().mutex);
  script().throwingCall = call, script().callsToSkip = skip;
}
// The export named `call` waits for the scanner once after `skip` calls
// that answer at once, until ScriptRelease.
ENGINE_EXPORT void ScriptBlock(const char* call, int skip) {
  std::lock_guard lock(script().mutex);
  script().blockingCall = call, script().blockSkip = skip;
}
// Waits (in real time, up to `ms`) until the scripted call waits; 1 then, else 0.
ENGINE_EXPORT int ScriptAwaitBlocked(int ms) {
  Script& s = script();
  std::unique_lock lock(s.mutex);
  return s.blockChanged.wait_for(lock, std::chrono::milliseconds(ms), [&] { return s.blocked; }) ? 1 : 0;
}
ENGINE_EXPORT void ScriptRelease() {
  std::lock_guard lock(script().mutex);
  script().released = true;
  script().blockChanged.notify_all();
}
ENGINE_EXPORT void ScriptCancel(int noJobAnswers) {
  std::lock_guard lock(script().mutex);
  script().cancelNoJob = noJobAnswers;
}
ENGINE_EXPORT void ScriptFinish(int code) {
  std::lock_guard lock(script().mutex);
  script().finishCode = code;
}
ENGINE_EXPORT int ScriptLog(char* buffer, int size) {
  std::lock_guard lock(script().mutex);
  const std::string& log = script().log;
  if (size > 0) {
    const size_t n = std::min(log.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, log.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int>(log.size());
}

ENGINE_EXPORT int SetPortName(int ignored, const wchar_t* port) {
  Log("SetPortName(" + std::to_string(ignored) + "," + platform::toUtf8(port ? port : L"(null)") + ")");
  return port && !MaybeBlock("SetPortName") ? 0 : -40;
}
ENGINE_EXPORT int OpenPort() {
  Log("OpenPort");
  return MaybeBlock("OpenPort") ? kCancelled : 0;
}
ENGINE_EXPORT void ClosePort() { Log("ClosePort"); }
ENGINE_EXPORT int SetParameters(HWND notify, int left, int top, int width, int height, int resolution, int pixelType,
                                int source, int duplex, int back, int jpeg, int format, const wchar_t* path) {
  char text[200];
  std::snprintf(text, sizeof text, "SetParameters(%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d)", left, top, width, height,
                resolution, pixelType, source, duplex, back, jpeg, format);
  Log(text);
  std::lock_guard lock(script().mutex);
  script().notify = notify;
  script().output = path ? path : L"";
  script().cancelRequested = false;
  return 0;
}
ENGINE_EXPORT int StartScan() {
  Log("StartScan");
  MaybeThrow("StartScan");
  Script& s = script();
  std::unique_lock lock(s.mutex);
  const int page = ++s.pagesStarted;
  // A page that never sees its cancel ends as the engine's time-out, so that a
  // test of the cancel fails instead of waiting for ever.
  constexpr auto kCancelNeverCame = std::chrono::seconds(20);
  bool timedOut = false;
  if (s.waitForCancelFromPage > 0 && page >= s.waitForCancelFromPage)
    timedOut = !s.cancelled.wait_for(lock, kCancelNeverCame, [&] { return s.cancelRequested; });
  const int result = timedOut ? -32 : s.cancelRequested ? -150 : s.startResult;
  const HWND notify = s.notify;
  const std::wstring output = s.output;
  const bool post = s.postTerminal;
  lock.unlock();
  PostMessageW(notify, kScanNotify, 1, 100);
  if (result == 0) std::ofstream(platform::hostPath(output), std::ios::binary) << "scripted page";
  if (post) PostMessageW(notify, kScanNotify, result == 0 ? 2 : 3, result);
  return result;
}
ENGINE_EXPORT int ScanFinish() {
  Log("ScanFinish");
  std::lock_guard lock(script().mutex);
  return script().finishCode;
}
ENGINE_EXPORT int CancelJob() {
  Log("CancelJob");
  MaybeBlock("CancelJob");
  Script& s = script();
  std::lock_guard lock(s.mutex);
  ++s.cancels;
  s.blockChanged.notify_all();
  if (s.cancelNoJob > 0) {
    --s.cancelNoJob;
    return -7;
  }
  s.cancelRequested = true;
  s.cancelled.notify_all();
  return 0;
}
ENGINE_EXPORT int GetStatusFromSpecialPort(uint8_t* status) {
  Log("GetStatusFromSpecialPort");
  const bool cancelled = MaybeBlock("GetStatusFromSpecialPort");
  Script& s = script();
  std::lock_guard lock(s.mutex);
  if (!s.portResult || cancelled) return 0;
  std::memset(status, 0, 80);
  status[4] = 0x20;
  status[5] = s.portBusy > 0 ? 1 : 0;
  if (s.portBusy > 0) --s.portBusy;
  status[12] = static_cast<uint8_t>(s.portCaps);
  status[13] = static_cast<uint8_t>(s.portFault);
  return 1;
}
ENGINE_EXPORT int GetDeviceStatus(uint8_t* status) {
  Log("GetDeviceStatus");
  MaybeThrow("GetDeviceStatus");
  if (MaybeBlock("GetDeviceStatus")) return kCancelled;
  Script& s = script();
  std::lock_guard lock(s.mutex);
  std::array<uint8_t, 13> next{0, 0, 0, 1, 0, 0, 1, 0};
  if (!s.deviceStatus.empty()) {
    next = s.deviceStatus.front();
    if (s.deviceStatus.size() > 1) s.deviceStatus.pop_front();
  }
  std::memcpy(status, next.data(), 12);
  return -static_cast<int>(next[12]);
}
ENGINE_EXPORT int CheckIPAddress(const wchar_t*) { return 0; }
ENGINE_EXPORT int GetUSBScannerDevice(wchar_t*, int) { return 0; }
ENGINE_EXPORT int GetIPv4ScannerDevice(wchar_t*, int) { return 0; }
ENGINE_EXPORT int GetIPv6ScannerDevice(wchar_t*, int) { return 0; }
ENGINE_EXPORT int QueryScannerStatus(int*, const wchar_t*, uint8_t*) { return 0; }
