// The shell pieces: notification-area icons, ShellExecute, HTML Help, global
// memory and the clipboard, each recorded for the tests.
#include <win/shell.h>

#include "ui_internal.h"

#include "../process/start.h"

#include <platform/files.h>
#include <platform/process.h>
#include <win/process.h>

#include <platform/utf8.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

// The spawned opener gets the program's own environment through this.
extern char** environ;

namespace {

// One mutex guards every record. While `running` is false, Shell_NotifyIconW refuses every call.
struct Shell {
  std::mutex mutex;
  bool running = true;
  std::vector<platform::ui::TrayIcon> icons;
  std::vector<platform::ui::ShellExecution> executions;
  std::vector<platform::ui::HelpRequest> help;
};

Shell& shell() {
  // The Shell is allocated and never destroyed, so calls made while static objects are being
  // destroyed still find it.
  static Shell& s = *new Shell;
  return s;
}

// The tooltip a record holds: 128 characters in the full record, 64 in the
// oldest one; always cut to what fits with its NUL.
std::wstring tipOf(const NOTIFYICONDATAW& data) {
  // The record's declared size chooses the capacity: a tip of 200 characters with no NUL, in a
  // full record, comes back as 127 characters.
  const size_t capacity = data.cbSize >= NOTIFYICONDATAW_V3_SIZE ? 128 : 64;
  const WCHAR* end = std::find(data.szTip, data.szTip + capacity, L'\0');
  return std::wstring(data.szTip, std::min<size_t>(static_cast<size_t>(end - data.szTip), capacity - 1));
}

bool isWebAddress(const std::wstring& file) {
  std::wstring lower = file;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](wchar_t c) { return std::towlower(c); });
  return lower.starts_with(L"http://") || lower.starts_with(L"https://");
}

bool desktopPresent() {
  // A desktop counts as present when either display variable is set and PLATFORM_HEADLESS is not
  // set at all.
  return (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) && !std::getenv("PLATFORM_HEADLESS");
}

constexpr ULONG_PTR kStarted = 42;  // the shell's answer for a start: any value above 32

// Hands an address to the desktop's opener; the address is one argument,
// never seen by a shell. Answers as the shell does: SE_ERR_NOASSOC without an
// opener, SE_ERR_OOM when no thread can be had to reap it (then it is stopped
// at once, so that no child is left unreaped).
ULONG_PTR openWithDesktop(const std::wstring& address) {
  const std::string url = platform::toUtf8(address);
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  // posix_spawnp searches PATH for the opener; failing to start it is reported as no association.
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return SE_ERR_NOASSOC;
  try {
    // The detached thread reaps the opener whenever it exits; nothing waits for it here.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  } catch (const std::system_error&) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return SE_ERR_OOM;
  }
  return kStarted;
}

std::wstring textOrEmpty(LPCWSTR text) { return text ? text : L""; }

// --- Global memory --------------------------------------------------------------------

struct GlobalBlock {
  // The handle GlobalAlloc returns is the address of one of these.
  std::vector<BYTE> bytes;
};

struct GlobalMemory {
  std::mutex mutex;
  // The registry lets every global-memory call tell a live handle from one never allocated or
  // already freed.
  std::set<GlobalBlock*> blocks;
};

GlobalMemory& globals() {
  static GlobalMemory& g = *new GlobalMemory;
  return g;
}

// Null for a handle that is not live.
GlobalBlock* blockOf(HGLOBAL memory) {
  auto* block = reinterpret_cast<GlobalBlock*>(memory);
  std::lock_guard lock(globals().mutex);
  return globals().blocks.count(block) ? block : nullptr;
}

// --- The clipboard ---------------------------------------------------------------------

struct Clipboard {
  std::mutex mutex;
  DWORD openBy = 0;  // the thread that has it open
  // One handle per format, and the clipboard owns each of them: emptying it or replacing a format
  // frees the handle.
  std::map<UINT, HGLOBAL> data;
};

Clipboard& clipboard() {
  static Clipboard& c = *new Clipboard;
  return c;
}

// The caller holds c.mutex. GlobalFree then takes the global-memory mutex, so the lock order is
// clipboard first, then global memory.
void emptyLocked(Clipboard& c) {
  for (auto& [format, memory] : c.data) GlobalFree(memory);
  c.data.clear();
}

}  // namespace

// --- Notification-area icons ---------------------------------------------------------

BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data) {
  if (!data || data->cbSize < NOTIFYICONDATAW_V1_SIZE) return FALSE;
  auto& s = shell();
  std::lock_guard lock(s.mutex);
  if (!s.running) return FALSE;
  // An icon is known by its window and uID together.
  auto it = std::find_if(s.icons.begin(), s.icons.end(),
                         [&](const auto& icon) { return icon.hwnd == data->hWnd && icon.id == data->uID; });
  // Only the fields named in uFlags change; the others keep their values.
  auto apply = [&](platform::ui::TrayIcon& icon) {
    if (data->uFlags & NIF_MESSAGE) icon.callbackMessage = data->uCallbackMessage;
    if (data->uFlags & NIF_ICON) icon.icon = data->hIcon;
    if (data->uFlags & NIF_TIP) icon.tip = tipOf(*data);
  };
  switch (message) {
    case NIM_ADD: {
      // Adding an icon that already exists fails.
      if (it != s.icons.end()) return FALSE;
      platform::ui::TrayIcon icon{data->hWnd, data->uID, 0, nullptr, {}};
      apply(icon);
      s.icons.push_back(icon);
      return TRUE;
    }
    case NIM_MODIFY:
      if (it == s.icons.end()) return FALSE;
      apply(*it);
      return TRUE;
    case NIM_DELETE:
      if (it == s.icons.end()) return FALSE;
      s.icons.erase(it);
      return TRUE;
    // Any other message, NIM_SETFOCUS among them, fails.
    default:
      return FALSE;
  }
}

// --- Launching and help --------------------------------------------------------------

namespace {

// Launches `file` as the shell does; the shell's answer (above 32 when
// started) and, for a started program, its process handle.
ULONG_PTR execute(LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int show, HANDLE* process) {
  // Every call is recorded, including those that fail, with launched false unless something
  // started.
  platform::ui::ShellExecution record{
      textOrEmpty(verb), textOrEmpty(file), textOrEmpty(parameters), textOrEmpty(directory), show, false};
  ULONG_PTR answer = kStarted;
  // An address is tried before the verb check, so every verb opens it.
  if (isWebAddress(record.file)) {
    // Without a desktop and its opener nothing opens the address.
    answer = desktopPresent() ? openWithDesktop(record.file) : SE_ERR_NOASSOC;
    record.launched = answer > 32;
  } else if (!record.verb.empty() && record.verb != L"open" && record.verb != L"runas") {
    answer = SE_ERR_NOASSOC;
  } else if (const auto program = platform::process::resolve(record.file); program.empty()) {
    // A file that resolves to no program is not found, unless the resolver reports a bad
    // executable format.
    answer = GetLastError() == ERROR_BAD_EXE_FORMAT ? SE_ERR_NOASSOC : SE_ERR_FNF;
  } else if (const auto folder = platform::process::workingFolder(record.directory.c_str()); !folder) {
    answer = SE_ERR_PNF;
  } else {
    // The file itself is passed as the first argument, followed by the split parameters.
    std::vector<std::wstring> arguments{record.file};
    for (auto& entry : platform::splitCommandLine(record.parameters)) arguments.push_back(std::move(entry));
    DWORD processId = 0;
    HANDLE started = platform::process::start(program, arguments, *folder, processId);
    record.launched = started != nullptr;
    if (!started)
      answer = GetLastError() == ERROR_FILE_NOT_FOUND      ? SE_ERR_FNF
               : GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? SE_ERR_OOM
               : GetLastError() == ERROR_BAD_EXE_FORMAT    ? SE_ERR_NOASSOC
                                                           : SE_ERR_ACCESSDENIED;
    else if (process)
      *process = started;
    else
      CloseHandle(started);
  }
  std::lock_guard lock(shell().mutex);
  shell().executions.push_back(std::move(record));
  return answer;
}

}  // namespace

HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int show) {
  // The answer is returned as the HINSTANCE, which callers compare with 32.
  return reinterpret_cast<HINSTANCE>(execute(verb, file, parameters, directory, show, nullptr));
}

BOOL ShellExecuteExW(LPSHELLEXECUTEINFOW info) {
  // A structure of any other size is refused before anything is recorded.
  if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // hProcess is cleared first, so it is null on every failure.
  info->hProcess = nullptr;
  HANDLE process = nullptr;
  const ULONG_PTR answer = execute(info->lpVerb, info->lpFile, info->lpParameters, info->lpDirectory, info->nShow,
                                   (info->fMask & SEE_MASK_NOCLOSEPROCESS) ? &process : nullptr);
  info->hInstApp = reinterpret_cast<HINSTANCE>(answer);
  if (answer <= 32) {
    // The shell's answer is mapped back to an error code; any other failure reads as access
    // denied.
    SetLastError(answer == SE_ERR_FNF       ? ERROR_FILE_NOT_FOUND
                 : answer == SE_ERR_PNF     ? ERROR_PATH_NOT_FOUND
                 : answer == SE_ERR_NOASSOC ? ERROR_NO_ASSOCIATION
                 : answer == SE_ERR_OOM     ? ERROR_NOT_ENOUGH_MEMORY
                                            : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  info->hProcess = process;
  return TRUE;
}

HWND HtmlHelpW(HWND, LPCWSTR file, UINT command, DWORD_PTR data) {
  std::lock_guard lock(shell().mutex);
  shell().help.push_back({textOrEmpty(file), command, data});
  // Nothing is shown; the request is only recorded, and no help window exists to return.
  return nullptr;
}

// --- Global memory ---------------------------------------------------------------------

HGLOBAL GlobalAlloc(UINT, SIZE_T bytes) {
  // The flags are ignored, and the block is zero-filled, so its bytes read 0 until they are
  // written.
  auto* block = new GlobalBlock{std::vector<BYTE>(bytes, 0)};
  std::lock_guard lock(globals().mutex);
  globals().blocks.insert(block);
  return reinterpret_cast<HGLOBAL>(block);
}

LPVOID GlobalLock(HGLOBAL memory) {
  // No lock count is kept: each call hands back the same pointer to the block's bytes.
  GlobalBlock* block = blockOf(memory);
  return block ? block->bytes.data() : nullptr;
}

BOOL GlobalUnlock(HGLOBAL memory) {
  SetLastError(blockOf(memory) ? NO_ERROR : ERROR_INVALID_HANDLE);
  return FALSE;  // no lock count is kept: the block is always unlocked
}

SIZE_T GlobalSize(HGLOBAL memory) {
  GlobalBlock* block = blockOf(memory);
  return block ? block->bytes.size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
  auto* block = reinterpret_cast<GlobalBlock*>(memory);
  {
    std::lock_guard lock(globals().mutex);
    // An unknown or already-freed handle is returned unchanged, which counts as failure; null
    // means it was freed.
    if (!globals().blocks.erase(block)) return memory;
  }
  delete block;
  return nullptr;
}

// --- The clipboard ---------------------------------------------------------------------

BOOL OpenClipboard(HWND) {
  auto& c = clipboard();
  std::lock_guard lock(c.mutex);
  // The thread that already holds the clipboard may open it again; any other thread fails until it
  // is closed.
  if (c.openBy && c.openBy != GetCurrentThreadId()) return FALSE;
  c.openBy = GetCurrentThreadId();
  return TRUE;
}

BOOL CloseClipboard() {
  auto& c = clipboard();
  std::lock_guard lock(c.mutex);
  if (c.openBy != GetCurrentThreadId()) return FALSE;
  c.openBy = 0;
  return TRUE;
}

BOOL EmptyClipboard() {
  auto& c = clipboard();
  std::lock_guard lock(c.mutex);
  if (c.openBy != GetCurrentThreadId()) return FALSE;
  emptyLocked(c);
  return TRUE;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  auto& c = clipboard();
  std::lock_guard lock(c.mutex);
  // Asking whether a format is there does not need the clipboard to be open.
  return c.data.count(format) ? TRUE : FALSE;
}

HANDLE GetClipboardData(UINT format) {
  auto& c = clipboard();
  std::lock_guard lock(c.mutex);
  if (c.openBy != GetCurrentThreadId()) return nullptr;
  auto it = c.data.find(format);
  return it == c.data.end() ? nullptr : it->second;
}

HANDLE SetClipboardData(UINT format, HANDLE memory) {
  auto& c = clipboard();
  std::lock_guard lock(c.mutex);
  // Only a thread that opened the clipboard may set data, and only with a live handle from
  // GlobalAlloc.
  if (c.openBy != GetCurrentThreadId() || !blockOf(static_cast<HGLOBAL>(memory))) return nullptr;
  // The handle a format held before is freed, unless it is the same one handed in again.
  if (auto it = c.data.find(format); it != c.data.end() && it->second != memory) GlobalFree(it->second);
  c.data[format] = static_cast<HGLOBAL>(memory);
  return memory;
}

namespace platform::ui {

std::vector<TrayIcon> trayIcons() {
  std::lock_guard lock(shell().mutex);
  return shell().icons;
}

// The icon is looked up under the mutex, and the messages are posted after it is released. wParam
// is the icon's id and lParam the mouse message, and nothing waits for them to be handled.
bool clickTrayIcon(HWND owner, UINT id, MouseButton button) {
  UINT callback = 0;
  {
    std::lock_guard lock(shell().mutex);
    const auto& icons = shell().icons;
    auto it =
        std::find_if(icons.begin(), icons.end(), [&](const TrayIcon& i) { return i.hwnd == owner && i.id == id; });
    if (it == icons.end()) return false;
    callback = it->callbackMessage;
  }
  if (callback == 0) return true;  // an icon added without NIF_MESSAGE tells nobody
  const bool right = button == MouseButton::Right;
  PostMessageW(owner, callback, id, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN);
  PostMessageW(owner, callback, id, right ? WM_RBUTTONUP : WM_LBUTTONUP);
  return true;
}

void setShellRunning(bool running) {
  std::lock_guard lock(shell().mutex);
  shell().running = running;
  // Stopping the shell forgets every icon, as a notification area that restarts does.
  if (!running) shell().icons.clear();
}

void simulateShellRestart() {
  setShellRunning(false);
  setShellRunning(true);
  // RegisterWindowMessageW gives the same message for the same name, so programs waiting for
  // "TaskbarCreated" recognise it and can add their icons again.
  const UINT created = RegisterWindowMessageW(L"TaskbarCreated");
  for (HWND hwnd : topLevelWindows()) PostMessageW(hwnd, created, 0, 0);
}

std::vector<ShellExecution> shellExecutions() {
  std::lock_guard lock(shell().mutex);
  return shell().executions;
}

std::vector<HelpRequest> helpRequests() {
  std::lock_guard lock(shell().mutex);
  return shell().help;
}

void clearShellRecords() {
  std::lock_guard lock(shell().mutex);
  shell().executions.clear();
  shell().help.clear();
}

void setClipboardText(std::wstring_view text) {
  // One extra character is allocated; the block is zero-filled, so the NUL after the copied text
  // is already there.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  std::memcpy(GlobalLock(memory), text.data(), text.size() * sizeof(wchar_t));
  auto& c = clipboard();
  std::lock_guard lock(c.mutex);
  // The clipboard need not be open here; the handles already held are freed before the text
  // replaces them.
  emptyLocked(c);
  c.data[CF_UNICODETEXT] = memory;
}

std::optional<std::wstring> clipboardText() {
  auto& c = clipboard();
  std::lock_guard lock(c.mutex);
  auto it = c.data.find(CF_UNICODETEXT);
  if (it == c.data.end()) return std::nullopt;
  const auto* text = static_cast<const wchar_t*>(GlobalLock(it->second));
  const size_t capacity = GlobalSize(it->second) / sizeof(wchar_t);
  // The text ends at the first NUL, or at the end of the block when there is none.
  return std::wstring(text, std::find(text, text + capacity, L'\0'));
}

}  // namespace platform::ui
