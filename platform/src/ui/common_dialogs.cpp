// The open/save dialogs and the folder browser: small dialogs of the layer
// with one edit, so that the scripted user answers them by typing a path.
#include <platform/resources.h>
#include <win/shell.h>

#include "ui_internal.h"

#include "../core/live_objects.h"

#include <platform/text.h>
#include <win/text.h>

// Answers the shell's open, save and folder dialogs with one small modal prompt, built from a
// template at run time. GetOpenFileNameW and GetSaveFileNameW go through fileDialog, and
// SHBrowseForFolderW fills its own Prompt. Both hand the Prompt to ask, which creates the dialog
// with promptProc, runs onReady and then runs the dialog modally. promptProc stores the edit's
// text in Prompt::answer only when OK is pressed with non-empty text. A chosen folder comes back
// as a heap ITEMIDLIST holding the path, registered in itemLists so that SHGetPathFromIDListW and
// CoTaskMemFree act only on lists handed out here.
struct ITEMIDLIST {
  std::wstring path;
};

namespace {

using namespace platform::ui::detail;

// One path asked for: the dialog's caption, label and edit, the text it
// starts with, and what runs once it is ready.
struct Prompt {
  std::wstring caption;
  std::wstring label;
  int labelId = IDC_STATIC;
  int editId = 0;
  std::wstring okCaption;
  std::wstring initial;
  std::function<void(HWND)> onReady;
  // Set only when OK is pressed with non-empty text; it stays empty on Cancel or when the dialog
  // cannot be created, and every caller treats empty as no choice.
  std::optional<std::wstring> answer;
};

INT_PTR promptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // DWLP_USER holds the Prompt from WM_INITDIALOG onwards; on WM_INITDIALOG itself the pointer
  // read here is still null and is not used.
  auto* prompt = reinterpret_cast<Prompt*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      return TRUE;
    case BFFM_SETSELECTIONW:  // the folder browser's callback choosing the folder
      // Text sent by the folder browser's callback goes straight into the edit, so a starting
      // folder appears as if typed; wParam is not looked at.
      if (lParam) SetDlgItemTextW(dialog, prompt->editId, reinterpret_cast<LPCWSTR>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        wchar_t text[MAX_PATH * 4]{};
        GetDlgItemTextW(dialog, prompt->editId, text, static_cast<int>(std::size(text)));
        if (!*text) return TRUE;  // nothing chosen yet: the dialog stays
        prompt->answer = text;
        EndDialog(dialog, IDOK);
      } else if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

void ask(HWND owner, Prompt& prompt) {
  platform::res::DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  t.caption = prompt.caption;
  t.cx = 260;
  t.cy = 62;
  t.items = {
      {L"Static", static_cast<WORD>(prompt.labelId), prompt.label, 7, 9, 246, 10, WS_VISIBLE | SS_LEFT},
      {L"Edit", static_cast<WORD>(prompt.editId), prompt.initial, 7, 21, 246, 14, WS_VISIBLE | WS_TABSTOP | WS_BORDER},
      {L"Button", IDOK, prompt.okCaption, 149, 41, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
      {L"Button", IDCANCEL, L"Cancel", 203, 41, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
  };
  HWND root = modalOwner(owner);
  HWND dialog = createDialog(t, nullptr, 0, {}, root, promptProc, reinterpret_cast<LPARAM>(&prompt), {}, true);
  if (!dialog) return;
  // onReady runs after the dialog exists but before the modal loop, so the browser callback's
  // BFFM_INITIALIZED can already fill the edit.
  if (prompt.onReady) prompt.onReady(dialog);
  runModal(dialog, root);
  // EndDialog may leave the window alive, so it is destroyed once the loop returns.
  if (IsWindow(dialog)) DestroyWindow(dialog);
}

// Index where the last path component begins: "a\b.txt" gives 2, "file" gives 0.
size_t nameStart(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? 0 : slash + 1;
}

BOOL fileDialog(LPOPENFILENAMEW ofn, bool open) {
  if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) return FALSE;
  Prompt prompt;
  prompt.caption = ofn->lpstrTitle ? ofn->lpstrTitle : open ? L"Open" : L"Save As";
  prompt.label = L"File &name:";
  prompt.editId = edt1;
  prompt.okCaption = open ? L"&Open" : L"&Save";
  prompt.initial = ofn->lpstrFile;
  ask(ofn->hwndOwner, prompt);
  if (!prompt.answer) return FALSE;

  std::wstring path = *prompt.answer;
  // A bare name is placed in lpstrInitialDir: "report" with folder "C:\docs" becomes
  // "C:\docs\report".
  if (nameStart(path) == 0 && ofn->lpstrInitialDir && *ofn->lpstrInitialDir) {
    std::wstring folder = ofn->lpstrInitialDir;
    if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    path = folder + path;
  }
  const size_t name = nameStart(path);
  size_t dot = path.find_last_of(L'.');
  // A dot counts only inside the name part, so "C:\my.dir\file" still gets the default extension;
  // "C:\docs\report" with "txt" becomes "C:\docs\report.txt", with dot at 14.
  if ((dot == std::wstring::npos || dot < name) && ofn->lpstrDefExt && *ofn->lpstrDefExt) {
    path += L'.';
    dot = path.size() - 1;
    path += ofn->lpstrDefExt;
  }
  // When the buffer is too small, its first character receives the needed length including the
  // terminator, capped at 0xFFFF, and the call fails.
  if (path.size() + 1 > ofn->nMaxFile) {
    if (ofn->nMaxFile >= 2) ofn->lpstrFile[0] = static_cast<WCHAR>(std::min<size_t>(path.size() + 1, 0xFFFF));
    return FALSE;
  }
  path.copy(ofn->lpstrFile, path.size());
  ofn->lpstrFile[path.size()] = L'\0';
  // For "C:\docs\report.txt" nFileOffset is 8 and nFileExtension 15; with no extension
  // nFileExtension points at the terminator.
  ofn->nFileOffset = static_cast<WORD>(name);
  ofn->nFileExtension = static_cast<WORD>(dot != std::wstring::npos && dot >= name ? dot + 1 : path.size());
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle)
    lstrcpynW(ofn->lpstrFileTitle, path.c_str() + name, static_cast<int>(ofn->nMaxFileTitle));
  return TRUE;
}

// The item lists handed out, so that one not ours is left alone.
platform::LiveObjects<ITEMIDLIST>& itemLists() {
  // Allocated once and never deleted, so the registry stays usable even from code running during
  // static destruction.
  static auto* live = new platform::LiveObjects<ITEMIDLIST>;
  return *live;
}

}  // namespace

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) { return fileDialog(ofn, true); }
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { return fileDialog(ofn, false); }

PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW info) {
  if (!info) return nullptr;
  Prompt prompt;
  prompt.caption = L"Browse For Folder";
  prompt.label = info->lpszTitle ? info->lpszTitle : L"";
  prompt.labelId = kBrowseTitleText;
  prompt.editId = kBrowseFolderEdit;
  prompt.okCaption = L"OK";
  // The lambda keeps only the pointer to info; it runs inside ask, while the caller's BROWSEINFOW
  // is still alive.
  if (info->lpfn) prompt.onReady = [info](HWND dialog) { info->lpfn(dialog, BFFM_INITIALIZED, 0, info->lParam); };
  ask(info->hwndOwner, prompt);
  if (!prompt.answer) return nullptr;
  auto* list = new ITEMIDLIST{*prompt.answer};
  if (info->pszDisplayName) lstrcpynW(info->pszDisplayName, list->path.c_str() + nameStart(list->path), MAX_PATH);
  return itemLists().add(list);
}

BOOL SHGetPathFromIDListW(LPCITEMIDLIST list, LPWSTR path) {
  if (!list || !path) return FALSE;
  return itemLists()
      .with(list,
            [path](const ITEMIDLIST& ours) -> BOOL {
              // A path of MAX_PATH characters or more would not fit with its terminator, so the
              // caller gets an empty string and FALSE.
              if (ours.path.size() >= MAX_PATH) {
                path[0] = L'\0';
                return FALSE;
              }
              lstrcpynW(path, ours.path.c_str(), MAX_PATH);
              return TRUE;
            })
      .value_or(FALSE);
}

void CoTaskMemFree(void* memory) { itemLists().destroy(memory); }  // one not ours is left alone
