/*
 * Tests the window table's Win32-style behaviour. Windows are made with createRecording, whose
 * Record logs each message received in order. A Record may also carry a handler, and whenever the
 * handler returns a value, that value answers the message. Each test drives windows through the
 * Win32 calls and checks both the return values and what the Records logged, covering creation,
 * classes, process-tagged handles, text, parents and owners, destruction, subclassing, window
 * fields, focus, activation, stacking, enumeration, geometry, hit testing and capture.
 */
#include "recording_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

using namespace usertest;

namespace {

using WindowTableTest = UserTest;

TEST_F(WindowTableTest, CreationSendsNcCreateThenCreateWithTheCreateStruct) {
  Created w = createRecording(L"Caption");
  ASSERT_NE(w.hwnd, nullptr);
  auto sequence = w.record->sequence();
  ASSERT_GE(sequence.size(), 2u);
  // WM_NCCREATE and WM_CREATE come before any other message.
  EXPECT_EQ(sequence[0], WM_NCCREATE);
  EXPECT_EQ(sequence[1], WM_CREATE);
  EXPECT_EQ(platform::windowText(w.hwnd), L"Caption");
  EXPECT_EQ(platform::windowClassName(w.hwnd), kClassName);
  EXPECT_TRUE(IsWindow(w.hwnd));
}

TEST_F(WindowTableTest, CreationFailsForAnUnknownClassOrARefusingWindow) {
  // An unknown class fails with ERROR_CANNOT_FIND_WND_CLASS.
  EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);

  auto record = std::make_shared<Record>();
  record->handler = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Returning -1 from WM_CREATE refuses creation.
    if (message == WM_CREATE) return -1;
    return std::nullopt;
  };
  registerRecordingClass();
  // The Record goes in as the creation parameter, so a refused window's messages still land in it.
  HWND refused = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, &record);
  EXPECT_EQ(refused, nullptr);
  auto sequence = record->sequence();
  // Even a refused window is torn down: WM_NCDESTROY is logged last, though CreateWindowExW
  // returned null.
  EXPECT_EQ(sequence.back(), WM_NCDESTROY);  // created half-way, then destroyed
}

TEST_F(WindowTableTest, ClassNamesAreCaseInsensitiveAndRegisteredOnce) {
  registerRecordingClass();
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"orvanrecordingWINDOW";
  // This name differs from the registered recording class only in case, so registration is
  // refused.
  EXPECT_EQ(RegisterClassW(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

  wc.lpszClassName = L"OrvanTemporaryClass";
  wc.style = CS_DBLCLKS;
  wc.cbWndExtra = 30;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(6));
  ATOM atom = RegisterClassW(&wc);
  // Atoms of registered classes are at least 0xC000.
  ASSERT_GE(atom, 0xC000);
  // The atom is passed in place of a name pointer.
  HWND byAtom = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(atom)), L"", 0, 0, 0, 1, 1,
                                nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(byAtom, nullptr);
  wchar_t name[64];
  // The return is the count of characters copied without the terminator (19), and the spelling is
  // the one registered.
  EXPECT_EQ(GetClassNameW(byAtom, name, 64), 19);
  EXPECT_STREQ(name, L"OrvanTemporaryClass");
  EXPECT_EQ(GetClassLongPtrW(byAtom, GCL_STYLE), CS_DBLCLKS);
  EXPECT_EQ(GetClassLongPtrW(byAtom, GCLP_HBRBACKGROUND), 6u);
  EXPECT_EQ(GetClassLongPtrW(byAtom, GCW_ATOM), atom);
  // A class cannot be unregistered while a window of it lives.
  EXPECT_FALSE(UnregisterClassW(L"OrvanTemporaryClass", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  DestroyWindow(byAtom);
  // Unregistering matches the name case-insensitively; the second attempt finds nothing.
  EXPECT_TRUE(UnregisterClassW(L"ORVANTEMPORARYCLASS", nullptr));
  EXPECT_FALSE(UnregisterClassW(L"OrvanTemporaryClass", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
}

TEST_F(WindowTableTest, HandlesCarryTheProcessAndAreNeverReused) {
  std::set<HWND> seen;
  const std::uintptr_t tag = platform::windowHandleTag();
  for (int i = 0; i < 50; ++i) {
    HWND hwnd = createRecording().hwnd;
    ASSERT_NE(hwnd, nullptr);
    // The bits above the low 20 hold this process's tag.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(hwnd) >> 20, tag);
    // Across these 50 windows, a destroyed window's handle is never given out again.
    EXPECT_TRUE(seen.insert(hwnd).second) << "handle reused";
    DestroyWindow(hwnd);
    EXPECT_FALSE(IsWindow(hwnd));
  }
  // A handle of another process is not a window here.
  auto foreign = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(platform::windowHandleTag() % 2047 + 1) << 20 | 1);
  EXPECT_FALSE(IsWindow(foreign));
  // A handle that names no window reports thread id 0.
  EXPECT_EQ(GetWindowThreadProcessId(foreign, nullptr), 0u);
}

TEST_F(WindowTableTest, AHandleSurvivesSignedDecimalText) {
  HWND hwnd = createRecording(L"Main").hwnd;
  char text[16];
  // The handle is printed as a signed 32-bit decimal and parsed back. The largest tag, 2047 << 20
  // = 0x7FF00000, keeps a handle below 2^31, so it stays positive and reads the same signed or
  // zero-extended.
  std::snprintf(text, sizeof text, "%d", static_cast<int>(reinterpret_cast<INT_PTR>(hwnd)));
  int parsed = std::atoi(text);
  EXPECT_GT(parsed, 0);
  EXPECT_EQ(reinterpret_cast<HWND>(static_cast<INT_PTR>(parsed)), hwnd);
  EXPECT_EQ(reinterpret_cast<HWND>(static_cast<UINT_PTR>(static_cast<UINT>(parsed))), hwnd);
}

TEST_F(WindowTableTest, TextGoesThroughSetTextAndGetText) {
  Created w = createRecording(L"First");
  // "First" is five characters.
  EXPECT_EQ(GetWindowTextLengthW(w.hwnd), 5);
  EXPECT_TRUE(SetWindowTextW(w.hwnd, L"Orvan status"));
  // SetWindowTextW goes through WM_SETTEXT.
  EXPECT_EQ(w.record->of(WM_SETTEXT).size(), 1u);

  wchar_t buffer[64];
  EXPECT_EQ(GetWindowTextW(w.hwnd, buffer, 64), 12);
  EXPECT_STREQ(buffer, L"Orvan status");
  EXPECT_EQ(GetWindowTextW(w.hwnd, buffer, 6), 5);  // truncated, always terminated
  EXPECT_STREQ(buffer, L"Orvan");
  // Each GetWindowTextW call sends one WM_GETTEXT, hence two logged.
  EXPECT_EQ(w.record->of(WM_GETTEXT).size(), 2u);

  // A window that answers WM_GETTEXT itself decides what the text is.
  w.record->handler = [](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (message != WM_GETTEXT) return std::nullopt;
    wcscpy(reinterpret_cast<wchar_t*>(lParam), L"own");
    // The length the handler returns is what GetWindowTextW reports.
    return 3;
  };
  EXPECT_EQ(GetWindowTextW(w.hwnd, buffer, 64), 3);
  EXPECT_STREQ(buffer, L"own");

  DestroyWindow(w.hwnd);
  buffer[0] = L'x';
  // On a destroyed window it returns 0 and still writes the terminator.
  EXPECT_EQ(GetWindowTextW(w.hwnd, buffer, 64), 0);
  EXPECT_EQ(buffer[0], L'\0');
  EXPECT_FALSE(SetWindowTextW(w.hwnd, L"gone"));
}

TEST_F(WindowTableTest, ChildrenKeepCreationOrderAndIds) {
  Created parent = createRecording(L"Parent");
  // Only the first child is visible; sibling order does not depend on visibility.
  HWND first = createRecording(L"A", WS_CHILD | WS_VISIBLE, parent.hwnd, 1001).hwnd;
  HWND second = createRecording(L"B", WS_CHILD, parent.hwnd, 1002).hwnd;
  ASSERT_NE(second, nullptr);

  // Children are chained in creation order: the first is GW_CHILD, and the rest follow by
  // GW_HWNDNEXT.
  EXPECT_EQ(GetWindow(parent.hwnd, GW_CHILD), first);
  EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
  EXPECT_EQ(GetWindow(second, GW_HWNDPREV), first);
  EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetDlgCtrlID(second), 1002);
  EXPECT_EQ(GetDlgItem(parent.hwnd, 1001), first);
  EXPECT_EQ(GetDlgItem(parent.hwnd, 999), nullptr);
  EXPECT_EQ(GetParent(first), parent.hwnd);
  EXPECT_TRUE(IsChild(parent.hwnd, second));
  // The GA_ROOT of a child is its top-level parent.
  EXPECT_EQ(GetAncestor(second, GA_ROOT), parent.hwnd);
  EXPECT_EQ(platform::childWindows(parent.hwnd), (std::vector<HWND>{first, second}));

  EXPECT_TRUE(SetDlgItemTextW(parent.hwnd, 1002, L"Scan"));
  wchar_t text[16];
  // The return is the character count; an unknown id gives 0.
  EXPECT_EQ(GetDlgItemTextW(parent.hwnd, 1002, text, 16), 4u);
  EXPECT_STREQ(text, L"Scan");
  EXPECT_EQ(GetDlgItemTextW(parent.hwnd, 4242, text, 16), 0u);
}

TEST_F(WindowTableTest, OwnedPopupsReportTheirOwnerAsParent) {
  HWND main = createRecording(L"Main").hwnd;
  HWND child = createRecording(L"", WS_CHILD, main, 5).hwnd;
  HWND popup = createRecording(L"Popup", WS_POPUP, child).hwnd;  // owner is the top-level window
  HWND overlapped = createRecording(L"Owned", WS_OVERLAPPED, main).hwnd;
  // A popup created with a child as parent is owned by that child's top-level window.
  EXPECT_EQ(GetWindow(popup, GW_OWNER), main);
  EXPECT_EQ(GetParent(popup), main);
  // GetParent reports the owner of a popup, but not of an owned WS_OVERLAPPED window.
  EXPECT_EQ(GetParent(overlapped), nullptr);
  EXPECT_EQ(GetWindow(overlapped, GW_OWNER), main);

  HWND released = createRecording(L"Released", WS_POPUP, main).hwnd;
  // Setting GWLP_HWNDPARENT to 0 releases the owner and returns the previous one.
  EXPECT_EQ(SetWindowLongPtrW(released, GWLP_HWNDPARENT, 0), reinterpret_cast<LONG_PTR>(main));
  EXPECT_EQ(GetWindow(released, GW_OWNER), nullptr);

  // Destroying the owner destroys what it owns.
  DestroyWindow(main);
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_FALSE(IsWindow(overlapped));
  EXPECT_FALSE(IsWindow(child));
  // Only the released window outlives the owner.
  EXPECT_TRUE(IsWindow(released));
}

TEST_F(WindowTableTest, DestroyNotifiesParentFirstThenFreesChildrenFirst) {
  std::vector<std::pair<HWND, UINT>> order;
  auto note = [&order](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_DESTROY || message == WM_NCDESTROY) order.emplace_back(hwnd, message);
    return std::nullopt;
  };
  Created parent = createRecording(L"P");
  Created child = createRecording(L"C", WS_CHILD, parent.hwnd, 1);
  parent.record->handler = note;
  child.record->handler = [&](HWND hwnd, UINT message, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
    if (message == WM_DESTROY) {
      EXPECT_TRUE(IsWindow(parent.hwnd));
    }
    return note(hwnd, message, w, l);
  };
  ASSERT_TRUE(DestroyWindow(parent.hwnd));
  // WM_DESTROY goes parent first, then child; WM_NCDESTROY goes child first, then parent.
  std::vector<std::pair<HWND, UINT>> expected{
      {parent.hwnd, WM_DESTROY}, {child.hwnd, WM_DESTROY}, {child.hwnd, WM_NCDESTROY}, {parent.hwnd, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
  EXPECT_FALSE(IsWindow(child.hwnd));
  EXPECT_FALSE(DestroyWindow(parent.hwnd));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  // A count of 1 means the window dropped its reference to the Record; only the test's Created
  // still holds it.
  EXPECT_EQ(parent.record.use_count(), 1) << "the state object is released with the window";
}

TEST_F(WindowTableTest, DestroyWindowFromAnotherThreadIsRefused) {
  HWND hwnd = createRecording().hwnd;
  BOOL result = TRUE;
  DWORD error = 0;
  std::thread([&] {
    // Only the creating thread may destroy a window; other threads get ERROR_ACCESS_DENIED.
    result = DestroyWindow(hwnd);
    error = GetLastError();
  }).join();
  EXPECT_FALSE(result);
  EXPECT_EQ(error, ERROR_ACCESS_DENIED);
  EXPECT_TRUE(IsWindow(hwnd));
}

LRESULT upperCasingSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The previous proc the subclass chains to is kept here, since a WNDPROC has no user pointer.
WNDPROC originalProc = nullptr;

// A subclass in the usual form: filter one message, pass the rest on.
LRESULT upperCasingSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Subtracting 'a' - 'A' (32) raises a lowercase letter: 'p' becomes 'P'.
  if (message == WM_CHAR && wParam >= L'a' && wParam <= L'z') wParam -= L'a' - L'A';
  if (message == WM_USER + 7) return 77;
  // Everything else, the changed WM_CHAR included, reaches the previous proc.
  return CallWindowProcW(originalProc, hwnd, message, wParam, lParam);
}

TEST_F(WindowTableTest, SubclassingReplacesTheProcAndChainsToThePrevious) {
  Created w = createRecording();
  originalProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(w.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&upperCasingSubclass)));
  // SetWindowLongPtrW returns the replaced proc, recordingProc.
  EXPECT_EQ(originalProc, &recordingProc);
  EXPECT_EQ(GetWindowLongPtrW(w.hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&upperCasingSubclass));

  EXPECT_EQ(SendMessageW(w.hwnd, WM_USER + 7, 0, 0), 77);
  EXPECT_TRUE(w.record->of(WM_USER + 7).empty()) << "the subclass answered it";
  PostMessageW(w.hwnd, WM_CHAR, L'p', 0);
  platform::pumpUntilIdle();
  auto chars = w.record->of(WM_CHAR);
  ASSERT_EQ(chars.size(), 1u);
  // The posted 'p' reaches the record as 'P'.
  EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>(L'P'));
}

TEST_F(WindowTableTest, WindowFieldsAndExtraBytes) {
  Created w = createRecording(L"", WS_OVERLAPPED);
  // The previous user data of a new window is 0.
  EXPECT_EQ(SetWindowLongPtrW(w.hwnd, GWLP_USERDATA, 0x1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(w.hwnd, GWLP_USERDATA), 0x1234);
  // Offset 8 lies within the extra bytes, and -5 round-trips as a signed value.
  EXPECT_EQ(SetWindowLongPtrW(w.hwnd, 8, LONG_PTR{-5}), 0);
  EXPECT_EQ(GetWindowLongPtrW(w.hwnd, 8), -5);
  // 9 + 8 bytes would end at 17, past the 16 extra bytes.
  EXPECT_EQ(GetWindowLongPtrW(w.hwnd, 9), 0);  // beyond the 16 extra bytes
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  SetWindowLongW(w.hwnd, GWL_EXSTYLE, static_cast<LONG>(WS_EX_TOOLWINDOW));
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(w.hwnd, GWL_EXSTYLE)), WS_EX_TOOLWINDOW);

  int object = 0;
  platform::setWindowObject(w.hwnd, &object);
  EXPECT_EQ(platform::windowObject(w.hwnd), &object);
  DestroyWindow(w.hwnd);
  // Destroying the window clears both the object pointer and the user data.
  EXPECT_EQ(platform::windowObject(w.hwnd), nullptr);
  EXPECT_EQ(GetWindowLongPtrW(w.hwnd, GWLP_USERDATA), 0);
}

TEST_F(WindowTableTest, EnableWindowSendsWmEnableOnlyOnChange) {
  Created w = createRecording();
  EXPECT_TRUE(IsWindowEnabled(w.hwnd));
  // EnableWindow returns whether the window was disabled before, not whether the call succeeded.
  EXPECT_FALSE(EnableWindow(w.hwnd, FALSE));  // it was enabled
  EXPECT_FALSE(IsWindowEnabled(w.hwnd));
  EXPECT_TRUE(EnableWindow(w.hwnd, FALSE));  // it was disabled already: no message
  EXPECT_TRUE(EnableWindow(w.hwnd, TRUE));
  // One WM_ENABLE per change.
  auto enables = w.record->of(WM_ENABLE);
  ASSERT_EQ(enables.size(), 2u);
  EXPECT_EQ(enables[0].wParam, static_cast<WPARAM>(FALSE));
  EXPECT_EQ(enables[1].wParam, static_cast<WPARAM>(TRUE));
  // A null handle reads as not enabled.
  EXPECT_FALSE(IsWindowEnabled(nullptr));
}

TEST_F(WindowTableTest, VisibilityFollowsTheParentsAndMinimizingReportsSize) {
  Created main = createRecording(L"Main", WS_OVERLAPPEDWINDOW);
  HWND child = createRecording(L"", WS_CHILD | WS_VISIBLE, main.hwnd, 3).hwnd;
  EXPECT_FALSE(IsWindowVisible(child)) << "its parent is hidden";
  // ShowWindow returns the visibility before the call: false, since the window was hidden.
  EXPECT_FALSE(ShowWindow(main.hwnd, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(child));
  // Showing a top-level window also makes it the foreground window.
  EXPECT_EQ(GetForegroundWindow(), main.hwnd);

  ShowWindow(main.hwnd, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(main.hwnd));
  // A minimized window gives up the foreground.
  EXPECT_NE(GetForegroundWindow(), main.hwnd);
  auto sizes = main.record->of(WM_SIZE);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back().wParam, SIZE_MINIMIZED);

  ShowWindow(main.hwnd, SW_SHOWNORMAL);
  EXPECT_FALSE(IsIconic(main.hwnd));
  EXPECT_EQ(main.record->of(WM_SIZE).back().wParam, SIZE_RESTORED);
  EXPECT_EQ(GetForegroundWindow(), main.hwnd);

  // TRUE, since it was visible.
  EXPECT_TRUE(ShowWindow(main.hwnd, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(main.hwnd));
  auto shows = main.record->of(WM_SHOWWINDOW);
  ASSERT_EQ(shows.size(), 2u);
  // Of the two WM_SHOWWINDOW messages, the second is the hide.
  EXPECT_EQ(shows[1].wParam, static_cast<WPARAM>(FALSE));
}

TEST_F(WindowTableTest, FocusMovesWithKillFocusAndSetFocus) {
  Created main = createRecording(L"Main");
  Created a = createRecording(L"", WS_CHILD, main.hwnd, 1);
  Created b = createRecording(L"", WS_CHILD, main.hwnd, 2);
  SetFocus(a.hwnd);
  EXPECT_EQ(GetFocus(), a.hwnd);
  // SetFocus returns the window that had the focus.
  EXPECT_EQ(SetFocus(b.hwnd), a.hwnd);
  EXPECT_EQ(GetFocus(), b.hwnd);
  auto kills = a.record->of(WM_KILLFOCUS);
  ASSERT_EQ(kills.size(), 1u);
  // WM_KILLFOCUS names the window gaining the focus; WM_SETFOCUS names the one losing it.
  EXPECT_EQ(reinterpret_cast<HWND>(kills[0].wParam), b.hwnd);
  auto sets = b.record->of(WM_SETFOCUS);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(reinterpret_cast<HWND>(sets[0].wParam), a.hwnd);
  // Focusing a child activates its top-level window.
  EXPECT_EQ(GetActiveWindow(), main.hwnd);

  EnableWindow(b.hwnd, FALSE);  // a disabled window gives up the focus
  EXPECT_EQ(GetFocus(), nullptr);
  SetFocus(a.hwnd);
  DestroyWindow(a.hwnd);
  // The destroyed focus window leaves no focus behind.
  EXPECT_EQ(GetFocus(), nullptr);
}

// While its modal box is open, an owner is disabled: neither it nor a
// control of it takes the focus, and its activation (the program's, or
// another thread's as a click on its X window is) brings the box forward
// instead. An owned window stays above its owner whatever is raised.
TEST_F(WindowTableTest, ADisabledOwnerTakesNoFocusAndItsActivationBringsItsBoxForward) {
  Created owner = createRecording(L"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  Created button = createRecording(L"", WS_CHILD | WS_VISIBLE, owner.hwnd, 1);
  Created box = createRecording(L"Box", WS_POPUP | WS_VISIBLE, owner.hwnd);
  Created field = createRecording(L"", WS_CHILD | WS_VISIBLE, box.hwnd, 2);
  Created other = createRecording(L"Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // An absent upper window is never above; an absent lower one counts as below all.
  auto above = [](HWND upper, HWND lower) {
    const std::vector<HWND> order = platform::topLevelWindows();  // top first
    return std::find(order.begin(), order.end(), upper) < std::find(order.begin(), order.end(), lower);
  };
  SetFocus(field.hwnd);
  EnableWindow(owner.hwnd, FALSE);

  // A disabled owner and its control both refuse the focus and return null, and the focus stays in
  // the box.
  EXPECT_EQ(SetFocus(owner.hwnd), nullptr);
  EXPECT_EQ(SetFocus(button.hwnd), nullptr);
  EXPECT_EQ(GetFocus(), field.hwnd);
  // As Tavrin brings its main window forward on an error.
  SetWindowPos(owner.hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // The call succeeds, but the foreground goes to the owner's enabled box.
  EXPECT_TRUE(SetForegroundWindow(owner.hwnd));
  SetWindowPos(owner.hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetForegroundWindow(), box.hwnd);
  EXPECT_EQ(GetFocus(), field.hwnd);
  // The box stays above its owner even after the owner was made topmost and back.
  EXPECT_TRUE(above(box.hwnd, owner.hwnd));
  EXPECT_TRUE(above(owner.hwnd, other.hwnd));

  // Another window comes forward with the focus; the owner's activation from
  // another thread brings the box over it, with the focus once the box's
  // thread handles its messages.
  SetForegroundWindow(other.hwnd);
  EXPECT_EQ(GetFocus(), other.hwnd);
  EXPECT_TRUE(above(other.hwnd, box.hwnd));
  // Activation from another thread moves the foreground and stacking at once; the active window
  // and the focus follow only when this thread pumps.
  std::thread([&] { SetForegroundWindow(owner.hwnd); }).join();
  EXPECT_EQ(GetForegroundWindow(), box.hwnd);
  EXPECT_TRUE(above(box.hwnd, other.hwnd));
  platform::pumpUntilIdle();
  EXPECT_EQ(GetActiveWindow(), box.hwnd);
  EXPECT_EQ(GetFocus(), box.hwnd);
}

// The screen's stacking, read back after another client restacked the
// windows, reorders only the windows it names that the program has not
// placed since, in the places they hold: a window it does not name (opened
// since) keeps its place on top, as does one brought forward since (with the
// box it owns), a box stays above its owner, and a window gone or named
// twice changes nothing.
TEST_F(WindowTableTest, TheScreensStackingReordersOnlyTheWindowsItNames) {
  // Letters name the windows in the map: A and B are top-level, X is a box owned by A, g is
  // already destroyed, and N is opened after the others. Before each case the order is NXBA. For
  // example, "AB" puts A then B into the places those two hold (third and fourth), giving NXAB.
  // "AXB" would put A above its box, so X stays above it, and the result is again NXAB.
  struct Case {
    const char* readBack;     // top first
    const char* placedSince;  // each put on top after the read-back, in turn
    const char* order;        // the z-order after, top first
  } cases[] = {
      {"AB", "", "NXAB"}, {"BXA", "", "NBXA"}, {"AXB", "", "NXAB"},  {"BgBA", "", "NXBA"},
      {"", "", "NXBA"},   {"AB", "B", "BNXA"}, {"BXA", "A", "XANB"}, {"AXB", "X", "XNAB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.readBack) + ", then placed: " + c.placedSince);
    std::map<char, HWND> windows;
    windows['A'] = createRecording(L"A", WS_OVERLAPPEDWINDOW | WS_VISIBLE).hwnd;
    windows['B'] = createRecording(L"B", WS_OVERLAPPEDWINDOW | WS_VISIBLE).hwnd;
    windows['X'] = createRecording(L"Box of A", WS_POPUP | WS_VISIBLE, windows['A']).hwnd;
    windows['g'] = createRecording(L"Gone").hwnd;
    DestroyWindow(windows['g']);
    windows['N'] = createRecording(L"New", WS_OVERLAPPEDWINDOW | WS_VISIBLE).hwnd;
    auto names = [&] {
      std::string text;
      for (HWND hwnd : platform::topLevelWindows())
        for (const auto& [name, window] : windows)
          if (window == hwnd) text += name;
      return text;
    };
    ASSERT_EQ(names(), "NXBA");
    // The placements are taken before the SetWindowPos calls below, so those calls count as placed
    // since the read-back. For example, with B placed since, "AB" reorders only A, which alone
    // keeps its place: BNXA.
    platform::ZOrder readBack{{}, platform::zOrder().placements};
    for (const char* name = c.readBack; *name; ++name) readBack.topFirst.push_back(windows[*name]);
    for (const char* name = c.placedSince; *name; ++name)
      SetWindowPos(windows[*name], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    platform::followScreenStacking(readBack);
    EXPECT_EQ(names(), c.order);
    // Every top-level window is destroyed so the next case starts afresh.
    for (HWND hwnd : platform::topLevelWindows()) DestroyWindow(hwnd);
  }
}

TEST_F(WindowTableTest, EnumWindowsVisitsEachTopLevelWindowUntilTheCallbackStops) {
  HWND first = createRecording(L"First").hwnd;
  HWND second = createRecording(L"Second").hwnd;
  createRecording(L"Child", WS_CHILD, second);  // children are not top-level
  struct Visit {
    std::vector<HWND> seen;
    std::size_t stopAfter;
  };
  const auto record = [](HWND hwnd, LPARAM lParam) -> BOOL {
    auto& visit = *reinterpret_cast<Visit*>(lParam);
    visit.seen.push_back(hwnd);
    // Returning FALSE stops the enumeration.
    return visit.seen.size() < visit.stopAfter ? TRUE : FALSE;
  };
  Visit all{{}, 100};
  EXPECT_TRUE(EnumWindows(record, reinterpret_cast<LPARAM>(&all)));
  // Compared as a set: the order of the visit is not checked.
  EXPECT_EQ(std::set<HWND>(all.seen.begin(), all.seen.end()), (std::set<HWND>{first, second}));
  EXPECT_EQ(all.seen.size(), 2u);

  Visit one{{}, 1};
  // EnumWindows returns FALSE when the callback stopped it.
  EXPECT_FALSE(EnumWindows(record, reinterpret_cast<LPARAM>(&one)));
  EXPECT_EQ(one.seen.size(), 1u);

  // A window the callback destroys is not visited afterwards.
  const auto destroyOthers = [](HWND hwnd, LPARAM lParam) -> BOOL {
    auto& visit = *reinterpret_cast<Visit*>(lParam);
    visit.seen.push_back(hwnd);
    for (HWND other : platform::topLevelWindows()) {
      if (other != hwnd) DestroyWindow(other);
    }
    return TRUE;
  };
  Visit destroying{{}, 0};
  EXPECT_TRUE(EnumWindows(destroyOthers, reinterpret_cast<LPARAM>(&destroying)));
  // The first visit destroyed the other top-level window, so it was not visited.
  EXPECT_EQ(destroying.seen.size(), 1u);
  // EnumWindows returns FALSE when given no callback.
  EXPECT_FALSE(EnumWindows(nullptr, 0));
}

TEST_F(WindowTableTest, GeometryMovesAndSizesWithMessages) {
  Created main = createRecording(L"Main");
  Created child = createRecording(L"", WS_CHILD, main.hwnd, 1);
  RECT r{};
  ASSERT_TRUE(GetWindowRect(main.hwnd, &r));
  // A top-level window made with the defaults sits at x 10 and is 300 wide.
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.right, 310);
  ASSERT_TRUE(MoveWindow(child.hwnd, 5, 6, 50, 40, TRUE));
  GetWindowRect(child.hwnd, &r);
  // Child positions are in the parent's client coordinates, and here they add straight to the
  // window's origin: 10 + 5 = 15, 20 + 6 = 26, and 26 + 40 = 66.
  EXPECT_EQ(r.left, 15);
  EXPECT_EQ(r.top, 26);
  EXPECT_EQ(r.bottom, 66);
  GetClientRect(child.hwnd, &r);
  EXPECT_EQ(r.right, 50);
  EXPECT_EQ(r.bottom, 40);
  auto sizes = child.record->of(WM_SIZE);
  ASSERT_FALSE(sizes.empty());
  // The low word holds the client width (50) and the high word the height (40).
  EXPECT_EQ(sizes.back().lParam, MAKELPARAM(50, 40));
  POINT p{0, 0};
  // The child's client origin is 15 on screen, and 5 in main's client coordinates.
  ClientToScreen(child.hwnd, &p);
  EXPECT_EQ(p.x, 15);
  ScreenToClient(main.hwnd, &p);
  EXPECT_EQ(p.x, 5);

  // Size only keeps the position; z-order moves.
  HWND other = createRecording(L"", WS_CHILD, main.hwnd, 2).hwnd;
  // SWP_NOMOVE keeps left at 15, and a width of 70 gives right 85. Inserting after other makes
  // other the first child.
  SetWindowPos(child.hwnd, other, 0, 0, 70, 80, SWP_NOMOVE);
  EXPECT_EQ(GetWindow(main.hwnd, GW_CHILD), other);
  GetWindowRect(child.hwnd, &r);
  EXPECT_EQ(r.left, 15);
  EXPECT_EQ(r.right, 85);
  WINDOWINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetWindowInfo(child.hwnd, &info));
  EXPECT_EQ(info.rcWindow.left, 15);
  // A child here has no border: the client bottom equals the window bottom.
  EXPECT_EQ(info.rcClient.bottom, info.rcWindow.bottom);
  EXPECT_EQ(info.dwStyle & WS_CHILD, WS_CHILD);
  EXPECT_FALSE(GetWindowInfo(nullptr, &info));

  SetWindowPos(main.hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // HWND_TOPMOST sets WS_EX_TOPMOST, and HWND_NOTOPMOST clears it.
  EXPECT_TRUE(GetWindowLongW(main.hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
  SetWindowPos(main.hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_FALSE(GetWindowLongW(main.hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(WindowTableTest, TopLevelCreationAndDestructionAreAnnounced) {
  std::vector<std::pair<platform::WindowEvent, std::wstring>> seen;
  auto id = platform::addWindowListener(
      [&](platform::WindowEvent event, HWND hwnd) { seen.emplace_back(event, platform::windowText(hwnd)); });
  HWND box = createRecording(L"Question").hwnd;
  createRecording(L"child", WS_CHILD, box, 1);  // children are not announced
  DestroyWindow(box);
  platform::removeWindowListener(id);
  createRecording(L"unheard");
  using E = platform::WindowEvent;
  // Each event comes once, and the text is still readable when the destruction is announced;
  // nothing is heard after the listener is removed.
  std::vector<std::pair<E, std::wstring>> expected{{E::TopLevelCreated, L"Question"},
                                                   {E::TopLevelDestroyed, L"Question"}};
  EXPECT_EQ(seen, expected);
}

// A thread that ends with its windows takes them along, told of as
// destroyed ones are (the screen lets them go), on the thread that ends.
TEST_F(WindowTableTest, TheWindowsOfAThreadThatEndsAreAnnouncedAsDestroyed) {
  std::mutex mutex;
  std::vector<std::wstring> destroyed;
  HWND left = nullptr;
  // The listener runs on the ending thread, hence the mutex.
  auto id = platform::addWindowListener([&](platform::WindowEvent event, HWND hwnd) {
    std::lock_guard lock(mutex);
    if (event == platform::WindowEvent::TopLevelDestroyed && IsWindow(hwnd))
      destroyed.push_back(platform::windowText(hwnd));
  });
  // The thread ends without destroying its windows; join waits for the announcements.
  std::thread([&] {
    left = createRecording(L"Left").hwnd;
    createRecording(L"child", WS_CHILD, left, 1);
  }).join();
  platform::removeWindowListener(id);
  EXPECT_FALSE(IsWindow(left));
  // Only the top-level window is reported, and it is still a window while the listener runs.
  EXPECT_EQ(destroyed, std::vector<std::wstring>{L"Left"});
}

TEST_F(WindowTableTest, CloseAndAltF4DestroyThroughTheDefaultProc) {
  HWND a = createRecording(L"A").hwnd;
  // The default proc answers WM_CLOSE by destroying the window.
  SendMessageW(a, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(a));
  HWND b = createRecording(L"B").hwnd;
  HWND control = createRecording(L"", WS_CHILD, b, 9).hwnd;
  // Bit 29 marks Alt held. Sent to a child, Alt+F4 destroys its top-level window.
  SendMessageW(control, WM_SYSKEYDOWN, VK_F4, LPARAM{1} << 29);
  EXPECT_FALSE(IsWindow(b));
}

}  // namespace

namespace {

TEST_F(WindowTableTest, PointsFindTheDeepestVisibleEnabledWindow) {
  // main at (10,20) 300x200; children in its client coordinates.
  HWND main = createRecording(L"Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE).hwnd;
  HWND group = createRecording(L"", WS_CHILD | WS_VISIBLE, main, 1).hwnd;
  MoveWindow(group, 100, 100, 100, 50, TRUE);
  HWND button = createRecording(L"", WS_CHILD | WS_VISIBLE, group, 2).hwnd;
  MoveWindow(button, 10, 10, 20, 20, TRUE);
  HWND hidden = createRecording(L"", WS_CHILD, main, 3).hwnd;
  MoveWindow(hidden, 0, 0, 50, 50, TRUE);

  struct Case {
    POINT screen;
    HWND expected;
  };
  // Group is at screen (110,120), size 100x50, and the button at (120,130), size 20x20, covering x
  // 120 to 139. So (125,135) hits the button, and (140,150) lies just past the button's right
  // edge.
  const Case cases[] = {
      {{10 + 100 + 15, 20 + 100 + 15}, button},  // inside the button
      {{10 + 100 + 30, 20 + 100 + 30}, group},   // right of the button: its right edge is outside
      {{10 + 5, 20 + 5}, main},                  // over the hidden child
      {{5, 5}, nullptr},                         // outside every window
  };
  for (const Case& c : cases) EXPECT_EQ(WindowFromPoint(c.screen), c.expected) << c.screen.x;

  EnableWindow(button, FALSE);
  // WindowFromPoint passes over the disabled button at the first case's point.
  EXPECT_EQ(WindowFromPoint({125, 135}), group);
  // The points are in the parent's client coordinates. A skip flag returns the parent itself, and
  // a point outside the parent's 300 width returns null.
  EXPECT_EQ(ChildWindowFromPointEx(group, {15, 15}, CWP_ALL), button);
  EXPECT_EQ(ChildWindowFromPointEx(group, {15, 15}, CWP_SKIPDISABLED), group);
  EXPECT_EQ(ChildWindowFromPointEx(main, {5, 5}, CWP_ALL), hidden);
  EXPECT_EQ(ChildWindowFromPointEx(main, {5, 5}, CWP_SKIPINVISIBLE), main);
  EXPECT_EQ(ChildWindowFromPointEx(main, {400, 5}, CWP_ALL), nullptr);
}

TEST_F(WindowTableTest, CaptureAndActivationBelongToTheThread) {
  Created main = createRecording(L"Main");
  Created other = createRecording(L"Other");
  // SetCapture returns the previous capture: none at first, then main.
  EXPECT_EQ(SetCapture(main.hwnd), nullptr);
  EXPECT_EQ(GetCapture(), main.hwnd);
  EXPECT_EQ(SetCapture(other.hwnd), main.hwnd);
  auto changed = main.record->of(WM_CAPTURECHANGED);
  ASSERT_EQ(changed.size(), 1u);
  // lParam names the window taking the capture.
  EXPECT_EQ(reinterpret_cast<HWND>(changed[0].lParam), other.hwnd);
  HWND seenElsewhere = main.hwnd;
  std::thread([&] { seenElsewhere = GetCapture(); }).join();
  // Capture belongs to the thread: another thread sees none.
  EXPECT_EQ(seenElsewhere, nullptr);
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(other.record->of(WM_CAPTURECHANGED).size(), 1u);

  SetForegroundWindow(other.hwnd);
  EXPECT_EQ(GetActiveWindow(), other.hwnd);
  EXPECT_EQ(GetForegroundWindow(), other.hwnd);
  SetCapture(other.hwnd);
  DestroyWindow(other.hwnd);
  // Destroying the capture window clears the capture.
  EXPECT_EQ(GetCapture(), nullptr);

  POINT p{};
  platform::setCursorPosition(40, 50);
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, 40);
  EXPECT_EQ(p.y, 50);
}

}  // namespace

TEST(SystemMetrics, TheScrollBarWidthOfTheClassicLookAndTheScreen) {
  // The defaults are a scroll-bar width of 17 and a 1920x1080 screen; an unknown index gives 0.
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
  EXPECT_EQ(GetSystemMetrics(-1), 0);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
  platform::setScreenSize(1024, 768);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  // Put back so later code sees the 1920x1080 read at the start.
  platform::setScreenSize(1920, 1080);
}
