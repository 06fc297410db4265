// A dialog with two drop-down lists for the on-screen tests: it writes each
// notice its combo boxes send ("notice <id> <code>", one a line, as the
// dialog procedure hears it) to its standard output, and lies on the screen's
// bottom edge, so that the long list (40 items) opens above its combo box.
// Ends with the dialog (Enter or Escape with no list open, or the close box).
#include <platform/dialog_builder.h>
#include <platform/resources.h>
#include <platform/window_manager.h>
#include <win/dialogs.h>
#include <win/resources.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kProbeDialog = 100;
constexpr int kPaper = 10, kItems = 11;

platform::res::ResourceTable probeDialog() {
  using namespace platform::res;
  DialogTemplate dialog =
      modal(200, 120,
            {label(1, 7, 9, 40, L"Paper:"), dropList(kPaper, 50, 7, 100, 80), label(2, 7, 97, 40, L"Item:"),
             dropList(kItems, 50, 95, 100, 80), defaultButton(IDOK, 143, 22, 50, L"OK")});
  dialog.caption = L"Combo probe";
  ResourceTable table;
  table.dialog(kProbeDialog, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), dialog);
  return table;
}

INT_PTR probeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      for (const wchar_t* paper : {L"Letter", L"A4", L"Legal"})
        SendDlgItemMessageW(dialog, kPaper, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(paper));
      SendDlgItemMessageW(dialog, kPaper, CB_SETCURSEL, 1, 0);
      for (int i = 1; i <= 40; ++i) {
        const std::wstring item = L"Item " + std::to_wstring(i);
        SendDlgItemMessageW(dialog, kItems, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
      }
      SendDlgItemMessageW(dialog, kItems, CB_SETCURSEL, 0, 0);
      RECT r{};
      GetWindowRect(dialog, &r);
      SetWindowPos(dialog, nullptr, r.left, GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top) - 30, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER);
      // The layer's mirror (PLATFORM_SCREEN_DIR) looks at the windows when
      // the loop falls idle, at most twice a second: a timer wakes the loop,
      // so that a change made just after a look is shown too.
      SetTimer(dialog, 1, 250, nullptr);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == kPaper || LOWORD(wParam) == kItems) {
        std::printf("notice %d %d\n", LOWORD(wParam), HIWORD(wParam));
        std::fflush(stdout);
      } else if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        DestroyWindow(dialog);
        PostQuitMessage(0);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

int main() {
  const platform::res::Registration resources(nullptr, probeDialog());
  HWND dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kProbeDialog), nullptr, probeProc, 0);
  if (!dialog) return 1;
  ShowWindow(dialog, SW_SHOW);
  return platform::runMessageLoop();
}
