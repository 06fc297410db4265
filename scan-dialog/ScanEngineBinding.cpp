/*
 * Loads the scan engine library and fills tagScanEngine's function pointers by export name;
 * unbinding frees the library and resets every field to null. Entry points the library lacks stay
 * null, and CanScan reports whether the nine the dialog calls are all present.
 */
#include "ScanEngineBinding.h"

#include <win/files.h>
#include <win/loader.h>

namespace mirvo {

namespace {

template <class F>
void Bind(HMODULE module, F& entry, const char* name) {
  // GetProcAddress returns null for a missing export, which leaves that pointer null.
  entry = reinterpret_cast<F>(GetProcAddress(module, name));
}

// The engine must be a plain file name in the module folder: a value with a
// folder of its own (or none at all) would load another library.
bool IsBareNameIn(const std::wstring& path, const std::wstring& folder) {
  // The path must begin with the folder exactly, case included, and have something after it: with
  // folder C:\m\, C:\m\eng.dll passes but C:\m\sub\eng.dll does not.
  if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
  const std::wstring name = path.substr(folder.size());
  return name.find_first_of(L"\\/:") == std::wstring::npos && name != L"." && name != L"..";
}

}  // namespace

bool tagScanEngine::CanScan() const {
  return SetPortName && OpenPort && ClosePort && SetParameters && StartScan && ScanFinish && CancelJob &&
         GetStatusFromSpecialPort && GetDeviceStatus;
}

int BindScanEngine(tagScanEngine& engine, const std::wstring& enginePath, const std::wstring& moduleFolder) {
  // When a library is already bound, this returns without loading again; UnbindScanEngine must run
  // first to change the library.
  if (engine.module) return 1;
  if (enginePath.size() >= MAX_PATH || !IsBareNameIn(enginePath, moduleFolder)) return 1;
  // LOAD_WITH_ALTERED_SEARCH_PATH makes the library's own dependencies resolve from its folder
  // first.
  HMODULE module = LoadLibraryExW(enginePath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) return 1;
  engine.module = module;
  Bind(module, engine.SetPortName, "SetPortName");
  Bind(module, engine.OpenPort, "OpenPort");
  Bind(module, engine.ClosePort, "ClosePort");
  Bind(module, engine.SetParameters, "SetParameters");
  Bind(module, engine.StartScan, "StartScan");
  Bind(module, engine.ScanFinish, "ScanFinish");
  Bind(module, engine.CancelJob, "CancelJob");
  Bind(module, engine.GetStatusFromSpecialPort, "GetStatusFromSpecialPort");
  Bind(module, engine.GetDeviceStatus, "GetDeviceStatus");
  Bind(module, engine.CheckIPAddress, "CheckIPAddress");
  Bind(module, engine.GetUSBScannerDevice, "GetUSBScannerDevice");
  Bind(module, engine.GetIPv4ScannerDevice, "GetIPv4ScannerDevice");
  Bind(module, engine.GetIPv6ScannerDevice, "GetIPv6ScannerDevice");
  Bind(module, engine.QueryScannerStatus, "QueryScannerStatus");
  return 1;
}

void UnbindScanEngine(tagScanEngine& engine) {
  if (!engine.module) return;
  FreeLibrary(engine.module);
  // Resetting to defaults clears module, so a later BindScanEngine loads the library again.
  engine = tagScanEngine{};
}

}  // namespace mirvo
