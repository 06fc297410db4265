#include "ModuleSettings.h"

#include "Trace.h"

#include <scan_common/module_config.h>
#include <win/files.h>
#include <win/text.h>

namespace {

constexpr size_t kMaxValue = 260;  // an INI value's buffer, with the terminator

// The file of the configuration folder that [INIFiles] `key` names; no file
// (an empty path) when the key is missing or empty, never the folder itself.
std::wstring ConfigFile(const std::wstring& folder, const wchar_t* key, const std::wstring& ini,
                        scan::ProfileReads& reads) {
  const std::wstring name = reads.Text(L"INIFiles", key, L"", ini, kMaxValue);
  return name.empty() ? std::wstring() : scan::PathIn(folder, name);
}

}  // namespace

std::array<uint8_t, 8> ParseRequestPrefix(const std::wstring& text) {
  std::array<uint8_t, 8> prefix{};
  size_t start = 0;
  for (size_t i = 0; i < prefix.size() && start <= text.size(); ++i) {
    const size_t comma = text.find(L',', start);
    const std::wstring value = text.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
    if (value.empty() && comma == std::wstring::npos) break;
    prefix[i] = static_cast<uint8_t>(_wtoi(value.c_str()) & 0xFF);
    if (comma == std::wstring::npos) break;
    start = comma + 1;
  }
  return prefix;
}

ModuleConfig LoadQuorraConfig(const std::wstring& moduleFile) {
  const scan::ModuleConfig shared = scan::LoadModuleConfigFor(moduleFile, scan::CurrentUserName());
  ModuleConfig c;
  c.moduleFolder = shared.moduleFolder;
  c.mfpConfigFile = shared.configFile;
  c.hardwareFile = scan::PathIn(c.moduleFolder, L"HWCFG.INI");
  c.configFolder = scan::PathIn(shared.configFolder, L"");
  const std::wstring& ini = c.mfpConfigFile;
  scan::ProfileReads reads;
  reads.Note(shared.readError);
  c.profileFile = ConfigFile(c.configFolder, L"KESTUMFP_PROFILE", ini, reads);
  c.scannerListFile = ConfigFile(c.configFolder, L"KESTUSCANNERLIST", ini, reads);
  c.configurationFile = ConfigFile(c.configFolder, L"KESTUCONFIG_INI", ini, reads);

  c.DriverType = static_cast<int>(reads.Number(L"MODULE_CONFIG", L"DriverType", 3, ini));
  c.RequestPrefix = ParseRequestPrefix(reads.Text(L"NETWORK", L"sendBuff", L"", ini, 256));
  c.ProductName = reads.Text(L"Identity", L"ProductName", L"Velmora", c.hardwareFile, 256);
  c.traceOn = reads.Number(L"Debug", L"EnableLogFile", 0, ini) == 1;
  c.readError = reads.Error();
  if (c.traceOn) {
    // The trace lies in the temporary folder, and without one there is none.
    wchar_t temp[MAX_PATH] = {};
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    c.traceOn = length > 0 && length < MAX_PATH;
    if (c.traceOn) c.tracePath = scan::PathIn(temp, L"TWAIN_Debug.log");
  }
  // What could not be read leaves the trace as it is.
  if (c.readError == ERROR_SUCCESS) quorra::SetTrace(c.traceOn ? quorra::kTraceAppend : quorra::kTraceOff, c.tracePath);
  return c;
}

ModuleConfig& QuorraConfig() {
  static ModuleConfig config;
  return config;
}
