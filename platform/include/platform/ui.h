// The UI layer's own interface: the contract between dialogs and control
// classes, the scripted user that tests and the on-screen front end drive
// the UI with, and the visible forms of a window (text dump, PNG).
// The Win32 and MFC names live in win/dialogs.h and win/afx*.h.
#pragma once

#include <win/dialogs.h>
#include <win/user.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// --- Messages every control class of the layer handles ----------------------
// Both lie in the WM_APP range, at its top, away from the programs' own.

// The user chose item `wParam` (list, combo, tab, tree, list view: the index
// in the control's current order; a tree counts its visible items from the
// top). The control selects it and sends exactly the notifications Windows
// sends for a user's choice (CBN_SELCHANGE, LBN_SELCHANGE, TCN_SELCHANGING/
// TCN_SELCHANGE, TVN_SELCHANGING/TVN_SELCHANGED, LVN_ITEMCHANGED...). Returns
// TRUE when the choice was made, FALSE for an index out of range or a control
// that refuses it (disabled, or TCN_SELCHANGING said no).
constexpr UINT PLATFORM_WM_USER_CHOOSE = 0xBF00;

// Appends the control's items for a text dump: lParam points to a
// std::vector<std::wstring>; one line per item, without indentation, such as
// "[1] Letter (data 1) selected". Returns TRUE when the control has items to
// show (a class that does not handle it has none).
constexpr UINT PLATFORM_WM_DUMP_ITEMS = 0xBF01;

// Drawing: a window draws itself for a picture on WM_PRINTCLIENT (wParam the
// HDC, lParam PRF_CLIENT), its client area at the DC's origin, clipped to it.
// Children are drawn afterwards by the layer, each at its own place. Such a
// class gets no WM_PAINT for a picture unless a program subclassed it.
constexpr UINT WM_PRINTCLIENT = 0x0318;
constexpr LPARAM PRF_CLIENT = 0x00000004;

namespace platform::ui {

// --- Dialogs and message boxes as the layer sees them --------------------------
// The template id a dialog was made from (0 for a named template, a message
// box or a window that is no dialog).
int dialogTemplateId(HWND hwnd);

struct MessageBoxInfo {
  std::wstring text;
  std::wstring caption;
  UINT type = 0;                             // the MB_* flags given
  UINT icon() const { return type & 0xF0; }  // MB_ICONHAND, MB_ICONQUESTION...
  std::vector<std::wstring> buttons;         // captions in order, without '&'
};
bool isMessageBox(HWND hwnd);
// What a message box shows; nothing for another window.
std::optional<MessageBoxInfo> messageBoxInfo(HWND hwnd);

// --- The shell, as the tests see it -----------------------------------------------
struct TrayIcon {
  HWND hwnd;
  UINT id;
  UINT callbackMessage;
  HICON icon;
  std::wstring tip;
};
// The notification-area icons now shown, in the order they were added.
std::vector<TrayIcon> trayIcons();
// While the shell is not running, Shell_NotifyIconW fails (it runs at start).
void setShellRunning(bool running);
// The shell ends (its icons go) and starts again, then "TaskbarCreated" is
// posted to every top-level window, as after a crash of the desktop's shell.
void simulateShellRestart();

struct ShellExecution {
  std::wstring verb, file, parameters, directory;
  int show = 0;
  bool launched = false;  // handed to xdg-open
};
std::vector<ShellExecution> shellExecutions();
struct HelpRequest {
  std::wstring file;
  UINT command = 0;
  DWORD_PTR data = 0;
};
std::vector<HelpRequest> helpRequests();
void clearShellRecords();

// How many times MessageBeep sounded (there is no speaker; tests count).
unsigned beeps();

// The clipboard's Unicode text (nothing when it holds none); setting it
// replaces the clipboard's content, as a copy in another program would.
void setClipboardText(std::wstring_view text);
std::optional<std::wstring> clipboardText();

// --- Visible forms of a window ------------------------------------------------
// A text dump of a window and everything in it, one line per window, indented
// two blanks per level: class, id (for a child), "text", then its state
// (hidden, disabled, focus, checked, default) and, indented below it, the
// items its class shows (PLATFORM_WM_DUMP_ITEMS), e.g.
//   #32770 "Sample"
//     Edit id=1000 "42" focus
//       limit 8
//     Button id=1 "OK" default
std::wstring dump(HWND window);

// A picture of the window with its children in a plain Windows look: the
// frame and caption bar of a top-level window with a caption (drawn by the
// layer), then each window's client area as its class draws it on
// WM_PRINTCLIENT and as the window paints it on WM_PAINT (its BeginPaint
// hands out the picture's DC), children over their parents, hidden ones left
// out. The DC draws on a surface of the picture's size; DeleteDC releases it.
HDC render(HWND window);
bool savePng(HWND window, const std::filesystem::path& file);
// Whether the window was made invalid (InvalidateRect) and has not painted since.
bool isInvalid(HWND hwnd);

// --- The scripted user -------------------------------------------------------
// Acts as a person at the keyboard and mouse would: through the controls'
// own messages and the message queue, so notifications, WM_CHAR filters,
// PreTranslateMessage and the dialog keys all run. Nothing reaches a window
// the user could not reach: a hidden or disabled control, or one in a
// disabled window (the owner of a modal dialog), refuses the action (false).
// After each action, what it posted is handled (on the calling thread when
// the window is its own, else the call waits until that thread is idle).

// A control of `window` (at any depth): by id, or by its caption, compared
// without the mnemonic marks ("&Yes" is "Yes"). Null when there is none.
HWND findControl(HWND window, int id);
HWND findControl(HWND window, std::wstring_view caption);

// Clicks a control: a button gets the focus and BM_CLICK (so BN_CLICKED goes
// to its parent as for a mouse click); another control gets a mouse press and
// release at its centre.
bool click(HWND control);
bool click(HWND window, int id);
bool click(HWND window, std::wstring_view caption);
// Presses the left button at `from` (client coordinates of the window), moves
// the mouse in `steps` even steps to `to` with the button held, and releases
// it there, as a person drags.
bool drag(HWND window, POINT from, POINT to, int steps = 4);

// The mouse at a point of the control's client area: a button pressed
// (pressed again quickly: a double click, which a class with CS_DBLCLKS
// hears as WM_LBUTTONDBLCLK), the mouse moved while it is held, the button
// released. A drag is a press, moves and a release, all to the control that
// got the press (the on-screen front end sends the X server's mouse here).
// While a pop-up holds the mouse capture (a combo box's dropped list), each
// action goes to it instead, at the same point of the screen, as the capture
// takes the mouse on Windows: a press elsewhere closes the list.
enum class Mouse { Press, DoublePress, Move, Release };
enum class MouseButton { Left, Right };
bool mouse(HWND control, Mouse action, POINT at, MouseButton button = MouseButton::Left);

// The user clicks a notification-area icon: its owner is posted the icon's
// callback message for the press and then for the release, as the shell
// posts them. False when no such icon is shown.
bool clickTrayIcon(HWND owner, UINT id, MouseButton button = MouseButton::Left);

// The user chooses item `index` of a list, combo box, tab, tree or list view
// (PLATFORM_WM_USER_CHOOSE).
bool userChoose(HWND control, int index);

// Gives the control the focus (as a click into it would) and types the text
// key by key: WM_KEYDOWN/WM_KEYUP through the queue on a US layout (with
// Shift where the character needs it), so TranslateMessage makes the WM_CHARs;
// characters no key gives arrive as WM_CHAR alone. "\r" is Enter, "\b"
// Backspace, "\t" Tab.
bool type(HWND control, std::wstring_view text);
// One key press to the window that has the focus on the calling thread (or
// to `target`), with the modifiers held: VK_RETURN, VK_ESCAPE, VK_TAB...
enum Modifier : unsigned { kNone = 0, kShift = 1, kControl = 2, kAlt = 4 };
bool pressKey(int virtualKey, unsigned modifiers = kNone);
bool pressKey(HWND target, int virtualKey, unsigned modifiers = kNone);

// Answers a message box (or any dialog) with the button of that id.
bool answer(HWND box, int buttonId);
// The close box of a window's caption (WM_SYSCOMMAND SC_CLOSE, which sends
// WM_CLOSE), and Alt+F4 to the window; both refused while the Close item of
// the window's system menu is disabled.
bool close(HWND window);
bool altF4(HWND window);
// Chooses an item of the window's system menu (WM_SYSCOMMAND with its id);
// refused for a missing or disabled item.
bool chooseSystemMenuItem(HWND window, UINT id);

// The open top-level dialogs and message boxes of the process, newest first.
std::vector<HWND> openDialogs();
std::vector<HWND> openMessageBoxes();

// Handles what is due on the calling thread; with a thread id, waits (up to
// `realTimeout`) until that UI thread is idle.
void waitIdle();
bool waitIdle(DWORD threadId, std::chrono::milliseconds realTimeout = std::chrono::seconds(10));

// --- Hooks that run when a window opens --------------------------------------
// A hook runs its action when a dialog or message box that it matches is
// ready: shown, initialised, its owner disabled, before its modal loop runs
// (so also when it opens inside another modal loop or a timer handler). With
// `AtIdle` the action waits until the window's modal loop first has nothing
// to do. The action may act on the window with the functions above.
struct Match {
  int templateId = 0;          // a dialog made from this template id
  std::wstring caption;        // or a dialog or message box with this caption
  bool anyMessageBox = false;  // or any message box
  static Match dialog(int id) { return {id, {}, false}; }
  static Match titled(std::wstring caption) { return {0, std::move(caption), false}; }
  static Match messageBox() { return {0, {}, true}; }
  bool matches(HWND hwnd) const;
};
enum class When { Ready, AtIdle };
enum class Times { Once, Always };

class Hook {
 public:
  Hook(Match match, std::function<void(HWND)> action, Times times = Times::Once, When when = When::Ready);
  ~Hook();
  Hook(const Hook&) = delete;
  Hook& operator=(const Hook&) = delete;
  int runs() const;  // how often the action ran

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

// While it lives, answers every message box that opens with `answerWith`,
// or with OK where the box has no such button, and keeps what each showed,
// in order.
class AnsweredBoxes {
 public:
  AnsweredBoxes()
      : hook_(
            Match::messageBox(),
            [this](HWND box) {
              if (auto info = messageBoxInfo(box)) shown.push_back(std::move(*info));
              if (!answer(box, answerWith)) answer(box, IDOK);
            },
            Times::Always) {}
  std::vector<std::wstring> texts() const {
    std::vector<std::wstring> result;
    for (const MessageBoxInfo& box : shown) result.push_back(box.text);
    return result;
  }

  std::vector<MessageBoxInfo> shown;
  int answerWith = IDOK;

 private:
  Hook hook_;
};

}  // namespace platform::ui
