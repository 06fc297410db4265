// The application objects (one per module: the program's and each library's),
// their resource modules, the framework's message box and the program start.
#include "../display/front_end.h"

#include <platform/ext.h>
#include <platform/resources.h>
#include <win/afxwin.h>

#include <platform/utf8.h>
#include <platform/window_manager.h>

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>

namespace {

struct Apps {
  std::mutex mutex;
  std::map<HMODULE, CWinApp*> byModule;
  std::map<HMODULE, HINSTANCE> resources;
};

Apps& apps() {
  static Apps& a = *new Apps;
  return a;
}

// The file name of a module without folder and extension.
std::wstring moduleStem(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return L"";
  return std::filesystem::path(info.dli_fname).stem().wstring();
}

}  // namespace

CWinApp::CWinApp(LPCWSTR appName) {
  m_hInstance = platform::res::moduleOf(this);
  m_strAppName = appName ? CString(appName) : CString(moduleStem(this));
  m_pszAppName = m_strAppName;
  m_lpCmdLine = commandLine_.data();
  std::lock_guard lock(apps().mutex);
  apps().byModule.emplace(m_hInstance, this);
}

CWinApp::~CWinApp() {
  std::lock_guard lock(apps().mutex);
  auto it = apps().byModule.find(m_hInstance);
  if (it != apps().byModule.end() && it->second == this) apps().byModule.erase(it);
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return quitCode_; }

int CWinApp::Run() {
  quitCode_ = platform::runMessageLoop();
  return ExitInstance();
}

CWinApp* platform::afx::appOf(HMODULE module) {
  std::lock_guard lock(apps().mutex);
  auto& byModule = apps().byModule;
  if (auto it = byModule.find(module); it != byModule.end()) return it->second;
  if (auto it = byModule.find(platform::res::programModule()); it != byModule.end()) return it->second;
  return byModule.empty() ? nullptr : byModule.begin()->second;
}

HINSTANCE platform::afx::resourceHandleOf(HMODULE module) {
  std::lock_guard lock(apps().mutex);
  auto it = apps().resources.find(module);
  return it != apps().resources.end() ? it->second : module;
}

int platform::afx::messageBoxOf(HMODULE module, LPCWSTR text, UINT type) {
  CWinApp* app = platform::afx::appOf(module);
  HWND owner = nullptr;
  if (auto stack = platform::modalStack(); !stack.empty())
    owner = stack.back();
  else if (app && app->m_pMainWnd)
    owner = app->m_pMainWnd->m_hWnd;
  if (owner && !IsWindow(owner)) owner = nullptr;
  return ::MessageBoxW(owner, text, app ? app->m_pszAppName : L"", type);
}

void AfxWinInit(CWinApp& app, std::wstring commandLine) {
  app.commandLine_ = std::move(commandLine);
  app.m_lpCmdLine = app.commandLine_.data();
}

int AfxWinMain(int argc, char** argv) {
  CWinApp* app = platform::afx::appOf(platform::res::programModule());
  if (!app) return 1;
  // Its windows would reach no display, where no user could ever see or
  // answer them (it waited for ever, or ended as though its user had closed
  // it): the program says so and fails before it starts anything.
  if (const std::string missing = platform::display::missingDisplay(); !missing.empty()) {
    const std::string program = std::filesystem::path(argc > 0 ? argv[0] : "").filename().string();
    std::fprintf(stderr, "%s: %s\n", program.c_str(), missing.c_str());
    return 1;
  }
  std::wstring commandLine;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = platform::fromUtf8(argv[i]);
    if (!commandLine.empty()) commandLine += L' ';
    commandLine += arg.find(L' ') == std::wstring::npos ? arg : L"\"" + arg + L"\"";
  }
  AfxWinInit(*app, std::move(commandLine));
  return app->InitInstance() ? app->Run() : app->ExitInstance();
}

platform::ext::LibraryApp::LibraryApp(CWinApp& app) : app_(app) { app_.InitInstance(); }
platform::ext::LibraryApp::~LibraryApp() { app_.ExitInstance(); }
