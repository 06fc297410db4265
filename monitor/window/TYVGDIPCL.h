// Tavrin's application object: global preparation, the execution mode, and
// the main window run modally.
#pragma once

#include <win/afxwin.h>

class CTYVGDIPCLApp : public CWinApp {
 public:
  CTYVGDIPCLApp() = default;
  // Always FALSE: the program ends when the main window has closed.
  BOOL InitInstance() override;
};

// The program's path, upper-cased, ending in the "." before "INI" and "CHM".
extern CString ProgramPathStem;
// 0 normal run; 1 ends after storing a first printer choice; 2 ends at once.
extern int m_bExecMode;
