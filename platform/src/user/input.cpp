// Input state: keys down, the cursor position, and the translation of
// key-downs into characters (a US layout, which is what the scripted user
// types on).
#include "state.h"

#include <array>
#include <atomic>

namespace platform::wm {
namespace {

// Indexed by virtual-key code. Each entry is atomic, so setKeyState can write and the message
// thread can read without a lock.
std::array<std::atomic<bool>, 256> keysDown{};
std::atomic<bool> capsLock{false};
std::mutex cursorMutex;
// Guarded by cursorMutex because both coordinates must be read and written together.
POINT cursor{0, 0};

// Codes outside 0–255 read as up instead of indexing past the array.
bool isDown(int vk) { return vk >= 0 && vk < 256 && keysDown[static_cast<std::size_t>(vk)]; }

struct Punctuation {
  int vk;
  wchar_t plain;
  wchar_t shifted;
};
// characterFor scans this table last, after letters and digits. Space, the numpad operators,
// Return, Backspace, Tab and Escape give the same character with or without Shift.
constexpr Punctuation kPunctuation[] = {
    {VK_OEM_1, L';', L':'},      {VK_OEM_PLUS, L'=', L'+'}, {VK_OEM_COMMA, L',', L'<'}, {VK_OEM_MINUS, L'-', L'_'},
    {VK_OEM_PERIOD, L'.', L'>'}, {VK_OEM_2, L'/', L'?'},    {VK_OEM_3, L'`', L'~'},     {VK_OEM_4, L'[', L'{'},
    {VK_OEM_5, L'\\', L'|'},     {VK_OEM_6, L']', L'}'},    {VK_OEM_7, L'\'', L'"'},    {VK_SPACE, L' ', L' '},
    {VK_MULTIPLY, L'*', L'*'},   {VK_ADD, L'+', L'+'},      {VK_SUBTRACT, L'-', L'-'},  {VK_DECIMAL, L'.', L'.'},
    {VK_DIVIDE, L'/', L'/'},     {VK_RETURN, L'\r', L'\r'}, {VK_BACK, L'\b', L'\b'},    {VK_TAB, L'\t', L'\t'},
    {VK_ESCAPE, 0x1B, 0x1B},
};

// The character a key gives, or 0 for keys that give none.
wchar_t characterFor(int vk) {
  const bool shift = isDown(VK_SHIFT);
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl with a letter gives a control character, e.g. Ctrl+C gives 'C' - 'A' + 1 = 3. With Alt
    // also down, the letter is typed as usual.
    if (isDown(VK_CONTROL) && !isDown(VK_MENU)) return static_cast<wchar_t>(vk - 'A' + 1);
    // Shift and Caps Lock cancel each other: Shift with Caps Lock on gives 'a'.
    bool upper = shift != capsLock.load();
    return static_cast<wchar_t>(upper ? vk : vk - 'A' + 'a');
  }
  // With Ctrl down, no key other than a letter gives a character.
  if (isDown(VK_CONTROL)) return 0;
  if (vk >= '0' && vk <= '9') {
    constexpr wchar_t kShiftedDigits[] = L")!@#$%^&*(";
    // Shift+'2' reads index 2 of the string and gives '@'.
    return shift ? kShiftedDigits[vk - '0'] : static_cast<wchar_t>(vk);
  }
  // Numpad digits ignore Shift.
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<wchar_t>(L'0' + (vk - VK_NUMPAD0));
  for (const auto& p : kPunctuation) {
    if (p.vk == vk) return shift ? p.shifted : p.plain;
  }
  return 0;
}

}  // namespace
}  // namespace platform::wm

using namespace platform::wm;

namespace platform {
void setKeyState(int virtualKey, bool down) {
  if (virtualKey >= 0 && virtualKey < 256) keysDown[static_cast<std::size_t>(virtualKey)] = down;
}
void setCapsLock(bool on) { capsLock = on; }
void setCursorPosition(int x, int y) {
  std::lock_guard lock(cursorMutex);
  cursor = {x, y};
}
}  // namespace platform

SHORT GetKeyState(int virtualKey) {
  // The high bit marks the key as down. The low bit is set only for VK_CAPITAL while Caps Lock is
  // on.
  SHORT result = isDown(virtualKey) ? static_cast<SHORT>(0x8000) : 0;
  if (virtualKey == VK_CAPITAL && capsLock) result = static_cast<SHORT>(result | 1);
  return result;
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  std::lock_guard lock(cursorMutex);
  *point = cursor;
  return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  switch (msg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      wchar_t c = characterFor(static_cast<int>(msg->wParam));
      if (c) {
        // Ahead of anything posted since, as the character of a key press
        // comes before the key's release.
        UINT charMessage = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
        postFront({msg->hwnd, charMessage, static_cast<WPARAM>(c), msg->lParam, msg->time, msg->pt});
      }
      // Key-downs count as translated even when characterFor gives 0 and nothing is posted.
      return TRUE;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      return TRUE;
    default:
      return FALSE;
  }
}
