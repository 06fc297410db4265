// A program for the on-screen tests of the layer (display_test.cpp): it plays
// one scene of windows on the display it is given (DISPLAY), says what
// happened on its standard output, a line each, and takes the test's
// commands from its standard input, a line each, on its UI thread (also
// inside a message box's loop). Its windows are "Owner", "Other" and the
// message boxes' captions.
//
//   display-scene far-corner  an owner at 1180,960 and a message box on it
//                             (OK, Cancel); says "cancel X Y", where its Cancel
//                             button's centre lies in its client area
//   display-scene unowned     a window centred by CenterWindow without an
//                             owner, then a message box without one
//   display-scene owned       an owner and its message box (OK, Cancel), the
//                             box shown in the refresh that shows the owner;
//                             commands: minimize, restore, forward (the owner
//                             brought forward as Tavrin does on an error),
//                             other (a window of its own comes forward)
//   display-scene update      a window shown (UpdateWindow) before the thread
//                             works on without its loop until the input ends
//   display-scene owner-after-box  a window "Owned" owned by a hidden owner
//                             shown and brought to the screen (UpdateWindow),
//                             then its owner likewise; says "shown"
//   display-scene moves       an owner that says each WM_MOVE ("moved X Y");
//                             commands: box (a message box on it), box-on-move
//                             (its next WM_MOVE shows a message box "Moved")
//   display-scene combo       a disabled owner and its window "Combo" in the
//                             screen's bottom right corner, with a drop-down
//                             list (five items, dropped 200 pixels wide) at
//                             client 150,90, 140 wide, given 120 high; says
//                             "chose N" at each choice; commands:
//                             forward (as for owned), raise (the owner put
//                             on top, not activated), list (says "list L T
//                             R B" of the dropped list, or "no list"), field
//                             (as for handler-A)
//   display-scene handler-A   a window "Handler" at 100,100 (300x200) with a
//                             drop-down list (five items) at client 20,20,
//                             150 wide, given 120 high, whose parent says
//                             each notice of it ("notice CODE") and then
//                             acts (A): on CBN_SELCHANGE, destroy (the combo
//                             box), destroy-dialog (its window) or replace
//                             (by a new one of the same id); on
//                             CBN_DROPDOWN, redrop (CB_SHOWDROPDOWN to it);
//                             on CBN_SELENDCANCEL, cancel-destroy (its
//                             window); on CBN_CLOSEUP, closeup-destroy (its
//                             window) or closeup-box (a message box "Closed
//                             up" on its window); none; commands: hide (its
//                             window), field (says "field L T R B" of the
//                             combo box)
//   display-scene session     an owner with its message box "Session box";
//                             the owner says "query" at WM_QUERYENDSESSION,
//                             "end N" at WM_ENDSESSION (N: wParam) and
//                             "destroyed" at WM_DESTROY, where it shows a
//                             message box of its own ("told N": its answer)
//                             and ends the program with code 4
//   display-scene tray        a notification-area icon "Scene icon" of a
//                             hidden window, and no window on the screen
//   display-scene windowless  no window on the screen, only the one that
//                             takes the commands; commands: owner (shows an
//                             owner that ends as the session scene's does),
//                             nested (in the handler of the command, a
//                             message box "Nested box" on the owner; then
//                             says "alive N", N: whether the owner is still
//                             there, and shows another, "After the box"),
//                             yes-no (a message box "Yes or no" on the owner
//                             with Yes and No)
//   display-scene unseen      an owner as the session scene's, without the
//                             box, shown before the loop first runs (so not
//                             yet on the screen): says "shown", and the loop
//                             runs once a line comes in
//   display-scene moved-opens-A  an owner, then "Other" over it at 200,150
//                             (500x300); the first time the owner is moved,
//                             its WM_MOVE opens a window "New" at 300,200 (A:
//                             unowned, or owned by Other) and says "made"
//   display-scene moved-brings-A  an owner, a window "Third", its box "Box",
//                             the box's own box "Inner", and "Other" over
//                             them all; the first time the owner is moved,
//                             its WM_MOVE brings forward (A): raise (Third
//                             put on top, not activated), activate (Third
//                             activated) or activate-box (Box activated); or
//                             takes away: hide (Third hidden) or destroy-box
//                             (Box destroyed, and so Inner); and says
//                             "brought"
//   display-scene flash       an owner at 100,100 (600x400) with a square of
//                             40x40 at 100,100 of its client area; command
//                             flash: the square turns red, then green, and
//                             so on, its rectangle alone invalidated;
//                             frame-ticks N: a frame of 1 pixel around
//                             200,150-400,300 flashes red and green at each
//                             of N ticks of a 100-ms timer, its four edges
//                             alone invalidated, and at the tick after the
//                             last the scene says "tick-paints P", P: the
//                             owner's paints since the first tick
//   display-scene saver       an owner and a settings file whose real path it
//                             says ("file PATH"); command save: a value written
//                             to the file, then "saved" or "not saved"
//
// A message box's answer is said as "answer N"; the scene ends with the
// input ("quit", or its end), or with code N at "exit N"; "sync" is
// answered "synced" once what came before it is handled, "screen-sync"
// "screen synced" once, besides, the owner's picture as it is then reached
// the server and the server's answers to it were handled (UpdateWindow).
#include <platform/files.h>
#include <platform/ui.h>
#include <platform/window_manager.h>
#include <win/afxwin.h>
#include <win/dialogs.h>
#include <win/gdi.h>
#include <win/paint.h>
#include <win/profile.h>
#include <win/resources.h>
#include <win/shell.h>
#include <win/user.h>

#include <cstdio>
#include <cwchar>
#include <future>
#include <iostream>
#include <string>
#include <thread>
#include <utility>

namespace {

constexpr COLORREF kOwnerColour = RGB(0, 128, 255);
constexpr UINT kCommand = WM_APP + 1;  // lParam: the command's text, new'd

HWND owner = nullptr, other = nullptr, combo = nullptr, third = nullptr, thirdsBox = nullptr;
std::string handlerAction;     // the handler scene's
bool endsWithOwner = false;    // the session and unseen scenes', and the owner command's
std::string openOnMove;        // the moved-opens scene's, until the window is opened
std::string bringOnMove;       // the moved-brings scene's, until the window is brought forward
bool boxOnMove = false;        // the moves scene's box-on-move, until the box is shown
int flashes = 0;               // the flash scene's, the square shown once one came
bool goneInPaint = false;      // the owner destroys itself when it next paints
std::thread threaded;          // a thread with a window of its own, until it ends
std::promise<void> endThread;  // tells that thread to end
constexpr RECT kFlashSquare{100, 100, 140, 140};
constexpr RECT kTickedFrame{200, 150, 400, 300};
constexpr UINT_PTR kFrameTimer = 5;
int frameTicks = 0;  // the frame-ticks command's ticks still to come
int ticked = 0;      // the ticks that came
int tickPaints = 0;  // the owner's paints since the first tick

// The frame's four edges, each a strip of 1 pixel.
void invalidateTickedFrame() {
  const RECT r = kTickedFrame;
  for (const RECT& edge : {RECT{r.left, r.top, r.right, r.top + 1}, RECT{r.left, r.bottom - 1, r.right, r.bottom},
                           RECT{r.left, r.top, r.left + 1, r.bottom}, RECT{r.right - 1, r.top, r.right, r.bottom}})
    InvalidateRect(owner, &edge, FALSE);
}

constexpr const wchar_t* kSettingsFile = L"C:\\scene.ini";  // the saver scene's
constexpr int kHandlerCombo = 100;
constexpr int kSessionEnd = 4;  // the session scene's exit code

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void run(const std::string& command);
void answer(HWND on, const wchar_t* caption);

HWND makeHandlerCombo(HWND parent) {
  HWND made =
      CreateWindowExW(0, L"ComboBox", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 20, 20, 150, 120,
                      parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kHandlerCombo)), nullptr, nullptr);
  for (const wchar_t* item : {L"One", L"Two", L"Three", L"Four", L"Five"})
    SendMessageW(made, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  SendMessageW(made, CB_SETCURSEL, 0, 0);
  return made;
}

// What the handler scene's parent does at a notice of its combo box.
void handlerActs(HWND parent, WORD code) {
  if (code == CBN_SELCHANGE && handlerAction == "destroy") {
    DestroyWindow(combo);
  } else if (code == CBN_SELCHANGE && handlerAction == "destroy-dialog") {
    DestroyWindow(parent);
  } else if (code == CBN_SELCHANGE && handlerAction == "replace") {
    DestroyWindow(combo);
    combo = makeHandlerCombo(parent);
  } else if (code == CBN_DROPDOWN && handlerAction == "redrop") {
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  } else if ((code == CBN_SELENDCANCEL && handlerAction == "cancel-destroy") ||
             (code == CBN_CLOSEUP && handlerAction == "closeup-destroy")) {
    DestroyWindow(parent);
  } else if (code == CBN_CLOSEUP && handlerAction == "closeup-box") {
    answer(parent, L"Closed up");
  }
}

LRESULT CALLBACK sceneProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (!handlerAction.empty() && LOWORD(wParam) == kHandlerCombo) say("notice " + std::to_string(HIWORD(wParam)));
      if (HIWORD(wParam) == CBN_SELCHANGE)
        say("chose " + std::to_string(SendMessageW(reinterpret_cast<HWND>(lParam), CB_GETCURSEL, 0, 0)));
      if (!handlerAction.empty() && LOWORD(wParam) == kHandlerCombo) handlerActs(hwnd, HIWORD(wParam));
      return 0;
    case WM_QUERYENDSESSION:
      if (hwnd == owner) say("query");
      return TRUE;
    case WM_ENDSESSION:
      if (hwnd == owner) say("end " + std::to_string(wParam));
      return 0;
    case WM_DESTROY:
      if (hwnd == owner && endsWithOwner) {
        // As a program that tells its user it saved: a box of its own.
        say("destroyed");
        say("told " + std::to_string(MessageBoxW(nullptr, L"Saved.", L"Saved", MB_OK)));
        PostQuitMessage(kSessionEnd);
      }
      return 0;
    case WM_MOVE:
      if (hwnd == owner)
        say("moved " + std::to_string(static_cast<short>(LOWORD(lParam))) + " " +
            std::to_string(static_cast<short>(HIWORD(lParam))));
      if (hwnd == owner && std::exchange(boxOnMove, false)) answer(owner, L"Moved");
      if (hwnd == owner && !openOnMove.empty()) {
        const bool owned = std::exchange(openOnMove, "") == "owned";
        CreateWindowExW(0, L"DisplayScene", L"New", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 300, 200, 300, 150,
                        owned ? other : nullptr, nullptr, nullptr, nullptr);
        say("made");
      }
      if (hwnd == owner && !bringOnMove.empty()) {
        const std::string action = std::exchange(bringOnMove, "");
        if (action == "raise") SetWindowPos(third, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        if (action == "activate") SetForegroundWindow(third);
        if (action == "activate-box") SetForegroundWindow(thirdsBox);
        if (action == "hide") ShowWindow(third, SW_HIDE);
        if (action == "destroy-box") DestroyWindow(thirdsBox);
        say("brought");
      }
      return 0;
    case WM_PAINT: {
      if (hwnd == owner && std::exchange(goneInPaint, false)) {
        DestroyWindow(owner);
        owner = nullptr;
        say("gone in paint");
        return 0;
      }
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(hwnd, &paint);
      RECT all{};
      GetClientRect(hwnd, &all);
      HBRUSH brush = CreateSolidBrush(kOwnerColour);
      FillRect(dc, &all, brush);
      DeleteObject(brush);
      if (hwnd == owner && flashes > 0) {
        HBRUSH square = CreateSolidBrush(flashes % 2 ? RGB(255, 0, 0) : RGB(0, 160, 0));
        FillRect(dc, &kFlashSquare, square);
        DeleteObject(square);
      }
      if (hwnd == owner && ticked > 0) {
        ++tickPaints;
        HBRUSH edges = CreateSolidBrush(ticked % 2 ? RGB(255, 0, 0) : RGB(0, 160, 0));
        FrameRect(dc, &kTickedFrame, edges);
        DeleteObject(edges);
      }
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_TIMER:
      if (hwnd != owner || wParam != kFrameTimer) return 0;
      if (ticked == frameTicks) {
        KillTimer(owner, kFrameTimer);
        say("tick-paints " + std::to_string(tickPaints));
        return 0;
      }
      ++ticked;
      invalidateTickedFrame();
      return 0;
    case kCommand: {
      const std::string* text = reinterpret_cast<std::string*>(lParam);
      run(*text);
      delete text;
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

HWND makeWindow(const wchar_t* title, int x, int y, int width, int height, DWORD visible = WS_VISIBLE) {
  return CreateWindowExW(0, L"DisplayScene", title, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | visible, x, y, width,
                         height, nullptr, nullptr, nullptr, nullptr);
}

// A window's rectangle as "L T R B".
std::string corners(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
         std::to_string(r.bottom);
}

void answer(HWND on, const wchar_t* caption) {
  say("answer " + std::to_string(MessageBoxW(on, L"A message for the on-screen test.", caption, MB_OKCANCEL)));
}

void run(const std::string& command) {
  if (command == "quit") {
    PostQuitMessage(0);
  } else if (command.starts_with("exit ")) {
    PostQuitMessage(std::stoi(command.substr(5)));
  } else if (command == "flash") {
    ++flashes;
    InvalidateRect(owner, &kFlashSquare, FALSE);
  } else if (command.starts_with("frame-ticks ")) {
    frameTicks = std::stoi(command.substr(12));
    SetTimer(owner, kFrameTimer, 100, nullptr);
  } else if (command == "update-elsewhere") {
    // A worker updates the window, unchanged, while its own thread goes on
    // serving it.
    std::thread([] {
      UpdateWindow(owner);
      say("updated elsewhere");
    }).detach();
  } else if (command == "thread-window") {
    // A thread shows a window and ends later without destroying it.
    threaded = std::thread([ends = endThread.get_future()] {
      HWND window = makeWindow(L"Threaded", 300, 300, 200, 100);
      UpdateWindow(window);
      say("thread shows");
      ends.wait();
    });
  } else if (command == "end-thread") {
    endThread.set_value();
    threaded.join();
    say("thread ended");
  } else if (command == "go-in-paint") {
    // A message of the layer's the owner handles may change its look: the
    // picture taken of it next asks it to paint, and it goes then.
    goneInPaint = true;
    SendMessageW(owner, WM_SETFONT, 0, FALSE);
  } else if (command == "save") {
    say(WritePrivateProfileStringW(L"Scene", L"Saved", L"1", kSettingsFile) ? "saved" : "not saved");
  } else if (command == "sync") {
    say("synced");
  } else if (command == "screen-sync") {
    UpdateWindow(owner);
    say("screen synced");
  } else if (command == "minimize") {
    ShowWindow(owner, SW_MINIMIZE);
  } else if (command == "hide") {
    ShowWindow(GetAncestor(combo, GA_ROOT), SW_HIDE);
  } else if (command == "restore") {
    ShowWindow(owner, SW_RESTORE);
  } else if (command == "forward") {
    // What Tavrin does to its main window when the device needs the user.
    ShowWindow(owner, SW_SHOWNORMAL);
    SetWindowPos(owner, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(owner);
    SetFocus(owner);
    SetWindowPos(owner, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    say("forward done");
  } else if (command == "other") {
    if (!other) other = makeWindow(L"Other", 200, 150, 500, 300, 0);
    ShowWindow(other, SW_SHOW);
    SetFocus(other);
    say(GetFocus() == other ? "other focused" : "other not focused");
  } else if (command == "box") {
    answer(owner, L"On the owner");
  } else if (command == "box-on-move") {
    boxOnMove = true;
  } else if (command == "raise") {
    SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    say("raised");
  } else if (command == "nested") {
    answer(owner, L"Nested box");
    say("alive " + std::to_string(IsWindow(owner)));
    answer(owner, L"After the box");
  } else if (command == "yes-no") {
    say("answer " + std::to_string(MessageBoxW(owner, L"Yes or no?", L"Yes or no", MB_YESNO)));
  } else if (command == "owner") {
    endsWithOwner = true;
    owner = makeWindow(L"Owner", 100, 100, 400, 300);
  } else if (command == "list") {
    HWND list = nullptr;
    for (HWND window : platform::topLevelWindows())
      if (platform::windowClassName(window) == L"ComboLBox" && IsWindowVisible(window)) list = window;
    say(list ? "list " + corners(list) : "no list");
  } else if (command == "field") {
    say("field " + corners(combo));
  }
}

// The test's commands, handed to the UI thread as they come.
void readCommands(HWND commands) {
  std::thread([commands] {
    std::string line;
    while (std::getline(std::cin, line))
      PostMessageW(commands, kCommand, 0, reinterpret_cast<LPARAM>(new std::string(line)));
    PostMessageW(commands, kCommand, 0, reinterpret_cast<LPARAM>(new std::string("quit")));
  }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string scene = argc > 1 ? argv[1] : "";
  WNDCLASSW wc{};
  wc.lpfnWndProc = sceneProc;
  wc.lpszClassName = L"DisplayScene";
  RegisterClassW(&wc);
  HWND commands = CreateWindowExW(0, L"DisplayScene", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);

  if (scene == "update") {
    // As Quorra's search notice: made, centred, shown and updated, then the
    // thread works (here: waits for the input to end) without its loop.
    owner = makeWindow(L"Owner", 0, 0, 300, 120, 0);
    CWnd::FromHandle(owner)->CenterWindow();
    ShowWindow(owner, SW_SHOW);
    UpdateWindow(owner);
    say("working");
    std::string line;
    while (std::getline(std::cin, line) && line != "quit") {
    }
    return 0;
  }
  if (scene == "unseen") {
    endsWithOwner = true;
    owner = makeWindow(L"Owner", 100, 100, 400, 300);
    say("shown");
    std::string line;
    std::getline(std::cin, line);
  }
  readCommands(commands);
  if (scene == "far-corner") {
    owner = makeWindow(L"Owner", 1180, 960, 300, 200);
    platform::ui::Hook where(platform::ui::Match::messageBox(), [](HWND box) {
      RECT button{};
      GetWindowRect(GetDlgItem(box, IDCANCEL), &button);
      POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
      ScreenToClient(box, &centre);
      say("cancel " + std::to_string(centre.x) + " " + std::to_string(centre.y));
    });
    answer(owner, L"Far corner");
  } else if (scene == "unowned") {
    owner = makeWindow(L"Owner", 0, 0, 300, 120, 0);
    CWnd::FromHandle(owner)->CenterWindow();
    ShowWindow(owner, SW_SHOW);
    answer(nullptr, L"No owner");
  } else if (scene == "flash") {
    owner = makeWindow(L"Owner", 100, 100, 600, 400);
  } else if (scene == "owned") {
    // Shown and boxed before the loop first goes idle: one refresh maps both.
    owner = makeWindow(L"Owner", 100, 100, 600, 400, 0);
    ShowWindow(owner, SW_SHOW);
    answer(owner, L"Owned box");
  } else if (scene == "owner-after-box") {
    owner = makeWindow(L"Owner", 100, 100, 600, 400, 0);
    HWND box = CreateWindowExW(0, L"DisplayScene", L"Owned", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 250, 200,
                               300, 150, owner, nullptr, nullptr, nullptr);
    UpdateWindow(box);
    ShowWindow(owner, SW_SHOWNOACTIVATE);
    UpdateWindow(owner);
    say("shown");
  } else if (scene == "moves") {
    owner = makeWindow(L"Owner", 100, 100, 400, 300);
  } else if (scene.starts_with("moved-opens-")) {
    owner = makeWindow(L"Owner", 100, 100, 600, 400);
    other = makeWindow(L"Other", 200, 150, 500, 300);
    openOnMove = scene.substr(12);
  } else if (scene.starts_with("moved-brings-")) {
    owner = makeWindow(L"Owner", 100, 100, 600, 400);
    third = makeWindow(L"Third", 150, 120, 500, 300);
    auto boxOf = [](HWND of, const wchar_t* title, int x, int y) {
      return CreateWindowExW(0, L"DisplayScene", title, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, x, y, 300, 150,
                             of, nullptr, nullptr, nullptr);
    };
    thirdsBox = boxOf(third, L"Box", 250, 180);
    boxOf(thirdsBox, L"Inner", 300, 220);
    other = makeWindow(L"Other", 200, 150, 500, 300);
    bringOnMove = scene.substr(13);
  } else if (scene == "combo") {
    owner = makeWindow(L"Owner", 100, 100, 600, 400);
    // Placed whole in the far corner as the user sees it: its frame and
    // caption bar make it 306x146.
    const SIZE framed{306, 146};
    HWND box = CreateWindowExW(0, L"DisplayScene", L"Combo", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                               GetSystemMetrics(SM_CXSCREEN) - framed.cx, GetSystemMetrics(SM_CYSCREEN) - framed.cy,
                               300, 120, owner, nullptr, nullptr, nullptr);
    combo = CreateWindowExW(0, L"ComboBox", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 150, 90, 140,
                            120, box, nullptr, nullptr, nullptr);
    for (const wchar_t* item : {L"One", L"Two", L"Three", L"Four", L"Five"})
      SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    SendMessageW(combo, CB_SETDROPPEDWIDTH, 200, 0);
    EnableWindow(owner, FALSE);
    SetFocus(combo);
  } else if (scene.starts_with("handler-")) {
    handlerAction = scene.substr(8);
    HWND window = makeWindow(L"Handler", 100, 100, 300, 200);
    combo = makeHandlerCombo(window);
    SetFocus(combo);
  } else if (scene == "session") {
    endsWithOwner = true;
    owner = makeWindow(L"Owner", 100, 100, 400, 300);
    answer(owner, L"Session box");
  } else if (scene == "tray") {
    owner = makeWindow(L"Owner", 100, 100, 400, 300, 0);
    NOTIFYICONDATAW icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = owner;
    icon.uID = 1;
    icon.uFlags = NIF_ICON | NIF_TIP;
    icon.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    wcscpy(icon.szTip, L"Scene icon");
    say(Shell_NotifyIconW(NIM_ADD, &icon) ? "icon" : "no icon");
  } else if (scene == "saver") {
    owner = makeWindow(L"Owner", 100, 100, 300, 200);
    WritePrivateProfileStringW(L"Scene", L"Saved", L"0", kSettingsFile);
    say("file " + platform::hostPath(kSettingsFile).string());
  } else if (scene == "windowless") {
    say("ready");
  } else if (scene != "unseen") {
    say("no scene " + scene);
    return 2;
  }
  return platform::runMessageLoop();
}
