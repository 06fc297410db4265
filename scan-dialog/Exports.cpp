// Mirvo's two exports and its application object: each call reads the
// configuration and runs one modal scan dialog.
#include "MainDialog.h"
#include "MirvoConfig.h"

#include <platform/ext.h>
#include <win/text.h>

#define MIRVO_EXPORT extern "C" __attribute__((visibility("default")))

namespace mirvo {
namespace {

class CMirvoApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    CWinApp::InitInstance();
    RegisterRulerClasses(m_hInstance);
    return TRUE;
  }
  int ExitInstance() override {
    UnregisterRulerClasses(m_hInstance);
    return CWinApp::ExitInstance();
  }
};

CMirvoApp theApp;
platform::ext::LibraryApp libraryApp(theApp);

// A value below 0x10000 is the number of one of Mirvo's strings.
CString Argument(const wchar_t* text) {
  if (!text) return {};
  if (reinterpret_cast<uintptr_t>(text) < 0x10000) {
    CString loaded;
    loaded.LoadString(static_cast<UINT>(reinterpret_cast<uintptr_t>(text)));
    return loaded;
  }
  return text;
}

CString Argument(const char* text) {
  if (!text || reinterpret_cast<uintptr_t>(text) < 0x10000) return Argument(reinterpret_cast<const wchar_t*>(text));
  const int length = MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, nullptr, 0);
  CString wide;
  if (length > 0) {
    MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, wide.GetBufferSetLength(length - 1), length);
    wide.ReleaseBuffer();
  }
  return wide;
}

// Read for each dialog, not once at load: a host may keep the library loaded
// for its whole run (a freed library may also stay loaded), while the folder
// and settings file it makes can go meanwhile. Without its configuration the
// dialog opens with Scan and Preview disabled.
void ReadConfiguration() {
  SetMirvoConfig({});
  Guarded(
      L"configuration", [] { return (SetMirvoConfig(scan::LoadModuleConfig(theApp.m_hInstance)), 0); }, 0);
}

// Always 0, also when the dialog failed.
template <class Char>
int ShowScanDialog(const Char* caption, const Char* port) {
  return Guarded(
      L"ShowScanDialog",
      [&] {
        ReadConfiguration();
        CMainDialog dialog(Argument(caption), Argument(port));
        dialog.DoModal();
        return 0;
      },
      0);
}

}  // namespace
}  // namespace mirvo

MIRVO_EXPORT int ShowScanDialogW(const wchar_t* caption, const wchar_t* port) {
  return mirvo::ShowScanDialog(caption, port);
}

MIRVO_EXPORT int ShowScanDialogA(const char* caption, const char* port) { return mirvo::ShowScanDialog(caption, port); }
