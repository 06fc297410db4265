// The shell pieces the programs use: the notification-area icon, ShellExecute,
// HTML Help, the open/save file dialogs and the folder browser (dialogs of
// the layer, so the scripted user answers them), the clipboard and the
// global memory it hands out. What the programs ask of the shell is recorded
// (platform/ui.h: trayIcons, shellExecutions, helpRequests).
#pragma once

#include <win/dialogs.h>
#include <win/guid.h>

// --- Notification-area icons -----------------------------------------------------

// The record keeps Windows' field order; programs put the size Windows has
// for it in cbSize (NOTIFYICONDATAW_V3_SIZE, 952 bytes, with a tooltip of
// 128 characters; smaller, older sizes hold a tooltip of 64).
struct NOTIFYICONDATAW {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  WCHAR szTip[128];
  DWORD dwState;
  DWORD dwStateMask;
  WCHAR szInfo[256];
  union {
    UINT uTimeout;
    UINT uVersion;
  };
  WCHAR szInfoTitle[64];
  DWORD dwInfoFlags;
  GUID guidItem;
};
using PNOTIFYICONDATAW = NOTIFYICONDATAW*;
constexpr DWORD NOTIFYICONDATAW_V1_SIZE = 152;
constexpr DWORD NOTIFYICONDATAW_V3_SIZE = 952;

constexpr DWORD NIM_ADD = 0;
constexpr DWORD NIM_MODIFY = 1;
constexpr DWORD NIM_DELETE = 2;
constexpr UINT NIF_MESSAGE = 0x01;
constexpr UINT NIF_ICON = 0x02;
constexpr UINT NIF_TIP = 0x04;

// FALSE when the shell is not running (see platform::ui::setShellRunning),
// for a record too small, NIM_ADD of an icon that exists, or NIM_MODIFY and
// NIM_DELETE of one that does not.
BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data);

// --- Icons of files -------------------------------------------------------------------
// The icon at `index` (from 0) of an icon file (.ico: its images in the
// order the file lists them), as a new icon the caller destroys; NULL for a
// file without it, one that is no icon file, or one that cannot be read (the
// modules' own icons are not extracted here, and no file answers 1).
HICON ExtractIconW(HINSTANCE instance, LPCWSTR file, UINT index);

// --- Launching -----------------------------------------------------------------------
// Recorded. An http or https address goes to xdg-open when a desktop is
// there (DISPLAY or WAYLAND_DISPLAY) and PLATFORM_HEADLESS is not set (the
// tests set it); without one, or when xdg-open cannot be started, nothing
// opens it: SE_ERR_NOASSOC. A program (a Windows path to it, as CreateProcessW
// takes it, a name ending in ".exe" or ".com"; no search path) is started with
// the verb "open", none, or "runas" (there is one user: "runas" is a plain
// start), its first argument the file as given and the rest the parameters
// split as a command line (win/process.h), in `directory` when one is given.
// Returns a value above 32 when started; SE_ERR_FNF when there is no such
// program, SE_ERR_NOASSOC for another verb or a file that is no program (a
// document, whatever its execute bit), SE_ERR_PNF when `directory` names no
// folder, SE_ERR_ACCESSDENIED when it cannot be run, SE_ERR_OOM when the
// system has no room for the start (no thread to wait for the child).
constexpr ULONG_PTR SE_ERR_FNF = 2;
constexpr ULONG_PTR SE_ERR_PNF = 3;
constexpr ULONG_PTR SE_ERR_ACCESSDENIED = 5;
constexpr ULONG_PTR SE_ERR_OOM = 8;
constexpr ULONG_PTR SE_ERR_NOASSOC = 31;
HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int show);

constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;
struct SHELLEXECUTEINFOW {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  void* lpIDList;
  LPCWSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  HANDLE hProcess;
};
using LPSHELLEXECUTEINFOW = SHELLEXECUTEINFOW*;
// ShellExecuteW with its answer in hInstApp; TRUE when started, else FALSE
// with the last error (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
// ERROR_NO_ASSOCIATION, ERROR_ACCESS_DENIED, ERROR_NOT_ENOUGH_MEMORY). With SEE_MASK_NOCLOSEPROCESS, hProcess receives
// the child's process handle (win/process.h), which the caller closes; otherwise it is null. A record whose cbSize is
// not its size fails with ERROR_INVALID_PARAMETER.
constexpr DWORD ERROR_NO_ASSOCIATION = 1155;
BOOL ShellExecuteExW(LPSHELLEXECUTEINFOW info);

// --- HTML Help ----------------------------------------------------------------------
constexpr UINT HH_DISPLAY_TOPIC = 0x0000;
constexpr UINT HH_HELP_CONTEXT = 0x000F;
constexpr UINT HH_CLOSE_ALL = 0x0012;
// Recorded; there is no help viewer: returns null.
HWND HtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data);

// --- Open and save dialogs ----------------------------------------------------------------
using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};
using LPOPENFILENAMEW = OPENFILENAMEW*;
constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
// Accepted; every dialog here takes long names and can be resized.
constexpr DWORD OFN_LONGNAMES = 0x00200000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;
// The dialog's file-name edit.
constexpr int edt1 = 0x0480;

// A modal dialog (caption lpstrTitle, else "Open" or "Save As") with the
// file-name edit (edt1), OK and Cancel. A name without a folder is taken in
// lpstrInitialDir; lpstrDefExt is added to a name without an extension. FALSE
// for Cancel, or when lpstrFile cannot hold the path (its first character then
// holds the length needed).
BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn);
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn);

// --- The folder browser ---------------------------------------------------------------
struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using BFFCALLBACK = int (*)(HWND, UINT, LPARAM, LPARAM);
struct BROWSEINFOW {
  HWND hwndOwner;
  LPCITEMIDLIST pidlRoot;
  LPWSTR pszDisplayName;
  LPCWSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
};
using LPBROWSEINFOW = BROWSEINFOW*;
constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_EDITBOX = 0x0010;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;
constexpr UINT BFFM_INITIALIZED = 1;
constexpr UINT BFFM_SETSELECTIONW = WM_USER + 103;
// The browser's folder edit and its title text.
constexpr int kBrowseFolderEdit = 0x3744;
constexpr int kBrowseTitleText = 0x3742;

// A modal dialog ("Browse For Folder") with the title, a folder edit, OK and
// Cancel; the callback gets BFFM_INITIALIZED and may send BFFM_SETSELECTIONW.
// Null for Cancel or an empty folder. The result is freed with CoTaskMemFree.
PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW info);
// The folder of an item list (at most MAX_PATH - 1 characters and a NUL).
BOOL SHGetPathFromIDListW(LPCITEMIDLIST list, LPWSTR path);
void CoTaskMemFree(void* memory);

// --- Global memory and the clipboard ---------------------------------------------------
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
SIZE_T GlobalSize(HGLOBAL memory);
HGLOBAL GlobalFree(HGLOBAL memory);

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_UNICODETEXT = 13;
// One clipboard for the process; only one window opens it at a time.
// SetClipboardData takes the memory over.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
BOOL IsClipboardFormatAvailable(UINT format);
HANDLE GetClipboardData(UINT format);
HANDLE SetClipboardData(UINT format, HANDLE memory);
