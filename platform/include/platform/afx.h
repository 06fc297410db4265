// What the framework's inline calls (AfxGetApp, AfxGetResourceHandle,
// AfxMessageBox, the GDI classes' FromHandle) rest on, for win/afxwin.h only.
#pragma once

#include <platform/resources.h>
#include <win/base.h>

class CWinApp;

namespace platform::afx {

// The application of the calling code's module (a library's own, else the
// program's) and its resource module.
CWinApp* appOf(HMODULE module);
HINSTANCE resourceHandleOf(HMODULE module);

// Each translation unit knows its module by the address of this constant.
static const char moduleAnchor = 0;
static inline HMODULE thisModule() { return platform::res::moduleOf(&moduleAnchor); }

// The framework's message box: owned by the innermost modal window of the
// thread, else the main window; captioned with the application's name.
int messageBoxOf(HMODULE module, LPCWSTR text, UINT type);

// The thread's wrapper of a GDI handle, as FromHandle gives it.
template <class T>
T* gdiWrapper(HGDIOBJ object);

}  // namespace platform::afx
